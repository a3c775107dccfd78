// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The periodic waveforms at a phase given in cycles (1 cycle = 2π), in double
// precision and without a library call, so that a loop over many phases
// vectorises. Used by the precise synthesis.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane::cycle_wave {

// The phase's distance from the nearest whole cycle, in [−0.5, 0.5], exact:
// adding and taking away 2^52 rounds to the nearest integer (|x| < 2^51).
inline double FromNearestCycle(double x) {
    const double shift = std::copysign(0x1p52, x);
    return x - ((x + shift) - shift);
}

// y in [−0.5, 0.5] folded to [−0.25, 0.25] with the same sine:
// sin(2π(½ − y)) = sin(2πy). Exact (½ − |y| is, for |y| >= ¼), and without
// a branch, so that it vectorises.
inline double FoldQuarter(double y) {
    const double a = std::fabs(y);
    return std::copysign(std::min(a, 0.5 - a), y);
}

// Taylor coefficients of sin(2πy) in y, up to y^19: on |2πy| <= π/2 the first
// term left out is below 2.6e-16.
inline constexpr int kSineTerms = 10;
inline constexpr auto kSineCoefficients = [] {
    struct Table {
        double c[kSineTerms];
    } t{};
    const double w = 2.0 * std::numbers::pi;
    double term = w; // (2π)^(2n+1) / (2n+1)!, with its sign
    for (int n = 0; n < kSineTerms; ++n) {
        t.c[n] = term;
        term = -term * w * w / ((2.0 * n + 2.0) * (2.0 * n + 3.0));
    }
    return t;
}();

// sin(2πy) for y in [−0.25, 0.25].
inline double SineOfQuarter(double y) {
    const double t = y * y;
    double p = kSineCoefficients.c[kSineTerms - 1];
    for (int n = kSineTerms - 2; n >= 0; --n)
        p = p * t + kSineCoefficients.c[n];
    return p * y;
}

inline double Sine(double cycles) {
    return SineOfQuarter(FoldQuarter(FromNearestCycle(cycles)));
}

// The triangle in phase with the sine: 0 at 0, +1 at a quarter cycle, −1 at
// three quarters, straight in between ((2/π)·arcsin of the sine).
inline double Triangle(double cycles) {
    return 4.0 * FoldQuarter(FromNearestCycle(cycles));
}

// +1 where the sine is not negative (the first half cycle, its ends
// included), −1 elsewhere.
inline double Square(double cycles) {
    const double y = FromNearestCycle(cycles);
    return y >= 0.0 || y == -0.5 ? 1.0 : -1.0;
}

} // namespace orvane::cycle_wave
