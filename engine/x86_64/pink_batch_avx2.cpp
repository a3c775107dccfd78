// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the pink rows' sums eight lanes at a time with AVX2.

#include "engine/avx2_kernels.h"
#include "engine/pink_batch_sums.h"
#include "engine/pink_pair_sums.h"

namespace orvane {

[[gnu::target("avx2")]] void SumPinkRowsWithAvx2(const PinkRowSources& rows, int count,
                                                 double* const* targets) {
    pink_batch_detail::SumRows(rows, count, targets);
}

[[gnu::target("avx2")]] void SumPinkPairChunkWithAvx2(const PinkPairDraws::Chunk& c, int frames,
                                                      double* left, double* right) {
    pink_batch_detail::SumPairChunk(c, frames, left, right);
}

} // namespace orvane
