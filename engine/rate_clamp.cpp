// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/rate_clamp.h"

namespace orvane {

void ClampBankToSampleRate(TOscBank& bank, std::int32_t sampleRate) {
    // Integer division: 11025 gives 5512.
    const std::int32_t half = sampleRate / 2;
    for (TOscillator& o : bank) {
        // The negated test is also true for NaN, which a plain > would let through unchanged.
        if (!(o.FreqInit <= half))
            o.FreqInit = static_cast<float>(half);
        if (!(o.FreqFinal <= half))
            o.FreqFinal = static_cast<float>(half);
    }
}

} // namespace orvane
