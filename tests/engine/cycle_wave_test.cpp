// SPDX-License-Identifier: GPL-3.0-or-later
// The waveforms of the precise synthesis against long double.

#include "engine/cycle_wave.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace orvane {
namespace {

constexpr long double kTwoPiL = 2 * std::numbers::pi_v<long double>;

TEST(CycleWave, SineAndTriangleAgreeWithLongDoubleOverManyCycles) {
    long double worstSine = 0, worstTriangle = 0;
    // Phases across several cycles, both signs, and far out (as a phase grows
    // within a block before it is re-anchored).
    for (double base : {0.0, -3.0, 200.0, 1e6}) {
        for (int i = 0; i <= 200000; ++i) {
            const double cycles = base + i * (3.0 / 200000) + 1e-9 * (i % 7);
            const long double exactSine =
                std::sin(kTwoPiL * (cycles - std::floor(static_cast<long double>(cycles))));
            worstSine = std::max(worstSine, std::fabs(cycle_wave::Sine(cycles) - exactSine));
            const long double exactTriangle =
                std::asin(exactSine) * 2 / std::numbers::pi_v<long double>;
            worstTriangle =
                std::max(worstTriangle, std::fabs(cycle_wave::Triangle(cycles) - exactTriangle));
        }
    }
    EXPECT_LT(worstSine, 1e-15L);
    EXPECT_LT(worstTriangle, 1e-9L); // asin's own error near ±1 dominates
}

TEST(CycleWave, SquareAndSpecialPhases) {
    struct Case {
        double cycles;
        double sine, triangle, square;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, 1.0},
        {0.25, 1.0, 1.0, 1.0},
        {0.5, 0.0, 0.0, 1.0},
        {0.75, -1.0, -1.0, -1.0},
        {1.5, 0.0, 0.0, 1.0},
        {-0.25, -1.0, -1.0, -1.0},
        {0.1, std::sin(0.2 * std::numbers::pi), 0.4, 1.0},
        {0.6, std::sin(1.2 * std::numbers::pi), -0.4, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycles);
        EXPECT_NEAR(cycle_wave::Sine(c.cycles), c.sine, 1e-15);
        EXPECT_NEAR(cycle_wave::Triangle(c.cycles), c.triangle, 1e-15);
        EXPECT_EQ(cycle_wave::Square(c.cycles), c.square);
    }
}

} // namespace
} // namespace orvane
