// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/spectral_peaks.h"

#include "engine/analysis/level_meter.h"

#include <algorithm>

namespace orvane {

std::vector<SpectralPeak> FindSpectralPeaks(const std::vector<double>& power, double binHz,
                                            std::size_t maxPeaks) {
    std::vector<SpectralPeak> peaks;
    const std::size_t bins = power.size();
    for (std::size_t k = 0; k < bins; ++k) {
        if (PowerToDbfs(power[k]) <= kSilenceDbfs)
            continue;
        // k is unsigned, so the subtraction would wrap near 0 Hz; bin 3 searches from bin 0.
        const std::size_t from = k >= kPeakHalfWidthBins ? k - kPeakHalfWidthBins : 0;
        const std::size_t to = std::min(bins - 1, k + kPeakHalfWidthBins);
        bool largest = true;
        // Strict to the left and lenient to the right, so that equal neighbours give one peak: of
        // bins 10 and 11 at the same power, 10 passes and 11 fails.
        for (std::size_t j = from; j <= to && largest; ++j)
            largest = j < k ? power[j] < power[k] : power[j] <= power[k];
        if (!largest)
            continue;
        double offset = 0.0;
        // The first and last bins lack a neighbour on one side and keep their own frequency.
        if (k > 0 && k + 1 < bins) {
            const double left = PowerToDbfs(power[k - 1]);
            const double centre = PowerToDbfs(power[k]);
            const double right = PowerToDbfs(power[k + 1]);
            const double curvature = left - 2.0 * centre + right;
            // Levels of -10, 0 and -4 dB give a curvature of -14 and an offset of 0.5 * -6 / -14 =
            // 0.21 bins, towards the louder right side. A flat top has no curvature to divide by
            // and stays at offset 0.
            if (curvature < 0.0)
                offset = std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
        }
        peaks.push_back({(static_cast<double>(k) + offset) * binHz, PowerToDbfs(power[k])});
    }
    std::stable_sort(peaks.begin(), peaks.end(), [](const SpectralPeak& a, const SpectralPeak& b) {
        return a.levelDbfs > b.levelDbfs;
    });
    // The sort has put the strongest peak in front, and the range is measured from it.
    if (!peaks.empty()) {
        const double floor = peaks.front().levelDbfs - kPeakRangeDb;
        std::erase_if(peaks, [floor](const SpectralPeak& p) { return p.levelDbfs < floor; });
    }
    if (peaks.size() > maxPeaks)
        peaks.resize(maxPeaks);
    return peaks;
}

} // namespace orvane
