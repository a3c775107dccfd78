// SPDX-License-Identifier: GPL-3.0-or-later
// MixFrame against the plain evaluation, MixChannel(0) then MixChannel(1),
// over a corpus of random banks: every sample, every fault and the state left
// behind (records, pink rows, random source) must be identical.

#include "bank_corpus.h"
#include "engine/engine_error.h"
#include "engine/run_preparation.h"
#include "engine/synthesis.h"
#include "engine_test_support.h"
#include "same_state.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace orvane {
namespace {

using namespace orvane::test;

// The period handling of a looping fill: restart or reverse every sweep.
void EndOfPeriod(EngineState& s) {
    // The frame just mixed is counted before the comparison, so with a counter starting at 0 and a
    // period of 4 the sweeps turn or restart after frames 4, 8 and 12.
    if (++s.SampleCounter != s.PeriodSamples)
        return;
    s.SampleCounter = 0;
    for (int k = 0; k < s.OscCount; ++k) {
        TOscillator& o = s.OscBank[k];
        if (o.BiDirectional) {
            // The reciprocal and the negated summand undo a step whose factor is 1 or whose
            // summand is 0: 1.25 becomes 0.8, +0.5 becomes -0.5. Omega stays as it is, so the way
            // back starts where the sweep has arrived.
            o.SweepMul = static_cast<float>(1.0 / o.SweepMul);
            o.SweepAdd = -o.SweepAdd;
        } else {
            // Only the frequency restarts; Phase is left alone, so the wave goes on without a
            // jump.
            o.Omega = F32(2 * kPiL * o.FreqInit);
        }
    }
}

struct FrameResult {
    std::int16_t left = 0, right = 0;
    std::optional<std::string> fault;
};

FrameResult PlainFrame(EngineState& s) {
    FrameResult r;
    try {
        // Left must come before right: both calls work on the same state, and noise is drawn for
        // the left channel first.
        r.left = MixChannel(s, 0);
        r.right = MixChannel(s, 1);
    } catch (const MathError& e) {
        r.fault = e.what();
    }
    return r;
}

FrameResult FastFrame(EngineState& s) {
    FrameResult r;
    try {
        MixFrame(s, r.left, r.right);
    } catch (const MathError& e) {
        r.fault = e.what();
    }
    return r;
}

// Runs both evaluations side by side; returns the number of frames compared.
long long CompareRun(EngineState plain, int frames, const std::string& name) {
    // The bank came in by value, so both sides start alike and the caller's state stays untouched.
    EngineState fast = plain;
    long long compared = 0;
    for (int frame = 0; frame < frames; ++frame) {
        const FrameResult p = PlainFrame(plain);
        const FrameResult f = FastFrame(fast);
        const std::string where = name + " frame " + std::to_string(frame);
        // GoogleTest's ASSERT macros need a void function, so failures are only recorded here and
        // the loop is left by hand.
        EXPECT_EQ(p.fault, f.fault) << where;
        if (p.fault || f.fault) {
            // A fault must leave the same half-done state on both sides; the samples of this frame
            // are not compared.
            ExpectSameState(plain, fast, where + " after the fault");
            return compared;
        }
        if (p.left != f.left || p.right != f.right) {
            ADD_FAILURE() << where << ": " << p.left << "/" << p.right << " against " << f.left
                          << "/" << f.right;
            return compared;
        }
        ++compared;
        EndOfPeriod(plain);
        EndOfPeriod(fast);
    }
    ExpectSameState(plain, fast, name + " at the end");
    return compared;
}

TEST(MixFrame, MatchesThePlainEvaluationOnRandomBanks) {
    BankMaker maker(20240611);
    long long frames = 0;
    for (int bank = 0; bank < 400; ++bank) {
        EngineState s = maker.Make(1000 + bank, true);
        try {
            PrepareRun(s, maker.Duration());
        } catch (const MathError&) {
            continue; // a period that cannot be prepared has nothing to play
        }
        frames += CompareRun(s, 2500, "bank " + std::to_string(bank));
        if (HasFailure())
            return;
    }
    // At most 400 × 2500 = 1,000,000 frames can be compared; asking for more than 800,000 allows
    // for skipped or faulting banks, but fails if too many drop out.
    EXPECT_GT(frames, 400 * 2000); // most banks ran their frames
}

TEST(MixFrame, MatchesOnEachWaveformAlone) {
    BankMaker maker(77);
    for (std::int32_t wave = 0; wave <= 4; ++wave) {
        EngineState s = maker.Make(wave, true);
        s.OscCount = MaxOsc;
        // The records are changed before PrepareRun, so the preparation works from the final
        // waveform and sweep kind.
        for (int k = 0; k < MaxOsc; ++k) {
            s.OscBank[k].WaveIndex = wave;
            s.OscBank[k].LogSweep = false;
        }
        PrepareRun(s, 0.7);
        CompareRun(s, 20000, "waveform " + std::to_string(wave));
    }
}

TEST(MixFrame, MatchesAtFaultsAndNonFiniteValues) {
    BankMaker maker(5);
    const float inf = std::numeric_limits<float>::infinity();
    struct Damage {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture; the float is an infinity
        // of random sign, which some entries ignore.
        void (*apply)(TOscillator&, float);
    } damages[] = {
        {"growing sweep", [](TOscillator& o, float) { o.SweepMul = 1.5f, o.SweepAdd = 0; }},
        {"infinite phase, no mode",
         [](TOscillator& o, float v) {
             o.Phase = v, o.ModeIndependent = o.ModeAdd = o.ModeMultiply = false;
         }},
        {"NaN phase", [](TOscillator& o, float) { o.Phase = std::nanf(""); }},
        {"infinite amplitude", [](TOscillator& o, float v) { o.AmpInit = v; }},
        {"huge amplitude", [](TOscillator& o, float) { o.AmpInit = 3e37f; }},
        {"NaN amplitude", [](TOscillator& o, float) { o.AmpInit = std::nanf(""); }},
        {"large phase", [](TOscillator& o, float) { o.Phase = 5000.0f; }},
        {"NaN omega", [](TOscillator& o, float) { o.Omega = std::nanf(""); }},
    };
    for (const Damage& d : damages) {
        for (int round = 0; round < 30; ++round) {
            EngineState s = maker.Make(round, true);
            PrepareRun(s, 0.5);
            const int victim = maker.Int(0, s.OscCount - 1);
            // The damage follows PrepareRun because Phase, Omega and the sweep are run-time values
            // that the preparation could set anew.
            d.apply(s.OscBank[victim], maker.Chance(0.5) ? inf : -inf);
            s.OscBank[victim].LeftOn = maker.Chance(0.5);
            CompareRun(s, 300, std::string(d.name) + " " + std::to_string(round));
            if (HasFailure())
                return;
        }
    }
}

} // namespace
} // namespace orvane
