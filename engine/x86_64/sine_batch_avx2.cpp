// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the sine estimates four lanes at a time with AVX2, the
// multiply-adds fused (FMA).

#include "engine/avx2_kernels.h"
#include "engine/sine_batch.h"

#include <cstring>
#include <immintrin.h>
#include <limits>

// The kernel body is compiled for AVX2 and FMA: its template and the fused
// multiply-add must carry the same target, or they could not be inlined into
// one another. (The headers it includes come before, with no target of their
// own.)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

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

} // namespace orvane

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
