// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <vector>

namespace orvane {

struct SpectralPeak {
    double frequencyHz = 0.0;
    double levelDbfs = 0.0;
};

// Bins on either side within which a peak must be the largest: the flat-top
// window's main lobe, so that one sine gives one peak.
inline constexpr std::size_t kPeakHalfWidthBins = 5;
// Peaks further below the strongest are left out: the window's side lobes
// (below -93 dB) are no peaks of the signal.
inline constexpr double kPeakRangeDb = 80.0;

// The strongest peaks of a power spectrum (bins from 0 Hz, binHz apart), at
// most maxPeaks, strongest first. A peak is a bin no other bin within
// kPeakHalfWidthBins exceeds (the first of equal ones) and not more than
// kPeakRangeDb below the strongest; its level is the bin's, its frequency
// lies between the bins as a parabola through it and its neighbours (in dB)
// puts it. Silence has no peaks.
std::vector<SpectralPeak> FindSpectralPeaks(const std::vector<double>& power, double binHz,
                                            std::size_t maxPeaks);

} // namespace orvane
