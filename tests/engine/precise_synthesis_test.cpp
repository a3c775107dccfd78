// SPDX-License-Identifier: GPL-3.0-or-later
// The precise synthesis judged against the closed forms of the sweeps,
// evaluated independently in long double (precise_model.h).

#include "bank_corpus.h"
#include "engine/block_render.h"
#include "engine/buffer_fill.h"
#include "engine/engine_error.h"
#include "engine/frame_sums.h"
#include "engine/precise_synthesis.h"
#include "engine/run_preparation.h"
#include "engine/synthesis_detail.h"
#include "engine_test_support.h"
#include "precise_model.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace orvane::test {
namespace {

constexpr long double kTwoPiL = 2 * kPiL;

// One sine oscillator, switched on for both channels at 0 dBFS, prepared for
// a period of `seconds` with the precise synthesis on.
EngineState PreciseTone(std::int32_t rate, double seconds, float init, float final, bool log,
                        float phaseDeg = 0.0f) {
    EngineState s = SeededState(7, 1, rate);
    FillStartupBank(s.OscBank);
    TOscillator& o = s.OscBank[0];
    o.FreqInit = init;
    o.FreqFinal = final;
    o.LogSweep = log;
    o.PhaseDeg = phaseDeg;
    o.AmpInit = 1.0f;
    PrepareRun(s, seconds);
    s.PreciseSynthesis = true;
    return s;
}

// Renders `frames` frames as sums in runs, handing each frame's left sum to
// `check(frame, sum)`.
template <class Check> void RenderSums(EngineState& s, std::int64_t frames, Check check) {
    constexpr std::int32_t kRun = 1 << 16;
    std::vector<double> sums(2 * kRun);
    for (std::int64_t done = 0; done < frames;) {
        const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(kRun, frames - done));
        MixSums(s, sums.data(), run);
        for (std::int32_t j = 0; j < run; ++j)
            check(done + j, sums[2 * j]);
        done += run;
    }
}

struct SweepCase {
    std::int32_t rate;
    double seconds;
    float init, final;
    bool log;
};

TEST(PreciseSynthesis, SweepsFollowTheirClosedFormAndEndAtTheFinalFrequency) {
    const SweepCase cases[] = {
        {44100, 600, 100, 1000, false}, // single precision ends near 651 Hz here
        {8000, 3600, 3000, 50, false},  // an hour, downwards
        {8000, 3600, 50, 3000, true},   // an hour, logarithmic
        {96000, 10, 20, 20000, true},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.seconds << " s, " << c.init
                                          << " to " << c.final << (c.log ? " log" : " linear"));
        EngineState s = PreciseTone(c.rate, c.seconds, c.init, c.final, c.log);
        const std::int64_t period = s.PeriodSamples;
        const SweepModel model = SweepModel::Over(c.rate, 0, c.init, c.final, period, c.log);
        long double worst = 0;
        std::vector<long double> tail; // the last frames' sums
        RenderSums(s, period, [&](std::int64_t frame, double sum) {
            if (frame % 9973 == 0 || frame >= period - 200) {
                const long double expected = SineOfCycles(model.Cycles(frame + 1));
                worst = std::max(worst, std::fabs(sum - expected));
            }
            if (frame >= period - 200)
                tail.push_back(sum);
        });
        // Rounding of phases of millions of cycles in double: some 1e-8 after
        // an hour, far below a 24-bit step (1.2e-7).
        EXPECT_LT(worst, 1e-7);
        // The frequency of the last frames, read from the samples alone (a
        // frame's neighbours are a step of its own frequency and one of the
        // next frame's away): the sweep's half a frame on, within 0.01 %.
        std::size_t best = tail.size() - 40;
        for (std::size_t i = best; i + 1 < tail.size(); ++i) {
            if (std::fabs(tail[i]) > std::fabs(tail[best]))
                best = i;
        }
        const long double heard =
            FrequencyFromSamples(tail[best - 1], tail[best], tail[best + 1], c.rate);
        const long double frame = period - static_cast<long double>(tail.size()) + best;
        EXPECT_NEAR(heard, model.Frequency(frame + 0.5L), 1e-4 * model.Frequency(frame + 0.5L));
        // ... which is the final one, up to the sweep's change over those frames.
        EXPECT_NEAR(heard, c.final, 1e-4 * c.final);
    }
}

