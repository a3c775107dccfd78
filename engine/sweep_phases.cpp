// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sweep_phases.h"

#include "engine/avx2_kernels.h"
#include "engine/sweep_phases_kernel.h"

namespace orvane {

// Works two frames at a time. On false, phase and omega hold the values before the frame that
// failed, and out holds the frames before it.
bool LinearSweepPhasesGeneric(double& phase, double& omega, double add, double rate, float* out,
                              int frames) {
    return sweep_phases_detail::SweepPhases<2, sweep_phases_detail::LaneByLane>(phase, omega, add,
                                                                                rate, out, frames);
}

bool LinearSweepPhases(double& phase, double& omega, double add, double rate, float* out,
                       int frames) {
    // Both kernels give identical phases, as every value of a run is exact, so this choice affects
    // only speed.
    if (const Avx2Kernels* avx2 = Avx2KernelsInUse())
        return avx2->linearSweepPhases(phase, omega, add, rate, out, frames);
    return LinearSweepPhasesGeneric(phase, omega, add, rate, out, frames);
}

} // namespace orvane
