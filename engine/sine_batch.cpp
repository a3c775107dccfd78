// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sine_batch.h"

#include "engine/avx2_kernels.h"
#include "engine/sine_batch_kernel.h"

namespace orvane {

void EstimateSinesGeneric(const PhaseBatch& phases, SineBatch& sines, int count) {
    sine_batch_detail::EstimateAll<2>(phases, sines, count);
}

bool EstimateSinesAvx2(const PhaseBatch& phases, SineBatch& sines, int count) {
    const Avx2Kernels* avx2 = Avx2KernelsInUse();
    if (avx2 == nullptr)
        return false;
    avx2->estimateSines(phases, sines, count);
    return true;
}

void EstimateSines(const PhaseBatch& phases, SineBatch& sines, int count) {
    if (!EstimateSinesAvx2(phases, sines, count))
        EstimateSinesGeneric(phases, sines, count);
}

} // namespace orvane
