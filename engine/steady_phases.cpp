// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/steady_phases.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace orvane {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Frames after the phase q, each one step of the same size on, that stay
// between q's two powers of two and below 2π; `step` gets the size. 0 where
// no such run can be vouched for: q is not a positive normal float, the
// increment is not positive, or the first step's rounding is a tie.
int SameStepRun(double q, double increment, int most, double& step) {
    if (!(increment > 0.0) || !(q >= FLT_MIN) || !(q <= kTwoPi))
        return 0;
    int exponent = 0;
    std::frexp(q, &exponent); // q in [2^(exponent−1), 2^exponent)
    const double top = std::ldexp(1.0, exponent);
    const double unit = top * 0x1p-24; // the spacing of floats below top
    // Every phase of the run, and every sum before its rounding to float,
    // keeps a margin below top: all are rounded on the same grids as q's.
    const double limit = std::min(kTwoPi, top - 4.0 * unit);
    const double sum = q + increment; // rounded to double as the step rounds it
    if (!(sum < limit))
        return 0;
    // The increment as it is added at this size of phase; where it ends half
    // way between two floats, the rounding goes to the even one, which
    // alternates from step to step.
    const double added = sum - q; // exact: both lie between the same powers of two
    const double units = added / unit;
    if (units - std::floor(units) == 0.5)
        return 0;
    step = static_cast<double>(static_cast<float>(sum)) - q;
    if (step == 0.0)
        return most; // the phase stays where it is
    auto run = static_cast<int>(std::min<double>(most, std::floor((limit - q) / step)));
    while (run > 0 && q + run * step > limit)
        --run;
    return run;
}

} // namespace

bool SteadyPhases(double& phase, double increment, float* out, int frames) {
    double p = phase;
    for (int j = 0; j < frames;) {
        // One frame stepped as the left pass steps it.
        double q = static_cast<float>(p + increment);
        if (q > kTwoPi)
            q = static_cast<float>(q - kTwoPi);
        if (!(std::fabs(q) <= FLT_MAX) || q > kTwoPi)
            return false;
        out[j++] = static_cast<float>(q);
        p = q;
        double step = 0.0;
        const int run = SameStepRun(q, increment, frames - j, step);
        // q + k × step is exact: a multiple of q's unit below the power of two.
        for (int k = 1; k <= run; ++k)
            out[j + k - 1] = static_cast<float>(q + k * step);
        if (run > 0) {
            j += run;
            p = q + run * step;
        }
    }
    phase = p;
    return true;
}

} // namespace orvane
