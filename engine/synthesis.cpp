// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/synthesis.h"

#include "engine/engine_error.h"
#include "engine/synthesis_detail.h"

namespace orvane {

namespace {

using namespace synthesis_detail;

// The left pass: steps every oscillator, then adds the ones switched on.
float SumLeft(EngineState& state) {
    const int live = LiveCount(state);
    const double rate = state.SampleRate;
    float sum = 0.0f;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        StepFrequency(state, o, rate);
        WrapPhase(o);
        if (o.LeftOn && IsKnownWave(o))
            sum = AddContribution(sum, WaveValue(state, o), o.Amp);
    }
    return sum;
}

// The right pass: reads the phases the left pass reached. Every oscillator's
// waveform is evaluated (noise draws included), switched off or not.
float SumRight(EngineState& state) {
    const int live = LiveCount(state);
    float sum = 0.0f;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        o.Amp = o.RightOn ? o.AmpInit : 0.0f;
        WrapPhase(o);
        if (IsKnownWave(o))
            sum = AddContribution(sum, WaveValue(state, o), o.Amp);
    }
    return sum;
}

} // namespace

float MixChannelSum(EngineState& state, int channel) {
    return channel == 0 ? SumLeft(state) : SumRight(state);
}

std::int16_t MixChannel(EngineState& state, int channel) {
    return SampleFromSum(MixChannelSum(state, channel), state.OscCount);
}

float PinkNoise(EngineState& state, std::int32_t counter) {
    return PinkFromRows(state.PinkRows, state.Random, PinkRowsDue(counter));
}

} // namespace orvane
