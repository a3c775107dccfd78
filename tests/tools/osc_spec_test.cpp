// SPDX-License-Identifier: GPL-3.0-or-later
// The oscillator descriptions of --osc: SPEC texts against the records they
// must give, and bad ones against their messages.

#include "tools/cli_osc_spec.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace orvane::cli {
namespace {

// Checks how a SPEC text becomes an oscillator record and how records become a bank. Good texts
// are compared byte for byte with the start-up record after a few named changes, bad ones by the
// exact text of the exception, and the bank against a start-up bank with its first entries
// replaced. Because the comparison is by bytes, the expected amplitude has to round as the
// parser's does: the power is computed in double and narrowed to float last, so -20 dB gives 0.1f.
float Db(double dB) {
    return static_cast<float>(std::pow(10.0, dB / 20.0));
}

// change names only the fields that differ from the start-up record; all others must come out
// untouched. An empty change therefore says that the text spells out the defaults.
struct SpecCase {
    const char* spec;
    int number;                               // the oscillator's number, 1 for the first
    std::function<void(TOscillator&)> change; // from a new oscillator's record
};

// The cases also pin the defaults: "sine 1000 -20dB" changes nothing but the amplitude, so 1000 Hz
// is the start-up frequency, and 0dB is the start-up amplitude.
TEST(OscSpec, GivesTheRecordTheWindowStoresForTheSameTypedValues) {
    const SpecCase cases[] = {
        {"sine", 1, [](TOscillator&) {}},
        {"sine 1000 -20dB", 1, [](TOscillator& o) { o.AmpInit = Db(-20); }},
        {"square 440", 1,
         [](TOscillator& o) {
             o.WaveIndex = 1;
             o.FreqInit = 440;
             // A single frequency fills both ends, which makes it a sweep that stands still.
             o.FreqFinal = 440;
         }},
        {"triangle 100:10000", 1,
         [](TOscillator& o) {
             o.WaveIndex = 2;
             o.FreqInit = 100;
             o.FreqFinal = 10000;
         }},
        {"sine 100:10000 log -12dB", 1,
         [](TOscillator& o) {
             o.FreqInit = 100;
             o.FreqFinal = 10000;
             o.LogSweep = true;
             o.AmpInit = Db(-12);
         }},
        {"  sine\t20:20000   bidi log  ", 1,
         [](TOscillator& o) {
             o.FreqInit = 20;
             o.FreqFinal = 20000;
             o.LogSweep = true;
             o.BiDirectional = true;
         }},
        {"sine x2 -18dB", 2,
         [](TOscillator& o) {
             // Tying swaps the independent mode for multiply or add and stores the number in that
             // mode's own field; FreqInit and FreqFinal keep their start-up values.
             o.ModeIndependent = false;
             o.ModeMultiply = true;
             o.FreqFactor = 2;
             o.AmpInit = Db(-18);
         }},
        {"sine +5", 3,
         [](TOscillator& o) {
             o.ModeIndependent = false;
             o.ModeAdd = true;
             o.FreqSummand = 5;
         }},
        {"sine +-2,5 right", 2,
         [](TOscillator& o) {
             o.ModeIndependent = false;
             o.ModeAdd = true;
             // The first plus marks the tie and the rest is a signed number, so "+-2,5" lies 2.5
             // below.
             o.FreqSummand = -2.5f;
             // A channel word works by switching the other side off.
             o.LeftOn = false;
         }},
        {"sine x0.1", 25,
         [](TOscillator& o) {
             o.ModeIndependent = false;
             o.ModeMultiply = true;
             o.FreqFactor = 0.1f;
         }},
        {"pink -20dB left", 1,
         [](TOscillator& o) {
             o.WaveIndex = 4;
             o.AmpInit = Db(-20);
             o.RightOn = false;
         }},
        {"white -100dB right left", 1,
         [](TOscillator& o) {
             o.WaveIndex = 3;
             // Naming both sides leaves both on, the same as naming neither.
             o.AmpInit = Db(-100);
         }},
        {"sine 1000,5 phase=90", 1,
         [](TOscillator& o) {
             o.FreqInit = 1000.5f;
             o.FreqFinal = 1000.5f;
             o.PhaseDeg = 90;
         }},
        {"sine phase=-1.5e1 0dB 1e3", 1, [](TOscillator& o) { o.PhaseDeg = -15; }},
        {"sine 0.1:-3 -0DB", 1,
         [](TOscillator& o) {
             o.FreqInit = 0.1f;
             // A sweep may end below zero. The amplitude unit is read in either case, and -0 dB is
             // still full amplitude.
             o.FreqFinal = -3;
         }},
    };
    // Texts with a decimal point and with a comma must give the same record whichever separator is
    // passed in.
    for (const char* separator : {".", ","}) {
        for (const SpecCase& c : cases) {
            TOscillator expected = StartupOscillator();
            c.change(expected);
            const TOscillator got = OscillatorFromSpec(c.spec, c.number, separator);
            // Comparing memory catches a change in a field the case does not mention, and tells 0
            // from -0, which == would not.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                << "'" << c.spec << "' with " << separator;
        }
    }
}

// The texts hold only the word and the reason; the command line tool puts the oscillator's number
// and the SPEC in front. Tied words are mostly tried as number 2, since as number 1 they would be
// refused for being tied before their own mistake showed.
TEST(OscSpec, ABadSpecNamesTheWordAndWhy) {
    // A word's shape decides what it is taken for, and so which message it gets. "100:1k" has a
    // colon and fails as a frequency, while "10k" fits no kind at all. "+3dB" ends in dB, so it is
    // an amplitude out of range and not a tie. 1e39 is a valid number but exceeds the largest
    // float, about 3.4e38. Waveform names must be in lower case.
    const struct {
        const char* spec;
        int number;
        const char* message;
    } cases[] = {
        {"x 1000", 1, "'x' is not a waveform"},
        {"Sine 1000", 1, "'Sine' is not a waveform"},
        {"", 1, "an oscillator needs at least its waveform (sine, square, triangle, white, pink)"},
        {"   ", 2,
         "an oscillator needs at least its waveform (sine, square, triangle, white, pink)"},
        {"sine 100:", 1, "'100:': a sweep needs two frequencies"},
        {"sine :100", 1, "':100': a sweep needs two frequencies"},
        {"sine 1:2:3", 1, "'1:2:3': a sweep needs two frequencies"},
        {"sine 100:1k", 1, "'100:1k' is not a frequency"},
        {"sine +5", 1, "the first oscillator cannot be tied"},
        {"sine x2", 1, "the first oscillator cannot be tied"},
        {"sine x", 2, "'x' is not a frequency"},
        {"sine +", 2, "'+' is not a frequency"},
        {"white 1000", 1, "'1000': noise has no frequency"},
        {"pink x2", 2, "'x2': noise has no frequency"},
        {"pink 1:2", 2, "'1:2': noise has no frequency"},
        {"sine 1000 2000", 1, "'2000': the frequency is given twice"},
        {"sine 10:20 x2", 2, "'x2': the frequency is given twice"},
        {"sine 1000 log", 1, "'log' belongs to a sweep (FROM:TO)"},
        {"sine x3 bidi", 2, "'bidi' belongs to a sweep (FROM:TO)"},
        {"sine 1:2 log log", 1, "'log' is given twice"},
        {"sine left left", 1, "'left' is given twice"},
        {"sine -6dB -12dB", 1, "'-12dB': the amplitude is given twice"},
        {"sine -6.5dB", 1, "'-6.5dB': the amplitude is a whole number of dB from -100 to 0"},
        {"sine +3dB", 1, "'+3dB': the amplitude is a whole number of dB from -100 to 0"},
        {"sine -120dB", 1, "'-120dB': the amplitude is a whole number of dB from -100 to 0"},
        {"sine loud-dB", 1, "'loud-dB' is not an amplitude"},
        {"sine dB", 1, "'dB' is not an amplitude"},
        {"sine phase=", 1, "'phase=' is not a phase"},
        {"sine phase=90 phase=0", 1, "'phase=0': the phase is given twice"},
        {"sine 1e39", 1, "'1e39' is too large for a frequency"},
        {"sine 1.000,5", 1,
         "'1.000,5' is neither a frequency, an amplitude, a channel nor a phase"},
        {"sine 10k", 1, "'10k' is neither a frequency, an amplitude, a channel nor a phase"},
    };
    for (const auto& c : cases) {
        try {
            OscillatorFromSpec(c.spec, c.number, ".");
            // Reached only when nothing was thrown; an exception of another type leaves the loop
            // and fails the test.
            ADD_FAILURE() << "'" << c.spec << "' was taken";
        } catch (const OscSpecError& e) {
            EXPECT_STREQ(e.what(), c.message) << "'" << c.spec << "'";
        }
    }
}

TEST(OscSpec, TheBankHoldsTheOscillatorsOverTheStartUpBank) {
    EngineState state;
    state.OscBank[20].WaveIndex = 4; // anything before is replaced
    const TOscillator first = OscillatorFromSpec("sine 440", 1, ".");
    const TOscillator second = OscillatorFromSpec("pink", 2, ".");
    PutOscillators({first, second}, state);
    EXPECT_EQ(state.OscCount, 2);
    TOscBank expected{};
    FillStartupBank(expected);
    // Oscillator number 1 goes to index 0, and everything after the given ones must be a start-up
    // record.
    expected[0] = first;
    expected[1] = second;
    // The whole bank is compared, so the noise waveform set at index 20 would show if it had
    // survived.
    EXPECT_EQ(std::memcmp(&state.OscBank, &expected, sizeof expected), 0);
    // Between 1 and 25 oscillators are accepted; none and 26 are the nearest counts outside.
    EXPECT_THROW(PutOscillators({}, state), std::out_of_range);
    EXPECT_THROW(PutOscillators(std::vector<TOscillator>(26, first), state), std::out_of_range);
    // A refused list must leave the earlier count in place.
    EXPECT_EQ(state.OscCount, 2);
}

} // namespace
} // namespace orvane::cli
