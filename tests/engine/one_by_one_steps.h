// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One frame's phase step as the left pass takes it, the reference the phase
// runs are held to.

#include <cmath>
#include <numbers>

namespace orvane::test {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The phase plus the increment, rounded to float, wrapped once by 2π; false,
// with the phase left as it was, where the result is not finite or stays
// above 2π.
inline bool StepPhase(double& phase, double increment) {
    double p = static_cast<float>(phase + increment);
    if (p > kTwoPi)
        p = static_cast<float>(p - kTwoPi);
    if (!std::isfinite(p) || p > kTwoPi)
        return false;
    phase = p;
    return true;
}

} // namespace orvane::test
