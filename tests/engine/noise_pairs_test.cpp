// SPDX-License-Identifier: GPL-3.0-or-later
// The draws of a noise record on both channels against the generators one
// evaluation at a time: the same values, rows and draws, over runs of any
// length from any counter, with the AVX2 sums and the portable ones.

#include "engine/avx2_kernels.h"
#include "engine/noise_pairs.h"
#include "engine/synthesis_detail.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvane {
namespace {

using synthesis_detail::PinkFromRows;
using synthesis_detail::PinkRowsDue;

// Padded as the drawers ask, the padding marked so that a value of a frame
// left out shows.
std::vector<double> PairValues(int frames) {
    return std::vector<double>(frames + PinkPairDraws::kPadding, -7.0);
}

TEST(PinkPairDraws, GivesThePlainValuesRowsAndDraws) {
    struct Case {
        const char* name;
        std::int32_t firstCounter;
        int frames;
    };
    const Case cases[] = {
        {"one frame", 0, 1},
        {"a chunk and a part, from a counter where many rows are due", 1875 - 3, 75},
        {"whole chunks", 64 * 5, 4 * PinkPairDraws::kChunkFrames},
        {"a long run through the whole schedule", -70, 5000},
        {"counter passing its largest value", INT_MAX - 300, 701},
    };
    for (const bool avx2 : {true, false}) {
        AllowAvx2Kernels(avx2);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (avx2 ? ", AVX2 sums" : ", portable sums"));
            UniformRandom plainRandom(42), pairRandom(42);
            std::array<float, PinkRowCount> plainRows{}, pairRows{};
            for (int row = 0; row < PinkRowCount; row += 2)
                plainRows[row] = pairRows[row] = 0.1f * static_cast<float>(row); // some rows set
            std::vector<double> left = PairValues(c.frames), right = PairValues(c.frames);
            PinkPairDraws::Chunk chunk;
            PinkPairDraws draws(chunk, pairRows, pairRandom, c.firstCounter, left.data(),
                                right.data());
            for (int j = 0; j < c.frames; ++j)
                draws(j);
            draws.Finish();
            for (int j = 0; j < c.frames; ++j) {
                const auto counter = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(c.firstCounter) + static_cast<std::uint32_t>(j));
                const std::uint32_t due = PinkRowsDue(counter);
                const double expectedLeft = PinkFromRows(plainRows, plainRandom, due);
                const double expectedRight = PinkFromRows(plainRows, plainRandom, due);
                ASSERT_EQ(expectedLeft, left[j]) << "frame " << j;
                ASSERT_EQ(expectedRight, right[j]) << "frame " << j;
            }
            EXPECT_EQ(0, std::memcmp(plainRows.data(), pairRows.data(), sizeof plainRows));
            EXPECT_EQ(plainRandom.Next(), draws.source.Next()) << "the same number of draws";
        }
    }
    AllowAvx2Kernels(true);
}

TEST(WhitePairDraws, DrawsLeftThenRight) {
    UniformRandom plainRandom(9);
    std::vector<double> left = PairValues(100), right = PairValues(100);
    WhitePairDraws draws{UniformRandom(9), left.data(), right.data()};
    for (int j = 0; j < 100; ++j)
        draws(j);
    for (int j = 0; j < 100; ++j) {
        ASSERT_EQ(synthesis_detail::WhiteNoise(plainRandom), left[j]) << "frame " << j;
        ASSERT_EQ(synthesis_detail::WhiteNoise(plainRandom), right[j]) << "frame " << j;
    }
    EXPECT_EQ(plainRandom.Next(), draws.source.Next());
}

} // namespace
} // namespace orvane
