// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The precise synthesis, chosen by EngineState::PreciseSynthesis: phases and
// frequencies in double precision, each a closed form of the frames stepped
// since the period's start (re-anchored every few hundred frames, so that no
// rounding error accumulates), the channel sums in double precision. A linear
// or logarithmic sweep reaches its final frequency at the period's last
// frame, a fixed tone keeps the ideal phase 2π·f·n/rate + start phase, and
// oscillators tied to oscillator 1 follow its precise frequency. Noise is
// drawn exactly as in the single-precision synthesis.
//
// It renders the banks the usual controls make: every live record steps by
// exactly one mode, record 0 by its own sweep. Any other bank (a record with
// no or several mode flags, from a damaged file) keeps the single-precision
// synthesis.

#include "engine/oscillator_bank.h"

#include <cstdint>

namespace orvane {

// Whether the precise synthesis renders this bank.
bool PreciseRenderable(const EngineState& state);

// Anchors the precise run at the prepared bank: start phases from PhaseDeg,
// sweep steps from FreqInit, FreqFinal and PeriodSamples in double precision.
// PrepareRun calls it once the bank is prepared.
void PreparePreciseRun(EngineState& state);

// Whether the bank's run-time values are still the ones the precise
// synthesis left (nothing changed them from outside since).
bool PreciseRunInStep(const EngineState& state);

// A period has ended with loop on and the bank's sweeps were turned round or
// restarted (buffer_fill.cpp): the precise run does the same, exactly. Call
// only where PreciseRunInStep held before the bank was turned.
void TurnPreciseRun(EngineState& state);

// The channel sums (left, right, left, ...) of `frames` frames before their
// conversion to samples, full scale being OscCount: like MixFrames, it counts
// SampleCounter on by `frames`. False, with nothing done, where the bank is
// not one the precise synthesis renders. Raises MathError where a frequency
// leaves the range of float (as the single-precision synthesis does), with the
// frames of the blocks before it done.
bool MixPreciseSums(EngineState& state, double* interleaved, std::int32_t frames);

// The same as 16-bit samples, each converted as the single-precision
// synthesis converts its sums (rounded half to even, held to 16 bits).
bool MixPreciseFrames(EngineState& state, std::int16_t* interleaved, std::int32_t frames);

} // namespace orvane
