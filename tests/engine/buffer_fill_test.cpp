// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/buffer_fill.h"
#include "engine/engine_error.h"
#include "engine/synthesis.h"
#include "engine_test_support.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace orvane::test {
namespace {

constexpr int kFrameBytes = 4;

std::int16_t SampleAt(const std::vector<std::uint8_t>& bytes, std::size_t frame, int channel) {
    const std::size_t at = frame * kFrameBytes + channel * 2;
    return static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// A single sine tone of 1000 Hz with a period of `period` frames.
EngineState ToneState(std::int32_t period) {
    EngineState s = SeededState();
    s.OscBank[0] = PreparedTone(1000.0f);
    s.PeriodSamples = period;
    s.SampleCounter = 0;
    return s;
}

// The bytes a fill of `bytes` gives to be played (the buffer up to the size it
// leaves); the bytes after them must have been zeroed.
std::vector<std::uint8_t> Fill(EngineState& s, std::int32_t bytes, bool loopOn) {
    std::vector<std::uint8_t> buffer(bytes, 0xAA);
    std::int32_t size = bytes;
    FillFrames(s, buffer.data(), size, loopOn);
    EXPECT_TRUE(size >= 0 && size <= bytes) << size;
    EXPECT_TRUE(std::all_of(buffer.begin() + size, buffer.end(), [](std::uint8_t b) {
        return b == 0;
    })) << "the rest of the buffer is zeroed";
    buffer.resize(size);
    return buffer;
}

TEST(BufferFill, FramesAreLeftThenRightMixedSamplesLittleEndian) {
    EngineState s = ToneState(100000);
    EngineState twin = s;
    const auto buffer = Fill(s, 400, false);
    for (std::size_t f = 0; f < 100; ++f) {
        const std::int16_t left = MixChannel(twin, 0);
        const std::int16_t right = MixChannel(twin, 1);
        ASSERT_EQ(left, SampleAt(buffer, f, 0)) << f;
        ASSERT_EQ(right, SampleAt(buffer, f, 1)) << f;
    }
    EXPECT_EQ(100, s.SampleCounter);
    EXPECT_NE(0, SampleAt(buffer, 10, 0)) << "a sine is heard";
}

// Loop off, a period of 1000 frames, 4 buffers of 16384 bytes: the first fill
// plays exactly the period, every later one nothing.
TEST(BufferFill, LoopOffPlaysExactlyThePeriodThenNothing) {
    EngineState s = ToneState(1000);
    EngineState twin = s;
    std::vector<bool> results;
    std::vector<std::size_t> played;
    std::vector<std::int32_t> counters;
    std::vector<std::uint8_t> first;
    for (int i = 0; i < 4; ++i) {
        const auto buffer = Fill(s, 16384, false);
        if (i == 0)
            first = buffer;
        played.push_back(buffer.size());
        results.push_back(FillResult(s, false, 4, 16384));
        counters.push_back(s.SampleCounter);
    }
    EXPECT_EQ((std::vector<bool>{true, false, false, false}), results);
    EXPECT_EQ((std::vector<std::size_t>{4000, 0, 0, 0}), played);
    EXPECT_EQ((std::vector<std::int32_t>{1000, 5096, 9192, 13288}), counters)
        << "the counter stops at the end, then counts on";
    for (std::size_t f = 0; f < 1000; ++f) {
        ASSERT_EQ(MixChannel(twin, 0), SampleAt(first, f, 0));
        ASSERT_EQ(MixChannel(twin, 1), SampleAt(first, f, 1));
    }
    // After the end the oscillators stand still.
    EXPECT_EQ(twin.OscBank[0].Phase, s.OscBank[0].Phase);
}

struct PlayOnceCase {
    std::int32_t period;
    std::int32_t bufferBytes;
    std::vector<std::int32_t> playedSizes; // of the fills that return true
};

void PrintTo(const PlayOnceCase& c, std::ostream* os) {
    *os << "period " << c.period << ", buffers of " << c.bufferBytes << " bytes";
}

class BufferFillPlayOnce : public ::testing::TestWithParam<PlayOnceCase> {};

// Without loop, the fills that are played hold exactly the period's frames, in
// order, the last one cut at the period's end; the fill after it is not played.
TEST_P(BufferFillPlayOnce, PlaysExactlyThePeriodAndThenEnds) {
    const PlayOnceCase c = GetParam();
    EngineState s = ToneState(c.period);
    EngineState twin = s;
    std::vector<std::int32_t> sizes;
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 64; ++i) {
        const auto buffer = Fill(s, c.bufferBytes, false);
        if (!FillResult(s, false, 4, c.bufferBytes)) {
            EXPECT_TRUE(buffer.empty()) << "a fill that is not played has nothing to play";
            break;
        }
        sizes.push_back(static_cast<std::int32_t>(buffer.size()));
        stream.insert(stream.end(), buffer.begin(), buffer.end());
    }
    EXPECT_EQ(c.playedSizes, sizes);
    ASSERT_EQ(static_cast<std::size_t>(c.period) * kFrameBytes, stream.size());
    for (std::size_t f = 0; f < static_cast<std::size_t>(c.period); ++f) {
        ASSERT_EQ(MixChannel(twin, 0), SampleAt(stream, f, 0)) << f;
        ASSERT_EQ(MixChannel(twin, 1), SampleAt(stream, f, 1)) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BufferFillPlayOnce,
    ::testing::Values(PlayOnceCase{2, 16384, {8}},                   // the shortest period
                      PlayOnceCase{1000, 16384, {4000}},             // shorter than one buffer
                      PlayOnceCase{2 * 4096, 16384, {16384, 16384}}, // ends with a buffer
                      PlayOnceCase{
                          3 * 4096 + 10, 16384, {16384, 16384, 16384, 40}}, // beyond the ring
                      PlayOnceCase{22050, 65536, {65536, 22664}})); // a 1 s tone at 22050 Hz

TEST(BufferFill, LoopOnRestartsInsideABufferAndTheNextFrameBelongsToTheNewPeriod) {
    // A linear sweep up from 1000 Hz; the period ends at frame 1500 of 4096.
    constexpr std::int32_t kPeriod = 1500;
    EngineState s = ToneState(kPeriod);
    s.OscBank[0].FreqFinal = 2000.0f;
    s.OscBank[0].SweepAdd = F32(2 * kPiL * 1000 / (kPeriod - 1));
    EngineState twin = s;
    const auto buffer = Fill(s, 16384, true);

    const float restartOmega = F32(2 * kPiL * 1000.0L);
    for (std::size_t f = 0; f < 4096; ++f) {
        if (f > 0 && f % kPeriod == 0) {
            EXPECT_NE(restartOmega, twin.OscBank[0].Omega) << "the sweep had moved on";
            twin.OscBank[0].Omega = restartOmega; // restart; the phase runs on
        }
        ASSERT_EQ(MixChannel(twin, 0), SampleAt(buffer, f, 0)) << f;
        ASSERT_EQ(MixChannel(twin, 1), SampleAt(buffer, f, 1)) << f;
    }
    EXPECT_EQ(4096 - 2 * kPeriod, s.SampleCounter);
    EXPECT_EQ(1.0f, s.OscBank[0].SweepMul) << "the sweep step stays";
    EXPECT_EQ(twin.OscBank[0].SweepAdd, s.OscBank[0].SweepAdd);
    EXPECT_TRUE(FillResult(s, true, 4, 16384));
}

TEST(BufferFill, LoopOnBiDirectionalTurnsTheSweepRoundWithoutResettingTheFrequency) {
    constexpr std::int32_t kPeriod = 1000;
    EngineState s = ToneState(kPeriod);
    TOscillator& o = s.OscBank[0];
    o.BiDirectional = true;
    o.LogSweep = true;
    o.FreqFinal = 2000.0f;
    o.SweepMul = F32(std::exp(std::log(2.0L) / (kPeriod - 1)));
    o.SweepAdd = 0.25f;
    const float mul = o.SweepMul;
    EngineState twin = s;
    Fill(s, kPeriod * kFrameBytes, true);
    for (int f = 0; f < kPeriod; ++f) {
        MixChannel(twin, 0);
        MixChannel(twin, 1);
    }
    EXPECT_EQ(0, s.SampleCounter);
    EXPECT_EQ(F32(1.0L / mul), s.OscBank[0].SweepMul);
    EXPECT_EQ(-0.25f, s.OscBank[0].SweepAdd);
    EXPECT_EQ(twin.OscBank[0].Omega, s.OscBank[0].Omega) << "no frequency is reset at a turn";
    EXPECT_EQ(twin.OscBank[0].Phase, s.OscBank[0].Phase);
}

TEST(BufferFill, RestartReadsFreqInitAfreshAndTouchesOnlyLiveOscillators) {
    EngineState s = ToneState(10);
    s.OscCount = 1;
    s.OscBank[1] = PreparedTone(500.0f); // not live
    s.OscBank[1].Omega = 1.0f;
    s.OscBank[0].FreqInit = 1234.0f; // changed during the run (a memory recall)
    Fill(s, 10 * kFrameBytes, true);
    EXPECT_EQ(F32(2 * kPiL * 1234.0L), s.OscBank[0].Omega);
    EXPECT_EQ(1.0f, s.OscBank[1].Omega);
}

TEST(BufferFill, LoopSwitchedOnPastTheEndRunsOnWithoutRestart) {
    EngineState s = ToneState(100);
    EXPECT_EQ(100u * kFrameBytes, Fill(s, 200 * kFrameBytes, false).size()); // the period
    EXPECT_TRUE(Fill(s, 100 * kFrameBytes, false).empty()); // past the end: nothing
    EXPECT_EQ(200, s.SampleCounter);
    const float omega = s.OscBank[0].Omega;
    const auto buffer = Fill(s, 100 * kFrameBytes, true);
    EXPECT_EQ(300, s.SampleCounter);
    EXPECT_EQ(omega, s.OscBank[0].Omega) << "no restart: the counter never equals the period";
    EXPECT_NE(0, SampleAt(buffer, 50, 0)) << "the sound resumes";
    EXPECT_TRUE(FillResult(s, true, 4, 16384));
}

TEST(BufferFill, NegativePeriodWithoutLoopIsSilence) {
    EngineState s = ToneState(-5);
    const auto buffer = Fill(s, 1024, false);
    EXPECT_EQ(std::vector<std::uint8_t>(1024, 0), buffer) << "the full size of silence";
    EXPECT_EQ(256, s.SampleCounter);
}

// An endless looping run whose period end never comes (a negative period)
// counts past the counter's largest value by wrapping, and keeps sounding.
TEST(BufferFill, EndlessLoopWrapsTheCounterAndKeepsSounding) {
    EngineState s = ToneState(-5);
    s.SampleCounter = INT32_MAX - 2;
    EngineState twin = s;
    const auto buffer = Fill(s, 5 * kFrameBytes, true);
    for (std::size_t f = 0; f < 5; ++f) {
        const std::int16_t left = MixChannel(twin, 0);
        const std::int16_t right = MixChannel(twin, 1);
        ASSERT_EQ(left, SampleAt(buffer, f, 0)) << f;
        ASSERT_EQ(right, SampleAt(buffer, f, 1)) << f;
    }
    EXPECT_EQ(INT32_MIN + 2, s.SampleCounter);
}

TEST(BufferFill, TurningASweepFactorOfZeroIsADivisionByZero) {
    EngineState s = ToneState(1);
    s.OscBank[0].BiDirectional = true;
    s.OscBank[0].SweepMul = 0.0f;
    std::vector<std::uint8_t> buffer(4);
    std::int32_t size = 4;
    try {
        FillFrames(s, buffer.data(), size, true);
        FAIL() << "no error";
    } catch (const MathError& e) {
        EXPECT_STREQ(kDivisionByZero, e.what());
    }
}

struct ResultCase {
    std::int32_t counter;
    std::int32_t period;
    bool loopNow;
    int numBuffers;
    int bufferSize;
    bool expected;
};

// Describes the case in test listings instead of dumping its bytes.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << "counter " << c.counter << ", period " << c.period << (c.loopNow ? ", loop" : "")
        << ", ring " << c.numBuffers << " x " << c.bufferSize;
}

class BufferFillResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P(BufferFillResult, FollowsThePeriodTheLoopAndTheRing) {
    const ResultCase c = GetParam();
    EngineState s = SeededState();
    s.SampleCounter = c.counter;
    s.PeriodSamples = c.period;
    EXPECT_EQ(c.expected, FillResult(s, c.loopNow, c.numBuffers, c.bufferSize));
}

INSTANTIATE_TEST_SUITE_P(
    Table, BufferFillResult,
    ::testing::Values(ResultCase{999, 1000, false, 4, 16384, true},   // before the end
                      ResultCase{1000, 1000, true, 4, 16384, true},   // loop on
                      ResultCase{1000, 1000, false, 4, 16384, true},  // the fill reached the end
                      ResultCase{1001, 1000, false, 4, 16384, false}, // past it, ring not full
                      ResultCase{2000000000, 1000, false, 4, 64536, false},
                      // A period of no frames: silence for one round of the ring.
                      ResultCase{0, -5, false, 2, 4096, true},
                      ResultCase{2047, -5, false, 2, 4096, true}, // 8188 < 8192
                      ResultCase{2048, -5, false, 2, 4096, false},
                      ResultCase{2048, -5, true, 2, 4096, true},
                      // 4 × counter beyond 32 bits: still compared exactly
                      ResultCase{2000000000, -5, false, 4, 64536, false}));

} // namespace
} // namespace orvane::test
