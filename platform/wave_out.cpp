// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wave_out.h"

namespace orvane {

// Maps each named wave_result code to a fixed English sentence, success included, without keeping
// state or asking a device.
std::string CommonWaveErrorText(WaveResult result) {
    switch (result) {
    case wave_result::Ok:
        return "The operation completed successfully.";
    case wave_result::Error:
        return "The audio device reported an unspecified error.";
    case wave_result::BadDeviceId:
        return "There is no audio output device with this number.";
    case wave_result::NotEnabled:
        return "The audio output device is not ready.";
    case wave_result::Allocated:
        return "The audio output device is already in use.";
    case wave_result::InvalidHandle:
        return "The audio stream is not open.";
    case wave_result::NoDriver:
        return "No audio output system is available.";
    case wave_result::NoMemory:
        return "There is not enough memory for the audio output.";
    case wave_result::NotSupported:
        return "The audio output device does not support this operation.";
    case wave_result::BadFormat:
        return "The audio output device cannot play this format.";
    case wave_result::StillPlaying:
        return "The audio output device is still playing a buffer.";
    case wave_result::Unprepared:
        return "The audio buffer has not been prepared.";
    case wave_result::NoResponse:
        return "The audio device did not respond.";
    // WaveResult is a plain int, so the compiler does not point out a code that has no case here.
    // Such a value ends in this branch with its number in the text: 35 gives "Unknown audio output
    // error 35." A code added to wave_result needs its own case above to get a sentence of its
    // own.
    default:
        return "Unknown audio output error " + std::to_string(result) + ".";
    }
}

} // namespace orvane
