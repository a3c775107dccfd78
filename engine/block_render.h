// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <cstdint>

namespace orvane {

// A run of stereo frames into interleaved[0 .. 2 × frames) (left, right,
// left, ...): exactly `frames` times { MixFrame(state, left, right); store
// left and right; ++state.SampleCounter }, bit for bit, with the same state
// left behind. On return SampleCounter has grown by `frames`.
//
// A frame that faults raises the same MathError as MixFrame would there: the
// frames before it are stored, SampleCounter is the faulting frame's own
// count (not yet counted on) and the bank, pink rows and random source are
// what MixFrame leaves behind at that frame.
//
// Banks in which every record has exactly one mode flag (record 0 its own
// sweep) are rendered a block of frames at a time: the phases of every
// oscillator over the block first, then the waveform values (the noise drawn
// in the plain evaluation's order), then the channel sums of many frames side
// by side. Any other bank (records with no or several mode flags, a count
// outside the bank) and any block that meets a fault, a value that is not
// finite or a phase that needs a second wrap goes through MixFrame frame by
// frame.
void MixFrames(EngineState& state, std::int16_t* interleaved, std::int32_t frames);

// The same without AVX2 code even where the processor has it, for tests.
void MixFramesGeneric(EngineState& state, std::int16_t* interleaved, std::int32_t frames);

} // namespace orvane
