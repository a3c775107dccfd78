// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wave_bitmaps.h"

#include "resources/resource_paths.h"

#include <stdexcept>
#include <string>

namespace orvane {

namespace {
// Loads the waveform pictures and builds icons from them. WaveBitmaps keeps one shared array for
// the whole run, and WaveIcon pairs an entry of it with a double-size picture loaded anew on each
// call. Resources are numbered from 1, array entries from 0.
std::array<QPixmap, 5> LoadWaveBitmaps() {
    static_assert(WaveBitmapCount == 5);
    std::array<QPixmap, 5> pictures;
    for (int k = 1; k <= WaveBitmapCount; ++k) {
        const char* resource = WaveBitmapResource(k);
        if (!pictures[k - 1].load(QString::fromUtf8(resource)))
            throw std::runtime_error(std::string("Cannot load the picture ") + resource);
    }
    return pictures;
}
} // namespace

const std::array<QPixmap, 5>& WaveBitmaps() {
    // If loading throws, the static stays uninitialised and the next call tries again.
    static const std::array<QPixmap, 5> pictures = LoadWaveBitmaps();
    return pictures;
}

QIcon WaveIcon(int index) {
    // Index 4 asks for picture 5. A null result must be caught before the array is indexed below.
    const char* resource = WaveBitmapResource2x(index + 1);
    if (!resource)
        throw std::runtime_error("No waveform picture " + std::to_string(index));
    QIcon icon(WaveBitmaps()[static_cast<std::size_t>(index)]);
    QPixmap twice;
    if (!twice.load(QString::fromUtf8(resource)))
        throw std::runtime_error(std::string("Cannot load the picture ") + resource);
    // Set before the icon takes its copy: 32 pixels at ratio 2 count as 16.
    twice.setDevicePixelRatio(2.0);
    icon.addPixmap(twice);
    return icon;
}

} // namespace orvane
