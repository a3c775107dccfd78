// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/block_render.h"
#include "engine/engine_error.h"
#include "engine/synthesis.h"
#include "engine_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace orvane {
namespace {

using namespace orvane::test;

// A long-double model of one fixed-frequency oscillator: the phase steps by
// Omega/SampleRate (stored as float) and wraps once above 2π.
struct ToneModel {
    // Kept as float, so the rounding of each step carries into the next as it does in the engine's
    // Phase; a wider type would drift away from it.
    float phase;
    float omega;
    long double rate;

    void Step() {
        phase = F32(phase + omega / rate);
        // A single test and not a loop: a step beyond 2π can leave the phase above 2π, and a
        // negative phase stays as it is.
        if (phase > 2 * kPiL)
            phase = F32(phase - 2 * kPiL);
    }
    long double Sine() const { return std::sin(static_cast<long double>(phase)); }
    // A sine of exactly 0 counts as positive, so phase 0 gives +1.
    long double Square() const { return F32(Sine()) >= 0 ? 1 : -1; }
    // 2/π times the arc sine of the rounded sine, written as atan(s / sqrt(1 - s²)). For s = 0.5
    // that is atan(0.57735) = 0.5236, which gives 0.3333.
    long double Triangle() const {
        const long double s = F32(Sine());
        // At ±1 the square root below is 0, so the peak is returned before the division.
        if (std::fabs(s) == 1)
            return s;
        return F32(2 / kPiL * std::atan(s / std::sqrt(1 - s * s)));
    }
};

// The values follow from that one step: sin(0.28495) = 0.28111, times 32767 is 9211; the square is
// +1, hence 32767; the triangle is 0.28495 · 2/π = 0.18141, hence 5944.
TEST(Synthesis, FirstSamplesByHand) {
    // 1000 Hz at 22050 Hz: the phase steps to 0.28495 before the first value.
    struct Case {
        std::int32_t wave;
        std::int16_t first;
    } cases[] = {{0, 9211}, {1, 32767}, {2, 5944}};
    for (const Case& c : cases) {
        EngineState s = SeededState();
        s.OscBank[0] = PreparedTone(1000.0f, c.wave);
        EXPECT_EQ(c.first, MixChannel(s, 0)) << "wave " << c.wave;
        // The same value again: the phase moves in the left pass, and the right pass reads it
        // where it stands.
        EXPECT_EQ(c.first, MixChannel(s, 1)) << "wave " << c.wave;
    }
}

// The frequencies give different wrap patterns at 22050 Hz: 5512.5 Hz steps the phase by π/2,
// 11025 Hz by π, and 21000 Hz by 5.98, so that it wraps on nearly every frame.
TEST(Synthesis, PeriodicWaveformsFollowTheModelAcrossManyWraps) {
    for (std::int32_t wave : {0, 1, 2}) {
        for (float hz : {1000.0f, 440.0f, 5512.5f, 11025.0f, 21000.0f}) {
            EngineState s = SeededState(1, 1, 22050);
            s.OscBank[0] = PreparedTone(hz, wave, 0.5f, 30.0f);
            ToneModel m{s.OscBank[0].Phase, s.OscBank[0].Omega, 22050};
            for (int frame = 0; frame < 3000; ++frame) {
                m.Step();
                const long double v = wave == 0 ? m.Sine() : wave == 1 ? m.Square() : m.Triangle();
                const std::int16_t expected = ExpectedSample(F32(v * 0.5f), 1);
                ASSERT_EQ(expected, MixChannel(s, 0)) << wave << " " << hz << " " << frame;
                ASSERT_EQ(expected, MixChannel(s, 1)) << wave << " " << hz << " " << frame;
                // Compared without tolerance and after both passes, so a right pass that moved the
                // phase would show here too.
                ASSERT_EQ(m.phase, s.OscBank[0].Phase);
            }
        }
    }
}

TEST(Synthesis, TriangleAtASineOfExactlyOneHasNoDivisionByZero) {
    EngineState s = SeededState();
    s.OscBank[0] = PreparedTone(0.0f, 2); // frequency 0: the phase stays put
    s.OscBank[0].Phase = F32(kPiL / 2);   // sin rounds to exactly 1 as a float
    EXPECT_EQ(32767, MixChannel(s, 0));
    s.OscBank[0].Phase = F32(3 * kPiL / 2);
    EXPECT_EQ(-32767, MixChannel(s, 0));
}

// The sine is exactly 0 here; a square that took 0 for negative or for silence would give -32767
// or 0.
TEST(Synthesis, SquareAtPhaseZeroIsPlusOne) {
    EngineState s = SeededState();
    s.OscBank[0] = PreparedTone(0.0f, 1);
    EXPECT_EQ(32767, MixChannel(s, 0));
    EXPECT_EQ(32767, MixChannel(s, 1));
}

// The divisor is the oscillator count, not the number of oscillators heard on the channel: the
// left sum has two terms and is still divided by 3.
TEST(Synthesis, ChannelRoutingDividesByAllOscillators) {
    EngineState s = SeededState(7, 3);
    s.OscBank[0] = PreparedTone(300.0f);
    s.OscBank[1] = PreparedTone(700.0f);
    s.OscBank[2] = PreparedTone(1900.0f);
    s.OscBank[2].LeftOn = false;
    ToneModel m[3];
    for (int k = 0; k < 3; ++k)
        m[k] = {s.OscBank[k].Phase, s.OscBank[k].Omega, 22050};
    for (int frame = 0; frame < 500; ++frame) {
        // The third model steps as well, though its oscillator is off on the left: the phase
        // advances in the left pass regardless, and the right sum depends on it.
        for (ToneModel& t : m)
            t.Step();
        const float leftSum = F32(F32(m[0].Sine()) + m[1].Sine());
        const float rightSum = F32(F32(F32(m[0].Sine()) + m[1].Sine()) + m[2].Sine());
        ASSERT_EQ(ExpectedSample(leftSum, 3), MixChannel(s, 0)) << frame;
        ASSERT_EQ(ExpectedSample(rightSum, 3), MixChannel(s, 1)) << frame;
    }
}

// A full-scale square among three oscillators: 32767 / 3 = 10922.33, which rounds to 10922. The
// two sines are off on both channels and must add nothing.
TEST(Synthesis, OneAudibleOscillatorOfThreeStaysWithin10922) {
    EngineState s = SeededState(7, 3);
    for (int k = 0; k < 3; ++k)
        s.OscBank[k] = PreparedTone(1000.0f + 333.0f * k, k == 0 ? 1 : 0);
    s.OscBank[0].RightOn = false;
    s.OscBank[1].LeftOn = s.OscBank[2].LeftOn = false;
    s.OscBank[1].RightOn = s.OscBank[2].RightOn = false;
    int largestLeft = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        largestLeft = std::max(largestLeft, std::abs(int{MixChannel(s, 0)}));
        EXPECT_EQ(0, MixChannel(s, 1)); // nothing on the right
    }
    EXPECT_EQ(10922, largestLeft); // the square reaches it, nothing exceeds it
}

