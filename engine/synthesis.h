// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <cstdint>

namespace orvane {

// One signed 16-bit sample of one channel (0 left, 1 right; any other value
// counts as right) from the live oscillators. The left call advances every
// oscillator by one sample; the right call reads the phases the left call
// reached. Raises MathError "Floating point overflow" when an oscillator's
// frequency or phase, or the channel sum, grows beyond float, and "Invalid
// floating point operation" when one becomes NaN or the sample would not fit
// 64 bits. This is the plain evaluation, one oscillator after the other.
std::int16_t MixChannel(EngineState& state, int channel);

// The channel's sum before its conversion to a sample (MixChannel gives
// SampleFromSum of it): the same steps and draws, the same faults of the
// oscillators, but none of the conversion.
float MixChannelSum(EngineState& state, int channel);

// The shared pink-noise generator: a value in [-1, 1].
float PinkNoise(EngineState& state, std::int32_t counter);

// One stereo frame: exactly MixChannel(state, 0) then MixChannel(state, 1),
// bit for bit, but faster: the same samples, the same random draws, the same
// fault at the same point and the same state left behind. Does not touch
// SampleCounter.
void MixFrame(EngineState& state, std::int16_t& left, std::int16_t& right);

// The channel sums of that frame, from which SampleFromSum (synthesis_detail.h)
// makes exactly MixFrame's samples; the same draws, faults (a sum that is no
// sample included) and state left behind.
void MixFrameSums(EngineState& state, float& left, float& right);

} // namespace orvane
