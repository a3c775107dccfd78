// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/rate_clamp.h"

#include <cmath>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Passes a whole oscillator bank through ClampBankToSampleRate and checks that start and final
// frequencies are cut to half the rate in whole hertz. At 11025 the limit is 5512, so 5512.5 drops
// to 5512, and a NaN becomes 5512 too.
TEST(RateClamp, LimitsBothFrequenciesOfAll26RecordsToTheIntegerHalf) {
    TOscBank bank{};
    bank[0].FreqInit = 8000.0f;
    bank[0].FreqFinal = 1000.0f;
    bank[25].FreqFinal = 6000.0f; // the spare record too
    bank[3].FreqInit = 5512.0f;   // exactly the limit stays
    bank[4].FreqInit = 5512.5f;
    bank[5].FreqInit = std::nanf("");
    ClampBankToSampleRate(bank, 11025);
    EXPECT_EQ(5512.0f, bank[0].FreqInit);
    EXPECT_EQ(1000.0f, bank[0].FreqFinal);
    EXPECT_EQ(5512.0f, bank[25].FreqFinal);
    EXPECT_EQ(5512.0f, bank[3].FreqInit);
    EXPECT_EQ(5512.0f, bank[4].FreqInit);
    EXPECT_EQ(5512.0f, bank[5].FreqInit);
}

TEST(RateClamp, RaisingTheRateAgainRestoresNothing) {
    TOscBank bank{};
    bank[7].FreqInit = 9000.0f;
    ClampBankToSampleRate(bank, 8000);
    // The first call has already overwritten 9000 with 4000 in the bank, so nothing is left to
    // restore here.
    ClampBankToSampleRate(bank, 96000);
    EXPECT_EQ(4000.0f, bank[7].FreqInit);
}

} // namespace
} // namespace orvane
