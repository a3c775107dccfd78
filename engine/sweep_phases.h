// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvane {

// The phases an oscillator of its own linear sweep (SweepMul exactly 1)
// reaches over `frames` frames, exactly as the left pass steps them one frame
// after the other:
//   p := float(p + Omega / rate); if p > 2π then p := float(p − 2π)
//   Omega := float(Omega + add)
// with p and Omega held as floats. `phase` and `omega` are the values before
// the first frame and are left at the last one's; out[j] receives the phase
// of frame j.
//
// Both are chains the processor cannot shorten, but an upward sweep's Omega
// grows by the same float step while it stays between two powers of two, and
// the phase by Omega / rate rounded to its own unit while it does (see
// float_runs.h): such runs are found without the chains, and only the frames
// where one of them crosses a power of two, or the phase wraps, are stepped
// one by one. A sweep downwards or held still is stepped frame by frame.
//
// False, with out, phase and omega partly written, where a phase or Omega is
// not finite or a phase stays above 2π after its wrap (the frame must go the
// plain way).
bool LinearSweepPhases(double& phase, double& omega, double add, double rate, float* out,
                       int frames);

// The same without AVX2 code even where the processor has it, for tests.
bool LinearSweepPhasesGeneric(double& phase, double& omega, double add, double rate, float* out,
                              int frames);

} // namespace orvane
