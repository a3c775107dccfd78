#pragma once

#include "engine/oscillator_bank.h"

namespace orvane {

// Prepares a run of the live oscillators for a period of durationSeconds
// (the Duration text, read with IntlStrToFloat by the caller). Raises
// MathError with the platform's texts for a period that cannot be prepared.
void PrepareRun(EngineState& state, double durationSeconds);

} // namespace orvane
