// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Arctangents of many values at once, as estimates with a known error bound,
// for the triangle waves of a frame. As with the sine estimates, the synthesis
// uses an estimate only where every value inside its bound rounds to the same
// float, and takes the library arctangent elsewhere.

#include <cmath>

namespace orvane {

inline constexpr int kArctangentBatch = 28; // the bank's 25 records in whole vectors of 4

using ArctangentBatch = double[kArctangentBatch];

// Estimates atan(x) for the first `count` entries and possibly some more, up
// to a whole number of vectors (all entries must hold a number). NaN stays
// NaN. Uses AVX2 when the processor has it.
void EstimateArctangents(const ArctangentBatch& xs, ArctangentBatch& out,
                         int count = kArctangentBatch);

// The same with a given instruction set, for tests (false when the machine
// lacks it).
void EstimateArctangentsGeneric(const ArctangentBatch& xs, ArctangentBatch& out,
                                int count = kArctangentBatch);
bool EstimateArctangentsAvx2(const ArctangentBatch& xs, ArctangentBatch& out,
                             int count = kArctangentBatch);

// |estimate - atan(x)| stays far below this: the reduction and the polynomial
// are good to a unit or two in the last place; the bound allows 2^-40 of the
// value (and a tiny absolute amount for an arctangent of exactly 0).
inline double ArctangentEstimateBound(double estimate) {
    return std::fabs(estimate) * 0x1p-40 + 0x1p-1000;
}

} // namespace orvane
