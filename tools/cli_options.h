// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"
#include "files/wave_format.h"
#include "orvane_version.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {
enum class AudioBackend; // platform/audio_backend.h
} // namespace orvane

namespace orvane::cli {

// Exit codes of orvane-cli, one per kind of failure, so scripts can tell them apart.
enum ExitCode : int {
    kExitOk = 0,
    kExitInternal = 1,     // an unexpected fault of the tool itself
    kExitUsage = 2,        // the command line is wrong
    kExitBadInput = 3,     // preset file, duration text or frame count refused
    kExitPreparation = 4,  // the run preparation failed
    kExitWrite = 5,        // the WAVE file could not be written
    kExitAudio = 6,        // the audio output could not start or failed
    kExitBankFault = 7,    // the bank cannot be rendered (a numeric fault of the synthesis)
    kExitInterrupted = 130 // Ctrl+C before the file was complete
};

enum class Command { Help, Version, Render, Play, Devices, Convert, Show, Analyze };

inline constexpr std::int32_t kSampleRates[] = {8000, 11025, 22050, 44100, 48000, 96000};
// render takes any rate in between
inline constexpr std::int32_t kLowestRenderRate = 8000;
inline constexpr std::int32_t kHighestRenderRate = 192000;

struct CliOptions {
    Command command = Command::Help;
    std::optional<std::string> presetFile; // render, play, show, analyze; convert: IN
    std::optional<std::string> convertOutput;
    std::vector<TOscillator> oscillators; // render, play: the bank given by --osc
    bool json = false;                    // show, analyze
    int memory = 1;                       // 1..4
    std::int32_t sampleRate = 22050;      // play: one of kSampleRates; render: 8000..192000
    std::string duration = "1";           // read with IntlStrToFloat
    std::string output;                   // render: the WAVE file, "-" for standard output
    WaveSampleFormat format = WaveSampleFormat::Pcm16; // render
    bool precise = false;                              // render, play: the precise synthesis
    bool loop = false;                                 // play
    std::optional<int> device;                         // play: index of the device list
    int buffers = 4;                                   // play
    int bufferSize = 16384;                            // play, bytes
    // play, devices: the sound output; without it the environment decides,
    // else the sound server when it answers
    std::optional<AudioBackend> backend;
};

// A command line the tool cannot run; what() is the one line to show.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program name. Raises UsageError.
CliOptions ParseCommandLine(const std::vector<std::string>& args);

// Whether analyze reads the file as a preset file (.orv, .toml, or "-"
// for standard input) rather than as a WAVE file.
bool IsPresetFileName(const std::string& name);

// The text of --help.
std::string HelpText();

// The version --version prints.
using orvane::kVersion;

} // namespace orvane::cli
