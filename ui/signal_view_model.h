// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/analysis/spectrum.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

// One channel's level meter: the levels of the latest frames, the peak held
// for a while, and whether a clipped sample came lately.
struct MeterReading {
    double peakDbfs = -200.0;
    double rmsDbfs = -200.0;
    double holdDbfs = -200.0;
    bool clipped = false;
};

// What the signal view shows, computed from the frames being heard: per
// channel the meter, a stretch for the oscilloscope that starts at a rising
// zero crossing of the left channel, and the spectrum (the analysis of the
// engine: flat-top window, dBFS) with an optional peak hold. Plain C++, so
// that its values can be read by tests and benchmarks without painting.
// Update allocates nothing; SetRate allocates for a new rate.
class SignalViewModel {
public:
    static constexpr int kChannels = 2;
    // The widest spectrum bin the view uses: a picture's spectrum is one block.
    static constexpr double kViewBinHz = 12.0;
    // The meters measure the latest stretch of this length.
    static constexpr double kMeterSeconds = 0.05;
    static constexpr double kPeakHoldSeconds = 1.5;
    static constexpr double kPeakFallDbPerSecond = 20.0;
    static constexpr double kClipHoldSeconds = 2.0;

    explicit SignalViewModel(std::int32_t rate);
    ~SignalViewModel();

    void SetRate(std::int32_t rate);
    std::int32_t Rate() const { return rate_; }
    // Milliseconds across the oscilloscope: 1 to 50.
    void SetTimeBaseMs(double ms);
    double TimeBaseMs() const { return timeBaseMs_; }
    void SetSpectrumHold(bool on);
    bool SpectrumHold() const { return spectrumHold_; }

    // Frames Update wants (the newest last).
    std::size_t FramesWanted() const { return wanted_; }
    // count interleaved stereo frames (at most FramesWanted()), the newest
    // last; elapsedSeconds since the picture before, for the held values;
    // meterFrames: how many of the newest the meters measure (0: kMeterSeconds).
    void Update(const std::int16_t* interleaved, std::size_t count, double elapsedSeconds,
                std::size_t meterFrames = 0);
    // Forgets every held value.
    void ResetHolds();

    const MeterReading& Meter(int channel) const { return meters_[channel]; }
    // The oscilloscope's samples (full scale 1.0), oldest first.
    const std::vector<float>& Scope(int channel) const { return scope_[channel]; }
    bool Triggered() const { return triggered_; }
    // Level per bin from 0 Hz to half the rate, dBFS.
    const std::vector<float>& Spectrum(int channel) const { return spectrum_[channel]; }
    const std::vector<float>& SpectrumPeaks(int channel) const { return held_[channel]; }
    double BinHz() const;
    // The level of the bin nearest to hz (the cursor's read-out).
    double LevelAt(int channel, double hz) const;
    // The strongest bin's frequency and level.
    std::size_t StrongestBin(int channel) const;

private:
    void Resize();

    std::int32_t rate_ = 0;
    double timeBaseMs_ = 10.0;
    bool spectrumHold_ = false;
    std::size_t wanted_ = 0;
    std::unique_ptr<SpectrumAnalyzer> analyzer_;
    std::vector<float> samples_[kChannels]; // one channel of the frames, full scale 1.0
    std::vector<double> power_;
    MeterReading meters_[kChannels];
    double holdAge_[kChannels] = {};
    double clipAge_[kChannels] = {};
    std::vector<float> scope_[kChannels];
    bool triggered_ = false;
    std::vector<float> spectrum_[kChannels];
    std::vector<float> held_[kChannels];
};

} // namespace orvane
