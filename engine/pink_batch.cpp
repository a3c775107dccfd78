// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/pink_batch.h"

#include "engine/avx2_kernels.h"
#include "engine/pink_batch_sums.h"

#include <algorithm>

namespace orvane {

PinkBatch::PinkBatch(std::array<float, PinkRowCount>& rows) : rows_(rows), current_(rows) {}

namespace {

void SumPinkRowsPortable(const PinkRowSources& rows, int count, double* const* targets) {
    pink_batch_detail::SumRows(rows, count, targets);
}

} // namespace

void PinkBatch::Flush() {
    // Whole groups of lanes; the entries past the last evaluation hold
    // numbers too, whose results are not used.
    const int end = (count_ + kLanes - 1) / kLanes * kLanes;
    for (int e = count_; e < end; ++e) {
        snapshot_[0][e] = 0.0f;
        targets_[e] = &unused_;
    }
    for (int row = 1; row < kEagerRows; ++row) {
        for (int e = count_; e < end; ++e)
            snapshot_[row][e] = current_[row];
    }
    // A row not renewed in this batch (or only at its first evaluation)
    // holds its current value throughout: it is added from eight copies
    // instead of being written out for every evaluation.
    alignas(32) float steady[PinkRowCount][kLanes];
    PinkRowSources rows;
    for (int row = 0; row < PinkRowCount; ++row) {
        rows.source[row] = snapshot_[row];
        rows.stride[row] = 1;
        if (row < kEagerRows)
            continue;
        if (filled_[row] == 0) {
            std::fill_n(steady[row], kLanes, current_[row]);
            rows.source[row] = steady[row];
            rows.stride[row] = 0;
        } else {
            FillRow(row, end);
        }
    }
    // The sums are wide vector work: AVX2 where the processor has it.
    if (const Avx2Kernels* avx2 = Avx2KernelsInUse())
        avx2->sumPinkRows(rows, count_, targets_);
    else
        SumPinkRowsPortable(rows, count_, targets_);
    if (count_ > 0)
        current_[0] = snapshot_[0][count_ - 1];
    rows_ = current_;
    count_ = 0;
    filled_.fill(0);
}

} // namespace orvane
