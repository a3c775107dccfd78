// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sweep_phases.h"

#include "engine/float_runs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace orvane {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Frames from `first` on, at most `most`, whose phases stay on the grid of
// `phase`, each Omega of them one step of `omegaStep` on from the one before:
// writes their phases and leaves phase and omega at the last one's.
int PhaseRun(double& phase, double& omega, double omegaStep, double rate, float* out, int most) {
    FloatGrid grid{};
    if (!GridOf(phase, kTwoPi, grid))
        return 0;
    const double start = phase;
    double reached = start, frequency = omega;
    int n = 0;
    for (; n < most; ++n) {
        // The step from the run's first phase is the step from every phase
        // of the run: all lie on the same grid.
        double step = 0.0;
        const double increment = frequency / rate;
        if (!(increment > 0.0) || !StepOnGrid(start, increment, grid, step))
            break;
        const double after = reached + step; // exact: a multiple of the unit below the limit
        if (!(after <= grid.limit))
            break;
        reached = after;
        out[n] = static_cast<float>(reached);
        frequency += omegaStep; // exact: Omega's run vouches for it
    }
    phase = reached;
    omega = frequency;
    return n;
}

} // namespace

bool LinearSweepPhases(double& phase, double& omega, double add, double rate, float* out,
                       int frames) {
    double p = phase, o = omega;
    // Omega's run: further frames over which Omega keeps growing by omegaStep
    // (see SameStepRun), found again only when it is used up.
    double omegaStep = 0.0;
    int omegaLeft = 0;
    for (int j = 0; j < frames;) {
        // One frame stepped as the left pass steps it.
        double q = static_cast<float>(p + o / rate);
        if (q > kTwoPi)
            q = static_cast<float>(q - kTwoPi);
        const double next = static_cast<float>(o + add);
        if (!(std::fabs(q) <= FLT_MAX) || q > kTwoPi || !(std::fabs(next) <= FLT_MAX)) {
            phase = p;
            omega = o;
            return false;
        }
        out[j++] = static_cast<float>(q);
        p = q;
        o = next;
        if (omegaLeft > 0)
            --omegaLeft; // next is one step of the run on
        else
            omegaLeft = SameStepRun(o, add, FLT_MAX, frames - j, omegaStep);
        // Then the frames over which the phase keeps its step: Omega's run
        // bounds them.
        if (omegaLeft > 0) {
            const int run =
                PhaseRun(p, o, omegaStep, rate, out + j, std::min(omegaLeft, frames - j));
            j += run;
            omegaLeft -= run;
        }
    }
    phase = p;
    omega = o;
    return true;
}

} // namespace orvane