TEST(Synthesis, AllOscillatorsOffOnAChannelGiveZero) {
    EngineState s = SeededState(7, 3);
    s.OscBank[0] = PreparedTone(1000.0f, 3); // white
    s.OscBank[1] = PreparedTone(100.0f, 4);  // pink
    s.OscBank[2] = PreparedTone(440.0f, 0);
    for (int k = 0; k < 3; ++k)
        s.OscBank[k].LeftOn = false;
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_EQ(0, MixChannel(s, 0));
        MixChannel(s, 1);
        ++s.SampleCounter;
    }
}

// Oscillators are worked in bank order, so when the second and third take their new Omega, the
// first one's has already stepped in the same frame. Each phase still moves by the Omega its
// oscillator held before that.
TEST(Synthesis, AddAndMultiplyModesReadOscillatorOnesSteppedFrequency) {
    EngineState s = SeededState(7, 3);
    s.OscBank[0] = PreparedTone(1000.0f);
    s.OscBank[0].SweepAdd = F32(2 * kPiL * 1000 / 22049); // a linear sweep
    s.OscBank[1] = PreparedTone(50.0f);                   // its own prepared start
    s.OscBank[1].ModeIndependent = false;
    s.OscBank[1].ModeAdd = true;
    s.OscBank[1].FreqSummand = 100.0f;
    s.OscBank[2] = PreparedTone(60.0f);
    s.OscBank[2].ModeIndependent = false;
    s.OscBank[2].ModeMultiply = true;
    s.OscBank[2].FreqFactor = 1.5f;

    float omega[3] = {s.OscBank[0].Omega, s.OscBank[1].Omega, s.OscBank[2].Omega};
    float phase[3] = {0, 0, 0};
    for (int frame = 0; frame < 200; ++frame) {
        for (int k = 0; k < 3; ++k) {
            // For the second oscillator the first step uses its prepared 50 Hz, about 0.01425;
            // from the next frame on it runs near 1100 Hz and steps by about 0.313.
            phase[k] = F32(phase[k] + omega[k] / 22050.0L);
            if (phase[k] > 2 * kPiL)
                phase[k] = F32(phase[k] - 2 * kPiL);
        }
        omega[0] = F32(omega[0] * 1.0L + s.OscBank[0].SweepAdd);
        omega[1] = F32(2 * kPiL * 100 + omega[0]);
        omega[2] = F32(static_cast<long double>(omega[0]) * 1.5L);
        MixChannel(s, 0);
        MixChannel(s, 1);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(omega[k], s.OscBank[k].Omega) << k << " " << frame;
            ASSERT_EQ(phase[k], s.OscBank[k].Phase) << k << " " << frame;
        }
    }
}