TEST(PreciseSynthesis, AFixedToneKeepsTheIdealPhaseFor600Seconds) {
    const float hz = 997.0f;
    const float phaseDeg = 30.0f;
    EngineState s = PreciseTone(96000, 600, hz, hz, false, phaseDeg);
    const std::int64_t period = s.PeriodSamples;
    long double worst = 0;
    RenderSums(s, period, [&](std::int64_t frame, double sum) {
        if (frame % 10007 != 0 && frame < period - 1000)
            return;
        // The ideal phase after n = frame + 1 steps: 2π·f·n/rate + phase.
        const long double ideal =
            std::fmod(kTwoPiL * hz * (frame + 1) / 96000.0L, kTwoPiL) + phaseDeg / 180.0L * kPiL;
        const long double slope = std::cos(ideal);
        if (std::fabs(slope) > 0.5L) // sin's error over its slope is the phase's error
            worst = std::max(worst, std::fabs((sum - std::sin(ideal)) / slope));
    });
    EXPECT_LT(worst, 1e-6L) << "largest phase error in radians";
}

TEST(PreciseSynthesis, TiedOscillatorsFollowTheFirstOnesPreciseFrequency) {
    const std::int32_t rate = 48000;
    EngineState s = SeededState(7, 3, rate);
    FillStartupBank(s.OscBank);
    TOscillator& first = s.OscBank[0];
    first.FreqInit = 200.0f;
    first.FreqFinal = 2000.0f;
    first.LeftOn = first.RightOn = false;
    TOscillator& added = s.OscBank[1]; // left only
    added.ModeIndependent = false;
    added.ModeAdd = true;
    added.FreqSummand = 150.0f;
    added.FreqInit = 700.0f;
    added.PhaseDeg = 45.0f;
    added.RightOn = false;
    TOscillator& multiplied = s.OscBank[2]; // right only
    multiplied.ModeIndependent = false;
    multiplied.ModeMultiply = true;
    multiplied.FreqFactor = 1.5f;
    multiplied.FreqInit = 300.0f;
    multiplied.LeftOn = false;
    for (TOscillator& o : s.OscBank)
        o.AmpInit = 1.0f;
    PrepareRun(s, 120.0);
    s.PreciseSynthesis = true;

    const std::int64_t period = s.PeriodSamples;
    const SweepModel leader = SweepModel::Over(rate, 0, 200, 2000, period, false);
    // A tied oscillator's first step is by its own frequency, every later one
    // by the first oscillator's frequency of that step, plus or times its own.
    auto tied = [&](long double m, long double own, long double phaseDeg, long double summand,
                    long double factor) {
        if (m == 0)
            return phaseDeg / 360;
        const long double followed = leader.Sum(m) - leader.Sum(1);
        return phaseDeg / 360 + (own + factor * followed + (m - 1) * summand) / rate;
    };
    std::vector<double> sums(2 * 4096);
    long double worst = 0;
    for (std::int64_t done = 0; done < period; done += 4096) {
        const auto run = static_cast<std::int32_t>(std::min<std::int64_t>(4096, period - done));
        MixSums(s, sums.data(), run);
        for (std::int32_t j = 0; j < run; j += 7) {
            const long double m = done + j + 1;
            worst =
                std::max(worst, std::fabs(sums[2 * j] - SineOfCycles(tied(m, 700, 45, 150, 1))));
            worst =
                std::max(worst, std::fabs(sums[2 * j + 1] - SineOfCycles(tied(m, 300, 0, 0, 1.5))));
        }
    }
    EXPECT_LT(worst, 1e-9);
}

struct LoopCase {
    bool biDirectional;
    bool log;
};

TEST(PreciseSynthesis, LoopedSweepsTurnOrRestartAtThePeriodsEnd) {
    const LoopCase cases[] = {{true, false}, {true, true}, {false, false}};
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.biDirectional ? "there and back" : "restarting")
                                          << (c.log ? ", log" : ", linear"));
        const std::int32_t rate = 8000;
        EngineState s = PreciseTone(rate, 0.5, 500, 1500, c.log);
        s.OscBank[0].BiDirectional = c.biDirectional;
        const std::int64_t period = s.PeriodSamples;
        // Each period is a sweep of its own, continuing the phase: there and
        // back from the frequency one step beyond the end by the same steps,
        // or again from the start.
        SweepModel segment = SweepModel::Over(rate, 0, 500, 1500, period, c.log);
        const SweepModel forward = segment;
        std::vector<std::uint8_t> buffer(4096);
        int worst = 0;
        std::int64_t inPeriod = 0;
        for (std::int64_t frame = 0; frame < 3 * period + 500;) {
            std::int32_t size = static_cast<std::int32_t>(buffer.size());
            FillFrames(s, buffer.data(), size, true);
            for (std::int32_t i = 0; i < size / 4; ++i, ++frame, ++inPeriod) {
                if (inPeriod == period) {
                    const long double end = segment.Cycles(period);
                    if (c.biDirectional) {
                        segment.f0 = segment.Frequency(period);
                        segment.step = -segment.step;
                    } else {
                        segment.f0 = forward.f0;
                    }
                    segment.startCycles = end;
                    inPeriod = 0;
                }
                const auto sample =
                    static_cast<std::int16_t>(buffer[4 * i] | buffer[4 * i + 1] << 8);
                const long double expected = 32767 * SineOfCycles(segment.Cycles(inPeriod + 1));
                worst = std::max(worst, static_cast<int>(std::fabs(sample - expected) + 0.5L));
            }
        }
        EXPECT_LE(worst, 1) << "16-bit steps off the closed form";
    }
}

