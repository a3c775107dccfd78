#pragma once

#include "engine/oscillator_bank.h"

#include <cstdint>

namespace orvane {

// Fills size bytes at buffer with 16-bit little-endian stereo frames, left
// sample first: while loopOn or before the period's end, each frame comes from
// the synthesis (MixFrames, in runs up to the period's end); after the end of a period without loop
// it is silence and the oscillators stand still. SampleCounter counts every frame; at the period's
// end with loopOn it starts again from 0 and every live oscillator is turned
// round (BiDirectional) or restarted at FreqInit. size is a whole number of
// frames. May raise MathError from the synthesis, leaving the buffer partly
// filled.
void FillFrames(EngineState& state, std::uint8_t* buffer, std::int32_t size, bool loopOn);

// Whether the buffer just filled is to be played: before the period's end,
// or with loop on (loopNow, read again after the fill); else only while the
// frames counted since the run's start still take fewer bytes than the ring
// of numBuffers buffers of bufferSize bytes holds.
bool FillResult(const EngineState& state, bool loopNow, int numBuffers, int bufferSize);

} // namespace orvane
