// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/oscillator_bank.h"

namespace orvane {

// Holds the shared engine state as a function-local static, constructed once on the first call,
// and builds the start-up records of a bank.
EngineState& Engine() {
    static EngineState state;
    return state;
}

TOscillator StartupOscillator() {
    // The braces zero the run-time values from Omega to Amp, which nothing below sets.
    TOscillator o{};
    o.FreqInit = 1000.0f;
    o.FreqFinal = 1000.0f;
    o.LogSweep = false;
    o.BiDirectional = false;
    o.ModeIndependent = true;
    o.ModeAdd = false;
    o.ModeMultiply = false;
    o.FreqSummand = 0.0f;
    o.FreqFactor = 1.0f;
    o.Reserved = 0;
    o.LeftOn = true;
    o.RightOn = true;
    o.PhaseDeg = 0.0f;
    o.WaveIndex = 0;
    o.AmpInit = 1.0f;
    o.AmpFinal = 1.0f;
    return o;
}

void FillStartupBank(TOscBank& bank) {
    for (int k = 0; k < MaxOsc; ++k)
        bank[k] = StartupOscillator();
    bank[MaxOsc] = TOscillator{};
}

} // namespace orvane
