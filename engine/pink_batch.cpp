#include "engine/pink_batch.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {
typedef float Floats __attribute__((vector_size(32)));
typedef float Quarter __attribute__((vector_size(16)));
typedef double Doubles __attribute__((vector_size(32)));
} // namespace

PinkBatch::PinkBatch(std::array<float, PinkRowCount>& rows) : rows_(rows), current_(rows) {}

// Built for AVX2 as well, chosen when the program starts where the processor
// has it: the sums are wide vector work.
[[gnu::target_clones("avx2", "default")]] void PinkBatch::Flush() {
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
    const float* source[PinkRowCount];
    int stride[PinkRowCount];
    for (int row = 0; row < PinkRowCount; ++row) {
        source[row] = snapshot_[row];
        stride[row] = 1;
        if (row < kEagerRows)
            continue;
        if (filled_[row] == 0) {
            std::fill_n(steady[row], kLanes, current_[row]);
            source[row] = steady[row];
            stride[row] = 0;
        } else {
            FillRow(row, end);
        }
    }
    for (int first = 0; first < count_; first += kLanes) {
        Floats sum{};
        for (int row = 0; row < PinkRowCount; ++row) {
            Floats values;
            std::memcpy(&values, source[row] + stride[row] * first, sizeof values);
            sum += values; // float + float in every lane, row after row
        }
        const Quarter low = __builtin_shufflevector(sum, sum, 0, 1, 2, 3);
        const Quarter high = __builtin_shufflevector(sum, sum, 4, 5, 6, 7);
        const Doubles halves[2] = {__builtin_convertvector(low, Doubles),
                                   __builtin_convertvector(high, Doubles)};
        for (int h = 0; h < 2; ++h) {
            // Each value rounded to float, four at a time.
            const Doubles scaled = __builtin_convertvector(
                __builtin_convertvector(halves[h] / 6.5 - 1.0, Quarter), Doubles);
            for (int i = 0; i < 4; ++i)
                *targets_[first + 4 * h + i] = scaled[i];
        }
    }
    if (count_ > 0)
        current_[0] = snapshot_[0][count_ - 1];
    rows_ = current_;
    count_ = 0;
    filled_.fill(0);
}

} // namespace orvane
