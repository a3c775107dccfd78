// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace orvane {

// An output offered to the user: what the service opens (an ALSA device, a
// sound server's sink; empty for the server's default) and its shown name.
struct ListedDevice {
    std::string pcm;
    std::string name;
};

inline constexpr int kMaxDeviceNameLength = 31; // characters

// The first entry of every device list: the system's default output.
inline constexpr const char* kDefaultOutputName = "Standardausgabe";

// Cuts text to at most maxChars characters (UTF-8), never inside one.
std::string CutToCharacters(const std::string& text, int maxChars);

// Appends an output under a readable name: control characters become spaces,
// the name is cut to kMaxDeviceNameLength characters, and a name already in
// the list gets a number, within the same length.
void AppendListedDevice(std::vector<ListedDevice>& list, std::string pcm, std::string name);

} // namespace orvane
