// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the block path's stepping and summing with AVX2 intrinsics.

#include "engine/avx2_kernels.h"
#include "engine/block_work.h"
#include "engine/sine_estimate.h"

#include <algorithm>
#include <cfloat>
#include <immintrin.h>

namespace orvane {

using namespace synthesis_detail;
using namespace block_render;

namespace {

// A row of the stage: every record's slot, padded to a whole number of
// 256-bit vectors so that every row starts on one (its loads need that).
constexpr int kStageRow = (kSlots + 7) / 8 * 8;

// A block's phases frame after frame (as they are stepped), `frames` rows of
// the stage, to the records' rows of w.phases: four frames and two vectors of
// records at a time, a 4 × 4 transpose in each half of the 256-bit lanes;
// a last run of fewer than four frames one by one. Storing each frame's four
// lanes apart while stepping cost about nine instructions a vector and
// frame, the stage and its transpose about three.
template <int V>
[[gnu::target("avx2")]] void StoreStagedPhases(BlockWork& w, const float (*stage)[kStageRow],
                                               int frames) {
    int j = 0;
    for (; j + 4 <= frames; j += 4) {
        for (int v = 0; v + 1 < V; v += 2) {
            const __m256 r0 = _mm256_load_ps(&stage[j][4 * v]),
                         r1 = _mm256_load_ps(&stage[j + 1][4 * v]),
                         r2 = _mm256_load_ps(&stage[j + 2][4 * v]),
                         r3 = _mm256_load_ps(&stage[j + 3][4 * v]);
            const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1),
                         t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
            const __m256 slot[4] = {
                _mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xee),
                _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xee)};
            for (int i = 0; i < 4; ++i) {
                _mm_store_ps(&w.phases[4 * v + i][j], _mm256_castps256_ps128(slot[i]));
                _mm_store_ps(&w.phases[4 * v + 4 + i][j], _mm256_extractf128_ps(slot[i], 1));
            }
        }
        if constexpr (V % 2 == 1) {
            constexpr int v = V - 1;
            __m128 r0 = _mm_load_ps(&stage[j][4 * v]), r1 = _mm_load_ps(&stage[j + 1][4 * v]),
                   r2 = _mm_load_ps(&stage[j + 2][4 * v]), r3 = _mm_load_ps(&stage[j + 3][4 * v]);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_store_ps(&w.phases[4 * v][j], r0);
            _mm_store_ps(&w.phases[4 * v + 1][j], r1);
            _mm_store_ps(&w.phases[4 * v + 2][j], r2);
            _mm_store_ps(&w.phases[4 * v + 3][j], r3);
        }
    }
    for (; j < frames; ++j) {
        for (int k = 0; k < 4 * V; ++k)
            w.phases[k][j] = stage[j][k];
    }
}

// A steady bank whose every phase starts finite and at most 2π and moves by
// at most π a frame: a phase above 2π after its step is below 3π (and a
// float's rounding), so below 2π after the wrap; one that falls stays
// finite over a block. Nothing the kernel guards against can happen, and
// the guards are left out.
template <int V> [[gnu::target("avx2")]] bool SafeSteadyBank(const BlockWork& w, double rate) {
    const __m256d rates = _mm256_set1_pd(rate), twoPi = _mm256_set1_pd(kTwoPi),
                  pi = _mm256_set1_pd(kTwoPi / 2), lowest = _mm256_set1_pd(-FLT_MAX),
                  magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    __m256d safe = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (int v = 0; v < V; ++v) {
        const __m256d phase = _mm256_load_pd(&w.phase[4 * v]);
        const __m256d increment = _mm256_div_pd(_mm256_load_pd(&w.omega[4 * v]), rates);
        safe = _mm256_and_pd(safe, _mm256_cmp_pd(phase, lowest, _CMP_GE_OQ));
        safe = _mm256_and_pd(safe, _mm256_cmp_pd(phase, twoPi, _CMP_LE_OQ));
        safe =
            _mm256_and_pd(safe, _mm256_cmp_pd(_mm256_and_pd(increment, magnitude), pi, _CMP_LE_OQ));
    }
    return _mm256_movemask_pd(safe) == 0xf;
}

