// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/oscillator_bank.h"

#include <cstring>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Pins the stored layout and start values of a new bank, and the range of the random source.
// Records are compared byte by byte, so field order counts as well as the values.
TEST(OscillatorBank, StartupRecordsAreAlikeAndTheSpareIsZero) {
    TOscBank bank;
    // A nonzero pattern first, so that a byte FillStartupBank leaves unwritten shows up.
    std::memset(bank.data(), 0x5A, sizeof bank);
    FillStartupBank(bank);
    for (int k = 1; k < MaxOsc; ++k)
        EXPECT_EQ(0, std::memcmp(&bank[0], &bank[k], sizeof(TOscillator))) << k;
    const TOscillator zero{};
    EXPECT_EQ(0, std::memcmp(&bank[MaxOsc], &zero, sizeof zero));
}

TEST(OscillatorBank, StartupRecordHasTheStoredBytes) {
    // Little-endian IEEE singles: 1000.0f = 00 00 7A 44, 1.0f = 00 00 80 3F.
    const unsigned char expected[60] = {
        0x00, 0x00, 0x7A, 0x44, 0x00, 0x00, 0x7A, 0x44, // FreqInit, FreqFinal
        0,    0,    1,    0,    0,                      // LogSweep .. ModeMultiply
        0x00, 0x00, 0x00, 0x00,                         // FreqSummand 0
        0x00, 0x00, 0x80, 0x3F,                         // FreqFactor 1
        0,    1,    1,                                  // Reserved, LeftOn, RightOn
        0x00, 0x00, 0x00, 0x00,                         // PhaseDeg 0
        0x00, 0x00, 0x00, 0x00,                         // WaveIndex 0
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, // AmpInit, AmpFinal
    };                                                  // run-time values stay zero
    const TOscillator o = StartupOscillator();
    // The table lists 40 bytes and the language zero-fills the other 20. FreqSummand starts at
    // byte 13, so the record must stay packed without padding.
    EXPECT_EQ(0, std::memcmp(&o, expected, sizeof expected));
}

TEST(OscillatorBank, FreshStateHoldsThreeOscillatorsAt22050Hz) {
    EngineState s;
    EXPECT_EQ(3, s.OscCount);
    EXPECT_EQ(22050, s.SampleRate);
    EXPECT_EQ(0, s.SampleCounter);
}

TEST(UniformRandom, StaysInTheHalfOpenUnitInterval) {
    UniformRandom r(42);
    double lo = 1, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        const double u = r.Next();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    // Of 100,000 even draws about 100 should fall within 0.001 of either end, so a generator
    // confined to a narrower range fails here.
    EXPECT_LT(lo, 0.001);
    EXPECT_GT(hi, 0.999);
}

} // namespace
} // namespace orvane
