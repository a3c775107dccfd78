// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Building blocks of the sample synthesis, shared by the plain per-channel
// evaluation and the faster per-frame one so that both round alike.

#include "engine/engine_error.h"
#include "engine/oscillator_bank.h"
#include "engine/phase_step.h"
#include "engine/synthesis.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace orvane::synthesis_detail {

using orvane::kTwoPi;
inline constexpr double kTwoOverPi = 2.0 / std::numbers::pi;

inline constexpr std::int32_t kSineWave = 0;
inline constexpr std::int32_t kSquareWave = 1;
inline constexpr std::int32_t kTriangleWave = 2;
inline constexpr std::int32_t kWhiteWave = 3;
inline constexpr std::uint32_t kPinkWave = 4;

// Row r of the pink-noise generator is renewed when (counter & mask) == value.
struct PinkRowSchedule {
    std::int32_t mask;
    std::int32_t value;
};
inline constexpr PinkRowSchedule kPinkSchedule[PinkRowCount] = {
    {0, 0},    {1, 1},     {3, 2},     {7, 4},     {15, 14},    {31, 15},     {63, 31},
    {127, 64}, {255, 129}, {255, 238}, {511, 474}, {1023, 875}, {2047, 1875},
};

// The rows due at each counter value, one bit per row (row 0 always): every
// schedule looks at the low 11 bits only, so a table of 2048 entries holds them.
inline constexpr int kPinkCycle = 2048;
inline constexpr auto kPinkRowsDue = [] {
    std::array<std::uint16_t, kPinkCycle> due{};
    for (int n = 0; n < kPinkCycle; ++n) {
        for (int row = 0; row < PinkRowCount; ++row) {
            if ((n & kPinkSchedule[row].mask) == kPinkSchedule[row].value)
                due[n] = static_cast<std::uint16_t>(due[n] | (1u << row));
        }
    }
    return due;
}();

inline std::uint32_t PinkRowsDue(std::int32_t counter) {
    return kPinkRowsDue[static_cast<std::uint32_t>(counter) & (kPinkCycle - 1)];
}

// One value of the pink-noise generator: the due rows renewed in row order
// (a draw just below 1 may round to 1 as a float), then the sum of all rows in
// row order as floats, divided by 6.5, minus 1.
inline float PinkFromRows(std::array<float, PinkRowCount>& rows, UniformRandom& random,
                          std::uint32_t due) {
    for (std::uint32_t bits = due; bits != 0; bits &= bits - 1)
        rows[std::countr_zero(bits)] = static_cast<float>(random.Next());
    float sum = 0.0f;
    for (float row : rows)
        sum += row; // float + float: the exact sum rounded to float
    return static_cast<float>(static_cast<double>(sum) / 6.5 - 1.0);
}

inline bool IsNoise(std::int32_t wave) {
    return wave == kWhiteWave || wave == static_cast<std::int32_t>(kPinkWave);
}

// 2u − 1 of a draw u.
inline double WhiteNoise(UniformRandom& random) {
    return random.NextDoubled() - 1.0;
}

// The live records; a count from a damaged preset never reaches past the bank.
inline int LiveCount(const EngineState& state) {
    return std::clamp<std::int32_t>(state.OscCount, 0, MaxOsc);
}

// The banks the usual controls make: 1 to 25 live records, each stepping by
// exactly one mode, record 0 by its own sweep (the others may follow it).
inline bool OneModeEachFirstOwn(const EngineState& state) {
    if (state.OscCount < 1 || state.OscCount > MaxOsc)
        return false;
    for (int k = 0; k < state.OscCount; ++k) {
        const TOscillator& o = state.OscBank[k];
        const int modes = int{o.ModeIndependent} + int{o.ModeAdd} + int{o.ModeMultiply};
        if (modes != 1 || (k == 0 && !o.ModeIndependent))
            return false;
    }
    return true;
}

[[noreturn]] inline void RaiseNotFinite(double value) {
    throw MathError(std::isnan(value) ? kInvalidOperation : kOverflow);
}

// Rounds a run-time value to float for storing; a value that is no longer
// finite (an ever-growing sweep, a damaged record) is a floating-point fault
// instead of a silent infinity that would later reach a conversion.
inline float StoreFinite(double value) {
    const float stored = static_cast<float>(value);
    if (!std::isfinite(stored))
        RaiseNotFinite(stored);
    return stored;
}

inline void AdvancePhase(TOscillator& o, double rate) {
    o.Phase = StoreFinite(static_cast<double>(o.Phase) + static_cast<double>(o.Omega) / rate);
}

