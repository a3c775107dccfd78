// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The values of a chunk of pink pairs (see PinkPairDraws), eight frames of
// each channel side by side: the portable kernel (noise_pairs.cpp) and the
// AVX2 one (x86_64/pink_batch_avx2.cpp) are both built from this body, so
// they give the same values.

#include "engine/noise_pairs.h"
#include "engine/pink_batch_sums.h"

#include <bit>
#include <cstring>

namespace orvane::pink_batch_detail {

typedef int Ints __attribute__((vector_size(32)));

// Eight copies of x: x − 0 is x itself, −0 and NaN included, and the
// scalar operand is broadcast to every lane.
#define ORVANE_EIGHT_OF(x) ((x)-Floats{})

// Frame j's left value to left[j] and its right one to right[j], for
// `frames` rounded up to a multiple of eight (the eager rows past the last
// frame hold numbers). A seldom row changes at most once in eight frames: in
// the frames of a group before its change it holds its value before, at the
// change the left evaluation sees its left draw and the right one its right
// draw, which it holds after.
[[gnu::always_inline]] inline void SumPairChunk(const PinkPairDraws::Chunk& c, int frames,
                                                double* left, double* right) {
    constexpr int kLanes = PinkBatch::kLanes;
    static_assert(kLanes == 8, "a group's changes are 8 bits of Chunk::changes");
    constexpr int kEager = PinkPairDraws::kEagerRows;
    const Ints lane = {0, 1, 2, 3, 4, 5, 6, 7};
    std::array<float, PinkRowCount> held = c.before;
    for (int first = 0; first < frames; first += kLanes) {
        Floats leftSum{}, rightSum{};
        for (int row = 0; row < kEager; ++row) {
            Floats values;
            std::memcpy(&values, &c.left[row][first], sizeof values);
            leftSum += values; // float + float in every lane, row after row
            std::memcpy(&values, &c.right[row][first], sizeof values);
            rightSum += values;
        }
        for (int row = kEager; row < PinkRowCount; ++row) {
            const auto bits = static_cast<unsigned>(c.changes[row] >> first) & 0xffu;
            const Floats before = ORVANE_EIGHT_OF(held[row]);
            if (bits == 0) {
                leftSum += before;
                rightSum += before;
                continue;
            }
            const int at = std::countr_zero(bits);
            const float drawnLeft = c.left[row][first + at];
            const float drawnRight = c.right[row][first + at];
            const Floats afterwards = ORVANE_EIGHT_OF(drawnRight);
            const Floats atChange = ORVANE_EIGHT_OF(drawnLeft);
            leftSum += lane < at ? before : lane == at ? atChange : afterwards;
            rightSum += lane < at ? before : afterwards;
            held[row] = drawnRight;
        }
        StoreValues(leftSum, [&](int h, const Doubles& values) {
            std::memcpy(left + first + 4 * h, &values, sizeof values);
        });
        StoreValues(rightSum, [&](int h, const Doubles& values) {
            std::memcpy(right + first + 4 * h, &values, sizeof values);
        });
    }
}

#undef ORVANE_EIGHT_OF

} // namespace orvane::pink_batch_detail
