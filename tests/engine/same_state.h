// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Two engine states that ran the same frames must agree byte for byte in the
// bank, the pink rows and the counter, and their random sources must give the
// same next draw.

#include "engine/oscillator_bank.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace orvane::test {

inline void ExpectSameState(EngineState& a, EngineState& b, const std::string& where) {
    ASSERT_EQ(0, std::memcmp(a.OscBank.data(), b.OscBank.data(), sizeof a.OscBank)) << where;
    ASSERT_EQ(0, std::memcmp(a.PinkRows.data(), b.PinkRows.data(), sizeof a.PinkRows)) << where;
    ASSERT_EQ(a.SampleCounter, b.SampleCounter) << where;
    UniformRandom ra = a.Random, rb = b.Random;
    ASSERT_EQ(ra.Next(), rb.Next()) << where;
}

} // namespace orvane::test