TEST(Synthesis, EverySetModeFlagAppliesItsStepInTurn) {
    EngineState s = SeededState(7, 2);
    s.OscBank[0] = PreparedTone(1000.0f);
    s.OscBank[1] = PreparedTone(10.0f);
    s.OscBank[1].SweepAdd = 1.0f;
    s.OscBank[1].ModeMultiply = true; // independent and multiply both set
    s.OscBank[1].FreqFactor = 2.0f;
    const float omega0 = s.OscBank[0].Omega;
    const float omega1 = s.OscBank[1].Omega;
    MixChannel(s, 0);
    // Independent: phase by the old omega, omega + 1; multiply: phase by that
    // omega, then omega := oscillator 1's omega × 2.
    float phase = F32(omega1 / 22050.0L);
    const float stepped = F32(omega1 + 1.0L);
    phase = F32(phase + stepped / 22050.0L);
    EXPECT_EQ(phase, s.OscBank[1].Phase);
    // In numbers: Omega goes from 62.83 to 63.83, so the phase is 0.0028495 + 0.0028949 =
    // 0.0057444. The multiply step then overwrites Omega with 12566.4, twice the first
    // oscillator's, and nothing of the sweep step is left in it.
    EXPECT_EQ(F32(omega0 * 2.0L), s.OscBank[1].Omega);
}

// In the left pass the amplitude is set as part of a mode step, so with no flag set Amp keeps its
// earlier value and the phase stands still. The right pass sets Amp from AmpInit without needing a
// flag.
TEST(Synthesis, NoModeFlagNeitherAdvancesNorSetsTheAmplitude) {
    EngineState s = SeededState(7, 1);
    s.OscBank[0] = PreparedTone(1000.0f, 1, 0.25f, 90.0f);
    s.OscBank[0].ModeIndependent = false;
    s.OscBank[0].Amp = 0.5f; // left over from before
    const float phase = s.OscBank[0].Phase;
    EXPECT_EQ(ExpectedSample(0.5L, 1), MixChannel(s, 0)); // the old amplitude sounds
    EXPECT_EQ(phase, s.OscBank[0].Phase);
    EXPECT_EQ(0.5f, s.OscBank[0].Amp);
    EXPECT_EQ(ExpectedSample(0.25L, 1), MixChannel(s, 1)); // the right pass sets it
    EXPECT_EQ(0.25f, s.OscBank[0].Amp);
}

