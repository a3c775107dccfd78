// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body of the sine estimates, N lanes at a time: the portable kernel
// (sine_batch.cpp) and the AVX2 one (x86_64/sine_batch_avx2.cpp) are both built from
// it, with the same operations in the same order. Each kernel brings its own
// multiply-add: the portable one rounds the product and the sum apart, the
// AVX2 one fuses them (FMA). Their estimates may differ in the last bits, and
// both stay far inside the bound (SineEstimateBound), which is all the
// synthesis relies on.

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

// sin r = r + r z p(z) with z = r², where p approximates (sin r / r − 1) / z
// on [0, (π/2)²]: the Chebyshev fit of degree 6 (its coefficients near those
// of the Taylor series, −1/3!, 1/5!, ...). Its error, evaluated exactly with
// these doubles, stays below 2^-50 of the sine over [−π/2, π/2] (a little
// past, for a rounded k), a few units in the last place: far inside the
// bound of 2^-40. (Evaluated by Estrin's scheme, every partial sum stays
// below 1/6 + 2^-5 in magnitude, so its roundings add a few units more.)
inline constexpr int kTerms = 7;
inline constexpr double kSineFit[kTerms] = {
    -0.1666666666666665,    0.008333333333325928,   -0.00019841269836466636, 2.7557318055221206e-06,
    -2.505197288121006e-08, 1.6050970646122487e-10, -7.408031343670488e-13,
};

// The multiply-add of the portable kernel: a × b + c, rounded twice.
struct SeparateMulAdd {
    template <class V> static V MulAdd(V a, V b, V c) { return a * b + c; }
};

// The estimate of N phases at once, its constants held for a run of them.
// The phase x is reduced by the nearest multiple k of π to r in [−π/2, π/2],
// where one odd polynomial gives sin r, and sin x = ±sin r by k's parity: a
// single polynomial for every lane instead of a sine and a cosine to choose
// from. `Ops::MulAdd(a, b, c)` is a × b + c, fused or not.
//
// `OneTurn`: every phase lies in [0, 2π] (see EstimateSineRunInOneTurn), so
// there is no range to test, k is at most 2, and the rest of π after kPiPart1
// is taken as one double, off by at most 2^-87: k times that, and the
// rounding of k × rest where the multiply-add is not fused, stay below 2^-84,
// under 2^-60 of r, which for a float phase in [0, 2π] and k ≥ 1 is at least
// 8.7e-8 (the floats nearest π and 2π). One multiply-add less on each
// vector's chain.
template <int N, class Ops, bool OneTurn = false> struct SineEstimator {
    using V = typename Vectors<N>::Real;
    using VI = typename Vectors<N>::Int;

    V oneOverPi = V{} + kOneOverPi, roundMagic = V{} + kRoundMagic;
    V part1 = V{} - kPiPart1, part2 = V{} - kPiPart2, part3 = V{} - kPiPart3,
      rest = V{} - (kPiPart2 + kPiPart3);
    V largest = V{} + kLargestPhase, nan = V{} + std::numeric_limits<double>::quiet_NaN();
    VI magnitude = VI{} + 0x7fffffffffffffffLL;
    V c[kTerms];

    [[gnu::always_inline]] SineEstimator() {
        for (int n = 0; n < kTerms; ++n)
            c[n] = V{} + kSineFit[n];
    }

    // Each vector's estimate is a chain of dependent steps, and how many
    // vectors the processor overlaps is bounded by how many steps wait at
    // once: so the chain is kept short. The range is tested beside it (the
    // phase itself is not on the chain) and applied at its end, and the
    // polynomial is evaluated by Estrin's scheme, three multiply-adds deep
    // instead of Horner's six.
    [[gnu::always_inline]] V operator()(V x) const {
        // Any k near x / π will do: the polynomial holds a little past π/2.
        const V shifted = Ops::MulAdd(x, oneOverPi, roundMagic);
        const V k = shifted - roundMagic;
        // k's parity as a sign: its lowest bit shifted to the top, the
        // other bits shifted out.
        const VI odd = reinterpret_cast<VI>(shifted) << 63;
        V r = Ops::MulAdd(k, part1, x); // k × part1 is exact: fused or not, the same
        if constexpr (OneTurn) {
            r = Ops::MulAdd(k, rest, r);
        } else {
            r = Ops::MulAdd(k, part2, r);
            r = Ops::MulAdd(k, part3, r);
        }
        static_assert(kTerms == 7, "Estrin's scheme below is written for degree 6");
        const V z = r * r;
        const V z2 = z * z;
        const V low = Ops::MulAdd(Ops::MulAdd(c[3], z, c[2]), z2, Ops::MulAdd(c[1], z, c[0]));
        const V high = Ops::MulAdd(c[6], z2, Ops::MulAdd(c[5], z, c[4]));
        const V p = Ops::MulAdd(high, z2 * z2, low);
        const V v = Ops::MulAdd(r * z, p, r);
        const V sine = reinterpret_cast<V>(reinterpret_cast<VI>(v) ^ odd);
        if constexpr (OneTurn) {
            return sine;
        } else {
            // A phase out of range (NaN and infinities too) gets NaN.
            const V size = reinterpret_cast<V>(reinterpret_cast<VI>(x) & magnitude);
            return size <= largest ? sine : nan;
        }
    }
};

// Every phase of a run, N lanes at a time, up to `count` phases (rounded up
// to whole vectors).
template <int N, class Ops, bool OneTurn = false>
[[gnu::always_inline]] inline void EstimateAll(const float* phases, double* sines, int count) {
    using V = typename Vectors<N>::Real;
    const SineEstimator<N, Ops, OneTurn> estimate;
#pragma GCC unroll 2
    for (int i = 0; i < count; i += N) {
        V x;
        for (int j = 0; j < N; ++j)
            x[j] = phases[i + j];
        const V v = estimate(x);
        std::memcpy(&sines[i], &v, sizeof v);
    }
}

} // namespace orvane::sine_batch_detail
