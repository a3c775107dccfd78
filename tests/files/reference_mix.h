// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A straightforward model of the mix for sine oscillators in their own mode
// (linear or no sweep), written from the description of the synthesis: every
// stored value is rounded to float, every expression is evaluated in double.
// It lets the tests compute expected samples without the engine's code.

#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane::test {

struct RefSine {
    double freqInit = 1000;  // Hz
    double freqFinal = 1000; // Hz
    double phaseDeg = 0;
    float amp = 1.0f;
    bool left = true;
    bool right = true;
    // run-time values, as the run preparation sets them
    float omega = 0;
    float sweepAdd = 0;
    float phase = 0;
};

inline constexpr double kTwoPi = 6.283185307179586476925286766559;
inline constexpr double kPi = 3.1415926535897932384626433832795;

// The run preparation for a linear sweep over periodSamples frames.
inline void RefPrepare(std::vector<RefSine>& oscs, std::int32_t periodSamples) {
    for (RefSine& o : oscs) {
        o.omega = static_cast<float>(kTwoPi * static_cast<float>(o.freqInit));
        o.phase = static_cast<float>(static_cast<float>(o.phaseDeg) / 180.0 * kPi);
        o.sweepAdd = static_cast<float>((static_cast<double>(static_cast<float>(o.freqFinal)) -
                                         static_cast<float>(o.freqInit)) *
                                        kTwoPi / (periodSamples - 1.0));
    }
}

inline std::int16_t RefToSample(float sum, int oscCount) {
    const double v = std::nearbyint(static_cast<double>(sum) * 32767.0 / oscCount);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int64_t>(v)));
}

// One frame: the left pass advances every oscillator, the right one reads.
inline void RefFrame(std::vector<RefSine>& oscs, std::int32_t sampleRate, std::int16_t& left,
                     std::int16_t& right) {
    float sum = 0;
    for (RefSine& o : oscs) {
        o.phase = static_cast<float>(static_cast<double>(o.phase) +
                                     static_cast<double>(o.omega) / sampleRate);
        o.omega = static_cast<float>(static_cast<double>(o.omega) * 1.0 + o.sweepAdd);
        if (o.phase > kTwoPi)
            o.phase = static_cast<float>(o.phase - kTwoPi);
        if (o.left)
            sum = static_cast<float>(sum + std::sin(static_cast<double>(o.phase)) * o.amp);
    }
    left = RefToSample(sum, static_cast<int>(oscs.size()));
    sum = 0;
    for (RefSine& o : oscs) {
        const float amp = o.right ? o.amp : 0.0f;
        sum = static_cast<float>(sum + std::sin(static_cast<double>(o.phase)) * amp);
    }
    right = RefToSample(sum, static_cast<int>(oscs.size()));
}

// Little-endian 16-bit sample at byte offset of a file's bytes.
inline std::int16_t SampleAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

} // namespace orvane::test
