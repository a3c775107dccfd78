// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace orvane {

// Which wave-out service plays: the sound server's when it answers, plain
// ALSA otherwise; scripts and tests may name one.
enum class AudioBackend { Automatic, Alsa, Pulse };

// The environment variable that names the backend for the window ("alsa",
// "pulse" or "auto"; unset means automatic).
inline constexpr const char* kAudioBackendVariable = "ORVANE_AUDIO_BACKEND";

// "alsa", "pulse" or "auto"; nothing for any other text. Header-only, so that
// a program that only reads the name (orvane-cli's command line, also in a
// build without audio output) links none of the services.
inline std::optional<AudioBackend> ParseAudioBackend(std::string_view text) {
    if (text == "alsa") {
        return AudioBackend::Alsa;
    }
    if (text == "pulse") {
        return AudioBackend::Pulse;
    }
    if (text == "auto") {
        return AudioBackend::Automatic;
    }
    return std::nullopt;
}

} // namespace orvane