// The same four records at a time, V vectors of them, held in registers over
// the whole block: each frame's phase depends on the one before, so what
// counts is how long one step takes, not how many there are.
//
// By the bank's Steps: Steady, Omega is not stepped at all and the phase step
// Omega / rate is divided once; Linear, the step of Omega is an addition
// alone, a multiplication shorter on the chain from frame to frame.
// `Guarded`: the phases are checked for what sends the block the plain way
// (see SafeSteadyBank for where they need not be).
//
// `noise(j)` draws the noise of frame j; it runs inside the same loop so that
// the processor draws while it waits for the steps.
template <int V, Steps Kind, class Noise, bool Guarded = true>
[[gnu::target("avx2")]] bool StepVectorsAvx2(BlockWork& w, double rate, int frames, Noise& noise) {
    constexpr bool Steady = Kind == Steps::Steady;
    static_assert(Guarded || Steady);
    Noise drawer = noise; // a local copy: its random source stays in registers
    const __m256d twoPi = _mm256_set1_pd(kTwoPi), rates = _mm256_set1_pd(rate),
                  zero = _mm256_setzero_pd();
    __m256d phase[V], omega[V], mul[V], add[V], follows[V];
    for (int v = 0; v < V; ++v) {
        phase[v] = _mm256_load_pd(&w.phase[4 * v]);
        omega[v] = _mm256_load_pd(&w.omega[4 * v]);
        mul[v] = _mm256_load_pd(&w.mul[4 * v]);
        add[v] = _mm256_load_pd(&w.add[4 * v]);
        follows[v] = _mm256_castsi256_pd(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(&w.follows[4 * v])));
    }
    __m256d increment[V];
    for (int v = 0; v < V; ++v)
        increment[v] = _mm256_div_pd(omega[v], rates);
    double omega0 = w.omega[0];
    const double mul0 = w.mul[0], add0 = w.add[0];
    const bool keepPhases = w.phasesUsed;
    // What makes the block go the plain way, gathered over it: the highest
    // phase after its wrap (above 2π is wrong), and the sum of every value
    // times 0, which is NaN from the first value that is not finite on.
    __m256d highest = zero, poisoned = zero;
    // Not value-initialised: every row read is written.
    alignas(32) float stage[kBlockFrames][kStageRow];
    for (int j = 0; j < frames; ++j) {
        // Record 0's new Omega, which the records that follow it read.
        __m256d next0 = _mm256_setzero_pd();
        if constexpr (!Steady) {
            omega0 = static_cast<float>((Kind == Steps::Linear ? omega0 : omega0 * mul0) + add0);
            next0 = _mm256_set1_pd(omega0);
        }
        for (int v = 0; v < V; ++v) {
            if constexpr (!Steady)
                increment[v] = _mm256_div_pd(omega[v], rates);
            __m128 single = _mm256_cvtpd_ps(_mm256_add_pd(phase[v], increment[v]));
            __m256d p = _mm256_cvtps_pd(single);
            const __m256d above = _mm256_cmp_pd(p, twoPi, _CMP_GT_OQ);
            // With few vectors the chain of steps is all there is to
            // wait for: a branch keeps the wrap off it except where one
            // is due (once per cycle of a tone). With many, the
            // vectors' chains overlap and a wrap in one of them would
            // mispredict too often.
            if (V > 2 || _mm256_movemask_pd(above) != 0) {
                single = _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_and_pd(above, twoPi)));
                p = _mm256_cvtps_pd(single);
            }
            if constexpr (Guarded) {
                highest = _mm256_max_pd(highest, p);
                poisoned = _mm256_add_pd(poisoned, _mm256_mul_pd(p, zero));
            }
            phase[v] = p;
            if constexpr (!Steady) {
                const __m256d source = _mm256_blendv_pd(omega[v], next0, follows[v]);
                const __m256d scaled =
                    Kind == Steps::Linear ? source : _mm256_mul_pd(source, mul[v]);
                const __m256d next =
                    _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(scaled, add[v])));
                poisoned = _mm256_add_pd(poisoned, _mm256_mul_pd(next, zero));
                omega[v] = next;
            }
            // Stored even where no phase is used (a bank of noise): a store
            // costs less than asking.
            _mm_store_ps(&stage[j][4 * v], single);
        }
        drawer(j);
    }
    if (keepPhases)
        StoreStagedPhases<V>(w, stage, frames);
    noise = drawer;
    for (int v = 0; v < V; ++v) {
        _mm256_store_pd(&w.phase[4 * v], phase[v]);
        _mm256_store_pd(&w.omega[4 * v], omega[v]);
    }
    const __m256d bad = _mm256_or_pd(_mm256_cmp_pd(highest, twoPi, _CMP_GT_OQ),
                                     _mm256_cmp_pd(poisoned, poisoned, _CMP_UNORD_Q));
    return _mm256_movemask_pd(bad) == 0;
}

