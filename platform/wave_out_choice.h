#pragma once

#include "platform/wave_out.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Which wave-out service plays: the sound server's when it answers, plain
// ALSA otherwise; scripts and tests may name one.
enum class AudioBackend { Automatic, Alsa, Pulse };

// The environment variable that names the backend for the window ("alsa",
// "pulse" or "auto"; unset means automatic).
inline constexpr const char* kAudioBackendVariable = "ORVANE_AUDIO_BACKEND";

// "alsa", "pulse" or "auto"; nothing for any other text. Inline, so that a
// program that only reads the name links none of the services.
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

// The backend the environment asks for; an unknown value leaves it automatic
// and is told through `problem`.
AudioBackend BackendFromEnvironment(std::string* problem = nullptr);

struct ChosenWaveOut {
    WaveOutService& service;
    const char* name; // "pulse" or "alsa"
};

// The process-wide service of the backend. Automatic asks the sound server
// (which gives up within a fraction of a second when none runs).
ChosenWaveOut ChooseWaveOut(AudioBackend backend);

} // namespace orvane
