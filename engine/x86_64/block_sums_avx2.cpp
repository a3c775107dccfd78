// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the block path's channel sums and samples with AVX2 intrinsics
// (its stepping: block_render_avx2.cpp).

#include "engine/avx2_kernels.h"
#include "engine/block_work.h"
#include "engine/sine_estimate.h"

#include <algorithm>
#include <immintrin.h>

namespace orvane {

using namespace synthesis_detail;
using namespace block_render;

namespace {

// The channel sums of kGroupFrames frames side by side, oscillator after
// oscillator, each rounded to float as AddContribution rounds it, from both
// ends of each estimate's bound. A frame where the two ends give different
// floats anywhere is summed again by ExactSums. False where a sample would
// fault.
// Adds both ends of an estimate's bounds to four channel sums, each rounded
// to float; a lane whose two ends round apart is marked undecided. The sum
// goes on from the lower end, which is the exact value wherever decided.
[[gnu::target("avx2")]] inline void AddBoundedAvx2(__m256d& sum, __m128& undecided, __m256d low,
                                                   __m256d high, __m256d amp) {
    const __m128 a = _mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(low, amp)));
    const __m128 b = _mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(high, amp)));
    undecided = _mm_or_ps(undecided, _mm_cmp_ps(a, b, _CMP_NEQ_UQ));
    sum = _mm256_cvtps_pd(a);
}

// Adds estimates to four channel sums, each rounded to float, from the sum
// formed with the estimate (one fused multiply-add) and a margin either side
// that covers the one formed with the library sine (BlockWork::leftSumMargin);
// a lane whose two ends round apart is marked undecided. The sum goes on from
// the lower end, which is the exact value wherever decided.
[[gnu::target("avx2,fma")]] inline void
AddWithMarginAvx2(__m256d& sum, __m128& undecided, __m256d value, __m256d amp, __m256d margin) {
    const __m256d mid = _mm256_fmadd_pd(value, amp, sum);
    const __m128 a = _mm256_cvtpd_ps(_mm256_sub_pd(mid, margin));
    const __m128 b = _mm256_cvtpd_ps(_mm256_add_pd(mid, margin));
    undecided = _mm_or_ps(undecided, _mm_cmp_ps(a, b, _CMP_NEQ_UQ));
    sum = _mm256_cvtps_pd(a);
}

// Adds an exact value to four channel sums, each rounded to float.
[[gnu::target("avx2")]] inline __m256d AddExactAvx2(__m256d sum, __m256d value, __m256d amp) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(value, amp))));
}

// The samples of a whole group at once, where every sum is decided and every
// rounded value lies below 2^31 in magnitude (so that it converts to a 32-bit
// integer, which packing holds to the 16-bit range as SampleFromSum does);
// false, with nothing stored, where a frame needs the one-at-a-time
// conversion.
// Where both channels carry the same sums (`same`), the right channel's
// samples are the left's, converted once and doubled. Where the count is a
// power of two (`scale` is then 32767 / count, else 0), sum × 32767 / count
// is the one exact multiplication by `scale` (a float times 15 bits, scaled
// by a power of two): a division costs several multiplications. Where the
// bank's amplitudes bound its sums (BlockWork::sumsBounded), no sample needs
// the test against 2^31.
[[gnu::target("avx2"), gnu::always_inline]] inline bool
StoreGroupAvx2(const __m256d (&left)[kGroupVectors], const __m256d (&right)[kGroupVectors],
               const __m128 (&undecided)[kGroupVectors], std::int32_t count, double scale,
               bool same, bool bounded, std::int16_t* out) {
    __m128 anyUndecided = undecided[0];
    for (int p = 1; p < kGroupVectors; ++p)
        anyUndecided = _mm_or_ps(anyUndecided, undecided[p]);
    if (_mm_movemask_ps(anyUndecided) != 0)
        return false;
    const __m256d full = _mm256_set1_pd(32767.0), divisor = _mm256_set1_pd(count),
                  inverse = _mm256_set1_pd(scale), limit = _mm256_set1_pd(0x1p31),
                  magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const int channels = same ? 1 : 2;
    __m256d scaled[2][kGroupVectors];
    for (int c = 0; c < channels; ++c) {
        for (int p = 0; p < kGroupVectors; ++p) {
            const __m256d sum = c == 0 ? left[p] : right[p];
            scaled[c][p] =
                _mm256_round_pd(scale != 0.0 ? _mm256_mul_pd(sum, inverse)
                                             : _mm256_div_pd(_mm256_mul_pd(sum, full), divisor),
                                _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        }
    }
    if (!bounded) {
        __m256d outside = _mm256_setzero_pd();
        for (int c = 0; c < channels; ++c) {
            // Not below the limit: too large, infinite or NaN.
            for (int p = 0; p < kGroupVectors; ++p)
                outside =
                    _mm256_or_pd(outside, _mm256_cmp_pd(_mm256_and_pd(scaled[c][p], magnitude),
                                                        limit, _CMP_NLT_UQ));
        }
        if (_mm256_movemask_pd(outside) != 0)
            return false;
    }
    for (int p = 0; p < kGroupVectors; ++p) {
        // left, right, left, right of four frames, each held to 16 bits.
        const __m128i leftSamples = _mm256_cvtpd_epi32(scaled[0][p]);
        __m128i frames;
        if (same) {
            const __m128i held = _mm_packs_epi32(leftSamples, leftSamples);
            frames = _mm_unpacklo_epi16(held, held);
        } else {
            const __m128i rightSamples = _mm256_cvtpd_epi32(scaled[1][p]);
            frames = _mm_packs_epi32(_mm_unpacklo_epi32(leftSamples, rightSamples),
                                     _mm_unpackhi_epi32(leftSamples, rightSamples));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * p), frames);
    }
    return true;
}

} // namespace

