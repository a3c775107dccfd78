// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/noise_pairs.h"

#include "engine/avx2_kernels.h"
#include "engine/pink_pair_sums.h"

#include <algorithm>
#include <bit>

namespace orvane {

static_assert(PinkPairDraws::kPadding == PinkBatch::kLanes, "the sums go eight frames at a time");
static_assert(PinkPairDraws::kChunkFrames % PinkBatch::kLanes == 0);

PinkPairDraws::PinkPairDraws(Chunk& chunk, std::array<float, PinkRowCount>& rows,
                             const UniformRandom& random, std::int32_t firstCounter, double* left,
                             double* right)
    : source(random), chunk_(&chunk), counter_(static_cast<std::uint32_t>(firstCounter)),
      row1_(rows[1]), row2_(rows[2]), row3_(rows[3]), left_(left), right_(right) {
    chunk.before = rows;
    chunk.changes.fill(0);
    chunk.rows = &rows;
}

namespace {

void SumPinkPairChunkPortable(const PinkPairDraws::Chunk& c, int frames, double* left,
                              double* right) {
    pink_batch_detail::SumPairChunk(c, frames, left, right);
}

} // namespace

UniformRandom PinkPairDraws::RenewSeldomLeft(Chunk& c, std::uint32_t due, int i,
                                             UniformRandom random) {
    for (std::uint32_t bits = due >> kEagerRows; bits != 0; bits &= bits - 1) {
        const int row = std::countr_zero(bits) + kEagerRows;
        c.left[row][i] = random.NextFloat();
        c.changes[row] |= std::uint64_t{1} << i;
    }
    return random;
}

UniformRandom PinkPairDraws::RenewSeldomRight(Chunk& c, std::uint32_t due, int i,
                                              UniformRandom random) {
    // The right evaluation renews them again: the value they keep.
    for (std::uint32_t bits = due >> kEagerRows; bits != 0; bits &= bits - 1)
        c.right[std::countr_zero(bits) + kEagerRows][i] = random.NextFloat();
    return random;
}

void PinkPairDraws::SumChunk(Chunk& c, int frames, double* left, double* right) {
    // Whole groups of eight: the entries past the last frame hold numbers.
    const int end = (frames + kPadding - 1) / kPadding * kPadding;
    for (int row = 0; row < kEagerRows; ++row) {
        std::fill(&c.left[row][frames], &c.left[row][end], 0.0f);
        std::fill(&c.right[row][frames], &c.right[row][end], 0.0f);
    }
    // The sums are wide vector work: AVX2 where the processor has it.
    if (const Avx2Kernels* avx2 = Avx2KernelsInUse())
        avx2->sumPinkPairChunk(c, frames, left, right);
    else
        SumPinkPairChunkPortable(c, frames, left, right);
    // The rows as the chunk's last evaluation left them: a seldom row holds
    // the right draw of its last change.
    std::array<float, PinkRowCount>& rows = *c.rows;
    rows[0] = c.right[0][frames - 1];
    for (int row = kEagerRows; row < PinkRowCount; ++row) {
        if (c.changes[row] != 0)
            rows[row] = c.right[row][std::bit_width(c.changes[row]) - 1];
        c.before[row] = rows[row];
    }
    c.changes.fill(0);
}

void PinkPairDraws::Finish() {
    if (i_ > 0)
        SumChunk(*chunk_, i_, left_, right_);
    std::array<float, PinkRowCount>& rows = *chunk_->rows;
    rows[1] = row1_;
    rows[2] = row2_;
    rows[3] = row3_;
}

} // namespace orvane