TEST(PreciseSynthesis, ARecordChangedDuringARunGoesOnFromItsNewValues) {
    EngineState s = PreciseTone(44100, 10, 440, 880, false);
    std::vector<double> sums(2 * 1000);
    MixSums(s, sums.data(), 1000);
    // As a memory recall leaves it: another tone, another phase.
    TOscillator& o = s.OscBank[0];
    o.Omega = F32(kTwoPiL * 2000);
    o.Phase = 0.5f;
    o.SweepMul = 1.0f;
    o.SweepAdd = 0.0f;
    MixSums(s, sums.data(), 1000);
    const long double hz = static_cast<long double>(o.Omega) / kTwoPiL;
    long double worst = 0;
    for (int j = 0; j < 1000; ++j) {
        const long double cycles = 0.5L / kTwoPiL + hz * (j + 1) / 44100;
        worst = std::max(worst, std::fabs(sums[2 * j] - SineOfCycles(cycles)));
    }
    EXPECT_LT(worst, 1e-9);
}

TEST(PreciseSynthesis, SquaresAndTrianglesFollowTheirPhase) {
    for (std::int32_t wave : {1, 2}) {
        SCOPED_TRACE(wave == 1 ? "square" : "triangle");
        EngineState s = PreciseTone(48000, 20, 997, 997, false, 10.0f);
        s.OscBank[0].WaveIndex = wave;
        const std::int64_t period = s.PeriodSamples;
        long double worst = 0;
        RenderSums(s, period, [&](std::int64_t frame, double sum) {
            if (frame % 101 != 0)
                return;
            const long double cycles = 10.0L / 360 + 997.0L * (frame + 1) / 48000;
            const long double sine = SineOfCycles(cycles);
            if (wave == 1 && std::fabs(sine) > 1e-9L)
                worst = std::max(worst, std::fabs(sum - (sine >= 0 ? 1.0L : -1.0L)));
            else if (wave == 2)
                worst = std::max(worst, std::fabs(sum - std::asin(sine) * 2 / kPiL));
        });
        EXPECT_LT(worst, 1e-9L);
    }
}

TEST(PreciseSynthesis, AFrequencyBeyondFloatIsAnOverflow) {
    EngineState s = PreciseTone(44100, 10, 1000, 1000, false);
    std::vector<double> sums(2 * 4096);
    MixSums(s, sums.data(), 10);
    // As a damaged memory leaves it: a sweep that doubles every frame.
    s.OscBank[0].SweepMul = 2.0f;
    s.OscBank[0].SweepAdd = 0.0f;
    try {
        MixSums(s, sums.data(), 4096);
        ADD_FAILURE() << "no fault";
    } catch (const MathError& e) {
        EXPECT_STREQ(e.what(), kOverflow);
    }
    EXPECT_LT(s.SampleCounter, 10 + 4096) << "the frames from the fault on are not counted";
}

TEST(PreciseSynthesis, NoiseIsDrawnExactlyAsWithoutIt) {
    auto noiseBank = [] {
        EngineState s = SeededState(99, 3, 22050);
        FillStartupBank(s.OscBank);
        s.OscBank[0].WaveIndex = 3; // white, both channels
        s.OscBank[1].WaveIndex = 4; // pink, left only
        s.OscBank[1].RightOn = false;
        s.OscBank[2].WaveIndex = 4; // pink, right only
        s.OscBank[2].LeftOn = false;
        for (TOscillator& o : s.OscBank)
            o.AmpInit = 0.5f;
        PrepareRun(s, 1.0);
        return s;
    };
    EngineState plain = noiseBank();
    EngineState precise = noiseBank();
    precise.PreciseSynthesis = true;
    std::vector<double> plainSums(2 * 5000), preciseSums(2 * 5000);
    MixSums(plain, plainSums.data(), 5000);
    MixSums(precise, preciseSums.data(), 5000);
    double worst = 0;
    for (std::size_t i = 0; i < plainSums.size(); ++i)
        worst = std::max(worst, std::fabs(plainSums[i] - preciseSums[i]));
    EXPECT_LT(worst, 1e-6) << "beyond the float rounding of the plain sums";
    EXPECT_EQ(plain.Random.Next(), precise.Random.Next());
    EXPECT_EQ(plain.PinkRows, precise.PinkRows);
    EXPECT_EQ(plain.SampleCounter, precise.SampleCounter);
}

