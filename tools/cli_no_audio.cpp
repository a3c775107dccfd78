// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of orvane-cli that reach an output device, in a build without
// audio output (ORVANE_BUILD_GUI=OFF): they say so and end with the audio
// exit code, so that a script tells this build from a missing sound card
// only by the message.

#include "tools/cli_play.h"

#include <ostream>

namespace orvane::cli {

namespace {

int NoAudioOutput(std::ostream& err) {
    err << "orvane-cli: this build has no audio output: play and devices need a build with "
           "ORVANE_BUILD_GUI=ON\n";
    return kExitAudio;
}

} // namespace

int RunDevices(const CliOptions&, int, char**, std::ostream&, std::ostream& err) {
    return NoAudioOutput(err);
}

int RunPlay(const CliOptions&, int, char**, std::ostream& err) {
    return NoAudioOutput(err);
}

} // namespace orvane::cli
