// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/resource_paths.h"

#include <iterator>

namespace orvane {

namespace {
// Turns small integers into Qt resource paths through fixed tables and a switch. Both waveform
// lookups share Picture, while the icon lookup finds a size in ProgramIconSizes and takes the path
// at the same position. Every result is a string literal or null, so callers must not free it.
constexpr const char* kWaveBitmaps[] = {":/pictures/SINE.xpm", ":/pictures/SQUARE.xpm",
                                        ":/pictures/TRIANGULAR.xpm", ":/pictures/WHITE.xpm",
                                        ":/pictures/PINK.xpm"};
// Same order as kWaveBitmaps, so one k names the same waveform in both.
constexpr const char* kWaveBitmaps2x[] = {":/pictures/SINE@2x.xpm", ":/pictures/SQUARE@2x.xpm",
                                          ":/pictures/TRIANGULAR@2x.xpm", ":/pictures/WHITE@2x.xpm",
                                          ":/pictures/PINK@2x.xpm"};
constexpr const char* kProgramIcons[] = {
    ":/icons/orvane-16.png",  ":/icons/orvane-22.png",  ":/icons/orvane-24.png",
    ":/icons/orvane-32.png",  ":/icons/orvane-48.png",  ":/icons/orvane-64.png",
    ":/icons/orvane-128.png", ":/icons/orvane-256.png", ":/icons/orvane-512.png"};
// Compares only the counts; the order must be kept by hand, as size 48 at index 4 needs the fifth
// path.
static_assert(std::size(kProgramIcons) == std::size(ProgramIconSizes));

// Entry k (1-based) of a table of pictures, null outside it.
template <std::size_t N> const char* Picture(const char* const (&table)[N], int k) {
    // With five entries, k = 5 reads table[4], while 0 and 6 give null.
    return k >= 1 && k <= static_cast<int>(N) ? table[k - 1] : nullptr;
}
} // namespace

const char* WaveBitmapResource(int k) {
    return Picture(kWaveBitmaps, k);
}

const char* WaveBitmapResource2x(int k) {
    return Picture(kWaveBitmaps2x, k);
}

const char* ProgramIconResource(int size) {
    for (std::size_t i = 0; i < std::size(ProgramIconSizes); ++i) {
        if (ProgramIconSizes[i] == size)
            return kProgramIcons[i];
    }
    return nullptr;
}

const char* HelpTopicPage(int topic) {
    // Topic 2 matches TfrmSettings::HelpTopic; change them together.
    switch (topic) {
    case 1:
        return ":/help/main_window.html";
    case 2:
        return ":/help/settings.html";
    case 3:
        return ":/help/about.html";
    default:
        return nullptr;
    }
}

} // namespace orvane
