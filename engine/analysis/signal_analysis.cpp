// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/signal_analysis.h"

#include <algorithm>

namespace orvane {

// At least one channel is kept even for 0 or a negative count, because Finish reads
// spectra_.front(). meters_ is sized from channels_, which the class declares earlier and so
// initialises first.
SignalAnalyzer::SignalAnalyzer(std::int32_t rate, int channels, std::size_t spectrumSize)
    : rate_(rate), channels_(static_cast<std::size_t>(std::max(channels, 1))), meters_(channels_) {
    // With the default of 0, a rate of 44100 Hz gives 16384 samples, whose bins are 2.69 Hz wide.
    const std::size_t size =
        spectrumSize != 0 ? spectrumSize : SpectrumSizeFor(rate, kAnalysisBinHz);
    spectra_.reserve(channels_);
    for (std::size_t c = 0; c < channels_; ++c)
        spectra_.push_back(std::make_unique<SpectrumAverage>(size));
}

// Integer samples: the meters count the format's own limits, the spectra
// take the samples scaled to full scale 1.0.
template <class Sample, class MeterAdd>
void SignalAnalyzer::AddIntegers(const Sample* interleaved, std::size_t frames, float fullScale,
                                 MeterAdd meterAdd) {
    // One buffer serves all channels in turn. It keeps its capacity between pieces, so pieces of
    // equal length allocate only once.
    scratch_.resize(frames);
    // Channel c starts at interleaved + c and advances by channels_, so the meter reads it in
    // place; the spectrum gets the scaled copy.
    for (std::size_t c = 0; c < channels_; ++c) {
        (meters_[c].*meterAdd)(interleaved + c, frames, channels_);
        for (std::size_t i = 0; i < frames; ++i)
            scratch_[i] = static_cast<float>(interleaved[i * channels_ + c]) / fullScale;
        spectra_[c]->Add(scratch_.data(), frames);
    }
    frames_ += frames;
}

void SignalAnalyzer::Add(const std::int16_t* interleaved, std::size_t frames) {
    using Add16 = void (LevelMeter::*)(const std::int16_t*, std::size_t, std::size_t);
    // LevelMeter::Add is overloaded, so the cast has to pick the 16-bit version before the
    // template can deduce MeterAdd.
    AddIntegers(interleaved, frames, 32768.0f, static_cast<Add16>(&LevelMeter::Add));
}

void SignalAnalyzer::AddPcm24(const std::int32_t* interleaved, std::size_t frames) {
    AddIntegers(interleaved, frames, 8388608.0f, &LevelMeter::AddPcm24);
}

void SignalAnalyzer::Add(const float* interleaved, std::size_t frames) {
    for (std::size_t c = 0; c < channels_; ++c) {
        meters_[c].Add(interleaved + c, frames, channels_);
        spectra_[c]->Add(interleaved + c, frames, channels_);
    }
    frames_ += frames;
}

// Call this after the last Add: for a signal shorter than one block, MeanPower adds the short
// block to its sums, and frames added later would be averaged with it.
SignalReport SignalAnalyzer::Finish(std::size_t maxPeaks) {
    SignalReport report;
    report.rate = rate_;
    report.frames = frames_;
    report.binHz = static_cast<double>(rate_) / static_cast<double>(spectra_.front()->Size());
    // The lower limit of 1 avoids dividing by zero without frames. For 4410 frames at 44100 Hz and
    // blocks of 16384, the resolution is 10 Hz while the bins stay 2.69 Hz apart.
    const auto analysed =
        std::min<std::uint64_t>(std::max<std::uint64_t>(frames_, 1), spectra_.front()->Size());
    report.resolutionHz = static_cast<double>(rate_) / static_cast<double>(analysed);
    for (std::size_t c = 0; c < channels_; ++c) {
        ChannelReport channel;
        channel.peakDbfs = meters_[c].PeakDbfs();
        channel.rmsDbfs = meters_[c].RmsDbfs();
        channel.clipped = meters_[c].Clipped();
        channel.spectrumPower = spectra_[c]->MeanPower();
        channel.peaks = FindSpectralPeaks(channel.spectrumPower, report.binHz, maxPeaks);
        report.channels.push_back(std::move(channel));
    }
    return report;
}

} // namespace orvane
