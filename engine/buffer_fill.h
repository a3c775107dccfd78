// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <cstdint>

namespace orvane {

// Fills size bytes at buffer with 16-bit little-endian stereo frames, left
// sample first: while loopOn or before the period's end, each frame comes from
// the synthesis (MixFrames, in runs up to the period's end). SampleCounter
// counts every frame; at the period's end with loopOn it starts again from 0
// and every live oscillator is turned round (BiDirectional) or restarted at
// FreqInit. Without loop a period is played once: the fill that reaches its
// end stops there and lowers size to the frames up to it (the rest of the
// buffer is zeroed); a later fill counts its frames on as silence, the
// oscillators standing still, and lowers size to 0. A period of no frames (a
// negative length) gives silence of the full size. size is a whole number of
// frames. May raise MathError from the synthesis, leaving the buffer partly
// filled.
void FillFrames(EngineState& state, std::uint8_t* buffer, std::int32_t& size, bool loopOn);

// Whether the buffer just filled is to be played: before the period's end,
// or with loop on (loopNow, read again after the fill), or when the fill
// reached the end of a period played once; for a period of no frames only
// while the frames counted since the run's start still take fewer bytes than
// the ring of numBuffers buffers of bufferSize bytes holds.
bool FillResult(const EngineState& state, bool loopNow, int numBuffers, int bufferSize);

} // namespace orvane
