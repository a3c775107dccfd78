// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body of the arctangent estimates, N lanes at a time: the portable kernel
// (arctangent_batch.cpp) and the AVX2 one (x86_64/arctangent_batch_avx2.cpp) are both
// built from it, with the same operations in the same order.

#include "engine/arctangent_batch.h"

#include <cstring>

namespace orvane::arctangent_batch_detail {

template <int N> struct Vectors { typedef double Real __attribute__((vector_size(8 * N))); };

// The classic reduction to |x| < 7/16 around atan(1/2), atan(1), atan(3/2) and
// π/2, each split into a high and a low part, and a polynomial in x² whose
// error is below one unit in the last place.
inline constexpr double kAtanHi[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                      9.82793723247329054082e-01, 1.57079632679489655800e+00};
inline constexpr double kAtanLo[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                      1.39033110312309984516e-17, 6.12323399573676603587e-17};
inline constexpr double A0 = 3.33333333333329318027e-01, A1 = -1.99999999998764832476e-01,
                        A2 = 1.42857142725034663711e-01, A3 = -1.11111104054623557880e-01,
                        A4 = 9.09088713343650656196e-02, A5 = -7.69187620504482999495e-02,
                        A6 = 6.66107313738753120669e-02, A7 = -5.83357013379057348645e-02,
                        A8 = 4.97687799461593236017e-02, A9 = -3.65315727442169155270e-02,
                        A10 = 1.62858201153657823623e-02;

// Everything in one always-inlined body, so that no vector crosses a call.
template <int N>
[[gnu::always_inline]] inline void EstimateAll(const ArctangentBatch& xs, ArctangentBatch& out,
                                               int count) {
    using V = typename Vectors<N>::Real;
    const V zero = V{}, one = V{} + 1.0;
    for (int i = 0; i < count; i += N) {
        V x;
        std::memcpy(&x, &xs[i], sizeof x);
        const V t = x < zero ? -x : x;
        const auto small = t < 0.4375, belowHalfway = t < 0.6875, belowOneAndAHalf = t < 1.1875,
                   belowTwoAndAHalf = t < 2.4375;
        // The reduced argument (t - c) / (1 + c t), or -1/t near π/2.
        const V numerator = small              ? t
                            : belowHalfway     ? 2.0 * t - 1.0
                            : belowOneAndAHalf ? t - 1.0
                            : belowTwoAndAHalf ? t - 1.5
                                               : -one;
        const V denominator = small              ? one
                              : belowHalfway     ? 2.0 + t
                              : belowOneAndAHalf ? t + 1.0
                              : belowTwoAndAHalf ? 1.0 + 1.5 * t
                                                 : t;
        const V hi = small              ? zero
                     : belowHalfway     ? V{} + kAtanHi[0]
                     : belowOneAndAHalf ? V{} + kAtanHi[1]
                     : belowTwoAndAHalf ? V{} + kAtanHi[2]
                                        : V{} + kAtanHi[3];
        const V lo = small              ? zero
                     : belowHalfway     ? V{} + kAtanLo[0]
                     : belowOneAndAHalf ? V{} + kAtanLo[1]
                     : belowTwoAndAHalf ? V{} + kAtanLo[2]
                                        : V{} + kAtanLo[3];
        const V r = numerator / denominator;
        const V z = r * r;
        const V w = z * z;
        const V s1 = z * (A0 + w * (A2 + w * (A4 + w * (A6 + w * (A8 + w * A10)))));
        const V s2 = w * (A1 + w * (A3 + w * (A5 + w * (A7 + w * A9))));
        const V nearZero = r - r * (s1 + s2);
        const V elsewhere = hi - ((r * (s1 + s2) - lo) - r);
        V v = small ? nearZero : elsewhere;
        v = x < zero ? -v : v;
        std::memcpy(&out[i], &v, sizeof v);
    }
}

} // namespace orvane::arctangent_batch_detail
