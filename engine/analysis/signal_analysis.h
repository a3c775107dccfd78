// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/analysis/level_meter.h"
#include "engine/analysis/spectral_peaks.h"
#include "engine/analysis/spectrum.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

// The widest bin of the analysis of a whole signal: fine enough to tell
// tones 10 Hz apart at any rate.
inline constexpr double kAnalysisBinHz = 3.0;
inline constexpr std::size_t kDefaultPeakCount = 5;

struct ChannelReport {
    double peakDbfs = kSilenceDbfs;
    double rmsDbfs = kSilenceDbfs;
    std::uint64_t clipped = 0;         // samples at the limits
    std::vector<SpectralPeak> peaks;   // strongest first
    std::vector<double> spectrumPower; // mean power per bin, 0 Hz to half the rate
};

struct SignalReport {
    std::int32_t rate = 0;
    std::uint64_t frames = 0;
    double binHz = 0.0;        // the spectrum's bin spacing
    double resolutionHz = 0.0; // the blocks' own resolution: wider than a bin for a
                               // signal shorter than one block (padded with zeros)
    std::vector<ChannelReport> channels;
};

// The analysis of a whole signal, given in pieces of interleaved frames:
// per channel the levels of LevelMeter and the mean spectrum of
// SpectrumAverage with its strongest peaks. `orvane-cli analyze` reports it.
class SignalAnalyzer {
public:
    SignalAnalyzer(std::int32_t rate, int channels,
                   std::size_t spectrumSize = 0); // 0: SpectrumSizeFor(rate, kAnalysisBinHz)

    void Add(const std::int16_t* interleaved, std::size_t frames);
    void Add(const float* interleaved, std::size_t frames);
    void AddPcm24(const std::int32_t* interleaved, std::size_t frames);
    SignalReport Finish(std::size_t maxPeaks = kDefaultPeakCount);

private:
    template <class Sample, class MeterAdd>
    void AddIntegers(const Sample* interleaved, std::size_t frames, float fullScale,
                     MeterAdd meterAdd);

    std::int32_t rate_;
    std::size_t channels_;
    std::uint64_t frames_ = 0;
    std::vector<LevelMeter> meters_;
    std::vector<std::unique_ptr<SpectrumAverage>> spectra_; // not movable (FFTW plans)
    std::vector<float> scratch_; // one channel of a piece, in full-scale units
};

} // namespace orvane
