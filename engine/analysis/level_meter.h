// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

// Levels are in dBFS: 0 dBFS is a sample of magnitude 1.0 (32768 in 16-bit).
// A sine of amplitude 0.5 thus peaks at -6.02 dBFS and has an RMS level of
// -9.03 dBFS. Silence reads kSilenceDbfs rather than minus infinity, so that
// every level can be written as a plain number (text, JSON, CSV).
inline constexpr double kSilenceDbfs = -200.0;

// 20 log10(magnitude), kSilenceDbfs for 0 and anything below it.
double AmplitudeToDbfs(double magnitude);
// 10 log10(power), kSilenceDbfs for 0 and anything below it.
double PowerToDbfs(double power);

// Peak, RMS and clipped samples of one channel. The samples come as 16-bit
// integers (a sample at -32768 or 32767 is clipped) or as floats in full-scale
// units (a sample at or beyond +-1.0 is clipped), taken every `stride`
// elements, so that one channel of interleaved frames can be read in place.
class LevelMeter {
public:
    void Add(const std::int16_t* samples, std::size_t count, std::size_t stride = 1);
    void Add(const float* samples, std::size_t count, std::size_t stride = 1);
    // 24-bit samples (-8388608 .. 8388607) held in 32 bits.
    void AddPcm24(const std::int32_t* samples, std::size_t count, std::size_t stride = 1);
    void Reset() { *this = LevelMeter(); }

    std::uint64_t Samples() const { return count_; }
    std::uint64_t Clipped() const { return clipped_; }
    double Peak() const { return peak_; } // magnitude, full scale 1.0
    double Rms() const;                   // full scale 1.0; 0 without samples
    double PeakDbfs() const { return AmplitudeToDbfs(peak_); }
    double RmsDbfs() const { return AmplitudeToDbfs(Rms()); }

private:
    double peak_ = 0.0;
    double sumOfSquares_ = 0.0;
    std::uint64_t count_ = 0;
    std::uint64_t clipped_ = 0;
};

} // namespace orvane
