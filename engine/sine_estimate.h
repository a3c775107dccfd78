// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sine known either exactly or as an estimate with an error bound, and the
// one place where an estimate may stand in for the library sine: only where
// every value inside the bound gives the same rounded result.

#include "engine/synthesis_detail.h"

namespace orvane {

// The sine of one phase: first the batch estimate, replaced by the library
// value the first time an estimate is not good enough.
struct SineOfPhase {
    double value;
    double bound;
    float phase;

    double Exact() {
        if (bound != 0.0) {
            value = synthesis_detail::PhaseSine(phase);
            bound = 0.0;
        }
        return value;
    }

    // sin rounded to float, exact whenever the whole bound rounds alike.
    float AsFloat() {
        if (bound != 0.0) {
            const float low = static_cast<float>(value - bound);
            const float high = static_cast<float>(value + bound);
            if (low == high)
                return low;
        }
        return static_cast<float>(Exact());
    }
};

// sum + sin × amp rounded to float, as the plain evaluation computes it. An
// estimate is used only when both ends of its bound give the same float:
// every step of the rounding is monotonic, so the library sine, which lies
// between them, would give that float as well.
inline float AddSine(float sum, SineOfPhase& sine, float amp) {
    if (sine.bound == 0.0)
        return synthesis_detail::AddContribution(sum, sine.value, amp);
    const float low = synthesis_detail::AddContribution(sum, sine.value - sine.bound, amp);
    const float high = synthesis_detail::AddContribution(sum, sine.value + sine.bound, amp);
    if (low == high)
        return low;
    return synthesis_detail::AddContribution(sum, sine.Exact(), amp);
}

} // namespace orvane
