// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The vector work of a block of the precise synthesis: the phases by
// recurrence, the periodic waveforms at them and the channel sums. The
// portable kernels (precise_synthesis.cpp) and the AVX2 ones
// (x86_64/precise_synthesis_avx2.cpp) are both built from these bodies.

#include "engine/cycle_wave.h"
#include "engine/oscillator_bank.h"
#include "engine/synthesis_detail.h"

#include <cstdint>

namespace orvane::precise_block {

// Frames stepped by recurrence between two closed forms: short enough that
// the recurrence's rounding stays far below a part in 10^12 of a cycle.
inline constexpr int kBlockFrames = 256;
// Oscillator slots of the stepping loop, a whole number of vectors.
inline constexpr int kSlots = 28;

// Per block: the phases over the block, then the waveform values at them.
struct BlockWork {
    alignas(64) double phase[kSlots];
    alignas(64) double increment[kSlots]; // cycles per frame
    alignas(64) double mul[kSlots];
    alignas(64) double add[kSlots];
    alignas(64) double follows[kSlots]; // 1: the next increment is record 0's times mul plus add
    std::int32_t wave[MaxOsc];
    double leftAmp[MaxOsc];  // 0 where the record adds nothing to the left
    double rightAmp[MaxOsc]; // 0 where the record adds nothing to the right
    alignas(64) double values[MaxOsc][kBlockFrames];
    alignas(64) double rightNoise[MaxOsc][kBlockFrames];
};

// Every record's phase over n frames by recurrence from the block's start,
// then the periodic waveforms at them (in place). Element by element the same
// operations in every build of it, so the same results.
[[gnu::always_inline]] inline void PhasesAndWaves(BlockWork& w, int live, int n) {
    const int slots = (live + 3) / 4 * 4;
    for (int j = 0; j < n; ++j) {
        const double next0 = w.increment[0] * w.mul[0] + w.add[0];
        for (int k = 0; k < slots; ++k) {
            w.phase[k] += w.increment[k];
            const double source = w.follows[k] != 0.0 ? next0 : w.increment[k];
            w.increment[k] = source * w.mul[k] + w.add[k];
        }
        for (int k = 0; k < live; ++k)
            w.values[k][j] = w.phase[k];
    }
    for (int k = 0; k < live; ++k) {
        double* v = w.values[k];
        switch (w.wave[k]) {
        case synthesis_detail::kSineWave:
            for (int j = 0; j < n; ++j)
                v[j] = cycle_wave::Sine(v[j]);
            break;
        case synthesis_detail::kSquareWave:
            for (int j = 0; j < n; ++j)
                v[j] = cycle_wave::Square(v[j]);
            break;
        case synthesis_detail::kTriangleWave:
            for (int j = 0; j < n; ++j)
                v[j] = cycle_wave::Triangle(v[j]);
            break;
        default:
            break;
        }
    }
}

// The channel sums of the block in double precision, record after record.
[[gnu::always_inline]] inline void Sums(const BlockWork& w, int live, int n, double* out) {
    for (int j = 0; j < 2 * n; ++j)
        out[j] = 0.0;
    for (int k = 0; k < live; ++k) {
        const double* left = w.values[k];
        const double* right = synthesis_detail::IsNoise(w.wave[k]) ? w.rightNoise[k] : w.values[k];
        const double leftAmp = w.leftAmp[k], rightAmp = w.rightAmp[k];
        if (leftAmp != 0.0) {
            for (int j = 0; j < n; ++j)
                out[2 * j] += left[j] * leftAmp;
        }
        if (rightAmp != 0.0) {
            for (int j = 0; j < n; ++j)
                out[2 * j + 1] += right[j] * rightAmp;
        }
    }
}

} // namespace orvane::precise_block
