// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/arctangent_batch.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace orvane {
namespace {

// The arguments a triangle wave produces, s / sqrt(1 - s²) for float sines s,
// with the edges of every reduction interval and random values besides.
std::vector<double> Arguments() {
    // The tiny values have arctangents that round to the argument itself.
    std::vector<double> xs = {0.0, -0.0, 1e-300, -1e-300, 1e-8};
    for (double edge : {0.4375, 0.6875, 1.1875, 2.4375, 1.0, 0.5, 1.5}) {
        for (double sign : {1.0, -1.0}) {
            // Each edge comes with the doubles directly below and above it, in both signs, so both
            // sides of a switch between intervals are tried.
            xs.push_back(sign * edge);
            xs.push_back(sign * std::nextafter(edge, 0.0));
            xs.push_back(sign * std::nextafter(edge, 10.0));
        }
    }
    std::mt19937 random(23);
    std::uniform_real_distribution<float> sine(-1.0f, 1.0f);
    for (int i = 0; i < 200000; ++i) {
        // Widened to double first, so s * s is exact and only the later steps round.
        const double s = sine(random);
        xs.push_back(s / std::sqrt(1.0 - s * s));
    }
    // Takes every float from 0.999 up and stops before 1, where the root would be 0; the last, 1 -
    // 2^-24, gives about 2896.
    for (float s = 0.999f; s < 1.0f; s = std::nextafter(s, 2.0f)) // the steep end
        xs.push_back(s / std::sqrt(1.0 - static_cast<double>(s) * s));
    // Padding to whole batches keeps copy_n below from reading past the end.
    while (xs.size() % kArctangentBatch != 0)
        xs.push_back(0.25);
    return xs;
}

void ExpectWithinBound(void (*estimate)(const ArctangentBatch&, ArctangentBatch&)) {
    static_assert(kArctangentBatch % 4 == 0);
    const std::vector<double> xs = Arguments();
    double worst = 0;
    for (std::size_t at = 0; at < xs.size(); at += kArctangentBatch) {
        ArctangentBatch batch, out;
        std::copy_n(xs.begin() + at, kArctangentBatch, batch);
        std::fill(std::begin(out), std::end(out), 99.0); // every entry must be written
        estimate(batch, out);
        for (int i = 0; i < kArctangentBatch; ++i) {
            const double exact = std::atan(batch[i]);
            const double error = std::fabs(out[i] - exact);
            // The bound is taken from the estimate, not from the exact value, and the error must
            // stay within a 64th of it.
            ASSERT_LE(error, ArctangentEstimateBound(out[i]) / 64) << batch[i];
            // A relative error needs a nonzero divisor; zeros are covered by the assertion above.
            if (exact != 0)
                worst = std::max(worst, error / std::fabs(exact));
        }
    }
    // Relative to the exact value, 2^-50 is four times the double epsilon of 2^-52.
    EXPECT_LT(worst, 0x1p-50);
}

TEST(ArctangentBatch, GenericEstimatesStayWithinTheirBound) {
    ExpectWithinBound(
        [](const ArctangentBatch& x, ArctangentBatch& out) { EstimateArctangentsGeneric(x, out); });
}

TEST(ArctangentBatch, Avx2EstimatesStayWithinTheirBound) {
    // The result of this one call decides whether to skip, so the lambda below can ignore it.
    ArctangentBatch probe{}, out;
    if (!EstimateArctangentsAvx2(probe, out))
        GTEST_SKIP() << "no AVX2 on this machine";
    ExpectWithinBound(
        [](const ArctangentBatch& x, ArctangentBatch& out) { EstimateArctangentsAvx2(x, out); });
}

TEST(ArctangentBatch, NaNStaysNaN) {
    ArctangentBatch xs{}, out;
    // The NaN sits beside zeros, so the checks also show that it does not spread to its neighbour.
    xs[1] = std::nan("");
    EstimateArctangents(xs, out);
    EXPECT_EQ(0.0, out[0]);
    EXPECT_TRUE(std::isnan(out[1]));
}

} // namespace
} // namespace orvane