namespace {

// The left sums of one group where both channels carry the same sums
// (BlockWork::sameChannels), record after record: the common case, its four
// vectors of sums held in named locals that stay in registers (sums in an
// array, or whose address is taken, go through memory at every record).
// `SinesOnly`: every record adds a sine estimate to the left sums, and none
// is asked what it adds.
template <bool SinesOnly>
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void
SumSameGroupAvx2(const BlockWork& w, int live, int g, __m256d (&sums)[kGroupVectors],
                 __m128 (&undecided)[kGroupVectors]) {
    static_assert(kGroupVectors == 4, "four named sums");
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    __m128 u0 = _mm_setzero_ps(), u1 = u0, u2 = u0, u3 = u0;
    for (int k = 0; k < live; ++k) {
        if (!SinesOnly && !w.inLeft[k])
            continue;
        const __m256d amp = _mm256_set1_pd(w.leftAmp[k]);
        const double* v = &w.values[k][g];
        const __m256d v0 = _mm256_load_pd(v), v1 = _mm256_load_pd(v + 4),
                      v2 = _mm256_load_pd(v + 8), v3 = _mm256_load_pd(v + 12);
        if (!SinesOnly && !w.estimated[k]) {
            s0 = AddExactAvx2(s0, v0, amp);
            s1 = AddExactAvx2(s1, v1, amp);
            s2 = AddExactAvx2(s2, v2, amp);
            s3 = AddExactAvx2(s3, v3, amp);
            continue;
        }
        const __m256d margin = _mm256_set1_pd(w.leftSumMargin[k]);
        AddWithMarginAvx2(s0, u0, v0, amp, margin);
        AddWithMarginAvx2(s1, u1, v1, amp, margin);
        AddWithMarginAvx2(s2, u2, v2, amp, margin);
        AddWithMarginAvx2(s3, u3, v3, amp, margin);
    }
    sums[0] = s0;
    sums[1] = s1;
    sums[2] = s2;
    sums[3] = s3;
    undecided[0] = u0;
    undecided[1] = u1;
    undecided[2] = u2;
    undecided[3] = u3;
}

// The same where the channels differ: each record adds to the left, the
// right or both.
[[gnu::target("avx2"), gnu::always_inline]] inline void
SumGroupAvx2(const BlockWork& w, int live, int g, __m256d (&left)[kGroupVectors],
             __m256d (&right)[kGroupVectors], __m128 (&undecided)[kGroupVectors]) {
    const __m256d bound = _mm256_set1_pd(kSineEstimateBoundOfAll);
    for (int p = 0; p < kGroupVectors; ++p) {
        left[p] = right[p] = _mm256_setzero_pd();
        undecided[p] = _mm_setzero_ps();
    }
    for (int k = 0; k < live; ++k) {
        const bool inLeft = w.inLeft[k], inRight = w.inRight[k];
        if (!inLeft && !inRight)
            continue;
        const __m256d leftAmp = _mm256_set1_pd(w.leftAmp[k]),
                      rightAmp = _mm256_set1_pd(w.rightAmp[k]);
        const double* values = &w.values[k][g];
        if (!w.estimated[k]) {
            // Exact values: a square's or triangle's, or noise, whose right
            // values are drawn apart.
            const double* rightValues = &w.RightValues(k)[g];
            for (int p = 0; p < kGroupVectors; ++p) {
                if (inLeft)
                    left[p] = AddExactAvx2(left[p], _mm256_load_pd(values + 4 * p), leftAmp);
                if (inRight)
                    right[p] =
                        AddExactAvx2(right[p], _mm256_load_pd(rightValues + 4 * p), rightAmp);
            }
            continue;
        }
        for (int p = 0; p < kGroupVectors; ++p) {
            const __m256d value = _mm256_load_pd(values + 4 * p);
            const __m256d low = _mm256_sub_pd(value, bound), high = _mm256_add_pd(value, bound);
            if (inLeft)
                AddBoundedAvx2(left[p], undecided[p], low, high, leftAmp);
            if (inRight)
                AddBoundedAvx2(right[p], undecided[p], low, high, rightAmp);
        }
    }
}

} // namespace

