// SPDX-License-Identifier: GPL-3.0-or-later
// MixFrames against the plain evaluation (MixChannel(0), MixChannel(1), then
// one count on) over a corpus of random banks rendered in runs of random
// lengths: every sample, every fault with its frame, and the state left
// behind (records, pink rows, random source, SampleCounter) must be identical.

#include "bank_corpus.h"
#include "engine/avx2_kernels.h"
#include "engine/block_render.h"
#include "engine/engine_error.h"
#include "engine/run_preparation.h"
#include "engine/synthesis.h"
#include "engine_test_support.h"
#include "plain_run.h"
#include "same_state.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace orvane::test;
using orvane::block_render::kBlockFrames;

// MixFrames (or MixFramesGeneric, without AVX2); after a fault only the
// frames before the faulting one count, as SampleCounter tells.
RunResult BlockRun(EngineState& s, int frames, bool generic) {
    RunResult run;
    run.samples.assign(2 * static_cast<std::size_t>(frames), 0x5555);
    const std::int32_t start = s.SampleCounter;
    try {
        (generic ? MixFramesGeneric : MixFrames)(s, run.samples.data(), frames);
    } catch (const MathError& e) {
        run.fault = e.what();
        run.samples.resize(2 * static_cast<std::size_t>(s.SampleCounter - start));
        return run;
    }
    EXPECT_EQ(s.SampleCounter, start + frames) << "one count per frame";
    return run;
}

// Both evaluations over runs of the given lengths, with `between` applied to
// both states after every run; returns the frames compared. Every other run
// goes without AVX2.
long long CompareRuns(EngineState plain, const std::vector<int>& runs, const std::string& name,
                      const std::function<void(EngineState&, int)>& between = {}) {
    EngineState block = plain;
    long long compared = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::string where = name + " run " + std::to_string(r) + " (" +
                                  std::to_string(runs[r]) + " frames from " +
                                  std::to_string(plain.SampleCounter) + ")";
        const RunResult p = PlainRun(plain, runs[r]);
        const RunResult b = BlockRun(block, runs[r], r % 2 == 1);
        EXPECT_EQ(p.fault, b.fault) << where;
        EXPECT_EQ(p.samples.size(), b.samples.size()) << where << ": frames before the fault";
        for (std::size_t i = 0; i < std::min(p.samples.size(), b.samples.size()); ++i) {
            if (p.samples[i] != b.samples[i]) {
                ADD_FAILURE() << where << ": frame " << i / 2 << (i % 2 ? " right " : " left ")
                              << p.samples[i] << " against " << b.samples[i];
                return compared;
            }
        }
        compared += static_cast<long long>(p.samples.size() / 2);
        ExpectSameState(plain, block, where);
        if (p.fault || b.fault || ::testing::Test::HasFailure())
            return compared;
        if (between) {
            const int choice = static_cast<int>(r);
            between(plain, choice);
            between(block, choice);
        }
    }
    return compared;
}

std::vector<int> RandomRuns(BankMaker& maker, int total) {
    std::vector<int> runs;
    for (int sum = 0; sum < total;) {
        runs.push_back(maker.RunLength());
        sum += runs.back();
    }
    return runs;
}

TEST(MixFrames, MatchesThePlainEvaluationOnRandomBanks) {
    BankMaker maker(20261215);
    long long frames = 0;
    for (int bank = 0; bank < 300; ++bank) {
        const bool anything = bank % 4 == 3;
        EngineState s = maker.Make(1000 + bank, anything);
        try {
            PrepareRun(s, maker.Duration());
        } catch (const MathError&) {
            continue; // a period that cannot be prepared has nothing to play
        }
        if (bank % 3 == 1) {
            // Loud: most sums now saturate, so these banks check the
            // samples at the edge of the range and the faults of sums too
            // large to convert rather than the sums' last float bits.
            for (TOscillator& o : s.OscBank)
                o.AmpInit *= 0x1p17f;
        }
        frames += CompareRuns(s, RandomRuns(maker, 3000), "bank " + std::to_string(bank));
        if (HasFailure())
            return;
    }
    EXPECT_GT(frames, 300 * 2000); // most banks ran their frames
}

