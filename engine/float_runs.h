// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs of float additions that need no rounding chain: between two powers of
// two every float is a multiple of the same unit, so a value q on that grid
// plus an increment, rounded to double and then to float, moves by the
// increment rounded to the unit, whatever q is (unless that rounding is a
// tie, which goes to the even neighbour). The phase steps of fixed tones and
// of linear sweeps, and a sweep's own frequency steps, use them.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace orvane {

// The power of two above a positive finite q, from its exponent bits alone
// (0 for 0): q lies in [half of it, it).
inline double PowerOfTwoAbove(double q) {
    return 2.0 * std::bit_cast<double>(std::bit_cast<std::uint64_t>(q) & 0x7ff0000000000000ull);
}

// The grid of floats around a positive normal float q: its unit, and the
// largest value up to which a run may go, a margin of 4 units below the next
// power of two (so that every sum before its rounding stays on the same grid)
// and no higher than `ceiling`.
struct FloatGrid {
    double unit;
    double limit;
};

// False where q is not a positive normal float or lies above the ceiling.
inline bool GridOf(double q, double ceiling, FloatGrid& grid) {
    if (!(q >= FLT_MIN) || !(q <= ceiling) || !(q <= FLT_MAX))
        return false;
    const double top = PowerOfTwoAbove(q);
    grid.unit = top * 0x1p-24; // the spacing of floats below top
    const double belowTop = top - 4.0 * grid.unit;
    grid.limit = ceiling < belowTop ? ceiling : belowTop;
    return true;
}

// The float step that q + increment takes on q's grid: float(q + increment) − q;
// false where the sum passes the grid's limit or its rounding to float is a
// tie (half way between two floats it goes to the even one, so the step
// depends on q).
inline bool StepOnGrid(double q, double increment, const FloatGrid& grid, double& step) {
    const double sum = q + increment; // rounded to double as the step rounds it
    if (!(sum < grid.limit))
        return false;
    const double rounded = static_cast<float>(sum);
    if (std::fabs(sum - rounded) == 0.5 * grid.unit) // exact: both on the double grid of q
        return false;
    step = rounded - q;
    return true;
}

// Frames after q, each one step of the same size on (q + increment rounded to
// float, as every frame adds the same increment), that stay on q's grid and
// at most at `ceiling`; `step` gets the size. 0 where no such run can be
// vouched for: q is not a positive normal float, the increment is not
// positive, or the first step's rounding is a tie. Inline: a single steady
// tone asks for a run every few frames, and the call cost it a tenth of its
// instructions.
inline int SameStepRun(double q, double increment, double ceiling, int most, double& step) {
    FloatGrid grid{};
    if (!(increment > 0.0) || !GridOf(q, ceiling, grid) || !StepOnGrid(q, increment, grid, step))
        return 0;
    if (step == 0.0)
        return most; // the value stays where it is
    // The conversion truncates, which is the floor where the quotient is
    // positive; where it is not there is no run either way. (std::floor
    // without SSE4.1 is a sequence of its own, on the chain from one run to
    // the next.)
    auto run = static_cast<int>(std::min<double>(most, (grid.limit - q) / step));
    // q + k × step is exact: a multiple of q's unit below the power of two.
    while (run > 0 && q + run * step > grid.limit)
        --run;
    return run;
}

} // namespace orvane