// Amp holds the weight of the channel mixed last: AmpInit where that channel is on, 0 where it is
// off. Both passes share the field, so its meaning depends on which one ran before.
TEST(Synthesis, AmplitudeFollowsTheChannelSwitches) {
    EngineState s = SeededState(7, 1);
    s.OscBank[0] = PreparedTone(1000.0f, 0, 0.125f);
    s.OscBank[0].LeftOn = false;
    MixChannel(s, 0);
    EXPECT_EQ(0.0f, s.OscBank[0].Amp);
    MixChannel(s, 1);
    EXPECT_EQ(0.125f, s.OscBank[0].Amp);
    s.OscBank[0].RightOn = false;
    s.OscBank[0].LeftOn = true;
    MixChannel(s, 0);
    EXPECT_EQ(0.125f, s.OscBank[0].Amp);
    EXPECT_EQ(0, MixChannel(s, 1));
    EXPECT_EQ(0.0f, s.OscBank[0].Amp);
}

TEST(Synthesis, PhaseWrapsOnceAndOnlyUpwards) {
    struct Case {
        float hz;
        float startPhase;
    } cases[] = {
        {1000.0f, 6.2f},    // crosses 2π once: wrapped
        {60000.0f, 0.0f},   // far above the rate: more than 4π per sample
        {-1000.0f, 0.1f},   // falls below 0: never wrapped upwards
        {0.0f, 6.2831855f}, // the float just above 2π wraps to nearly 0
    };
    for (const Case& c : cases) {
        EngineState s = SeededState(7, 1);
        s.OscBank[0] = PreparedTone(c.hz);
        s.OscBank[0].Phase = c.startPhase;
        float phase = c.startPhase;
        for (int frame = 0; frame < 50; ++frame) {
            phase = F32(phase + s.OscBank[0].Omega / 22050.0L);
            if (phase > 2 * kPiL)
                phase = F32(phase - 2 * kPiL);
            MixChannel(s, 0);
            ASSERT_EQ(phase, s.OscBank[0].Phase) << c.hz << " " << frame;
            // The right pass wraps again what the left pass left above 2π.
            if (phase > 2 * kPiL)
                phase = F32(phase - 2 * kPiL);
            MixChannel(s, 1);
            ASSERT_EQ(phase, s.OscBank[0].Phase) << c.hz << " " << frame;
        }
        // Each frame adds 17.097 and the two passes take off 2π each, so about 4.53 remains and 50
        // frames reach some 226.
        if (c.hz > 22050.0f) {
            EXPECT_GT(s.OscBank[0].Phase, 100.0f); // kept growing
        }
        // 0.1 less 50 steps of 0.28495 is about -14.15.
        if (c.hz < 0.0f) {
            EXPECT_LT(s.OscBank[0].Phase, -10.0f);
        }
    }
}

TEST(Synthesis, UnknownWaveformIsSilentAndTheOthersSound) {
    for (std::int32_t wave : {-1, 5, 7, std::numeric_limits<std::int32_t>::min()}) {
        EngineState s = SeededState(7, 2);
        s.OscBank[0] = PreparedTone(0.0f, 1); // square at phase 0: +1
        // The NaN amplitude shows that the record is left out of the sum altogether: multiplied
        // in, even by 0, it would make the sum NaN. The record still counts in the divisor.
        s.OscBank[1] = PreparedTone(1000.0f, wave, std::nanf(""));
        EXPECT_EQ(16384, MixChannel(s, 0)); // 32767/2 = 16383.5, ties to even
        EXPECT_EQ(16384, MixChannel(s, 1));
    }
}

