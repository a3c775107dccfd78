// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/steady_phases.h"

#include "engine/float_runs.h"
#include "engine/phase_step.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace orvane {

namespace {

// Two frames of a run side by side.
typedef double Lanes __attribute__((vector_size(16)));
typedef float Floats __attribute__((vector_size(8)));

// Frames that a run must be able to reach for it to be looked for.
constexpr double kShortRun = 4.0;

} // namespace

bool SteadyPhases(double& phase, double increment, float* out, int frames) {
    double p = phase;
    for (int j = 0; j < frames;) {
        // One frame stepped as the left pass steps it.
        double q = 0.0;
        if (!StepPhaseOnce(p, increment, q))
            return false;
        out[j++] = static_cast<float>(q);
        p = q;
        // A run costs about as much to find as a few frames stepped one by
        // one: where its next power of two (or 2π) lies within a few steps,
        // as after every wrap, the frames go one by one.
        if (q + kShortRun * increment >= std::min(PowerOfTwoAbove(q), kTwoPi))
            continue;
        double step = 0.0;
        const int run = SameStepRun(q, increment, kTwoPi, frames - j, step);
        // q + k × step is exact: a multiple of q's unit below the power of
        // two; so is every sum of steps on the way, which four lanes of
        // frames add up, four steps at a time, instead of multiplying.
        Lanes low = {q + step, q + 2 * step}, high = {q + 3 * step, q + 4 * step};
        const Lanes stride = Lanes{} + 4 * step;
        int k = 0;
        for (; k + 4 <= run; k += 4) {
            const Floats first = __builtin_convertvector(low, Floats),
                         second = __builtin_convertvector(high, Floats);
            std::memcpy(out + j + k, &first, sizeof first);
            std::memcpy(out + j + k + 2, &second, sizeof second);
            low += stride;
            high += stride;
        }
        for (int i = 0; k < run; ++k, ++i)
            out[j + k] = static_cast<float>(i < 2 ? low[i] : high[i - 2]);
        if (run > 0) {
            j += run;
            p = q + run * step;
        }
    }
    phase = p;
    return true;
}

} // namespace orvane
