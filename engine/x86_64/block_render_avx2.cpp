// SPDX-License-Identifier: GPL-3.0-or-later
// x86-64 only: the block path's stepping with AVX2 intrinsics (its sums:
// block_sums_avx2.cpp).

#include "engine/avx2_kernels.h"
#include "engine/block_work.h"
#include "engine/noise_pairs.h"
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

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames, NoiseFrames& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames, PinkPairDraws& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames, WhitePairDraws& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

bool StepBlockWithAvx2(BlockWork& w, int live, double rate, int frames, NoNoise& noise) {
    return StepBlockAvx2(w, live, rate, frames, noise);
}

} // namespace orvane
