// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sines of a whole bank's phases at once, as estimates with a known error
// bound. The synthesis uses an estimate only where every value inside its
// bound gives the same rounded result; elsewhere it takes the library sine,
// so the output never differs from sin() evaluated one oscillator at a time.

#include <cmath>

namespace orvane {

inline constexpr int kSineBatch = 28; // the bank's 25 records in whole vectors of 4

using SineBatch = double[kSineBatch];
using PhaseBatch = float[kSineBatch];

// Estimates sin(phase) for the first `count` entries and possibly some more,
// up to a whole number of vectors (all entries must hold a number). A phase
// that is not finite or lies beyond ±1024 gets NaN, which no bound accepts.
// Uses AVX2 when the processor has it.
void EstimateSines(const PhaseBatch& phases, SineBatch& sines, int count = kSineBatch);

// The same over a longer run: sines[i] = the estimate of phases[i] for i below
// `count` rounded up to a multiple of 4 (both arrays reach that far, and every
// phase there holds a number).
void EstimateSineRun(const float* phases, double* sines, int count);

// The same for phases that all lie in [0, 2π], as a steady bank's phases do
// where they start there and step by 0 to π: a shorter reduction by π and no
// range test, the same bound.
void EstimateSineRunInOneTurn(const float* phases, double* sines, int count);

// The same with a given instruction set, for tests (false when the machine
// lacks it).
void EstimateSinesGeneric(const PhaseBatch& phases, SineBatch& sines, int count = kSineBatch);
bool EstimateSinesAvx2(const PhaseBatch& phases, SineBatch& sines, int count = kSineBatch);

// |estimate - sin(phase)| stays far below this: the reduction and the
// polynomials are good to a few units in the last place, the bound allows 2^-40
// of the value (and a tiny absolute amount for a sine of exactly 0).
inline double SineEstimateBound(double estimate) {
    return std::fabs(estimate) * 0x1p-40 + 0x1p-1000;
}

// A bound for every estimate at once: an estimate within its bound of a sine
// has a magnitude below 1 / (1 − 2^-40), where SineEstimateBound stays below
// this. It spares the vector sums a bound per value; only estimates very
// close to 0, whose own bound is far smaller, are decided less often.
inline constexpr double kSineEstimateBoundOfAll = 0x1.00001p-40;

} // namespace orvane