TEST(Synthesis, FloatRoundingOfTheChannelSumAfterEveryOscillator) {
    // 2^24 + 1 rounds back to 2^24 as a float, so the +1 of the second
    // oscillator is lost before the third takes 2^24 away again. A sum kept
    // in double precision would give 32767/3 instead of 0.
    EngineState s = SeededState(7, 3);
    s.OscBank[0] = PreparedTone(0.0f, 1, 16777216.0f);
    s.OscBank[1] = PreparedTone(0.0f, 1, 1.0f);
    s.OscBank[2] = PreparedTone(0.0f, 1, -16777216.0f);
    std::int16_t left = 0, right = 0;
    for (int frame = 0; frame < 8; ++frame) {
        EXPECT_EQ(0, MixChannel(s, 0));
        EXPECT_EQ(0, MixChannel(s, 1));
        MixFrame(s, left, right);
        EXPECT_EQ(0, left);
        EXPECT_EQ(0, right);
    }
    // 16777214 + 1 = 16777215 fits a float's 24 bits, so taking 2^24 away leaves -1, and -32767 /
    // 3 rounds to -10922.
    s.OscBank[0].AmpInit = 16777214.0f; // now exact: 2^24 - 1
    MixFrame(s, left, right);
    EXPECT_EQ(ExpectedSample(-1, 3), left);
    EXPECT_EQ(ExpectedSample(-1, 3), right);
}

// A sum beyond the 16-bit range (an amplitude above 0 dBFS) gives the largest
// sample of its sign on every path: channel by channel, frame by frame and
// block by block.
TEST(Synthesis, SumsBeyondSixteenBitsSaturate) {
    struct Case {
        float amp;
        std::int32_t count;
        // An amplitude of -1 gives -32767, and -3.00005 / 3 · 32767 = -32767.55 rounds to -32768
        // without meeting the limit. 4 / 3 gives 43689 and -2 gives -65534, which are cut to the
        // limits.
        std::int16_t expected;
    } cases[] = {
        {1.0f, 1, 32767},   {-1.0f, 1, -32767},     {2.0f, 1, 32767}, {-2.0f, 1, -32768},
        {1.0e6f, 1, 32767}, {-1.0e6f, 1, -32768},   {4.0f, 3, 32767}, {3.0f, 3, 32767},
        {-3.0f, 3, -32767}, {-3.00005f, 3, -32768}, {0.5f, 1, 16384}, // 16383.5: ties to even
    };
    for (const Case& c : cases) {
        // Each path starts from an equal, fresh state. Oscillators after the first add 0 but still
        // count in the divisor.
        auto prepared = [&c] {
            EngineState s = SeededState(7, c.count);
            for (int k = 0; k < c.count; ++k)
                s.OscBank[k] = PreparedTone(0.0f, 1, k == 0 ? c.amp : 0.0f); // square: +1
            return s;
        };
        EngineState s = prepared();
        EXPECT_EQ(c.expected, MixChannel(s, 0)) << c.amp << " of " << c.count;
        EXPECT_EQ(c.expected, MixChannel(s, 1)) << c.amp << " of " << c.count;
        s = prepared();
        std::int16_t left = 0, right = 0;
        MixFrame(s, left, right);
        EXPECT_EQ(c.expected, left) << c.amp << " of " << c.count;
        EXPECT_EQ(c.expected, right) << c.amp << " of " << c.count;
        s = prepared();
        std::vector<std::int16_t> block(2 * 300);
        MixFrames(s, block.data(), 300);
        EXPECT_EQ(std::count(block.begin(), block.end(), c.expected), 600)
            << c.amp << " of " << c.count;
    }
}

