// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/level_meter.h"

#include <algorithm>
#include <cmath>

namespace orvane {

double AmplitudeToDbfs(double magnitude) {
    return PowerToDbfs(magnitude * magnitude);
}

double PowerToDbfs(double power) {
    // Below the floor's power (1e-20) everything is silence, so the floor is
    // a bound and not a value a quiet signal could compute on its own.
    if (!(power > 1e-20))
        return kSilenceDbfs;
    return 10.0 * std::log10(power);
}

namespace {

// Integer samples of `bits` bits: full scale is 2^(bits-1); a sample at
// either limit counts as clipped.
template <int Bits, class Sample>
void AddIntegers(const Sample* samples, std::size_t count, std::size_t stride, double& peak,
                 double& sumOfSquares, std::uint64_t& clipped) {
    constexpr std::int32_t kHighest = (1 << (Bits - 1)) - 1;
    constexpr double kScale = 1.0 / (kHighest + 1.0);
    std::int32_t largest = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t s = samples[i * stride];
        largest = std::max(largest, s < 0 ? -s : s);
        sum += static_cast<double>(s) * s;
        clipped += (s >= kHighest || s <= -kHighest - 1) ? 1 : 0;
    }
    peak = std::max(peak, largest * kScale);
    sumOfSquares += sum * kScale * kScale;
}

} // namespace

void LevelMeter::Add(const std::int16_t* samples, std::size_t count, std::size_t stride) {
    AddIntegers<16>(samples, count, stride, peak_, sumOfSquares_, clipped_);
    count_ += count;
}

void LevelMeter::AddPcm24(const std::int32_t* samples, std::size_t count, std::size_t stride) {
    AddIntegers<24>(samples, count, stride, peak_, sumOfSquares_, clipped_);
    count_ += count;
}

void LevelMeter::Add(const float* samples, std::size_t count, std::size_t stride) {
    double largest = 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double s = samples[i * stride];
        const double magnitude = std::fabs(s);
        largest = std::max(largest, magnitude);
        sum += s * s;
        clipped_ += magnitude >= 1.0 ? 1 : 0;
    }
    peak_ = std::max(peak_, largest);
    sumOfSquares_ += sum;
    count_ += count;
}

double LevelMeter::Rms() const {
    return count_ == 0 ? 0.0 : std::sqrt(sumOfSquares_ / static_cast<double>(count_));
}

} // namespace orvane
