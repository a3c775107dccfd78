// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/frame_sums.h"

#include "engine/precise_synthesis.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

#include <algorithm>

namespace orvane {

using synthesis_detail::RoundHalfEven;
using synthesis_detail::SampleFromSum;

void MixSums(EngineState& state, double* interleaved, std::int32_t frames) {
    // A true result ends the call, so the counter must already have been moved on by then; on
    // false the loop renders the whole block.
    if (state.PreciseSynthesis && MixPreciseSums(state, interleaved, frames))
        return;
    for (std::int32_t j = 0; j < frames; ++j) {
        float left = 0.0f, right = 0.0f;
        MixFrameSums(state, left, right);
        interleaved[2 * j] = left;
        interleaved[2 * j + 1] = right;
        // Reached only if the frame did not throw, so a fault leaves the counter at the failing
        // frame; the unsigned sum wraps past INT32_MAX.
        state.SampleCounter =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(state.SampleCounter) + 1u);
    }
}

std::int32_t Sample24FromSum(double sum, std::int32_t count) {
    SampleFromSum(sum, count); // the faults of the 16-bit sample
    // A sum of 1 with count 2 gives 4194303.5, which rounds to the even 4194304.
    const double scaled = RoundHalfEven(sum * kFullScale24 / count);
    // Clamping comes before the cast, since converting an out-of-range double is undefined.
    return static_cast<std::int32_t>(std::clamp(scaled, -kFullScale24 - 1.0, kFullScale24));
}

float FloatSampleFromSum(double sum, std::int32_t count) {
    SampleFromSum(sum, count);
    // Divides in double and rounds to float once; 3 over 2 stays 1.5.
    return static_cast<float>(sum / count);
}

} // namespace orvane
