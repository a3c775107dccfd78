// SPDX-License-Identifier: GPL-3.0-or-later
// PinkBatch against the pink-noise generator one evaluation at a time: the
// same values, the same rows and the same draws, over runs longer than the
// batch holds and with flushes at any point.

#include "engine/pink_batch.h"
#include "engine/synthesis_detail.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

using synthesis_detail::PinkFromRows;
using synthesis_detail::PinkRowsDue;

TEST(PinkBatch, GivesThePlainValuesRowsAndDraws) {
    struct Case {
        const char* name;
        std::int32_t firstCounter;
        int evaluationsPerCounter; // pink records times channels in a frame
        int count;
        int flushEvery;
    };
    const Case cases[] = {
        {"one per frame, flushed only when full", 0, 1, 5000, PinkBatch::kCapacity},
        {"left and right, flushed at odd points", 1000, 2, 3001, 37},
        {"several records, flushed after each", -70, 7, 640, 1},
        {"counter passing its largest value", INT_MAX - 3000, 2, 6000, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UniformRandom plainRandom(42), batchRandom(42);
        std::array<float, PinkRowCount> plainRows{}, batchRows{};
        for (int row = 0; row < PinkRowCount; row += 2)
            plainRows[row] = batchRows[row] = 0.1f * static_cast<float>(row); // some rows set
        std::vector<double> expected(c.count), got(c.count, -7.0);
        PinkBatch batch(batchRows);
        for (int e = 0; e < c.count; ++e) {
            const auto counter =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(c.firstCounter) +
                                          static_cast<std::uint32_t>(e / c.evaluationsPerCounter));
            const std::uint32_t due = PinkRowsDue(counter);
            expected[e] = PinkFromRows(plainRows, plainRandom, due);
            batch.Add(due, &got[e], batchRandom);
            if (batch.Room() == 0 || (e + 1) % c.flushEvery == 0)
                batch.Flush();
        }
        batch.Flush();
        for (int e = 0; e < c.count; ++e)
            ASSERT_EQ(expected[e], got[e]) << "evaluation " << e;
        EXPECT_EQ(0, std::memcmp(plainRows.data(), batchRows.data(), sizeof plainRows));
        EXPECT_EQ(plainRandom.Next(), batchRandom.Next()) << "the same number of draws";
    }
}

TEST(PinkBatch, DrawsAsFloatsAreTheDrawsRoundedToFloat) {
    // The batch draws floats directly; a million draws against the double
    // draw rounded to float, from the same seed.
    UniformRandom asDouble(7), asFloat(7);
    for (int i = 0; i < 1'000'000; ++i) {
        const float expected = static_cast<float>(asDouble.Next());
        const float got = asFloat.NextFloat();
        ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << "draw " << i;
    }
}

TEST(PinkBatch, RowsDueFollowTheSchedule) {
    // A bit per row renewed at the counter: row 0 always, the others where
    // the counter's low bits take their one value (a negative counter by its
    // low bits too).
    const struct {
        std::int32_t counter;
        std::uint32_t due;
    } cases[] = {
        {0, 0b1},
        {1, 0b11},
        {2, 0b101},
        {4, 0b1001},
        {14, 0b10101},           // rows 2 and 4
        {15, 0b100011},          // rows 1 and 5
        {64, 0b10000001},        // row 7
        {129, 0b100000011},      // rows 1 and 8
        {238, 0b1000010101},     // rows 2, 4 and 9
        {474, 0b10000000101},    // rows 2 and 10
        {875, 0b100000000011},   // rows 1 and 11
        {1875, 0b1000000000011}, // rows 1 and 12
        {2048 + 1875, 0b1000000000011},
        {-2, 0b10101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PinkRowsDue(c.counter), c.due) << c.counter;
}

} // namespace
} // namespace orvane
