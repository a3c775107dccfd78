// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the table of the AVX2 kernels, offered where the processor has
// AVX2 and FMA, so that a baseline x86-64 build still runs everywhere.

#include "engine/avx2_kernels.h"

namespace orvane {

const Avx2Kernels* Avx2KernelsOfProcessor() {
    static constexpr Avx2Kernels kernels{EstimateSinesWithAvx2,       EstimateOneTurnSinesWithAvx2,
                                         EstimateArctangentsWithAvx2, SumPinkRowsWithAvx2,
                                         SumPinkPairChunkWithAvx2,    PrecisePhasesAndWavesWithAvx2,
                                         PreciseSumsWithAvx2,         StepBlockWithAvx2,
                                         StepBlockWithAvx2,           StepBlockWithAvx2,
                                         StepBlockWithAvx2,           SumBlockWithAvx2,
                                         LinearSweepPhasesWithAvx2};
    __builtin_cpu_init();
    // The sine estimates fuse their multiply-adds: FMA came with AVX2 in
    // every processor that has both, but each is asked for.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? &kernels : nullptr;
}

} // namespace orvane