TEST(MixFrames, MatchesThePlainEvaluationWithNoise) {
    // Noise goes through the blocks too: its draws must come in the plain
    // evaluation's order (in every frame the left pass's, then the right
    // pass's), the pink rows renewed at the same counters, and a block that
    // falls back to single frames must draw again from where it began.
    enum Kind { AllNoise, NoiseAmongTones, OneNoise, FaultingNoise, KindCount };
    BankMaker maker(777);
    long long frames = 0;
    for (int bank = 0; bank < 160; ++bank) {
        EngineState s = maker.Make(5000 + bank, false);
        const int kind = bank % KindCount;
        for (int k = 0; k < MaxOsc; ++k) {
            if (kind == AllNoise || maker.Chance(0.4))
                s.OscBank[k].WaveIndex = maker.Pick({3, 4});
        }
        if (kind == OneNoise) {
            s.OscCount = 1;
            s.OscBank[0].WaveIndex = maker.Pick({3, 4});
        }
        try {
            PrepareRun(s, maker.Duration());
        } catch (const MathError&) {
            continue;
        }
        const int noisy = maker.Int(0, s.OscCount - 1);
        if (kind == FaultingNoise) {
            // Loud enough that a draw above 0.9 in magnitude takes the sample
            // past 64 bits, some frames into a block.
            s.OscBank[noisy].WaveIndex = maker.Pick({3, 4});
            s.OscBank[noisy].AmpInit = static_cast<float>(0.9 * 0x1p63 * s.OscCount / 32767.0);
        } else if (bank % 3 == 1) {
            for (TOscillator& o : s.OscBank)
                o.AmpInit *= 4.0f; // sums beyond the 16-bit range, held to it
        }
        frames += CompareRuns(s, RandomRuns(maker, 3000), "bank " + std::to_string(bank));
        if (HasFailure())
            return;
    }
    EXPECT_GT(frames, 120 * 2000); // most banks ran their frames
}

// Banks of one or two records of their own frequencies, and every third a
// single pink record on both channels (its two evaluations a frame without
// the general loop), from `frequencies(maker, o)`, over runs that cross many
// powers of two and wraps: the frames they ran.
template <class Frequencies>
long long CompareSmallBanks(BankMaker& maker, Frequencies frequencies) {
    long long frames = 0;
    for (int bank = 0; bank < 120; ++bank) {
        EngineState s = maker.Make(9000 + bank, false);
        s.OscCount = bank % 3 == 2 ? 1 : 1 + bank % 2;
        for (int k = 0; k < s.OscCount; ++k) {
            TOscillator& o = s.OscBank[k];
            o.ModeIndependent = true;
            o.ModeAdd = o.ModeMultiply = false;
            o.LogSweep = false;
            frequencies(maker, o);
        }
        if (bank % 3 == 2) {
            s.OscBank[0].WaveIndex = 4;
            s.OscBank[0].LeftOn = s.OscBank[0].RightOn = true;
        }
        try {
            PrepareRun(s, maker.Duration());
        } catch (const MathError&) {
            continue;
        }
        frames += CompareRuns(s, RandomRuns(maker, 4000), "bank " + std::to_string(bank));
        if (::testing::Test::HasFailure())
            break;
    }
    return frames;
}

float SomeFrequency(BankMaker& maker) {
    return static_cast<float>(maker.Chance(0.2) ? maker.Pick({0, 1, 50, 1000, 22050})
                                                : maker.Real(-100, 30000));
}