// The frequency step of the advancing pass: every set mode flag applies its
// step in turn; the phase moves by the angular frequency held before it.
inline void StepFrequency(EngineState& state, TOscillator& o, double rate) {
    if (o.ModeIndependent) {
        AdvancePhase(o, rate);
        o.Omega = StoreFinite(static_cast<double>(o.Omega) * static_cast<double>(o.SweepMul) +
                              static_cast<double>(o.SweepAdd));
        o.Amp = o.LeftOn ? o.AmpInit : 0.0f;
    }
    if (o.ModeAdd) {
        AdvancePhase(o, rate);
        o.Omega = StoreFinite(kTwoPi * static_cast<double>(o.FreqSummand) +
                              static_cast<double>(state.OscBank[0].Omega));
        o.Amp = o.LeftOn ? o.AmpInit : 0.0f;
    }
    if (o.ModeMultiply) {
        AdvancePhase(o, rate);
        o.Omega = StoreFinite(static_cast<double>(state.OscBank[0].Omega) *
                              static_cast<double>(o.FreqFactor));
        o.Amp = o.LeftOn ? o.AmpInit : 0.0f;
    }
}

inline void WrapPhase(TOscillator& o) {
    if (static_cast<double>(o.Phase) > kTwoPi)
        o.Phase = static_cast<float>(static_cast<double>(o.Phase) - kTwoPi);
}

// sin of the phase; the sine of an infinity or a NaN is an invalid operation.
inline double PhaseSine(float phase) {
    if (!std::isfinite(phase))
        throw MathError(kInvalidOperation);
    return std::sin(static_cast<double>(phase));
}

inline double SquareFromSine(double sine) {
    return static_cast<float>(sine) >= 0.0f ? 1.0 : -1.0;
}

inline double TriangleFromSine(double sine) {
    const double s = static_cast<float>(sine);
    if (s == 1.0 || s == -1.0)
        return s;
    return static_cast<float>(kTwoOverPi * std::atan(s / std::sqrt(1.0 - s * s)));
}

// An unknown waveform leaves the oscillator silent: it adds nothing at all.
inline bool IsKnownWave(const TOscillator& o) {
    return static_cast<std::uint32_t>(o.WaveIndex) <= kPinkWave;
}

// The waveform value at the oscillator's phase; 0 for an unknown waveform.
inline double WaveValue(EngineState& state, const TOscillator& o) {
    switch (o.WaveIndex) {
    case kSineWave:
        return PhaseSine(o.Phase);
    case kSquareWave:
        return SquareFromSine(PhaseSine(o.Phase));
    case kTriangleWave:
        return TriangleFromSine(PhaseSine(o.Phase));
    case kWhiteWave:
        return WhiteNoise(state.Random);
    case static_cast<std::int32_t>(kPinkWave):
        return PinkNoise(state, state.SampleCounter);
    default:
        return 0.0;
    }
}

// The channel sum is a float, rounded after every oscillator.
inline float AddContribution(float sum, double value, float amp) {
    return static_cast<float>(static_cast<double>(sum) + value * static_cast<double>(amp));
}

// x rounded to the nearest integer, ties to even, as nearbyint rounds it in
// the default rounding mode, without a library call: below 2^52 in magnitude
// adding and taking away 2^52 (with x's sign) leaves the rounded value; from
// 2^52 on every double is an integer already (NaN and infinities pass).
inline double RoundHalfEven(double x) {
    const double shift = std::copysign(0x1p52, x);
    return std::fabs(x) < 0x1p52 ? (x + shift) - shift : x;
}

// sum × 32767 / count, rounded half to even and held to the 16-bit range: a
// sum beyond it (an amplitude above 0 dBFS, typed or from a file) gives the
// largest sample of its sign rather than wrapping round into full-scale noise.
// Every path to a sample (live, export, command line, the fast paths, the
// precise synthesis's double sums) ends here. False where SampleFromSum raises a fault: a sum that
// is not finite, or too far out to be an integer at all.
inline bool TrySampleFromSum(double sum, std::int32_t count, std::int16_t& sample) {
    const double scaled = RoundHalfEven(static_cast<double>(sum) * 32767.0 / count);
    if (!(std::fabs(scaled) < 0x1p63)) // infinities and NaN included
        return false;
    sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
    return true;
}

// The same sample; a sum that is not finite is an overflow (infinite) or an
// invalid operation (NaN), and so is a value that is not an integer of 64 bits.
inline std::int16_t SampleFromSum(double sum, std::int32_t count) {
    if (std::isinf(sum))
        throw MathError(kOverflow);
    std::int16_t sample = 0;
    if (!TrySampleFromSum(sum, count, sample))
        throw MathError(kInvalidOperation);
    return sample;
}

} // namespace orvane::synthesis_detail
