// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The judge of the precise synthesis: the closed forms of the sweeps,
// evaluated independently in long double. A phase is in cycles; the phase
// after m steps of a sweep is the start phase plus the sum of the first m
// frequencies over the rate.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace orvane::test {

struct SweepModel {
    long double rate;
    long double startCycles; // start phase in cycles
    long double f0;          // Hz at step 0
    long double step;        // Hz per frame, or ln(ratio) per frame
    bool log = false;

    // A sweep from init to final over a period of `period` frames.
    static SweepModel Over(long double rate, long double phaseDeg, long double init,
                           long double final, std::int64_t period, bool log) {
        const long double steps = static_cast<long double>(period - 1);
        return {rate, phaseDeg / 360.0L, init,
                log ? (std::log(final) - std::log(init)) / steps : (final - init) / steps, log};
    }

    long double Frequency(long double m) const {
        return log ? f0 * std::exp(m * step) : f0 + m * step;
    }
    // Σ of the first m frequencies (Hz × frames).
    long double Sum(long double m) const {
        if (log)
            return step == 0 ? m * f0 : f0 * std::expm1(m * step) / std::expm1(step);
        return m * f0 + step * m * (m - 1) / 2;
    }
    long double Cycles(long double m) const { return startCycles + Sum(m) / rate; }
};

inline long double SineOfCycles(long double cycles) {
    const long double fraction = cycles - std::floor(cycles);
    return std::sin(2 * std::numbers::pi_v<long double> * fraction);
}

// The phase distance of two phases in radians, the nearest way round.
inline long double PhaseDistance(long double cyclesA, long double cyclesB) {
    long double d = cyclesA - cyclesB;
    d -= std::nearbyint(d);
    return std::fabs(2 * std::numbers::pi_v<long double> * d);
}

// The frequency of a sine through three consecutive samples (Hz):
// x[n−1] + x[n+1] = 2·cos(2πf/rate)·x[n]. Exact for a steady sine; for a
// sweep the middle sample's frequency up to the change over one frame.
inline long double FrequencyFromSamples(long double before, long double at, long double after,
                                        long double rate) {
    return std::acos((before + after) / (2 * at)) * rate / (2 * std::numbers::pi_v<long double>);
}

} // namespace orvane::test
