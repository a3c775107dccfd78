// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/audio_backend.h"
#include "platform/wave_out.h"

#include <string>

namespace orvane {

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