TEST(MixFrames, MatchesThePlainEvaluationForSmallSteadyBanks) {
    // Fixed tones (phases found in runs of one float step): frequencies from
    // 0 to beyond the rate and below 0, any start phase.
    BankMaker maker(4242);
    const long long frames = CompareSmallBanks(
        maker, [](BankMaker& m, TOscillator& o) { o.FreqFinal = o.FreqInit = SomeFrequency(m); });
    EXPECT_GT(frames, 100 * 3000);
}

TEST(MixFrames, MatchesThePlainEvaluationForSmallSweepingBanks) {
    // Linear sweeps (upwards: phases and Omega found in runs), mostly
    // upwards, some down or held.
    BankMaker maker(4343);
    const long long frames = CompareSmallBanks(maker, [](BankMaker& m, TOscillator& o) {
        o.FreqInit = SomeFrequency(m);
        o.FreqFinal =
            m.Chance(0.7) ? o.FreqInit + static_cast<float>(m.Real(0, 20000)) : SomeFrequency(m);
    });
    EXPECT_GT(frames, 100 * 3000);
}

TEST(MixFrames, FollowsChangesBetweenRuns) {
    // Settings read at every sample may change between two calls: the count of
    // live records, a channel switch, a waveform (also to noise and back).
    BankMaker maker(99);
    for (int bank = 0; bank < 40; ++bank) {
        EngineState s = maker.Make(bank, false);
        s.OscCount = MaxOsc;
        PrepareRun(s, 1.0);
        // Both states see the same change after a run: one seed per run.
        const std::vector<int> runs = RandomRuns(maker, 4000);
        std::vector<unsigned> seeds;
        for (std::size_t r = 0; r < runs.size(); ++r)
            seeds.push_back(static_cast<unsigned>(maker.Int(0, 1 << 30)));
        auto change = [&seeds](EngineState& state, int run) {
            std::mt19937 pick(seeds[static_cast<std::size_t>(run)]);
            const int k = static_cast<int>(pick() % MaxOsc);
            switch (run % 4) {
            case 0:
                state.OscCount = 1 + static_cast<int>(pick() % MaxOsc);
                break;
            case 1:
                state.OscBank[k].RightOn = !state.OscBank[k].RightOn;
                break;
            case 2:
                state.OscBank[k].WaveIndex = static_cast<std::int32_t>(pick() % 5);
                break;
            default:
                state.OscBank[k].LeftOn = !state.OscBank[k].LeftOn;
            }
        };
        CompareRuns(s, runs, "bank " + std::to_string(bank), change);
        if (HasFailure())
            return;
    }
}

TEST(MixFrames, MatchesWithRecordsFollowingRecordZero) {
    // Record 0 sweeps; the others add to or multiply its frequency, mixed
    // with records of their own sweep.
    BankMaker maker(4242);
    for (int bank = 0; bank < 30; ++bank) {
        EngineState s = maker.Make(bank, false);
        s.OscCount = MaxOsc;
        s.OscBank[0].FreqInit = 50.0f;
        s.OscBank[0].FreqFinal = 5000.0f;
        for (int k = 1; k < MaxOsc; ++k) {
            TOscillator& o = s.OscBank[k];
            const int mode = (k + bank) % 3;
            o.ModeIndependent = mode == 0;
            o.ModeAdd = mode == 1;
            o.ModeMultiply = mode == 2;
            if (bank % 5 == 0 && mode == 2)
                o.FreqFactor = 0.0f; // −0 from a falling record 0, kept as −0
        }
        if (bank % 5 == 0) {
            s.OscBank[0].LogSweep = false;
            s.OscBank[0].FreqInit = -300.0f;
        }
        PrepareRun(s, 0.5);
        CompareRuns(s, RandomRuns(maker, 5000), "bank " + std::to_string(bank));
        if (HasFailure())
            return;
    }
}

