// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/device_names.h"

#include <chrono>
#include <string>
#include <vector>

namespace orvane {

// What the sound server offers: whether it answered, and its outputs. An
// entry's pcm is the sink's name to connect to, empty for the first entry,
// kDefaultOutputName, which follows the server's default at playback start.
struct PulseOutputs {
    bool reachable = false;
    std::string error; // why the server was not reached
    std::vector<ListedDevice> devices;
};

// How long a caller on the GUI thread waits for the sound server at most.
inline constexpr std::chrono::milliseconds kSoundServerPatience{1000};

// Asks the sound server (never started on demand) for its outputs: the
// default first, then every sink by its description, in the server's order.
// Without a server it gives up at once; a server that does not answer is
// given up after `patience`.
PulseOutputs ListPulseOutputs(std::chrono::milliseconds patience = kSoundServerPatience);

} // namespace orvane
