// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sums of the pink rows for a batch of evaluations, eight side by side:
// the portable kernel (pink_batch.cpp) and the AVX2 one (x86_64/pink_batch_avx2.cpp)
// are both built from this body, so they give the same values.

#include "engine/pink_batch.h"

#include <cstring>

namespace orvane {

// Where each row's values for a batch's evaluations are: evaluation e's at
// source[row][stride[row] × e] (a stride of 0 for a row that holds one value).
struct PinkRowSources {
    const float* source[PinkRowCount];
    int stride[PinkRowCount];
};

namespace pink_batch_detail {

typedef float Floats __attribute__((vector_size(32)));
typedef float Quarter __attribute__((vector_size(16)));
typedef double Doubles __attribute__((vector_size(32)));

// The values of eight sums of rows: each divided by 6.5, minus 1, rounded to
// float, handed to store(h, values) four at a time (h = 0 for the first four).
template <class Store>
[[gnu::always_inline]] inline void StoreValues(const Floats& sum, Store store) {
    const Quarter low = __builtin_shufflevector(sum, sum, 0, 1, 2, 3);
    const Quarter high = __builtin_shufflevector(sum, sum, 4, 5, 6, 7);
    const Doubles halves[2] = {__builtin_convertvector(low, Doubles),
                               __builtin_convertvector(high, Doubles)};
    for (int h = 0; h < 2; ++h) {
        const Doubles values = __builtin_convertvector(
            __builtin_convertvector(halves[h] / 6.5 - 1.0, Quarter), Doubles);
        store(h, values);
    }
}

// Evaluation e's value is the sum over the rows of source[row][stride[row] × e],
// in row order, scaled and rounded to float, written to *targets[e]. `count`
// is rounded up to whole groups of eight (the entries past it hold numbers).
[[gnu::always_inline]] inline void SumRows(const PinkRowSources& rows, int count,
                                           double* const* targets) {
    constexpr int kLanes = PinkBatch::kLanes;
    for (int first = 0; first < count; first += kLanes) {
        Floats sum{};
        for (int row = 0; row < PinkRowCount; ++row) {
            Floats values;
            std::memcpy(&values, rows.source[row] + rows.stride[row] * first, sizeof values);
            sum += values; // float + float in every lane, row after row
        }
        StoreValues(sum, [&](int h, const Doubles& values) {
            for (int i = 0; i < 4; ++i)
                *targets[first + 4 * h + i] = values[i];
        });
    }
}

} // namespace pink_batch_detail

} // namespace orvane