TEST(MixFrames, MatchesWhereEstimatesDoNotDecideTheSums) {
    // Record 1 is record 0 with the amplitude negated: their sum is what is
    // left of the float rounding of record 0's contribution, which the ends of
    // a sine estimate's bound nearly always round apart, so every frame takes
    // the library sines. Loud, so that the last bits of the sums show.
    BankMaker maker(31337);
    for (int bank = 0; bank < 20; ++bank) {
        EngineState s = maker.Make(bank, false);
        s.OscCount = std::max(s.OscCount, 3);
        s.OscBank[0].WaveIndex = 0;
        s.OscBank[0].LeftOn = bank % 3 != 2; // both channels, left only, right only
        s.OscBank[0].RightOn = bank % 3 != 1;
        s.OscBank[0].AmpInit = 0x1p20f;
        s.OscBank[1] = s.OscBank[0];
        s.OscBank[1].AmpInit = -0x1p20f;
        PrepareRun(s, 0.5);
        CompareRuns(s, RandomRuns(maker, 3000), "bank " + std::to_string(bank));
        if (HasFailure())
            return;
    }
}

// Phases whose triangle value lies so close to the midpoint between two floats
// that no arctangent estimate within 2^-40 of the value can decide it; found
// with the library functions the plain evaluation uses.
std::vector<float> UndecidedTrianglePhases(int wanted) {
    std::vector<float> phases;
    std::mt19937 random(8);
    std::uniform_real_distribution<float> anyPhase(0.001f, 6.28f);
    while (static_cast<int>(phases.size()) < wanted) {
        const float phase = anyPhase(random);
        const double s = static_cast<float>(std::sin(static_cast<double>(phase)));
        if (s == 1.0 || s == -1.0)
            continue;
        const double t = 2.0 / std::numbers::pi * std::atan(s / std::sqrt(1.0 - s * s));
        const float f = static_cast<float>(t);
        const float neighbour = std::nextafter(f, t > f ? std::numeric_limits<float>::infinity()
                                                        : -std::numeric_limits<float>::infinity());
        const double midpoint = (static_cast<double>(f) + neighbour) / 2;
        if (std::fabs(t - midpoint) < std::fabs(t) * 0x1p-41)
            phases.push_back(phase);
    }
    return phases;
}

TEST(MixFrames, MatchesWhereArctangentEstimatesDoNotDecideATriangle) {
    // One loud triangle standing at such a phase (0 Hz): the last bit of its
    // value shows in the sample.
    for (const float phase : UndecidedTrianglePhases(12)) {
        EngineState s = SeededState(1, 1, 44100);
        s.OscBank[0] = PreparedTone(0.0f, 2, 0x1p20f);
        s.OscBank[0].Phase = phase;
        CompareRuns(s, {1, 5, 30}, "phase " + std::to_string(phase));
        if (HasFailure())
            return;
    }
}

TEST(MixFrames, MatchesAtFaultsAndNonFiniteValues) {
    BankMaker maker(5);
    const float inf = std::numeric_limits<float>::infinity();
    struct Damage {
        const char* name;
        void (*apply)(TOscillator&, float);
    } damages[] = {
        {"growing sweep", [](TOscillator& o, float) { o.SweepMul = 1.5f, o.SweepAdd = 0; }},
        {"slowly growing sweep", [](TOscillator& o, float) { o.SweepMul = 1.2f, o.SweepAdd = 0; }},
        {"infinite phase", [](TOscillator& o, float v) { o.Phase = v; }},
        {"NaN phase", [](TOscillator& o, float) { o.Phase = std::nanf(""); }},
        {"infinite amplitude", [](TOscillator& o, float v) { o.AmpInit = v; }},
        {"huge amplitude", [](TOscillator& o, float) { o.AmpInit = 3e37f; }},
        {"NaN amplitude", [](TOscillator& o, float) { o.AmpInit = std::nanf(""); }},
        {"large phase", [](TOscillator& o, float) { o.Phase = 5000.0f; }},
        {"NaN omega", [](TOscillator& o, float) { o.Omega = std::nanf(""); }},
        {"frequency beyond the rate", [](TOscillator& o, float) { o.Omega *= 7.0f; }},
    };
    for (const Damage& d : damages) {
        for (int round = 0; round < 20; ++round) {
            EngineState s = maker.Make(round, false);
            PrepareRun(s, 0.5);
            const int victim = maker.Int(0, s.OscCount - 1);
            d.apply(s.OscBank[victim], maker.Chance(0.5) ? inf : -inf);
            s.OscBank[victim].LeftOn = maker.Chance(0.5);
            CompareRuns(s, RandomRuns(maker, 600),
                        std::string(d.name) + " " + std::to_string(round));
            if (HasFailure())
                return;
        }
    }
}