namespace {

// The samples of the group of frames from `g` on from its sums and its
// marks of undecided frames, those summed again (ExactSums) first; false
// where a sample would fault. `scale`: see StoreGroupAvx2.
[[gnu::target("avx2,fma")]] bool
FinishGroupAvx2(BlockWork& w, int live, std::int32_t count, double scale, int frames, int g,
                const __m256d (&left)[kGroupVectors], const __m256d (&right)[kGroupVectors],
                const __m128 (&undecided)[kGroupVectors], std::int16_t* out) {
    const int used = std::min(kGroupFrames, frames - g);
    // The sums and marks go through memory here only, so that the vectors
    // of the groups' loops can stay in registers.
    alignas(32) double leftSums[kGroupFrames], rightSums[kGroupFrames];
    int undecidedFrames = 0;
    for (int p = 0; p < kGroupVectors; ++p) {
        _mm256_store_pd(leftSums + 4 * p, left[p]);
        _mm256_store_pd(rightSums + 4 * p, right[p]);
        undecidedFrames |= _mm_movemask_ps(undecided[p]) << (4 * p);
    }
    for (int i = 0; i < used; ++i) {
        if ((undecidedFrames >> i) & 1) {
            float l = 0.0f, r = 0.0f;
            ExactSums(w, live, g + i, l, r);
            leftSums[i] = l;
            rightSums[i] = r;
        }
    }
    // A whole group whose sums are all decided now still goes to the
    // samples at once, as far as they convert that way.
    if (used == kGroupFrames && undecidedFrames != 0) {
        const __m128 none[kGroupVectors] = {};
        __m256d decidedLeft[kGroupVectors], decidedRight[kGroupVectors];
        for (int p = 0; p < kGroupVectors; ++p) {
            decidedLeft[p] = _mm256_load_pd(leftSums + 4 * p);
            decidedRight[p] = _mm256_load_pd(rightSums + 4 * p);
        }
        if (StoreGroupAvx2(decidedLeft, decidedRight, none, count, scale, w.sameChannels,
                           w.sumsBounded, out + 2 * g))
            return true;
    }
    for (int i = 0; i < used; ++i) {
        const float l = static_cast<float>(leftSums[i]), r = static_cast<float>(rightSums[i]);
        if (!TrySampleFromSum(l, count, out[2 * (g + i)]) ||
            !TrySampleFromSum(r, count, out[2 * (g + i) + 1]))
            return false;
    }
    return true;
}

// The groups of frames one after the other, in general.
[[gnu::target("avx2,fma")]] bool SumGroupsAvx2(BlockWork& w, int live, std::int32_t count,
                                               double scale, int frames, std::int16_t* out) {
    for (int g = 0; g < frames; g += kGroupFrames) {
        __m256d left[kGroupVectors], right[kGroupVectors];
        __m128 undecided[kGroupVectors];
        if (w.sameChannels) {
            SumSameGroupAvx2<false>(w, live, g, left, undecided);
            for (int p = 0; p < kGroupVectors; ++p)
                right[p] = left[p];
        } else {
            SumGroupAvx2(w, live, g, left, right, undecided);
        }
        if (g + kGroupFrames <= frames &&
            StoreGroupAvx2(left, right, undecided, count, scale, w.sameChannels, w.sumsBounded,
                           out + 2 * g))
            continue;
        if (!FinishGroupAvx2(w, live, count, scale, frames, g, left, right, undecided, out))
            return false;
    }
    return true;
}

// The left sums of two groups at once (frames g to g + 2 kGroupFrames − 1)
// for a bank of sines alike on both channels: eight vectors of sums, so that
// each record's roundings keep the processor busy while every sum waits for
// its rounding before the next record (four leave it waiting). The sums stay
// in registers only with fewer marks: each mark covers two vectors, frames i
// and i + 4 of its half group. A half with any mark set goes the plain way
// with its sums and marks formed again, a mark a frame (FinishSineGroupAvx2).
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void
SumSinePairAvx2(const BlockWork& w, int live, int g, __m256d (&sums)[2][kGroupVectors],
                __m128 (&undecided)[2][kGroupVectors]) {
    static_assert(kGroupVectors == 4, "eight named sums");
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    __m128 u0 = _mm_setzero_ps(), u1 = u0, u2 = u0, u3 = u0;
    for (int k = 0; k < live; ++k) {
        const __m256d amp = _mm256_set1_pd(w.leftAmp[k]);
        const __m256d margin = _mm256_set1_pd(w.leftSumMargin[k]);
        const double* v = &w.values[k][g];
        AddWithMarginAvx2(s0, u0, _mm256_load_pd(v), amp, margin);
        AddWithMarginAvx2(s1, u0, _mm256_load_pd(v + 4), amp, margin);
        AddWithMarginAvx2(s2, u1, _mm256_load_pd(v + 8), amp, margin);
        AddWithMarginAvx2(s3, u1, _mm256_load_pd(v + 12), amp, margin);
        AddWithMarginAvx2(s4, u2, _mm256_load_pd(v + 16), amp, margin);
        AddWithMarginAvx2(s5, u2, _mm256_load_pd(v + 20), amp, margin);
        AddWithMarginAvx2(s6, u3, _mm256_load_pd(v + 24), amp, margin);
        AddWithMarginAvx2(s7, u3, _mm256_load_pd(v + 28), amp, margin);
    }
    const __m256d all[] = {s0, s1, s2, s3, s4, s5, s6, s7};
    const __m128 marks[] = {u0, u1, u2, u3};
    for (int p = 0; p < 2 * kGroupVectors; ++p) {
        sums[p / kGroupVectors][p % kGroupVectors] = all[p];
        undecided[p / kGroupVectors][p % kGroupVectors] = marks[p / 2];
    }
}

// The samples of the group of frames from `g` on of a bank of sines alike on
// both channels, its sums and marks formed again: not inlined, so that its
// arrays in memory stay out of the callers' loops.
[[gnu::target("avx2,fma"), gnu::noinline]] bool FinishSineGroupAvx2(BlockWork& w, int live,
                                                                    std::int32_t count,
                                                                    double scale, int frames, int g,
                                                                    std::int16_t* out) {
    __m256d sums[kGroupVectors];
    __m128 undecided[kGroupVectors];
    SumSameGroupAvx2<true>(w, live, g, sums, undecided);
    return FinishGroupAvx2(w, live, count, scale, frames, g, sums, sums, undecided, out);
}

// The samples of one group of a bank of sines alike on both channels from its
// sums and marks. Where they do not go at once, its sums and marks are formed
// again, the same, for FinishGroupAvx2: keeping them for that seldom case
// would cost every group their stores.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline bool
SineGroupSamplesAvx2(BlockWork& w, int live, std::int32_t count, double scale, int frames, int g,
                     const __m256d (&sums)[kGroupVectors], const __m128 (&undecided)[kGroupVectors],
                     std::int16_t* out) {
    if (g + kGroupFrames <= frames &&
        StoreGroupAvx2(sums, sums, undecided, count, scale, true, w.sumsBounded, out + 2 * g))
        return true;
    return FinishSineGroupAvx2(w, live, count, scale, frames, g, out);
}

// The same for a bank of sines only on both channels alike, the common case:
// no record asked what it adds, no channel but the left, two groups at a time
// where there are two.
[[gnu::target("avx2,fma")]] bool SumSineGroupsAvx2(BlockWork& w, int live, std::int32_t count,
                                                   double scale, int frames, std::int16_t* out) {
    int g = 0;
    for (; g + kGroupFrames < frames; g += 2 * kGroupFrames) {
        __m256d sums[2][kGroupVectors];
        __m128 undecided[2][kGroupVectors];
        SumSinePairAvx2(w, live, g, sums, undecided);
        for (int half = 0; half < 2; ++half) {
            if (!SineGroupSamplesAvx2(w, live, count, scale, frames, g + half * kGroupFrames,
                                      sums[half], undecided[half], out))
                return false;
        }
    }
    if (g < frames) {
        __m256d sums[kGroupVectors];
        __m128 undecided[kGroupVectors];
        SumSameGroupAvx2<true>(w, live, g, sums, undecided);
        return SineGroupSamplesAvx2(w, live, count, scale, frames, g, sums, undecided, out);
    }
    return true;
}

} // namespace

[[gnu::target("avx2,fma")]] bool SumBlockWithAvx2(BlockWork& w, int live, std::int32_t count,
                                                  int frames, std::int16_t* out) {
    const double scale = count > 0 && (count & (count - 1)) == 0 ? 32767.0 / count : 0.0;
    if (w.sameChannels && w.leftSinesOnly)
        return SumSineGroupsAvx2(w, live, count, scale, frames, out);
    return SumGroupsAvx2(w, live, count, scale, frames, out);
}

} // namespace orvane
