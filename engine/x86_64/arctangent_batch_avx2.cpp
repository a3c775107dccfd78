// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the arctangent estimates four lanes at a time with AVX2.

#include "engine/arctangent_batch_kernel.h"
#include "engine/avx2_kernels.h"

namespace orvane {

[[gnu::target("avx2")]] void EstimateArctangentsWithAvx2(const ArctangentBatch& xs,
                                                         ArctangentBatch& out, int count) {
    arctangent_batch_detail::EstimateAll<4>(xs, out, count);
}

} // namespace orvane
