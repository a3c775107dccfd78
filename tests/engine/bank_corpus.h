// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Random banks for comparing the fast synthesis paths with the plain one.

#include "engine/block_work.h"
#include "engine/precise_block.h"
#include "engine_test_support.h"

#include <cmath>
#include <initializer_list>
#include <random>

namespace orvane::test {

class BankMaker {
public:
    explicit BankMaker(std::uint64_t seed) : random_(seed) {}

    // A bank as the window makes it (one mode per record, sines, squares,
    // triangles, now and then an unknown waveform) or, when `anything`, with
    // noise and records with several or no mode flags as well. Frequencies
    // run now and then beyond the rate or below 0, amplitudes above 1.
    EngineState Make(std::uint64_t noiseSeed, bool anything) {
        EngineState s = SeededState(noiseSeed, Int(1, MaxOsc), Pick({8000, 22050, 44100, 96000}));
        FillStartupBank(s.OscBank);
        if (Chance(0.3))
            s.OscCount = MaxOsc;
        for (int k = 0; k < MaxOsc; ++k)
            s.OscBank[k] = Oscillator(k, s.SampleRate, anything);
        s.SampleCounter = Int(0, 5000);
        for (float& row : s.PinkRows)
            row = Chance(0.5) ? 0.0f : static_cast<float>(Real(0, 1));
        return s;
    }

    double Duration() { return Chance(0.1) ? Real(-1, -0.01) : Real(0.001, 1.5); }

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double Real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int Pick(std::initializer_list<int> values) {
        return *(values.begin() + Int(0, static_cast<int>(values.size()) - 1));
    }

    // Run lengths around the sine batches and the blocks of both fast paths,
    // and long ones.
    int RunLength() {
        constexpr int block = block_render::kBlockFrames, precise = precise_block::kBlockFrames;
        return Chance(0.5) ? Pick({1, 2, 7, 27, 28, 29, precise - 1, precise + 1, block - 1, block,
                                   block + 1, 2 * block})
                           : Int(1, 3000);
    }

private:
    TOscillator Oscillator(int k, int rate, bool anything) {
        TOscillator o = StartupOscillator();
        o.WaveIndex = Chance(0.05) ? Pick({-1, 5, 7}) : Int(0, anything ? 4 : 2);
        const int mode = k == 0 ? 0 : (Chance(0.6) ? 0 : Int(1, 2));
        o.ModeIndependent = mode == 0;
        o.ModeAdd = mode == 1;
        o.ModeMultiply = mode == 2;
        if (anything && Chance(0.05)) {
            o.ModeIndependent = Chance(0.5);
            o.ModeAdd = Chance(0.5);
            o.ModeMultiply = Chance(0.5);
        }
        o.LogSweep = Chance(0.3);
        o.BiDirectional = Chance(0.3);
        const double top = Chance(0.05) ? 3.0 * rate : rate / 2.0;
        o.FreqInit = static_cast<float>(Real(o.LogSweep ? 1 : (Chance(0.05) ? -2000 : 0), top));
        o.FreqFinal = Chance(0.3) ? o.FreqInit : static_cast<float>(Real(1, top));
        o.FreqSummand = static_cast<float>(Real(-500, 500));
        o.FreqFactor = static_cast<float>(Real(0, 4));
        o.LeftOn = Chance(0.85);
        o.RightOn = Chance(0.85);
        o.PhaseDeg = static_cast<float>(Real(-360, 720));
        const double dB = -std::floor(Real(0, 100));
        o.AmpInit = Chance(0.1)    ? 1.0f
                    : Chance(0.05) ? static_cast<float>(Real(-3, 3))
                                   : static_cast<float>(std::pow(10.0, dB / 20));
        return o;
    }

    std::mt19937_64 random_;
};

} // namespace orvane::test
