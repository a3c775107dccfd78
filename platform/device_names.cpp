// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_names.h"

#include <algorithm>

namespace orvane {

namespace {

// Counts the bytes that do not continue a UTF-8 character (10xxxxxx), so a two-byte "ü" counts
// once.
std::size_t CharacterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::string CutToCharacters(const std::string& text, int maxChars) {
    int chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Cuts only where one character too many begins: "aüb" cut to 2 stops at byte 3, after
            // both bytes of "ü".
            if (chars == maxChars) {
                return text.substr(0, i);
            }
            ++chars;
        }
    }
    return text;
}

void AppendListedDevice(std::vector<ListedDevice>& list, std::string pcm, std::string name) {
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    name = CutToCharacters(name, kMaxDeviceNameLength);
    const auto taken = [&](const std::string& candidate) {
        return std::any_of(list.begin(), list.end(),
                           [&](const ListedDevice& d) { return d.name == candidate; });
    };
    std::string unique = name;
    // Each try shortens the original name, not the last candidate. With 31 characters, " (2)"
    // leaves 27 for the base and " (10)" leaves 26, so the result never exceeds the limit.
    for (int n = 2; taken(unique); ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        std::string base =
            CutToCharacters(name, kMaxDeviceNameLength - static_cast<int>(CharacterCount(suffix)));
        // A cut just after a space would otherwise leave two spaces before the number.
        while (!base.empty() && base.back() == ' ') {
            base.pop_back();
        }
        unique = base + suffix;
    }
    list.push_back({std::move(pcm), std::move(unique)});
}

} // namespace orvane