TEST(MixFrames, AFaultInsideABlockKeepsTheFramesBeforeIt) {
    // A sine starting at 0 Hz whose frequency grows by a tiny step every frame,
    // at an amplitude of 3e37: its sample passes 2^63 once the sine passes
    // about 1e-23, some hundred frames on, inside a block.
    EngineState s = SeededState(1, 1, 44100);
    s.OscBank[0] = PreparedTone(0.0f, 0, 3e37f);
    s.OscBank[0].SweepAdd = 1e-23f;
    s.SampleCounter = 70;
    EngineState plain = s;
    const RunResult expected = PlainRun(plain, 1000);
    ASSERT_EQ(expected.fault, std::optional<std::string>(kInvalidOperation));
    const int faultFrame = static_cast<int>(expected.samples.size() / 2);
    ASSERT_GT(faultFrame, 150) << "past the first block";

    std::vector<std::int16_t> samples(2000, 0x5555);
    try {
        MixFrames(s, samples.data(), 1000);
        FAIL() << "no fault";
    } catch (const MathError& e) {
        EXPECT_STREQ(e.what(), kInvalidOperation);
    }
    EXPECT_EQ(s.SampleCounter, 70 + faultFrame);
    ExpectSameState(plain, s, "after the fault");
    EXPECT_TRUE(std::equal(expected.samples.begin(), expected.samples.end(), samples.begin()));
    EXPECT_EQ(samples[2 * faultFrame], 0x5555) << "nothing of the faulting frame";
}

// The least Omega from `step` × `rate` on (a step in radians a frame) whose
// step from `phase` leaves the phase above 2π after the left pass's one wrap.
float OmegaLeavingAPhaseAbove(float phase, double step, double rate) {
    float omega = static_cast<float>(step * rate);
    for (int tries = 0; tries < 1000000; ++tries, omega = std::nextafter(omega, 1e9f)) {
        const double p = static_cast<float>(phase + omega / rate);
        if (p > 2 * std::numbers::pi &&
            static_cast<float>(p - 2 * std::numbers::pi) > 2 * std::numbers::pi)
            return omega;
    }
    ADD_FAILURE() << "no step found from " << phase;
    return omega;
}

