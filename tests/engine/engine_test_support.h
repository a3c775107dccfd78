// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small builders for engine tests: a seeded engine state and oscillators that
// are already prepared for a run, without going through the run preparation.

#include "engine/oscillator_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace orvane::test {

inline constexpr long double kPiL = std::numbers::pi_v<long double>;

inline float F32(long double v) {
    return static_cast<float>(v);
}

// A fresh state with a fixed random seed and no live oscillators yet.
inline EngineState SeededState(std::uint64_t seed = 12345, std::int32_t oscCount = 1,
                               std::int32_t sampleRate = 22050) {
    EngineState s{.Random = UniformRandom(seed)};
    s.OscCount = oscCount;
    s.SampleRate = sampleRate;
    return s;
}

// An independent oscillator at a fixed frequency, prepared by hand: Omega is
// 2π·f rounded to float, phase from degrees, no sweep.
inline TOscillator PreparedTone(float hz, std::int32_t wave = 0, float amp = 1.0f,
                                float phaseDeg = 0.0f) {
    TOscillator o = StartupOscillator();
    o.FreqInit = o.FreqFinal = hz;
    o.WaveIndex = wave;
    o.AmpInit = amp;
    o.PhaseDeg = phaseDeg;
    o.Omega = F32(2 * kPiL * hz);
    o.SweepMul = 1.0f;
    o.SweepAdd = 0.0f;
    o.Phase = F32(static_cast<long double>(phaseDeg) / 180 * kPiL);
    o.Amp = 1.0f;
    return o;
}

// 16-bit sample of a float sum as the output rule says: sum·32767/count,
// ties to even, held to -32768 … 32767.
inline std::int16_t ExpectedSample(long double sum, int count) {
    const long double scaled = std::nearbyint(sum * 32767 / count);
    return static_cast<std::int16_t>(std::clamp<long double>(scaled, -32768, 32767));
}

} // namespace orvane::test
