// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

namespace orvane {

// Prepares a run of the live oscillators for a period of durationSeconds
// (the Duration text, read with IntlStrToFloat by the caller). Raises
// MathError, at the step that fails:
// - "Invalid floating point operation": a period of 0 samples, or one that is
//   NaN, infinite or beyond the 32-bit range; a period of 1 sample with equal
//   initial and final frequency; a logarithmic sweep from or to a frequency
//   below 0; a prepared value that is NaN;
// - "Floating point division by zero": a period of 1 sample with different
//   frequencies; a logarithmic sweep from or to 0 Hz;
// - "Floating point overflow": a prepared value beyond the range of float.
void PrepareRun(EngineState& state, double durationSeconds);

} // namespace orvane