TEST(PreciseSynthesis, BanksItDoesNotRenderKeepTheSinglePrecisionSamples) {
    BankMaker maker(2024);
    for (int i = 0; i < 40; ++i) {
        EngineState s = maker.Make(i, true);
        // A record with two mode flags (only from a damaged file).
        TOscillator& odd = s.OscBank[std::min(1, s.OscCount - 1)];
        odd.ModeIndependent = odd.ModeAdd = true;
        try {
            PrepareRun(s, maker.Duration());
        } catch (const MathError&) {
            continue;
        }
        EXPECT_FALSE(PreciseRenderable(s));
        EngineState reference = s;
        s.PreciseSynthesis = true;
        std::vector<std::int16_t> expected(2 * 600), got(2 * 600);
        try {
            MixFramesGeneric(reference, expected.data(), 600);
        } catch (const MathError&) {
            continue;
        }
        MixFrames(s, got.data(), 600);
        EXPECT_EQ(got, expected) << "bank " << i;
    }
}

TEST(FrameSums, GiveTheSamplesOfMixFramesWithoutThePreciseSynthesis) {
    BankMaker maker(77);
    for (int i = 0; i < 60; ++i) {
        EngineState s = maker.Make(i, true);
        try {
            PrepareRun(s, maker.Duration());
        } catch (const MathError&) {
            continue;
        }
        EngineState reference = s;
        const int frames = maker.RunLength();
        std::vector<std::int16_t> expected(2 * frames);
        std::vector<double> sums(2 * frames);
        bool faulted = false;
        try {
            MixFrames(reference, expected.data(), frames);
        } catch (const MathError&) {
            faulted = true;
        }
        if (faulted) {
            EXPECT_THROW(MixSums(s, sums.data(), frames), MathError) << "bank " << i;
            continue;
        }
        MixSums(s, sums.data(), frames);
        for (int j = 0; j < 2 * frames; ++j)
            ASSERT_EQ(synthesis_detail::SampleFromSum(sums[j], s.OscCount), expected[j])
                << "bank " << i << ", sample " << j;
        EXPECT_EQ(s.SampleCounter, reference.SampleCounter);
        EXPECT_EQ(s.Random.Next(), reference.Random.Next());
    }
}

struct ConversionCase {
    double sum;
    std::int32_t count;
    std::int32_t sample24;
    float sampleFloat;
};

TEST(FrameSums, FullScaleMeansTheSameLevelInEveryFormat) {
    const ConversionCase cases[] = {
        {3.0, 3, 8388607, 1.0f},    // full scale
        {-3.0, 3, -8388607, -1.0f}, // its negative
        {1.5, 3, 4194304, 0.5f},    // half of 8388607, ties to even
        {6.0, 3, 8388607, 2.0f},    // above full scale: 24 bits saturate, float does not
        {-6.0, 3, -8388608, -2.0f}, //
        {0.0, 25, 0, 0.0f},         //
        {1e-7, 1, 1, 1e-7f},        // below a 16-bit step, not below a 24-bit one
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.sum);
        EXPECT_EQ(Sample24FromSum(c.sum, c.count), c.sample24);
        EXPECT_EQ(FloatSampleFromSum(c.sum, c.count), c.sampleFloat);
    }
    // The same level in 16 bits, up to the rounding of either.
    for (double sum = -1.0; sum <= 1.0; sum += 0.001)
        EXPECT_NEAR(Sample24FromSum(sum, 1) * kFullScale16 / kFullScale24,
                    synthesis_detail::SampleFromSum(sum, 1), 0.51);
}

TEST(FrameSums, SumsThatAreNoSampleFaultInEveryFormat) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    EXPECT_THROW(Sample24FromSum(nan, 1), MathError);
    EXPECT_THROW(FloatSampleFromSum(nan, 1), MathError);
    try {
        FloatSampleFromSum(inf, 1);
        ADD_FAILURE() << "no fault";
    } catch (const MathError& e) {
        EXPECT_STREQ(e.what(), kOverflow);
    }
    EXPECT_THROW(Sample24FromSum(-inf, 1), MathError);
}

} // namespace
} // namespace orvane::test
