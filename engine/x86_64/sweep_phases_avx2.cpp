// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: a linear sweep's phase runs four frames at a time with AVX2 (its
// region compiled for AVX2 and FMA, as every kernel chosen with them; no
// multiply-add is fused here).

#include "engine/avx2_kernels.h"
#include "engine/float_runs.h"
#include "engine/x86_64/avx2_fma_region.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <numbers>

ORVANE_BEGIN_AVX2_FMA

#include "engine/sweep_phases_kernel.h"

namespace orvane {

namespace {

struct WholeMask {
    template <class M> [[gnu::always_inline]] static inline unsigned Bits(M mask) {
        if constexpr (sizeof(M) == sizeof(__m256d))
            return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(mask)));
        else
            return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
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
