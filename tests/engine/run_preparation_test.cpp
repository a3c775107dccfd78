// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine_error.h"
#include "engine/number_text.h"
#include "engine/run_preparation.h"
#include "engine/synthesis.h"
#include "engine_test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvane {
namespace {

using namespace orvane::test;

// Exercises PrepareRun, which turns a duration and the bank's settings into a period in samples
// and, for the live oscillators, a start Omega, a start phase in radians and the sweep constants.
// Tests build a state here, change a few fields, call PrepareRun and then read the results from
// the same state. Expected values are worked out in long double and narrowed once through F32,
// because the comparisons are exact. Input that cannot be prepared must end in a MathError whose
// text names the kind of fault.
EngineState StateWithStartupBank(std::int32_t oscCount, std::int32_t sampleRate = 22050) {
    EngineState s = SeededState(1, oscCount, sampleRate);
    FillStartupBank(s.OscBank);
    return s;
}

TEST(RunPreparation, LinearSweepOverOneSecond) {
    EngineState s = StateWithStartupBank(3);
    s.SampleCounter = 77;
    s.OscBank[0].FreqFinal = 2000.0f;
    s.OscBank[1].PhaseDeg = 90.0f;
    s.OscBank[1].ModeIndependent = false; // the mode does not matter here
    s.OscBank[1].ModeAdd = true;
    s.OscBank[3].Omega = 123.0f; // not live: untouched
    PrepareRun(s, 1.0);
    EXPECT_EQ(0, s.SampleCounter);
    EXPECT_EQ(22050, s.PeriodSamples);
    const TOscillator& o = s.OscBank[0];
    EXPECT_EQ(F32(2 * kPiL * 1000), o.Omega);
    EXPECT_EQ(1.0f, o.SweepMul);
    // 22050 samples have 22049 gaps between them, so the rise of 1000 Hz is divided by the period
    // minus one.
    EXPECT_EQ(F32(2 * kPiL * 1000 / 22049), o.SweepAdd);
    EXPECT_EQ(0.0f, o.Phase);
    EXPECT_EQ(1.0f, o.Amp);
    EXPECT_EQ(0.0f, s.OscBank[1].SweepAdd);
    EXPECT_EQ(F32(kPiL / 2), s.OscBank[1].Phase);
    EXPECT_EQ(F32(2 * kPiL * 1000), s.OscBank[1].Omega);
    EXPECT_EQ(123.0f, s.OscBank[3].Omega);
}

TEST(RunPreparation, DurationTypedWithEitherMarkGivesHalfASecond) {
    for (const char* text : {"0,5", "0.5"}) {
        for (const char* separator : {",", "."}) {
            EngineState s = StateWithStartupBank(1);
            // All four pairings of typed mark and separator must parse to 0.5, and 0.5 · 22050
            // gives 11025.
            PrepareRun(s, IntlStrToFloat(text, separator));
            EXPECT_EQ(11025, s.PeriodSamples) << text << " " << separator;
        }
    }
}

TEST(RunPreparation, StartPhaseOf90DegreesStartsNearTheMaximum) {
    EngineState s = StateWithStartupBank(1);
    s.OscBank[0].PhaseDeg = 90.0f;
    PrepareRun(s, 1.0);
    // The phase steps once before the first value: π/2 + 2π·1000/22050.
    const float phase = F32(F32(kPiL / 2) + F32(2 * kPiL * 1000) / 22050.0L);
    // The sine here is about 0.96, just past the maximum, because of that first step. The expected
    // phase is narrowed to float at the same stages as the engine's, or the exact match could
    // fail.
    EXPECT_EQ(static_cast<std::int16_t>(
                  std::nearbyint(32767 * std::sin(static_cast<long double>(phase)))),
              MixChannel(s, 0));
}

TEST(RunPreparation, LogarithmicSweepConstants) {
    for (double duration : {0.5, 2.0, 10.0}) {
        EngineState s = StateWithStartupBank(1, 44100);
        s.OscBank[0].LogSweep = true;
        s.OscBank[0].FreqInit = 100.0f;
        s.OscBank[0].FreqFinal = 10000.0f;
        PrepareRun(s, duration);
        const long double n = duration * 44100;
        EXPECT_EQ(static_cast<std::int32_t>(n), s.PeriodSamples);
        // The factor is the (n - 1)th root of 10000 / 100. For half a second n is 22050, so 22049
        // multiplications lead from 100 Hz to 10000 Hz.
        EXPECT_EQ(F32(std::exp(std::log(100.0L) / (n - 1))), s.OscBank[0].SweepMul);
        EXPECT_EQ(0.0f, s.OscBank[0].SweepAdd);
        EXPECT_EQ(F32(2 * kPiL * 100), s.OscBank[0].Omega);
    }
}

TEST(RunPreparation, PeriodRoundsHalfToEvenAndMayBeNegative) {
    struct Case {
        double duration;
        std::int32_t rate;
        std::int32_t period;
    } cases[] = {
        {0.625, 4, 2},       {0.875, 4, 4},           {-0.5, 22050, -11025},
        {0.5, 22050, 11025}, {1.0 / 3, 96000, 32000},
    };
    // 0.625 · 4 = 2.5 goes down to 2 while 0.875 · 4 = 3.5 goes up to 4, the even neighbour each
    // time. A negative duration is prepared without an error.
    for (const Case& c : cases) {
        EngineState s = StateWithStartupBank(1, c.rate);
        PrepareRun(s, c.duration);
        EXPECT_EQ(c.period, s.PeriodSamples) << c.duration;
    }
}

TEST(RunPreparation, PeriodsThatCannotBePrepared) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double duration;
        float freqInit, freqFinal;
        bool logSweep;
        const char* text;
    } cases[] = {
        {"duration 0", 0.0, 1000, 1000, false, kInvalidOperation},
        {"rounds to 0 samples", 0.00002, 1000, 2000, false, kInvalidOperation},
        {"1 sample, equal", 1.0 / 22050, 1000, 1000, false, kInvalidOperation},
        {"1 sample, different", 1.0 / 22050, 1000, 2000, false, kDivisionByZero},
        {"1 sample, log, equal", 1.0 / 22050, 1000, 1000, true, kInvalidOperation},
        {"1 sample, log, different", 1.0 / 22050, 1000, 2000, true, kDivisionByZero},
        {"log from 0", 1.0, 0, 2000, true, kDivisionByZero},
        {"log to 0", 1.0, 1000, 0, true, kDivisionByZero},
        {"log from below 0", 1.0, -5, 2000, true, kInvalidOperation},
        {"log to below 0", 1.0, 1000, -5, true, kInvalidOperation},
        {"period beyond 32 bits", 1e6, 1000, 2000, false, kInvalidOperation},
        {"negative period beyond 32 bits", -1e6, 1000, 2000, false, kInvalidOperation},
        {"infinite duration", inf, 1000, 2000, false, kInvalidOperation},
        {"NaN duration", std::nan(""), 1000, 2000, false, kInvalidOperation},
        {"frequency beyond float", 1.0, 3e38f, 3e38f, false, kOverflow},
        {"sweep step beyond float", 2.0 / 22050, -5e37f, 3e38f, false, kOverflow},
        {"NaN frequency", 1.0, std::nanf(""), 1000, false, kInvalidOperation},
    };
    // With one sample the divisor, period minus one, is 0: equal frequencies give 0/0, an invalid
    // operation, and different ones a division by zero. In the sweep step case 2π · 5e37 still
    // fits a float, so Omega passes and only the step, 2π · 3.5e38 over one gap, overflows.
    for (const Case& c : cases) {
        EngineState s = StateWithStartupBank(2);
        s.OscBank[0].FreqInit = c.freqInit;
        s.OscBank[0].FreqFinal = c.freqFinal;
        s.OscBank[0].LogSweep = c.logSweep;
        // A nonzero start makes the reset visible even when the call throws.
        s.SampleCounter = 5;
        try {
            PrepareRun(s, c.duration);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MathError& e) {
            EXPECT_STREQ(c.text, e.what()) << c.name;
        }
        EXPECT_EQ(0, s.SampleCounter) << c.name; // the first step always happens
    }
}

TEST(RunPreparation, OscillatorsBeforeTheFailingOneKeepTheirNewValues) {
    EngineState s = StateWithStartupBank(3);
    // A logarithmic sweep from 0 Hz fails only when its factor is computed, after Omega and the
    // phase are stored; 180 degrees makes that stored phase recognisable. Nothing is rolled back
    // after the throw.
    s.OscBank[1].LogSweep = true;
    s.OscBank[1].FreqInit = 0.0f;
    s.OscBank[1].PhaseDeg = 180.0f;
    s.OscBank[2].Omega = 5.0f;
    EXPECT_THROW(PrepareRun(s, 1.0), MathError);
    EXPECT_EQ(F32(2 * kPiL * 1000), s.OscBank[0].Omega);
    EXPECT_EQ(0.0f, s.OscBank[1].Omega); // its own first steps ran
    EXPECT_EQ(F32(kPiL), s.OscBank[1].Phase);
    EXPECT_EQ(5.0f, s.OscBank[2].Omega); // never reached
}

} // namespace
} // namespace orvane