// A steady bank without its guards where they are not needed (see
// SafeSteadyBank).
template <int V, Steps Kind, class Noise>
bool StepVectorsChosen(BlockWork& w, double rate, int frames, Noise& noise) {
    if constexpr (Kind == Steps::Steady) {
        if (SafeSteadyBank<V>(w, rate))
            return StepVectorsAvx2<V, Kind, Noise, false>(w, rate, frames, noise);
    }
    return StepVectorsAvx2<V, Kind, Noise>(w, rate, frames, noise);
}

template <Steps Kind, class Noise>
bool StepVectorsOf(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    using Step = bool (*)(BlockWork&, double, int, Noise&);
    static constexpr Step kSteps[] = {
        StepVectorsChosen<1, Kind, Noise>, StepVectorsChosen<2, Kind, Noise>,
        StepVectorsChosen<3, Kind, Noise>, StepVectorsChosen<4, Kind, Noise>,
        StepVectorsChosen<5, Kind, Noise>, StepVectorsChosen<6, Kind, Noise>,
        StepVectorsChosen<7, Kind, Noise>};
    static_assert(std::size(kSteps) * 4 == kSlots);
    return kSteps[(live + 3) / 4 - 1](w, rate, frames, noise);
}

// (Small steady banks without noise are stepped in runs before the kernels
// are asked; see block_render.cpp.)
template <class Noise>
bool StepBlockAvx2(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    switch (StepsOfBank(w, live)) {
    case Steps::Steady:
        return StepVectorsOf<Steps::Steady>(w, live, rate, frames, noise);
    case Steps::Linear:
        return StepVectorsOf<Steps::Linear>(w, live, rate, frames, noise);
    default:
        return StepVectorsOf<Steps::Any>(w, live, rate, frames, noise);
    }
}

} // namespace

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames,
                       NoiseFrames<Draws::Any>& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames,
                       NoiseFrames<Draws::PinkPair>& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames,
                       NoiseFrames<Draws::WhitePair>& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames, NoNoise& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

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
// samples are the left's, converted once. Where the count is a power of two
// (`scale` is then its inverse, else 0), dividing by it is the exact
// multiplication by `scale` (sum × 32767 is exact, a float times 15 bits):
// a division costs several multiplications.
[[gnu::target("avx2"), gnu::always_inline]] inline bool
StoreGroupAvx2(const __m256d (&left)[kGroupVectors], const __m256d (&right)[kGroupVectors],
               const __m128 (&undecided)[kGroupVectors], std::int32_t count, double scale,
               bool same, std::int16_t* out) {
    __m128 anyUndecided = undecided[0];
    for (int p = 1; p < kGroupVectors; ++p)
        anyUndecided = _mm_or_ps(anyUndecided, undecided[p]);
    if (_mm_movemask_ps(anyUndecided) != 0)
        return false;
    const __m256d full = _mm256_set1_pd(32767.0), divisor = _mm256_set1_pd(count),
                  inverse = _mm256_set1_pd(scale), limit = _mm256_set1_pd(0x1p31),
                  magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    __m256d scaled[2][kGroupVectors];
    __m256d outside = _mm256_setzero_pd();
    for (int c = 0; c < (same ? 1 : 2); ++c) {
        for (int p = 0; p < kGroupVectors; ++p) {
            const __m256d product = _mm256_mul_pd(c == 0 ? left[p] : right[p], full);
            scaled[c][p] = _mm256_round_pd(scale != 0.0 ? _mm256_mul_pd(product, inverse)
                                                        : _mm256_div_pd(product, divisor),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            // Not below the limit: too large, infinite or NaN.
            outside = _mm256_or_pd(
                outside, _mm256_cmp_pd(_mm256_and_pd(scaled[c][p], magnitude), limit, _CMP_NLT_UQ));
        }
    }
    if (_mm256_movemask_pd(outside) != 0)
        return false;
    for (int p = 0; p < kGroupVectors; ++p) {
        const __m128i leftSamples = _mm256_cvtpd_epi32(scaled[0][p]);
        const __m128i rightSamples = same ? leftSamples : _mm256_cvtpd_epi32(scaled[1][p]);
        // left, right, left, right of four frames, each held to 16 bits.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * p),
                         _mm_packs_epi32(_mm_unpacklo_epi32(leftSamples, rightSamples),
                                         _mm_unpackhi_epi32(leftSamples, rightSamples)));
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
                           out + 2 * g))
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
            StoreGroupAvx2(left, right, undecided, count, scale, w.sameChannels, out + 2 * g))
            continue;
        if (!FinishGroupAvx2(w, live, count, scale, frames, g, left, right, undecided, out))
            return false;
    }
    return true;
}

