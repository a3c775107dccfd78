// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One frame's phase step as the left pass takes it, for the fast paths that
// step phases apart from the records: the plain block steps, and the frames
// of fixed tones and sweeps between their runs.

#include <cfloat>
#include <cmath>
#include <numbers>

namespace orvane {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// phase + increment rounded to float, wrapped once by 2π. False where the
// result is not finite or stays above 2π: such a frame is left to the plain
// evaluation, which raises or wraps it again on the right pass.
inline bool StepPhaseOnce(double phase, double increment, double& stepped) {
    double q = static_cast<float>(phase + increment);
    if (q > kTwoPi)
        q = static_cast<float>(q - kTwoPi);
    if (!(std::fabs(q) <= FLT_MAX) || q > kTwoPi)
        return false;
    stepped = q;
    return true;
}

} // namespace orvane
