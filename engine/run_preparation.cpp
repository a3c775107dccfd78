// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/run_preparation.h"

#include "engine/engine_error.h"
#include "engine/precise_synthesis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace orvane {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A prepared value is stored as float; one that does not fit (or is not a
// number) would only fail later, in the middle of the output.
float StoreFinite(double value) {
    const float stored = static_cast<float>(value);
    if (std::isnan(stored))
        throw MathError(kInvalidOperation);
    if (std::isinf(stored))
        throw MathError(kOverflow);
    return stored;
}

// A division whose zero divisor is a fault, as on the platform: 0/0 is an
// invalid operation, anything else over 0 a division by zero.
double CheckedDivide(double numerator, double denominator) {
    if (denominator == 0.0) {
        if (numerator == 0.0 || std::isnan(numerator))
            throw MathError(kInvalidOperation);
        throw MathError(kDivisionByZero);
    }
    return numerator / denominator;
}

// The natural logarithm of a frequency: of 0 a division by zero, of a
// negative number an invalid operation.
double CheckedLog(double value) {
    if (value == 0.0)
        throw MathError(kDivisionByZero);
    if (value < 0.0)
        throw MathError(kInvalidOperation);
    return std::log(value);
}

// Duration × SampleRate rounded half to even. A period that does not fit the
// 32-bit counter (or is not a number) is an invalid operation rather than a
// wrapped length; a period of no samples at all cannot be swept.
std::int32_t PeriodLength(double durationSeconds, std::int32_t sampleRate) {
    const double samples = std::nearbyint(durationSeconds * sampleRate);
    if (!(samples >= std::numeric_limits<std::int32_t>::min() &&
          samples <= std::numeric_limits<std::int32_t>::max()))
        throw MathError(kInvalidOperation);
    return static_cast<std::int32_t>(samples);
}

} // namespace

void PrepareRun(EngineState& state, double durationSeconds) {
    state.SampleCounter = 0;
    state.PeriodSamples = PeriodLength(durationSeconds, state.SampleRate);
    if (state.PeriodSamples == 0)
        throw MathError(kInvalidOperation);

    const double steps = static_cast<double>(state.PeriodSamples) - 1.0;
    const int live = std::clamp<std::int32_t>(state.OscCount, 0, MaxOsc);
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        const double freqInit = o.FreqInit;
        const double freqFinal = o.FreqFinal;
        o.Omega = StoreFinite(kTwoPi * freqInit);
        o.Amp = 1.0f;
        o.Phase = StoreFinite(static_cast<double>(o.PhaseDeg) / 180.0 * std::numbers::pi);
        if (o.LogSweep) {
            const double lnFinal = CheckedLog(freqFinal);
            const double lnInit = CheckedLog(freqInit);
            o.SweepMul = StoreFinite(std::exp(CheckedDivide(lnFinal - lnInit, steps)));
            o.SweepAdd = 0.0f;
        } else {
            o.SweepMul = 1.0f;
            o.SweepAdd = StoreFinite(CheckedDivide((freqFinal - freqInit) * kTwoPi, steps));
        }
    }
    PreparePreciseRun(state);
}

} // namespace orvane
