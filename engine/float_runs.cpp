// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/float_runs.h"

#include <algorithm>

namespace orvane {

int SameStepRun(double q, double increment, double ceiling, int most, double& step) {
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
