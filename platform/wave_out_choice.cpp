// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wave_out_choice.h"

#include "platform/alsa_wave_out.h"
#include "platform/pulse_wave_out.h"

#include <cstdlib>

namespace orvane {

// Reads the wanted backend from the environment and turns a backend choice into a wave-out
// service; an unset or empty variable means automatic and reports no problem.
AudioBackend BackendFromEnvironment(std::string* problem) {
    const char* value = std::getenv(kAudioBackendVariable);
    if (!value || !*value) {
        return AudioBackend::Automatic;
    }
    if (const auto backend = ParseAudioBackend(value)) {
        return *backend;
    }
    if (problem) {
        *problem = std::string(kAudioBackendVariable) + "=" + value +
                   " is not alsa, pulse or auto; the backend is chosen automatically";
    }
    return AudioBackend::Automatic;
}

ChosenWaveOut ChooseWaveOut(AudioBackend backend) {
    // The server is probed only for Automatic. An explicit Pulse is returned without a probe, so
    // it does not fall back to ALSA here.
    if (backend == AudioBackend::Pulse ||
        (backend == AudioBackend::Automatic && SystemPulseWaveOut().ServerReachable())) {
        return {SystemPulseWaveOut(), "pulse"};
    }
    return {SystemWaveOut(), "alsa"};
}

} // namespace orvane
