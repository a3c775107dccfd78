// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The export benchmarks' bank: 25 linear sweeps, each over its own range.

#include "engine/oscillator_bank.h"
#include "engine/run_preparation.h"
#include "engine/uniform_random.h"

namespace orvane {

inline void PrepareSweepBank(EngineState& s, std::int32_t rate, double seconds) {
    s.Random = UniformRandom(4711);
    FillStartupBank(s.OscBank);
    s.OscCount = MaxOsc;
    s.SampleRate = rate;
    for (int k = 0; k < MaxOsc; ++k) {
        s.OscBank[k].FreqInit = 100.0f + 50.0f * k;
        s.OscBank[k].FreqFinal = 1000.0f + 400.0f * k;
    }
    PrepareRun(s, seconds);
}

} // namespace orvane
