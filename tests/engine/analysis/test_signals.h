// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Signals whose spectrum and levels are known without the analysis: sines,
// seeded white noise, and pink noise made in the frequency domain (every bin
// the power 1/f, random phases), so that its slope is exact by construction.

#include <cmath>
#include <cstddef>
#include <fftw3.h>
#include <numbers>
#include <random>
#include <vector>

namespace orvane::test {

struct Tone {
    double hz;
    double dbfs;
};

// Interleaved frames; tones[c] play in channel c (one list per channel).
inline std::vector<float> Tones(const std::vector<std::vector<Tone>>& channels, int rate,
                                std::size_t frames) {
    const std::size_t count = channels.size();
    std::vector<float> out(frames * count, 0.0f);
    for (std::size_t c = 0; c < count; ++c)
        for (const Tone& t : channels[c]) {
            const double amplitude = std::pow(10.0, t.dbfs / 20.0);
            for (std::size_t i = 0; i < frames; ++i)
                out[i * count + c] +=
                    static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * t.hz *
                                                            static_cast<double>(i) / rate));
        }
    return out;
}

inline std::vector<float> WhiteNoise(std::size_t samples, double rms, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, rms);
    std::vector<float> out(samples);
    for (float& s : out)
        s = static_cast<float>(normal(random));
    return out;
}

// samples must be even. The power falls as 1/f from the first bin up.
inline std::vector<float> PinkNoise(std::size_t samples, double rms, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * std::numbers::pi);
    const std::size_t bins = samples / 2 + 1;
    std::vector<fftwf_complex> spectrum(bins);
    spectrum[0][0] = spectrum[0][1] = 0.0f;
    for (std::size_t k = 1; k < bins; ++k) {
        const double magnitude = 1.0 / std::sqrt(static_cast<double>(k));
        const double p = phase(random);
        spectrum[k][0] = static_cast<float>(magnitude * std::cos(p));
        spectrum[k][1] = static_cast<float>(magnitude * std::sin(p));
    }
    std::vector<float> out(samples);
    fftwf_plan plan = fftwf_plan_dft_c2r_1d(static_cast<int>(samples), spectrum.data(), out.data(),
                                            FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    double sum = 0.0;
    for (float s : out)
        sum += static_cast<double>(s) * s;
    const double scale = rms / std::sqrt(sum / static_cast<double>(samples));
    for (float& s : out)
        s = static_cast<float>(s * scale);
    return out;
}

// The mean power of the bins from lowHz up to (not including) highHz, in dB.
inline double BandLevelDb(const std::vector<double>& power, double binHz, double lowHz,
                          double highHz) {
    double sum = 0.0;
    int bins = 0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f >= lowHz && f < highHz) {
            sum += power[k];
            ++bins;
        }
    }
    return 10.0 * std::log10(sum / bins);
}

} // namespace orvane::test
