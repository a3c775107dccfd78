// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/arctangent_batch.h"

#include "engine/arctangent_batch_kernel.h"
#include "engine/avx2_kernels.h"

namespace orvane {

// Works in pairs, so an odd count is rounded up: 25 values read and write 26 entries.
void EstimateArctangentsGeneric(const ArctangentBatch& xs, ArctangentBatch& out, int count) {
    arctangent_batch_detail::EstimateAll<2>(xs, out, count);
}

// On false, out has not been touched.
bool EstimateArctangentsAvx2(const ArctangentBatch& xs, ArctangentBatch& out, int count) {
    const Avx2Kernels* avx2 = Avx2KernelsInUse();
    if (avx2 == nullptr)
        return false;
    avx2->estimateArctangents(xs, out, count);
    return true;
}

// The portable kernel runs only after a false return, so one kernel alone fills out.
void EstimateArctangents(const ArctangentBatch& xs, ArctangentBatch& out, int count) {
    if (!EstimateArctangentsAvx2(xs, out, count))
        EstimateArctangentsGeneric(xs, out, count);
}

} // namespace orvane
