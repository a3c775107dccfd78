// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The comparison with SoX `play`: the same mix played by this process and by
// SoX into the same sound server, in interleaved rounds; CPU time and context
// switches of each plus the server's, in all and by thread.

#include "bench/audio/stream_run.h"

namespace orvane::latency {

// The mixes of the comparison with SoX, the same on both sides: n
// oscillators, each at 1/n of full scale on both channels.
struct Mix {
    const char* name;
    Config config;
    int oscillators;
    float from, to; // Hz; a linear sweep over the whole run when they differ
};

// `rounds` rounds of `seconds` each, Orvane on `backend`; false where a side
// could not run.
bool CompareWithSox(Backend backend, const Mix& m, double seconds, int rounds);

} // namespace orvane::latency
