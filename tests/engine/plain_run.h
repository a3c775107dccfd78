// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The plain evaluation of a bank, frame by frame, as the fast synthesis paths
// are compared against: MixChannel(0), MixChannel(1), then one count on.

#include "engine/engine_error.h"
#include "engine/oscillator_bank.h"
#include "engine/synthesis.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {

// The frames of a run and how it ended.
struct RunResult {
    std::vector<std::int16_t> samples; // left, right, ... of the frames done
    std::optional<std::string> fault;
};

// Up to `frames` frames; a fault ends the run after the frames before it.
inline RunResult PlainRun(EngineState& s, int frames) {
    RunResult run;
    for (int frame = 0; frame < frames; ++frame) {
        try {
            const std::int16_t left = MixChannel(s, 0);
            const std::int16_t right = MixChannel(s, 1);
            run.samples.push_back(left);
            run.samples.push_back(right);
        } catch (const MathError& e) {
            run.fault = e.what();
            return run;
        }
        ++s.SampleCounter;
    }
    return run;
}

} // namespace orvane::test
