// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <array>
#include <bit>
#include <cstdint>

namespace orvane {

// Values of the pink-noise generator for many evaluations in a row, exactly
// as PinkFromRows gives them one at a time: each evaluation renews its rows
// when it is added, with the same draws in the same order, but the sums of
// the rows (13 floats added in row order) are formed for eight evaluations
// side by side when the batch is flushed.
class PinkBatch {
public:
    static constexpr int kCapacity = 256;
    static constexpr int kLanes = 8; // evaluations summed side by side

    explicit PinkBatch(std::array<float, PinkRowCount>& rows);
    PinkBatch(const PinkBatch&) = delete;
    PinkBatch& operator=(const PinkBatch&) = delete;

    // Evaluations that may be added before the next Flush.
    int Room() const { return kCapacity - count_; }

    // One evaluation renewing row 0 and the rows of `due` (a bit per row)
    // with draws from `random`; its value reaches *value at the next Flush.
    // Needs Room() above 0.
    [[gnu::always_inline]] void Add(std::uint32_t due, double* value, UniformRandom& random) {
        const int e = count_;
        // Row 0 is renewed at every evaluation and rows 1 to 3 every 2nd to
        // 8th frame, each by a branch of its own (their patterns are short
        // enough to predict); they are written at every evaluation, row 0's
        // current value only at the flush. The other rows only where they
        // change (and at the flush).
        snapshot_[0][e] = random.NextFloat();
        if (due & 2u)
            current_[1] = random.NextFloat();
        snapshot_[1][e] = current_[1];
        if (due & 4u)
            current_[2] = random.NextFloat();
        snapshot_[2][e] = current_[2];
        if (due & 8u)
            current_[3] = random.NextFloat();
        snapshot_[3][e] = current_[3];
        if (due >> kEagerRows != 0) [[unlikely]]
            AddSeldomRows(due, e, random);
        targets_[e] = value;
        count_ = e + 1;
    }

    // Writes the values of the evaluations added so far, and the rows as
    // the last of them left them.
    void Flush();

private:
    static constexpr int kEagerRows = 4; // rows 1 to 3 change every 2nd to 8th frame
    static_assert(kEagerRows == 4, "Add renews rows 1 to 3 one by one");

    // The rows from kEagerRows on due at evaluation e, renewed in row order
    // (about one evaluation in eight has any).
    void AddSeldomRows(std::uint32_t due, int e, UniformRandom& random) {
        for (std::uint32_t bits = due >> kEagerRows; bits != 0; bits &= bits - 1) {
            const int row = std::countr_zero(bits) + kEagerRows;
            FillRow(row, e);
            current_[row] = random.NextFloat();
        }
    }

    // Row r of the evaluations from filled_[r] up to `end` holds the current value.
    void FillRow(int row, int end) {
        const float value = current_[row];
        for (int e = filled_[row]; e < end; ++e)
            snapshot_[row][e] = value;
        filled_[row] = end;
    }

    std::array<float, PinkRowCount>& rows_;
    std::array<float, PinkRowCount> current_;
    std::array<int, PinkRowCount> filled_{};
    alignas(32) float snapshot_[PinkRowCount][kCapacity];
    double* targets_[kCapacity];
    double unused_ = 0.0; // where the entries past the last evaluation go
    int count_ = 0;
};

} // namespace orvane
