// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sine_estimate.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace orvane {
namespace {

// Sums and amplitudes in the ranges a bank produces, and phases over a period.
struct Draw {
    float sum, amp, phase;
};

Draw RandomDraw(std::mt19937_64& random) {
    std::uniform_real_distribution<float> sum(-25.0f, 25.0f), amp(-1.0f, 1.0f),
        phase(0.0f, 6.2831855f);
    Draw d{sum(random), amp(random), phase(random)};
    if (random() % 4 == 0)
        d.sum = 0.0f; // the first oscillator of a channel
    return d;
}

// Runs AddSine with estimates that are off by up to `error` (relative) but
// claim a bound of `claimed`; counts results that differ from the library sine.
int Mismatches(double error, double claimed) {
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> offset(-1.0, 1.0);
    int mismatches = 0;
    for (int i = 0; i < 400000; ++i) {
        const Draw d = RandomDraw(random);
        const double exact = std::sin(static_cast<double>(d.phase));
        const double estimate = exact + exact * error * offset(random);
        SineOfPhase sine{estimate, std::fabs(estimate) * claimed, d.phase};
        const float expected = static_cast<float>(d.sum + exact * d.amp);
        SineOfPhase forFloat = sine;
        if (AddSine(d.sum, sine, d.amp) != expected ||
            forFloat.AsFloat() != static_cast<float>(exact))
            ++mismatches;
    }
    return mismatches;
}

TEST(SineEstimate, ARightBoundAlwaysGivesTheLibraryResult) {
    // Estimates far worse than the batch's, to make the fall-back work often.
    EXPECT_EQ(0, Mismatches(1e-7, 2e-7));
    EXPECT_EQ(0, Mismatches(1e-12, 2e-12));
}

TEST(SineEstimate, AWrongBoundIsNoticed) {
    // The same estimates trusted without their error: the check above can fail.
    EXPECT_GT(Mismatches(1e-7, 1e-300), 1000);
}

TEST(SineEstimate, TheExactSineReplacesTheEstimateOnce) {
    SineOfPhase sine{0.5, 0.25, 1.0f}; // far too wide to decide anything
    EXPECT_EQ(static_cast<float>(0.5f + std::sin(1.0) * 2), AddSine(0.5f, sine, 2.0f));
    EXPECT_EQ(std::sin(1.0), sine.value);
    EXPECT_EQ(0.0, sine.bound);
}

} // namespace
} // namespace orvane