TEST(MixFrames, MatchesForSteadyBanksAtTheEdgesOfTheUnguardedSteps) {
    // Twelve fixed tones (three vectors of records, no noise): the steps
    // without their guards are taken only where every phase starts at most
    // at 2π and moves at most π a frame. One record here sits at or just
    // past those edges; further out a phase may stay above 2π after its
    // wrap (the right pass wraps it once more) or stop being finite. Runs of every length
    // up to a block and past it, so that the last frames of a block, fewer
    // than four, are stored too.
    const double rate = 44100;
    const double pi = std::numbers::pi, twoPi = 2 * pi;
    const float belowTwoPi = std::nextafter(static_cast<float>(twoPi), 0.0f);
    struct Edge {
        const char* name;
        float phase;
        float omega;
    } edges[] = {
        {"a step of π from just below 2π", belowTwoPi, static_cast<float>(pi * rate)},
        {"a step of −π", 1.0f, static_cast<float>(-pi * rate)},
        {"a step just past π", 3.0f, std::nextafter(static_cast<float>(pi * rate), 1e9f)},
        {"a step just past 2π", belowTwoPi, OmegaLeavingAPhaseAbove(belowTwoPi, twoPi, rate)},
        {"a step of 3π", 0.5f, static_cast<float>(3 * pi * rate)},
        {"a phase of 2π rounded up", static_cast<float>(twoPi), 1000.0f},
        {"a phase above 4π", 13.0f, 1000.0f},
        {"a phase far below 0", -1e30f, 1000.0f},
        {"an infinite phase", -std::numeric_limits<float>::infinity(), 1000.0f},
        {"a NaN phase", std::nanf(""), 1000.0f},
    };
    for (const Edge& edge : edges) {
        for (int at = 0; at < 12; at += 11) {
            EngineState s = SeededState(1, 12, static_cast<std::int32_t>(rate));
            for (int k = 0; k < s.OscCount; ++k)
                s.OscBank[k] = PreparedTone(100.0f + 73.0f * static_cast<float>(k), 0, 1.0f,
                                            static_cast<float>(29 * k));
            s.OscBank[at].Phase = edge.phase;
            s.OscBank[at].Omega = edge.omega;
            CompareRuns(
                s, {1, 2, 3, 4, 5, 6, 7, kBlockFrames - 1, kBlockFrames + 1, 2 * kBlockFrames, 230},
                std::string(edge.name) + ", record " + std::to_string(at));
            if (HasFailure())
                return;
        }
    }
}

TEST(MixFrames, MatchesForBanksOfSinesAlikeOnBothChannels) {
    // Sines only, each on both channels with one amplitude: the common bank,
    // whose sums go two groups of frames at a time where there are two, with
    // a mark for two frames at once. Fixed tones whose phases stay in one
    // turn (0 to 2π, steps of 0 to π: the shorter estimates), fixed tones
    // outside it and sweeps; some loud, with record 1 taking record 0 back,
    // so that nearly every frame goes to ExactSums. Runs of every length
    // around one and two groups and a block.
    BankMaker maker(5151);
    const std::vector<int> runs = {
        1,   15, 16, 17, 31, 32, 33, 47, 48, kBlockFrames - 1, kBlockFrames, kBlockFrames + 1,
        400, 7,  250};
    for (int bank = 0; bank < 48; ++bank) {
        const int kind = bank % 4; // in one turn, outside it, sweeping, loud
        EngineState s = SeededState(7, maker.Int(3, MaxOsc), maker.Pick({8000, 44100, 96000}));
        const double nyquist = s.SampleRate / 2.0;
        for (int k = 0; k < s.OscCount; ++k) {
            const float hz = static_cast<float>(kind == 1 ? maker.Real(-nyquist, 3 * nyquist)
                                                          : maker.Real(0, nyquist));
            const float degrees =
                static_cast<float>(kind == 1 ? maker.Real(-720, 720) : maker.Real(0, 360));
            s.OscBank[k] = PreparedTone(hz, 0, static_cast<float>(maker.Real(0.01, 1)), degrees);
            if (kind == 2) {
                s.OscBank[k].FreqFinal = static_cast<float>(maker.Real(0, nyquist));
                s.OscBank[k].SweepAdd = static_cast<float>(maker.Real(-0.01, 0.01));
            }
        }
        if (kind == 3) {
            s.OscBank[0].AmpInit = 0x1p20f;
            s.OscBank[1] = s.OscBank[0];
            s.OscBank[1].AmpInit = -0x1p20f;
        }
        CompareRuns(s, runs, "bank " + std::to_string(bank));
        if (HasFailure())
            return;
    }
}

// Renders with the portable kernels only while it lives.
class PortableKernelsOnly {
public:
    PortableKernelsOnly() { AllowAvx2Kernels(false); }
    ~PortableKernelsOnly() { AllowAvx2Kernels(true); }
    PortableKernelsOnly(const PortableKernelsOnly&) = delete;
    PortableKernelsOnly& operator=(const PortableKernelsOnly&) = delete;
};

