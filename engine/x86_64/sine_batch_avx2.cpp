// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the sine estimates four lanes at a time with AVX2, the
// multiply-adds fused (FMA).

#include "engine/avx2_kernels.h"
#include "engine/sine_batch.h"
#include "engine/x86_64/avx2_fma_region.h"

#include <cstring>
#include <immintrin.h>
#include <limits>

ORVANE_BEGIN_AVX2_FMA

#include "engine/sine_batch_kernel.h"

namespace orvane {

namespace {

struct FusedMulAdd {
    using V = sine_batch_detail::Vectors<4>::Real;
    [[gnu::always_inline]] static inline V MulAdd(V a, V b, V c) {
        return reinterpret_cast<V>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(a),
                                                   reinterpret_cast<__m256d>(b),
                                                   reinterpret_cast<__m256d>(c)));
    }
};

} // namespace

void EstimateSinesWithAvx2(const float* phases, double* sines, int count) {
    sine_batch_detail::EstimateAll<4, FusedMulAdd>(phases, sines, count);
}

void EstimateOneTurnSinesWithAvx2(const float* phases, double* sines, int count) {
    sine_batch_detail::EstimateAll<4, FusedMulAdd, true>(phases, sines, count);
}

} // namespace orvane

ORVANE_END_AVX2_FMA
