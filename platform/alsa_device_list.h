#pragma once

#include <string>
#include <vector>

namespace orvane {

// One PCM device as ALSA's device hints describe it.
struct AlsaHint {
    std::string name;        // "default", "pulse", "sysdefault:CARD=PCH", ...
    std::string description; // lines separated by '\n'; may be empty
    std::string ioid;        // "Input", "Output" or empty (both)
};

// An output offered to the user: the ALSA device and its shown name.
struct ListedDevice {
    std::string pcm;
    std::string name;
};

inline constexpr int kMaxDeviceNameLength = 31; // characters

// The outputs to offer, in order: "default" first (always), then sound
// servers and every card's default and devices; never "null", inputs or the
// plugins that only reshape another device. Names are short, readable,
// at most 31 characters and unique.
std::vector<ListedDevice> ChooseOutputs(const std::vector<AlsaHint>& hints);

// Cuts text to at most maxChars characters (UTF-8), never inside one.
std::string CutToCharacters(const std::string& text, int maxChars);

// ChooseOutputs over the hints of the ALSA configuration in effect.
std::vector<ListedDevice> ListAlsaOutputs();

} // namespace orvane
