// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the precise synthesis's block work compiled for AVX2.

#include "engine/avx2_kernels.h"
#include "engine/precise_block.h"

namespace orvane {

[[gnu::target("avx2")]] void PrecisePhasesAndWavesWithAvx2(precise_block::BlockWork& w, int live,
                                                           int n) {
    precise_block::PhasesAndWaves(w, live, n);
}

[[gnu::target("avx2")]] void PreciseSumsWithAvx2(const precise_block::BlockWork& w, int live, int n,
                                                 double* out) {
    precise_block::Sums(w, live, n, out);
}

} // namespace orvane
