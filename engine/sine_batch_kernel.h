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

// π/2 in three parts of 33 bits each, so that k × part is exact for the small
// quadrant numbers k here and the first subtraction loses nothing.
inline constexpr double kPio2Part1 = 1.57079632673412561417e+00;
inline constexpr double kPio2Part2 = 6.07710050630396597660e-11;
inline constexpr double kPio2Part3 = 2.02226624871116645580e-21;
inline constexpr double kTwoOverPi = 6.36619772367581382433e-01;
inline constexpr double kRoundMagic = 0x1.8p52; // adding it rounds to an integer in the low bits
inline constexpr double kLargestPhase = 1024.0;

// Minimax polynomials of sin and cos on [-π/4, π/4], relative error below 2^-58.
inline constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                        S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                        S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
inline constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                        C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                        C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

// Everything in one always-inlined body, so that no vector crosses a call.
// N lanes at a time, up to `count` phases (rounded up to whole vectors).
template <int N>
[[gnu::always_inline]] inline void EstimateAll(const PhaseBatch& phases, SineBatch& sines,
                                               int count) {
    using V = typename Vectors<N>::Real;
    using VI = typename Vectors<N>::Int;
    const V twoOverPi = V{} + kTwoOverPi, roundMagic = V{} + kRoundMagic;
    const V part1 = V{} + kPio2Part1, part2 = V{} + kPio2Part2, part3 = V{} + kPio2Part3;
    const V largestSquared = V{} + kLargestPhase * kLargestPhase,
            nan = V{} + std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < count; i += N) {
        V x;
        for (int j = 0; j < N; ++j)
            x[j] = phases[i + j];
        const V shifted = x * twoOverPi + roundMagic;
        const V k = shifted - roundMagic;
        const VI quadrant = reinterpret_cast<VI>(shifted) & 3; // k mod 4, k < 0 too
        V r = x - k * part1;
        r = r - k * part2;
        r = r - k * part3;
        const V z = r * r;
        const V sp = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
        const V sinR = r + r * z * (S1 + z * sp);
        const V cp = C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6))));
        const V cosR = (1.0 - 0.5 * z) + z * z * cp;
        V v = (quadrant & 1) != 0 ? cosR : sinR;
        v = (quadrant & 2) != 0 ? -v : v;
        v = x * x <= largestSquared ? v : nan; // false for NaN and infinities too
        std::memcpy(&sines[i], &v, sizeof v);
    }
}

} // namespace orvane::sine_batch_detail
