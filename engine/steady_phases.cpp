// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/steady_phases.h"

#include "engine/float_runs.h"
#include "engine/phase_step.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace orvane {

bool SteadyPhases(double& phase, double increment, float* out, int frames) {
    double p = phase;
    for (int j = 0; j < frames;) {
        // One frame stepped as the left pass steps it.
        double q = 0.0;
        if (!StepPhaseOnce(p, increment, q))
            return false;
        out[j++] = static_cast<float>(q);
        p = q;
        double step = 0.0;
        const int run = SameStepRun(q, increment, kTwoPi, frames - j, step);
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
