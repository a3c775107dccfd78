// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvane {

// The phases an oscillator of fixed frequency reaches over `frames` frames,
// exactly as the left pass steps and wraps them one frame after the other:
//   p := float(p + increment); if p > 2π then p := float(p − 2π)
// with `increment` its Omega / SampleRate (a double) and p held as a float.
// `phase` is the phase before the first frame and is left at the last one;
// out[j] receives the phase of frame j.
//
// Each frame's phase depends on the one before, a chain the processor cannot
// shorten; but between two powers of two every float is a multiple of the
// same unit, and a phase that stays between the same two powers of two grows
// by the same float step at every frame (unless the step's rounding is a tie,
// which goes to the even neighbour). Such runs are written without the chain,
// and only the frames where a phase crosses a power of two or wraps are
// stepped one by one.
//
// False, with out and phase partly written, where a phase is not finite or
// stays above 2π after its wrap (the frame must go the plain way).
bool SteadyPhases(double& phase, double increment, float* out, int frames);

} // namespace orvane
