// SPDX-License-Identifier: GPL-3.0-or-later
// SteadyPhases against the left pass's step taken one frame after the other:
// every phase bit for bit, the phase left behind, and a refusal exactly where
// the step meets a phase that is not finite or stays above 2π.

#include "engine/steady_phases.h"
#include "one_by_one_steps.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::kTwoPi;

struct Stepped {
    std::vector<float> phases;
    double phase;
    bool ok;
};

// The step as the synthesis takes it, one frame at a time.
Stepped StepOneByOne(double phase, double increment, int frames) {
    Stepped r{{}, phase, true};
    for (int j = 0; j < frames; ++j) {
        if (!test::StepPhase(r.phase, increment)) {
            r.ok = false;
            return r;
        }
        r.phases.push_back(static_cast<float>(r.phase));
    }
    return r;
}

void ExpectSameSteps(double phase, double increment, int frames, const std::string& name) {
    const Stepped want = StepOneByOne(phase, increment, frames);
    std::vector<float> got(frames, -1.0f);
    double left = phase;
    const bool ok = SteadyPhases(left, increment, got.data(), frames);
    ASSERT_EQ(ok, want.ok) << name;
    if (!ok)
        return;
    ASSERT_EQ(0, std::memcmp(got.data(), want.phases.data(), frames * sizeof(float))) << name;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(left), std::bit_cast<std::uint64_t>(want.phase)) << name;
}

// Fixed tones as the run preparation makes them (Omega a float, divided by
// the rate), from several start phases, over several thousand frames: every
// wrap and every crossing of a power of two on the way.
TEST(SteadyPhases, FixedTonesAtEveryRate) {
    const double frequencies[] = {0.0,  1e-3,   0.5,    1.0,     20.0,    100.0,   440.0,
                                  997., 1000.0, 1250.0, 12345.6, 22050.0, 40000.0, -440.0};
    const double rates[] = {8000, 22050, 44100, 48000, 96000, 192000};
    const double starts[] = {0.0, 1e-30, 0.3, 3.0, static_cast<float>(kTwoPi), 7.0};
    for (const double f : frequencies) {
        for (const double rate : rates) {
            const double omega = static_cast<float>(kTwoPi * static_cast<float>(f));
            for (const double start : starts) {
                ExpectSameSteps(start, omega / rate, 5000,
                                std::to_string(f) + " Hz at " + std::to_string(rate) + " from " +
                                    std::to_string(start));
            }
        }
    }
}

// Increments that end half way between two floats at some size of phase: the
// rounding goes to the even neighbour, so from a phase at an odd multiple of
// the unit (one that came from below the power of two) the step changes after
// the first one, and no run of one step size may be taken.
TEST(SteadyPhases, StepsWhoseRoundingIsATie) {
    for (int exponent = -3; exponent <= 2; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        const double unit = std::ldexp(1.0, exponent - 23); // floats in [2^e, 2^(e+1))
        for (const double units : {0.5, 1.5, 2.5, 1000.5, 1001.5}) {
            // From inside the binade, and from just below it (where the
            // increment is a whole number of the finer unit and lands
            // anywhere).
            for (const double start : {power, power + unit, power + 3 * unit, power - unit / 2,
                                       power - unit, power - 3 * unit / 2}) {
                ExpectSameSteps(start, units * unit, 3000,
                                "2^" + std::to_string(exponent) + " + " + std::to_string(units) +
                                    " units from " + std::to_string(start));
            }
        }
    }
}

// Phases that are not finite or cannot be held below 2π end the run where
// the step by step evaluation meets them.
TEST(SteadyPhases, RefusesWhereThePlainStepFaults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double phase, increment;
    } cases[] = {
        {"NaN phase", nan, 0.1},
        {"NaN increment", 1.0, nan},
        {"infinite increment", 1.0, inf},
        {"increment beyond float", 1.0, 1e39},
        {"two wraps needed at once", 0.0, 13.0},
        {"phase above 2π at the start", 20.0, 0.01},
    };
    for (const Case& c : cases)
        ExpectSameSteps(c.phase, c.increment, 100, c.name);
}

// Runs end at the block's last frame and go on from there: blocks of every
// length give the phases of one long block.
TEST(SteadyPhases, BlocksOfAnyLengthJoin) {
    const double increment = static_cast<float>(kTwoPi * 1000.0f) / 44100.0;
    const Stepped want = StepOneByOne(0.0, increment, 4000);
    std::vector<float> got;
    double phase = 0.0;
    for (int length = 1; got.size() < want.phases.size(); ++length) {
        const int n = std::min<int>(length, static_cast<int>(want.phases.size() - got.size()));
        std::vector<float> block(n);
        ASSERT_TRUE(SteadyPhases(phase, increment, block.data(), n));
        got.insert(got.end(), block.begin(), block.end());
    }
    ASSERT_EQ(0, std::memcmp(got.data(), want.phases.data(), got.size() * sizeof(float)));
    EXPECT_EQ(phase, want.phase);
}

} // namespace
} // namespace orvane