// The same for a bank of sines only on both channels alike, the common case:
// no record asked what it adds, no channel but the left, and the loop of
// groups lighter, which counts for a bank of one tone, where it costs as
// much as the record.
[[gnu::target("avx2,fma")]] bool SumSineGroupsAvx2(BlockWork& w, int live, std::int32_t count,
                                                   double scale, int frames, std::int16_t* out) {
    for (int g = 0; g < frames; g += kGroupFrames) {
        __m256d sums[kGroupVectors];
        __m128 undecided[kGroupVectors];
        SumSameGroupAvx2<true>(w, live, g, sums, undecided);
        if (g + kGroupFrames <= frames &&
            StoreGroupAvx2(sums, sums, undecided, count, scale, true, out + 2 * g))
            continue;
        // Copies, made only here: the vectors above stay in registers.
        const __m256d stored[kGroupVectors] = {sums[0], sums[1], sums[2], sums[3]};
        const __m128 marks[kGroupVectors] = {undecided[0], undecided[1], undecided[2],
                                             undecided[3]};
        if (!FinishGroupAvx2(w, live, count, scale, frames, g, stored, stored, marks, out))
            return false;
    }
    return true;
}

} // namespace

[[gnu::target("avx2,fma")]] bool SumBlockWithAvx2(BlockWork& w, int live, std::int32_t count,
                                                  int frames, std::int16_t* out) {
    const double scale = count > 0 && (count & (count - 1)) == 0 ? 1.0 / count : 0.0;
    if (w.sameChannels && w.leftSinesOnly)
        return SumSineGroupsAvx2(w, live, count, scale, frames, out);
    return SumGroupsAvx2(w, live, count, scale, frames, out);
}

} // namespace orvane
