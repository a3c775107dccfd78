// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: a linear sweep's phase runs four frames at a time with AVX2 (its
// region compiled for AVX2 and FMA, as every kernel chosen with them; no
// multiply-add is fused here).

#include "engine/avx2_kernels.h"
#include "engine/float_runs.h"
#include "engine/x86_64/avx2_fma_region.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numbers>

ORVANE_BEGIN_AVX2_FMA

#include "engine/sweep_phases_kernel.h"

namespace orvane {

namespace {

struct WholeMask {
    template <class M> [[gnu::always_inline]] static inline bool AllSet(M mask) {
        static_assert(sizeof(M) == sizeof(__m256d));
        return _mm256_movemask_pd(reinterpret_cast<__m256d>(mask)) == 15;
    }
    template <class M> [[gnu::always_inline]] static inline int LeadingSet(M mask) {
        static_assert(sizeof(M) == sizeof(__m256d));
        // The first clear lane; a bit past the four stands for "none".
        const int clear = ~_mm256_movemask_pd(reinterpret_cast<__m256d>(mask));
        return __builtin_ctz(static_cast<unsigned>(clear) | 16u);
    }
    template <class V> [[gnu::always_inline]] static inline V Magnitude(V x) {
        static_assert(sizeof(V) == sizeof(__m256d));
        return reinterpret_cast<V>(
            _mm256_andnot_pd(_mm256_set1_pd(-0.0), reinterpret_cast<__m256d>(x)));
    }
    template <class V> [[gnu::always_inline]] static inline V RoundToFloat(V x) {
        static_assert(sizeof(V) == sizeof(__m256d));
        return reinterpret_cast<V>(_mm256_cvtps_pd(_mm256_cvtpd_ps(reinterpret_cast<__m256d>(x))));
    }
    template <class S>
    [[gnu::always_inline]] static inline void StoreFirst(float* out, S single, int count) {
        static_assert(sizeof(S) == sizeof(__m128));
        // Lane i is stored where i < count.
        const __m128i mask = _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3));
        _mm_maskstore_ps(out, mask, reinterpret_cast<__m128>(single));
    }
};

} // namespace

bool LinearSweepPhasesWithAvx2(double& phase, double& omega, double add, double rate, float* out,
                               int frames) {
    return sweep_phases_detail::SweepPhases<4, WholeMask>(phase, omega, add, rate, out, frames);
}

} // namespace orvane

ORVANE_END_AVX2_FMA
