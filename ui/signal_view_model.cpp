// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/signal_view_model.h"

#include "engine/analysis/level_meter.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// Turns interleaved stereo frames into meter readings, a triggered scope stretch and spectrum
// levels per channel. SetRate builds the analyzer and sizes the spectrum buffers, and Resize then
// derives the input length and the scope's length from the analyzer and the time base. Update
// fills the buffers that the accessors return by reference, so what a caller reads changes with
// the next Update.
SignalViewModel::SignalViewModel(std::int32_t rate) {
    SetRate(rate);
}

SignalViewModel::~SignalViewModel() = default;

void SignalViewModel::SetRate(std::int32_t rate) {
    // The floor keeps the rate above the initial 0, so the constructor's call gets past the early
    // return and the analyzer exists before other methods use it.
    rate = std::max(rate, 1000);
    if (rate == rate_)
        return;
    rate_ = rate;
    analyzer_ = std::make_unique<SpectrumAnalyzer>(SpectrumSizeFor(rate_, kViewBinHz));
    power_.assign(analyzer_->Bins(), 0.0);
    for (int c = 0; c < kChannels; ++c) {
        spectrum_[c].assign(analyzer_->Bins(), static_cast<float>(kSilenceDbfs));
        held_[c].assign(analyzer_->Bins(), static_cast<float>(kSilenceDbfs));
    }
    Resize();
    ResetHolds();
}

void SignalViewModel::SetTimeBaseMs(double ms) {
    timeBaseMs_ = std::clamp(ms, 1.0, 50.0);
    Resize();
}

// Switching the hold on or off restarts the held levels from the present spectrum, so old peaks do
// not come back.
void SignalViewModel::SetSpectrumHold(bool on) {
    spectrumHold_ = on;
    for (int c = 0; c < kChannels; ++c)
        held_[c] = spectrum_[c];
}

// Room for the spectrum's block and for the scope's stretch behind a search
// of as long again for its trigger.
void SignalViewModel::Resize() {
    // At 48000 Hz and 10 ms the span is 480 frames, so at least 960 are wanted. The lower limits,
    // 1000 Hz and 1 ms, still leave one sample.
    const auto span = static_cast<std::size_t>(std::lround(rate_ * timeBaseMs_ / 1000.0));
    wanted_ = std::max(analyzer_->Size(), 2 * span);
    for (int c = 0; c < kChannels; ++c) {
        samples_[c].assign(wanted_, 0.0f);
        scope_[c].assign(span, 0.0f);
    }
}

void SignalViewModel::ResetHolds() {
    for (int c = 0; c < kChannels; ++c) {
        meters_[c] = MeterReading{};
        holdAge_[c] = clipAge_[c] = 0.0;
        std::fill(held_[c].begin(), held_[c].end(), static_cast<float>(kSilenceDbfs));
    }
}

void SignalViewModel::Update(const std::int16_t* interleaved, std::size_t count,
                             double elapsedSeconds, std::size_t meterFrames) {
    count = std::min(count, wanted_);
    if (meterFrames == 0)
        meterFrames = static_cast<std::size_t>(rate_ * kMeterSeconds);
    // Keeps the meter's start pointer inside the given frames when fewer arrive than it should
    // measure.
    meterFrames = std::min(meterFrames, count);
    for (int c = 0; c < kChannels; ++c) {
        for (std::size_t i = 0; i < count; ++i)
            samples_[c][i] = static_cast<float>(interleaved[2 * i + c]) / 32768.0f;

        LevelMeter meter;
        meter.Add(interleaved + 2 * (count - meterFrames) + c, meterFrames, 2);
        MeterReading& m = meters_[c];
        m.peakDbfs = meter.PeakDbfs();
        m.rmsDbfs = meter.RmsDbfs();
        holdAge_[c] += elapsedSeconds;
        if (m.peakDbfs >= m.holdDbfs) {
            m.holdDbfs = m.peakDbfs;
            holdAge_[c] = 0.0;
        } else if (holdAge_[c] > kPeakHoldSeconds) {
            // Past the hold time the mark falls by 20 dB a second, 1 dB for a step of 0.05 s, and
            // stops at the present peak.
            m.holdDbfs = std::max(m.peakDbfs, m.holdDbfs - kPeakFallDbPerSecond * elapsedSeconds);
        }
        clipAge_[c] = meter.Clipped() > 0 ? 0.0 : clipAge_[c] + elapsedSeconds;
        m.clipped = meter.Clipped() > 0 || (m.clipped && clipAge_[c] < kClipHoldSeconds);
    }

    // The scope: the latest rising zero crossing of the left channel that
    // leaves a whole stretch behind it.
    const std::size_t span = scope_[0].size();
    std::size_t start = count > span ? count - span : 0;
    triggered_ = false;
    // With 960 frames and a span of 480, i runs from 480 down to 1: a whole span follows the
    // crossing, and left[i - 1] stays in range. Without a crossing, the newest span is shown.
    if (count >= 2 * span && span > 0) {
        const std::vector<float>& left = samples_[0];
        for (std::size_t i = count - span; i > count - 2 * span; --i)
            if (left[i - 1] < 0.0f && left[i] >= 0.0f) {
                start = i;
                triggered_ = true;
                break;
            }
    }
    // One start for both channels keeps their phase relation; a short input is padded with zeros
    // at its end.
    for (int c = 0; c < kChannels; ++c)
        for (std::size_t i = 0; i < span; ++i)
            scope_[c][i] = start + i < count ? samples_[c][start + i] : 0.0f;

    // The spectrum of the newest block.
    const std::size_t block = std::min(count, analyzer_->Size());
    for (int c = 0; c < kChannels; ++c) {
        if (block == 0) {
            std::fill(spectrum_[c].begin(), spectrum_[c].end(), static_cast<float>(kSilenceDbfs));
            continue;
        }
        analyzer_->Analyze(samples_[c].data() + (count - block), block, 1, power_.data());
        for (std::size_t k = 0; k < power_.size(); ++k) {
            const auto level = static_cast<float>(PowerToDbfs(power_[k]));
            spectrum_[c][k] = level;
            if (spectrumHold_)
                held_[c][k] = std::max(held_[c][k], level);
        }
    }
}

double SignalViewModel::BinHz() const {
    return analyzer_->BinHz(rate_);
}

double SignalViewModel::LevelAt(int channel, double hz) const {
    const auto& levels = spectrum_[channel];
    // Frequencies outside the spectrum read the first or last bin. With bins 10 Hz apart, 1004 Hz
    // reads bin 100.
    const auto k = static_cast<std::size_t>(
        std::clamp(std::lround(hz / BinHz()), 0L, static_cast<long>(levels.size()) - 1));
    return levels[k];
}

// Gives an index, to be multiplied by BinHz() for the frequency; among equal levels the lowest bin
// wins.
std::size_t SignalViewModel::StrongestBin(int channel) const {
    const auto& levels = spectrum_[channel];
    return static_cast<std::size_t>(std::max_element(levels.begin(), levels.end()) -
                                    levels.begin());
}

} // namespace orvane
