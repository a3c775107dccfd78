// SPDX-License-Identifier: GPL-3.0-or-later
// The block path's channel sums the plain way, and the margins by which its
// estimates decide them (the AVX2 sums: x86_64/block_sums_avx2.cpp).

#include "engine/block_work.h"
#include "engine/sine_batch.h"
#include "engine/sine_estimate.h"
#include "engine/synthesis_detail.h"

#include <cmath>

namespace orvane {

using namespace synthesis_detail;
using namespace block_render;

// The left sum after record k, before its rounding to float, is
// mid = round(sum + v × a), one fused multiply-add (x86_64/block_sums_avx2.cpp),
// from an estimate v within B of the library sine s; the plain evaluation
// forms exact = round(sum + round(s × a)), which lies within
//   B |a| + 2^-53 |a| + 2^-53 (|mid| + |exact|)
// of mid (the estimate's error, the plain product's rounding and the two
// sums' roundings). Every sum so far is below M = 1.001 × (|a| of the records
// added up to k) in magnitude (each value at most 1 + B, each rounding to
// float 2^-24 more), so the margin
//   B |a| + 2^-51 (|a| + M)
// covers it with room for the roundings of mid − margin and mid + margin
// (as it would a mid rounded twice, its product apart: 2^-52 |a| (1 + B)
// more). Where both of those round to the same float, so does the exact sum.
void block_render::LeftSumMargins(int live, BlockWork& w) {
    double reach = 0.0;
    for (int k = 0; k < live; ++k) {
        if (!w.inLeft[k])
            continue;
        const double amp = std::fabs(w.leftAmp[k]);
        reach += amp;
        w.leftSumMargin[k] = kSineEstimateBoundOfAll * amp + 0x1p-51 * (amp + 1.001 * reach);
    }
}

// Each sum is below 1.001 × the magnitudes of its channel's amplitudes added
// up (see LeftSumMargins: the values of every waveform lie within 1, a sine
// estimate or either end of its bound within 1 + 2B), and a sample is the
// sum × 32767 / count before its rounding and its clamp. A NaN estimate (a
// phase out of its range) is no exception: it leaves its frame undecided,
// and the frame goes the plain way; every exact value is finite, since every
// phase of a block is.
bool block_render::SumsBounded(int live, const BlockWork& w) {
    double left = 0.0, right = 0.0;
    for (int k = 0; k < live; ++k) {
        if (w.inLeft[k])
            left += std::fabs(w.leftAmp[k]);
        if (w.inRight[k])
            right += std::fabs(w.rightAmp[k]);
    }
    const double limit = 0x1p31 / 1.001 / 32767.0 * live;
    return left < limit && right < limit; // false for a NaN amplitude too
}

void block_render::ExactSums(BlockWork& w, int live, int frame, float& left, float& right) {
    if (w.sameChannels) {
        // The right sum is the left one: each library sine wanted is found
        // once, and the bounds are tried for one channel only. The margins
        // (see LeftSumMargins) decide most records at the cost of one sum;
        // each estimate's own bound, and else the library sine, the rest.
        float l = 0.0f;
        for (int k = 0; k < live; ++k) {
            if (!w.inLeft[k])
                continue;
            const double value = w.values[k][frame];
            const float amp = static_cast<float>(w.leftAmp[k]);
            if (w.estimated[k]) {
                const double mid = static_cast<double>(l) + value * static_cast<double>(amp);
                const float low = static_cast<float>(mid - w.leftSumMargin[k]);
                if (low == static_cast<float>(mid + w.leftSumMargin[k])) {
                    l = low;
                    continue;
                }
            }
            SineOfPhase sine{value, w.estimated[k] ? SineEstimateBound(value) : 0.0,
                             w.phases[k][frame]};
            l = AddSine(l, sine, amp);
        }
        left = right = l;
        return;
    }
    float l = 0.0f, r = 0.0f;
    for (int k = 0; k < live; ++k) {
        if (!w.inLeft[k] && !w.inRight[k])
            continue;
        if (w.noise[k]) {
            if (w.inLeft[k])
                l = AddContribution(l, w.values[k][frame], static_cast<float>(w.leftAmp[k]));
            if (w.inRight[k])
                r = AddContribution(r, w.rightNoise[k][frame], static_cast<float>(w.rightAmp[k]));
            continue;
        }
        const double value = w.values[k][frame];
        SineOfPhase sine{value, w.estimated[k] ? SineEstimateBound(value) : 0.0,
                         w.phases[k][frame]};
        if (w.inLeft[k])
            l = AddSine(l, sine, static_cast<float>(w.leftAmp[k]));
        if (w.inRight[k])
            r = AddSine(r, sine, static_cast<float>(w.rightAmp[k]));
    }
    left = l;
    right = r;
}

bool block_render::SumBlockPlain(BlockWork& w, int live, std::int32_t count, int frames,
                                 std::int16_t* out) {
    for (int j = 0; j < frames; ++j) {
        float left = 0.0f, right = 0.0f;
        ExactSums(w, live, j, left, right);
        if (!TrySampleFromSum(left, count, out[2 * j]) ||
            !TrySampleFromSum(right, count, out[2 * j + 1]))
            return false;
    }
    return true;
}

} // namespace orvane
