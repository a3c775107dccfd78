// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/device_names.h"

#include <functional>
#include <string>
#include <vector>

namespace orvane {

// One PCM device as ALSA's device hints describe it.
struct AlsaHint {
    std::string name;        // "default", "pulse", "sysdefault:CARD=PCH", ...
    std::string description; // lines separated by '\n'; may be empty
    std::string ioid;        // "Input", "Output" or empty (both)
};

// The outputs to offer, in order: "default" first (always), then sound
// servers and every card's default and devices; never "null", inputs or the
// plugins that only reshape another device. Names are short, readable,
// at most 31 characters and unique.
std::vector<ListedDevice> ChooseOutputs(const std::vector<AlsaHint>& hints);

// The outputs that can play: those for which canPlay is true, in order.
std::vector<ListedDevice> KeepPlayable(std::vector<ListedDevice> outputs,
                                       const std::function<bool(const std::string& pcm)>& canPlay);

// Whether the ALSA device opens for playback now (it is closed again at once).
bool AlsaOutputOpens(const std::string& pcm);

// ChooseOutputs over the hints of the ALSA configuration in effect, without
// the outputs that do not open: empty when nothing at all can play.
std::vector<ListedDevice> ListAlsaOutputs();

} // namespace orvane
