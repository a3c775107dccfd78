// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body of the sine estimates, N lanes at a time: the portable kernel
// (sine_batch.cpp) and the AVX2 one (x86_64/sine_batch_avx2.cpp) are both built from
// it, with the same operations in the same order, so they give the same values.

#include "engine/sine_batch.h"

#include <cstring>
#include <limits>

namespace orvane::sine_batch_detail {

template <int N> struct Vectors {
    typedef double Real __attribute__((vector_size(8 * N)));
    typedef long long Int __attribute__((vector_size(8 * N)));
};

// π in three parts of 33 bits each (twice those of π/2), so that k × part is
// exact for the small multiples k here and the first subtraction loses
// nothing.
inline constexpr double kPiPart1 = 2 * 1.57079632673412561417e+00;
inline constexpr double kPiPart2 = 2 * 6.07710050630396597660e-11;
inline constexpr double kPiPart3 = 2 * 2.02226624871116645580e-21;
inline constexpr double kOneOverPi = 3.18309886183790671538e-01;
inline constexpr double kRoundMagic = 0x1.8p52; // adding it rounds to an integer in the low bits
inline constexpr double kLargestPhase = 1024.0;

// The Taylor coefficients (−1)^n / (2n + 1)! of sin, n = 1 .. 10: on
// [−π/2, π/2] the first term left out, (π/2)^23 / 23!, is below 2^-59 of the
// sine, far below the rounding of the evaluation.
inline constexpr double kTaylor[10] = {
    -1.0 / 6,
    1.0 / 120,
    -1.0 / 5040,
    1.0 / 362880,
    -1.0 / 39916800,
    1.0 / 6227020800,
    -1.0 / 1307674368000,
    1.0 / 355687428096000,
    -1.0 / 121645100408832000,
    1.0 / 51090942171709440000.0,
};

// Everything in one always-inlined body, so that no vector crosses a call.
// N lanes at a time, up to `count` phases (rounded up to whole vectors).
// The phase x is reduced by the nearest multiple k of π to r in [−π/2, π/2],
// where one odd polynomial gives sin r, and sin x = ±sin r by k's parity: a
// single polynomial for every lane instead of a sine and a cosine to choose
// from.
template <int N>
[[gnu::always_inline]] inline void EstimateAll(const PhaseBatch& phases, SineBatch& sines,
                                               int count) {
    using V = typename Vectors<N>::Real;
    using VI = typename Vectors<N>::Int;
    const V oneOverPi = V{} + kOneOverPi, roundMagic = V{} + kRoundMagic;
    const V part1 = V{} + kPiPart1, part2 = V{} + kPiPart2, part3 = V{} + kPiPart3;
    const V largestSquared = V{} + kLargestPhase * kLargestPhase,
            nan = V{} + std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < count; i += N) {
        V x;
        for (int j = 0; j < N; ++j)
            x[j] = phases[i + j];
        const V shifted = x * oneOverPi + roundMagic;
        const V k = shifted - roundMagic;
        const VI odd = (reinterpret_cast<VI>(shifted) & 1) << 63; // k's parity as a sign
        V r = x - k * part1;
        r = r - k * part2;
        r = r - k * part3;
        // The polynomial in z = r² by Estrin's scheme: pairs of terms, then
        // pairs of pairs, with z², z⁴ and z⁸, so that the lanes wait for a
        // few multiplications in a row instead of nine.
        const V z = r * r;
        const V z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
        const V a0 = kTaylor[0] + kTaylor[1] * z, a1 = kTaylor[2] + kTaylor[3] * z,
                a2 = kTaylor[4] + kTaylor[5] * z, a3 = kTaylor[6] + kTaylor[7] * z,
                a4 = kTaylor[8] + kTaylor[9] * z;
        const V p = (a0 + a1 * z2) + (a2 + a3 * z2) * z4 + a4 * z8;
        V v = r + r * z * p;
        v = reinterpret_cast<V>(reinterpret_cast<VI>(v) ^ odd);
        v = x * x <= largestSquared ? v : nan; // false for NaN and infinities too
        std::memcpy(&sines[i], &v, sizeof v);
    }
}

} // namespace orvane::sine_batch_detail