// The kind of value decides the text: an infinity, set directly or reached when 3e38 · 2 passes
// the float range, gives kOverflow; a NaN, or a finite sum too large for a 64-bit integer, gives
// kInvalidOperation.
TEST(Synthesis, NonFiniteValuesRaiseInsteadOfConverting) {
    struct Case {
        const char* name;
        void (*damage)(TOscillator&);
        const char* text;
    } cases[] = {
        {"sum beyond 64 bits", [](TOscillator& o) { o.AmpInit = 1e30f; }, kInvalidOperation},
        {"infinite amplitude",
         [](TOscillator& o) { o.AmpInit = std::numeric_limits<float>::infinity(); }, kOverflow},
        {"NaN amplitude", [](TOscillator& o) { o.AmpInit = std::nanf(""); }, kInvalidOperation},
        {"growing sweep", [](TOscillator& o) { o.Omega = 3e38f, o.SweepMul = 2.0f; }, kOverflow},
        {"NaN sweep step", [](TOscillator& o) { o.SweepAdd = std::nanf(""); }, kInvalidOperation},
        {"infinite phase", [](TOscillator& o) { o.Phase = std::numeric_limits<float>::infinity(); },
         kOverflow},
        {"infinite phase, not stepped",
         [](TOscillator& o) {
             // With no mode flag the infinity is not stepped and stored again but goes straight to
             // the sine, which is NaN there, hence the other text.
             o.Phase = std::numeric_limits<float>::infinity();
             o.ModeIndependent = false;
         },
         kInvalidOperation},
    };
    for (const Case& c : cases) {
        for (bool useFrame : {false, true}) {
            EngineState s = SeededState(7, 2);
            s.OscBank[0] = PreparedTone(1000.0f);
            s.OscBank[1] = PreparedTone(1000.0f, 1);
            c.damage(s.OscBank[1]);
            try {
                std::int16_t l = 0, r = 0;
                for (int frame = 0; frame < 4; ++frame) {
                    if (useFrame)
                        MixFrame(s, l, r);
                    else
                        MixChannel(s, 0), MixChannel(s, 1);
                }
                // Reached only when four frames pass without an error; which of them raises is not
                // pinned down.
                ADD_FAILURE() << c.name << ": no error";
            } catch (const MathError& e) {
                EXPECT_STREQ(c.text, e.what()) << c.name;
            }
        }
    }
}

// The sum stops at the bank's 25 records while the divisor stays 1000, so the sample is 25 / 1000
// · 32767 = 819.2, hence 819. A negative count gives silence.
TEST(Synthesis, ACountBeyondTheBankSoundsOnly25) {
    EngineState s = SeededState(7, 1000);
    for (int k = 0; k < BankSize; ++k)
        s.OscBank[k] = PreparedTone(0.0f, 1); // every record a +1 square
    EXPECT_EQ(ExpectedSample(25, 1000), MixChannel(s, 0));
    s.OscCount = -4;
    EXPECT_EQ(0, MixChannel(s, 1));
}

TEST(Synthesis, WhiteNoiseDrawsLeftThenRightInOscillatorOrder) {
    EngineState s = SeededState(99, 3);
    s.OscBank[0] = PreparedTone(1000.0f, 3, 0.5f);
    s.OscBank[1] = PreparedTone(1000.0f, 3, 0.25f);
    s.OscBank[2] = PreparedTone(1000.0f, 3, 1.0f);
    s.OscBank[1].LeftOn = false;  // no draw in the left pass
    s.OscBank[2].RightOn = false; // still drawn in the right pass, weighted 0
    UniformRandom twin(99);
    for (int frame = 0; frame < 50; ++frame) {
        // Declarators are evaluated in order, so a is drawn before b. Here a belongs to the first
        // oscillator and b to the third, as the second takes no draw on the left.
        const long double a = 2 * twin.Next() - 1, b = 2 * twin.Next() - 1;
        const float left = F32(F32(a * 0.5L) + b * 1.0L);
        const long double c = 2 * twin.Next() - 1, d = 2 * twin.Next() - 1;
        // Drawn and thrown away: without it the twin would lag one draw behind the engine from the
        // next frame on.
        twin.Next(); // oscillator 3's right draw
        const float right = F32(F32(c * 0.5L) + d * 0.25L);
        ASSERT_EQ(ExpectedSample(left, 3), MixChannel(s, 0));
        ASSERT_EQ(ExpectedSample(right, 3), MixChannel(s, 1));
    }
}

