// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <fftw3.h>
#include <new>
#include <numbers>

namespace orvane {

// Doubles the size until the bins are narrow enough or 65536 is reached. At that limit they may
// still be wider than asked: 96000 Hz with 1 Hz wanted ends at 1.46 Hz.
std::size_t SpectrumSizeFor(std::int32_t sampleRate, double maxBinHz) {
    std::size_t size = 256;
    while (size < 65536 && static_cast<double>(sampleRate) / static_cast<double>(size) > maxBinHz)
        size *= 2;
    return size;
}

// A size of at least 2 gives at least two bins, so 0 Hz and half the rate are separate bins.
SpectrumAnalyzer::SpectrumAnalyzer(std::size_t size) : size_(std::max<std::size_t>(size, 2)) {
    window_ = fftwf_alloc_real(size_);
    input_ = fftwf_alloc_real(size_);
    output_ = fftwf_alloc_complex(Bins());
    if (!window_ || !input_ || !output_)
        throw std::bad_alloc();
    // FFTW_ESTIMATE: planning by measuring would cost far more than the few
    // transforms a plan is used for, and it overwrites the arrays.
    plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(size_), input_,
                                  static_cast<fftwf_complex*>(output_), FFTW_ESTIMATE);
    if (!plan_)
        throw std::bad_alloc();
    // Prepared for full blocks, so Analyze computes cosines again only when the length changes.
    ShapeWindow(size_);
}

// The plan refers to the input and output arrays, so it goes before them.
SpectrumAnalyzer::~SpectrumAnalyzer() {
    fftwf_destroy_plan(plan_);
    fftwf_free(output_);
    fftwf_free(input_);
    fftwf_free(window_);
}

void SpectrumAnalyzer::ShapeWindow(std::size_t length) {
    // The five-term flat-top window (periodic form): scalloping loss under
    // 0.02 dB, side lobes below -93 dB.
    constexpr double a[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
    double sum = 0.0;
    for (std::size_t n = 0; n < length; ++n) {
        const double x =
            2.0 * std::numbers::pi * static_cast<double>(n) / static_cast<double>(length);
        const double w = a[0] - a[1] * std::cos(x) + a[2] * std::cos(2 * x) -
                         a[3] * std::cos(3 * x) + a[4] * std::cos(4 * x);
        window_[n] = static_cast<float>(w);
        sum += w;
    }
    windowLength_ = length;
    // A real sine of amplitude A splits into halves at its positive and negative frequency, hence
    // the 2. Over 16384 samples the window sums to about 3532, a gain of about 0.00057. A length
    // of 0 gives gain 0 instead of a division by zero.
    windowGain_ = sum > 0.0 ? 2.0 / sum : 0.0;
}

void SpectrumAnalyzer::Analyze(const float* samples, std::size_t count, std::size_t stride,
                               double* power) {
    // Samples beyond Size() are ignored.
    count = std::min(count, size_);
    if (count != windowLength_)
        ShapeWindow(count);
    for (std::size_t n = 0; n < count; ++n)
        input_[n] = samples[n * stride] * window_[n];
    // Clears what a longer block before this one left behind the new samples.
    std::fill(input_ + count, input_ + size_, 0.0f);
    fftwf_execute(plan_);

    const auto* bins = static_cast<const fftwf_complex*>(output_);
    const std::size_t last = Bins() - 1;
    for (std::size_t k = 0; k <= last; ++k) {
        // 0 Hz and half the rate have no mirror image: half the gain there.
        const double gain = (k == 0 || k == last) ? windowGain_ / 2.0 : windowGain_;
        // The gain is applied before squaring: a sine of amplitude 0.5 in the middle of a bin
        // reads 0.25, which is -6.02 dBFS.
        const double re = bins[k][0] * gain;
        const double im = bins[k][1] * gain;
        power[k] = re * re + im * im;
    }
}

// The buffers take their lengths from analyzer_, which may have raised the size, so it must stay
// declared before them.
SpectrumAverage::SpectrumAverage(std::size_t size)
    : analyzer_(size), pending_(analyzer_.Size()), block_(analyzer_.Bins()),
      sum_(analyzer_.Bins()) {}

// Pieces may have any length. With a size of 1024, adding 1500 samples analyses the first 1024,
// keeps 512 of them and appends the other 476, leaving 988 pending.
void SpectrumAverage::Add(const float* samples, std::size_t count, std::size_t stride) {
    const std::size_t size = analyzer_.Size();
    while (count > 0) {
        const std::size_t take = std::min(count, size - pendingCount_);
        for (std::size_t i = 0; i < take; ++i)
            pending_[pendingCount_ + i] = samples[i * stride];
        pendingCount_ += take;
        samples += take * stride;
        count -= take;
        if (pendingCount_ == size) {
            AnalyzePending();
            // Half overlap: the second half starts the next block.
            std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(size / 2), pending_.end(),
                      pending_.begin());
            // Written this way to match the copy for odd sizes too: of 5 samples, 3 are kept. It
            // stays below the size, so the next pass has room and the loop ends.
            pendingCount_ = size - size / 2;
        }
    }
}

void SpectrumAverage::AnalyzePending() {
    analyzer_.Analyze(pending_.data(), pendingCount_, 1, block_.data());
    for (std::size_t k = 0; k < sum_.size(); ++k)
        sum_[k] += block_[k];
    ++blocks_;
}

// Once a full block has been analysed, samples still pending that fill no further block do not
// enter the mean.
std::vector<double> SpectrumAverage::MeanPower() {
    if (blocks_ == 0 && pendingCount_ > 0)
        AnalyzePending(); // shorter than one block: the samples there are
    std::vector<double> mean(sum_.size(), 0.0);
    if (blocks_ > 0)
        for (std::size_t k = 0; k < sum_.size(); ++k)
            mean[k] = sum_[k] / static_cast<double>(blocks_);
    return mean;
}

} // namespace orvane
