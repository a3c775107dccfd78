// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/avx2_kernels.h"
#include "engine/sine_batch.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace orvane {
namespace {

// Phases where an estimate is hardest: near every multiple of π/2 up to the
// largest phase estimated, random ones, and the ends of the range.
std::vector<float> HardPhases() {
    std::vector<float> phases = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-7f, 1024.0f, -1024.0f};
    for (int k = -651; k <= 651; ++k) { // 651 · π/2 < 1024
        float near = static_cast<float>(k * std::numbers::pi / 2);
        for (int step = 0; step < 4; ++step) {
            phases.push_back(near);
            phases.push_back(std::nextafter(near, 2000.0f));
            near = std::nextafter(near, -2000.0f);
        }
    }
    std::mt19937 random(17);
    std::uniform_real_distribution<float> anywhere(-1024.0f, 1024.0f), period(0.0f, 6.2831855f);
    for (int i = 0; i < 200000; ++i)
        phases.push_back(i % 2 ? anywhere(random) : period(random));
    while (phases.size() % kSineBatch != 0)
        phases.push_back(0.5f);
    return phases;
}

void ExpectWithinBound(void (*estimate)(const PhaseBatch&, SineBatch&)) {
    static_assert(kSineBatch % 4 == 0);
    const std::vector<float> phases = HardPhases();
    double worst = 0;
    for (std::size_t at = 0; at < phases.size(); at += kSineBatch) {
        PhaseBatch batch;
        SineBatch sines;
        std::copy_n(phases.begin() + at, kSineBatch, batch);
        for (double& s : sines)
            s = 99.0; // every entry must be written
        estimate(batch, sines);
        for (int i = 0; i < kSineBatch; ++i) {
            const double exact = std::sin(static_cast<double>(batch[i]));
            const double error = std::fabs(sines[i] - exact);
            // A sixty-fourth of the bound: a wide margin for the library's own error.
            ASSERT_LE(error, SineEstimateBound(sines[i]) / 64) << batch[i];
            // The vector sums use one bound for all.
            ASSERT_LE(SineEstimateBound(sines[i]), kSineEstimateBoundOfAll) << batch[i];
            if (exact != 0)
                worst = std::max(worst, error / std::fabs(exact));
        }
    }
    EXPECT_LT(worst, 0x1p-48); // the real accuracy: a few units in the last place
}

TEST(SineBatch, GenericEstimatesStayWithinTheirBound) {
    ExpectWithinBound([](const PhaseBatch& p, SineBatch& s) { EstimateSinesGeneric(p, s); });
}

TEST(SineBatch, Avx2EstimatesStayWithinTheirBound) {
    PhaseBatch probe{};
    SineBatch out;
    if (!EstimateSinesAvx2(probe, out))
        GTEST_SKIP() << "no AVX2 on this machine";
    ExpectWithinBound([](const PhaseBatch& p, SineBatch& s) { EstimateSinesAvx2(p, s); });
}

// Phases in one turn, [0, 2π], hardest near the multiples of π/2 (the
// floats nearest π and 2π leave the smallest remainders), and random ones.
std::vector<float> OneTurnPhases() {
    const float turn = std::nextafter(static_cast<float>(2 * std::numbers::pi), 0.0f);
    std::vector<float> phases = {0.0f, 1e-40f, 1e-30f, 1e-7f, turn};
    for (int k = 0; k <= 4; ++k) {
        const float near = static_cast<float>(k * std::numbers::pi / 2);
        float low = near, high = near;
        for (int step = 0; step < 64; ++step) {
            phases.push_back(std::clamp(low, 0.0f, turn));
            phases.push_back(std::clamp(high, 0.0f, turn));
            low = std::nextafter(low, -1.0f);
            high = std::nextafter(high, 8.0f);
        }
    }
    std::mt19937 random(19);
    std::uniform_real_distribution<float> period(0.0f, turn);
    for (int i = 0; i < 200000; ++i)
        phases.push_back(period(random));
    return phases;
}

TEST(SineBatch, OneTurnEstimatesStayWithinTheirBound) {
    // The shorter reduction for phases in [0, 2π], with the AVX2 kernel where
    // there is one and with the portable one.
    const std::vector<float> phases = OneTurnPhases();
    std::vector<float> padded = phases;
    padded.resize((phases.size() + 3) / 4 * 4, 0.5f);
    for (const bool avx2 : {true, false}) {
        AllowAvx2Kernels(avx2);
        std::vector<double> sines(padded.size(), 99.0);
        EstimateSineRunInOneTurn(padded.data(), sines.data(), static_cast<int>(phases.size()));
        AllowAvx2Kernels(true);
        double worst = 0;
        for (std::size_t i = 0; i < phases.size(); ++i) {
            const double exact = std::sin(static_cast<double>(phases[i]));
            const double error = std::fabs(sines[i] - exact);
            ASSERT_LE(error, SineEstimateBound(sines[i]) / 64) << phases[i] << " avx2 " << avx2;
            if (exact != 0)
                worst = std::max(worst, error / std::fabs(exact));
        }
        EXPECT_LT(worst, 0x1p-48) << "avx2 " << avx2;
    }
}

TEST(SineBatch, PhasesOutsideTheRangeGetNaN) {
    PhaseBatch batch{};
    batch[0] = std::numeric_limits<float>::infinity();
    batch[1] = -std::numeric_limits<float>::infinity();
    batch[2] = std::nanf("");
    batch[3] = 1024.5f;
    batch[4] = -3e38f;
    SineBatch sines;
    EstimateSines(batch, sines);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(std::isnan(sines[i])) << i;
    EXPECT_EQ(0.0, sines[5]);
}

} // namespace
} // namespace orvane
