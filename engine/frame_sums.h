// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <cstdint>

namespace orvane {

// The channel sums of `frames` frames (left, right, left, ...) before their
// conversion to samples, a sum of OscCount being full scale: with
// PreciseSynthesis on the precise synthesis's double sums (where it renders
// the bank), else the single-precision synthesis's float sums, from which
// SampleFromSum makes exactly the samples of MixFrames. Counts SampleCounter
// on by `frames`. Raises the MathError MixFrames would raise, a sum that
// would be no 16-bit sample included, with the frames before it done.
void MixSums(EngineState& state, double* interleaved, std::int32_t frames);

// Full scale in every format: the level a sum of OscCount gives.
inline constexpr double kFullScale16 = 32767.0;
inline constexpr double kFullScale24 = 8388607.0;

// A sum as a 24-bit sample: sum × 8388607 / count rounded half to even and,
// like the 16-bit sample, held to the range (−8388608 .. 8388607). Raises
// MathError where SampleFromSum does.
std::int32_t Sample24FromSum(double sum, std::int32_t count);

// A sum as a floating-point sample: sum / count, 1.0 being full scale, not
// clipped. Raises MathError where SampleFromSum does.
float FloatSampleFromSum(double sum, std::int32_t count);

} // namespace orvane