TEST(PinkNoise, RowsRenewOnTheirScheduleInRowOrder) {
    // Row r is renewed when n & mask[r] equals value[r]: row 0 on every call, row 1 at odd
    // counters, row 2 at 2, 6, 10. At 14, rows 0, 2 and 4 are due together and take their numbers
    // in that order.
    const int mask[PinkRowCount] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 255, 511, 1023, 2047};
    const int value[PinkRowCount] = {0, 1, 2, 4, 14, 15, 31, 64, 129, 238, 474, 875, 1875};
    EngineState s = SeededState(2024);
    UniformRandom twin(2024);
    std::vector<int> renewCount(PinkRowCount, 0);
    // Negative counters keep the same periods in two's complement: -2 & 3 is 2, which renews row
    // 2.
    for (std::int32_t n = -3000; n < 5000; ++n) {
        const auto before = s.PinkRows;
        const float result = PinkNoise(s, n);
        float sum = 0;
        for (int r = 0; r < PinkRowCount; ++r) {
            const bool due = (n & mask[r]) == value[r];
            if (due) {
                ASSERT_EQ(F32(twin.Next()), s.PinkRows[r]) << n << " row " << r;
                ++renewCount[r];
            } else {
                ASSERT_EQ(before[r], s.PinkRows[r]) << n << " row " << r;
            }
            sum = F32(sum + static_cast<long double>(s.PinkRows[r]));
        }
        // 6.5 is half of the 13 rows, so rows between 0 and 1 map onto -1 to 1.
        ASSERT_EQ(F32(sum / 6.5L - 1), result);
        ASSERT_GE(result, -1.0f);
        ASSERT_LE(result, 1.0f);
    }
    // 8000 calls renew row 0 each time, row 1 every second time and row 5 every 32nd: 8000 / 32 =
    // 250.
    EXPECT_EQ(8000, renewCount[0]);
    EXPECT_EQ(4000, renewCount[1]);
    EXPECT_EQ(250, renewCount[5]);
}

// With the other twelve rows still 0, the first value lies between -1 and 1 / 6.5 - 1 = -0.846.
TEST(PinkNoise, UnrenewedRowsContributeZeroAtStart) {
    EngineState s = SeededState(5);
    UniformRandom twin(5);
    const float row0 = F32(twin.Next());
    EXPECT_EQ(F32(row0 / 6.5L - 1), PinkNoise(s, 0)); // counter 0 renews row 0 only
}

TEST(PinkNoise, OscillatorsAndChannelsShareTheSlowRows) {
    EngineState s = SeededState(31, 2);
    s.OscBank[0] = PreparedTone(0.0f, 4);
    s.OscBank[1] = PreparedTone(0.0f, 4);
    UniformRandom twin(31);
    std::array<float, PinkRowCount> rows{};
    auto pink = [&](std::int32_t n) {
        rows[0] = F32(twin.Next());
        if ((n & 1) == 1)
            rows[1] = F32(twin.Next());
        if ((n & 3) == 2)
            rows[2] = F32(twin.Next());
        if ((n & 7) == 4)
            rows[3] = F32(twin.Next());
        float sum = 0;
        for (float r : rows)
            sum = F32(sum + static_cast<long double>(r));
        return F32(sum / 6.5L - 1);
    };
    // Ends at 13 because the lambda models rows 0 to 3 only; 14 is the first counter at which a
    // later row, row 4, comes due.
    for (std::int32_t n = 0; n < 14; ++n) {
        s.SampleCounter = n;
        // All four calls of a frame use the same counter, and each renews the due rows again: at n
        // = 1 that is two draws a call and eight a frame. Rows not due are shared by all four.
        const float a = pink(n), b = pink(n);
        ASSERT_EQ(ExpectedSample(F32(a + static_cast<long double>(b)), 2), MixChannel(s, 0));
        const float c = pink(n), d = pink(n);
        ASSERT_EQ(ExpectedSample(F32(c + static_cast<long double>(d)), 2), MixChannel(s, 1));
    }
}

} // namespace
} // namespace orvane
