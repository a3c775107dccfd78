// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the sine estimates four lanes at a time with AVX2.

#include "engine/avx2_kernels.h"
#include "engine/sine_batch_kernel.h"

namespace orvane {

[[gnu::target("avx2")]] void EstimateSinesWithAvx2(const PhaseBatch& phases, SineBatch& sines,
                                                   int count) {
    sine_batch_detail::EstimateAll<4>(phases, sines, count);
}

} // namespace orvane