TEST(MixFrames, ClampsLikeThePlainEvaluationAroundTheLimitOfAWholeNumber) {
    // Banks of `count` tones alike whose peak sample, before its clamp, lies
    // around 2^31: below it the samples convert without a test, above it a
    // peak must not wrap to the other end. Sines alike on both channels, on
    // one channel, and with a square among them (the general sums); counts
    // of a power of two and not.
    struct Kind {
        const char* name;
        bool rightOn;
        std::int32_t lastWave;
    };
    const Kind kinds[] = {{"sines alike", true, 0}, {"left only", false, 0}, {"a square", true, 1}};
    for (const Kind& kind : kinds) {
        for (const int count : {1, 3, 4}) {
            for (const double factor : {0.5, 0.999, 1.001, 2.0}) {
                const auto amp = static_cast<float>(factor * 0x1p31 / 32767.0);
                EngineState s = SeededState(3, count, 44100);
                for (int k = 0; k < count; ++k) {
                    s.OscBank[k] = PreparedTone(997.0f, k == count - 1 ? kind.lastWave : 0, amp);
                    s.OscBank[k].RightOn = kind.rightOn;
                }
                CompareRuns(s, {kBlockFrames, 100, kBlockFrames},
                            std::string(kind.name) + ", count " + std::to_string(count) + ", at " +
                                std::to_string(factor) + " of the limit");
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST(MixFrames, Avx2KernelsGiveThePortableKernelsSamples) {
    // Every kernel with an AVX2 version (sine and arctangent estimates, pink
    // sums, block steps and sums, the precise synthesis's blocks) against its
    // portable version, on the same banks in the same runs: tones, noise,
    // loud sums, faults.
    if (Avx2KernelsInUse() == nullptr)
        GTEST_SKIP() << "no AVX2 kernels in this build or on this processor";
    BankMaker maker(20261216);
    long long frames = 0;
    for (int bank = 0; bank < 120; ++bank) {
        EngineState s = maker.Make(3000 + bank, bank % 2 == 1);
        try {
            PrepareRun(s, maker.Duration());
        } catch (const MathError&) {
            continue;
        }
        s.PreciseSynthesis = bank % 3 == 0;
        if (bank % 5 == 2) {
            for (TOscillator& o : s.OscBank)
                o.AmpInit *= 0x1p17f;
        }
        EngineState portable = s;
        for (const int run : RandomRuns(maker, 2000)) {
            const std::string where =
                "bank " + std::to_string(bank) + " at frame " + std::to_string(s.SampleCounter);
            const RunResult wide = BlockRun(s, run, false);
            RunResult narrow;
            {
                PortableKernelsOnly only;
                ASSERT_EQ(Avx2KernelsInUse(), nullptr);
                narrow = BlockRun(portable, run, false);
            }
            ASSERT_EQ(wide.fault, narrow.fault) << where;
            ASSERT_EQ(wide.samples, narrow.samples) << where;
            ExpectSameState(s, portable, where);
            frames += static_cast<long long>(wide.samples.size() / 2);
            if (wide.fault || HasFailure())
                break;
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(frames, 60 * 1500); // most banks ran their frames
}

TEST(MixFrames, NoFramesChangeNothing) {
    EngineState s = SeededState(3, 2, 8000);
    s.OscBank[0] = PreparedTone(440.0f);
    s.OscBank[1] = PreparedTone(550.0f, 1);
    const EngineState before = s;
    std::int16_t sample = 0x5555;
    MixFrames(s, &sample, 0);
    EXPECT_EQ(0, std::memcmp(s.OscBank.data(), before.OscBank.data(), sizeof s.OscBank));
    EXPECT_EQ(s.SampleCounter, before.SampleCounter);
    EXPECT_EQ(sample, 0x5555);
}

} // namespace
} // namespace orvane
