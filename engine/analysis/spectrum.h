// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct fftwf_plan_s;

namespace orvane {

// The smallest power-of-two transform length, from 256 to 65536, whose bins
// are at most maxBinHz wide at sampleRate.
std::size_t SpectrumSizeFor(std::int32_t sampleRate, double maxBinHz);

// The spectrum of one block of samples: a real FFT (FFTW, single precision)
// under a flat-top window. The flat top keeps the level of a sine within a
// few hundredths of a dB wherever its frequency falls between two bins, and
// the window's coherent gain is divided out, so that a sine of amplitude A
// reads A^2 as power (a sine at -6 dBFS reads -6 dBFS) in the bin nearest to
// it. Its main lobe is about five bins to either side.
//
// Everything is allocated by the constructor; Analyze allocates nothing, so
// the view may call it for every picture. Not copyable (it owns an FFTW plan).
class SpectrumAnalyzer {
public:
    explicit SpectrumAnalyzer(std::size_t size);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    std::size_t Size() const { return size_; }
    std::size_t Bins() const { return size_ / 2 + 1; } // 0 Hz to half the rate
    double BinHz(std::int32_t sampleRate) const {
        return static_cast<double>(sampleRate) / static_cast<double>(size_);
    }

    // count (1..Size()) samples taken every stride elements, windowed over
    // their own length and padded with zeros: power[0 .. Bins()) receives the
    // amplitude-corrected power of every bin (full scale 1.0).
    void Analyze(const float* samples, std::size_t count, std::size_t stride, double* power);

private:
    void ShapeWindow(std::size_t length);

    std::size_t size_;
    std::size_t windowLength_ = 0;
    double windowGain_ = 1.0; // 2 / (sum of the window) for the bins between 0 Hz and half the rate
    float* window_ = nullptr;
    float* input_ = nullptr;
    void* output_ = nullptr; // fftwf_complex[Bins()]
    fftwf_plan_s* plan_ = nullptr;
};

// The mean power spectrum of a long signal (Welch's method): blocks of the
// analyzer's size, each overlapping the one before by half, their powers
// averaged. A signal shorter than one block is analysed as one short block.
class SpectrumAverage {
public:
    explicit SpectrumAverage(std::size_t size);

    void Add(const float* samples, std::size_t count, std::size_t stride = 1);
    // The mean power of every bin; zeros without samples.
    std::vector<double> MeanPower();
    std::size_t Size() const { return analyzer_.Size(); }

private:
    void AnalyzePending();

    SpectrumAnalyzer analyzer_;
    std::vector<float> pending_; // the samples of the block being collected
    std::size_t pendingCount_ = 0;
    std::vector<double> block_;
    std::vector<double> sum_;
    std::size_t blocks_ = 0;
};

} // namespace orvane
