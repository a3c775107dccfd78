// SPDX-License-Identifier: GPL-3.0-or-later
// The block path's vector sums (the AVX2 sumBlock kernel) from sine
// estimates anywhere within their error bound: every sample must be the one
// the library sines give, whichever way an estimate errs. Sums near a float's
// rounding point, where an estimate's error shows, are made on purpose: a
// loud record and the same record negated leave only the rounding of the
// first.

#include "engine/avx2_kernels.h"
#include "engine/block_work.h"
#include "engine/sine_batch.h"
#include "engine/synthesis_detail.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using namespace block_render;
using synthesis_detail::AddContribution;
using synthesis_detail::TrySampleFromSum;

// The samples of `frames` frames from the library sines, record after record
// as the plain evaluation adds them (both channels alike), the sums divided by
// `count` (the live records unless given).
std::vector<std::int16_t> LibrarySamples(const BlockWork& w, int live, int frames,
                                         std::int32_t count = 0) {
    std::vector<std::int16_t> samples(2 * frames);
    for (int j = 0; j < frames; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < live; ++k)
            sum = AddContribution(sum, std::sin(static_cast<double>(w.phases[k][j])),
                                  static_cast<float>(w.leftAmp[k]));
        EXPECT_TRUE(TrySampleFromSum(sum, count > 0 ? count : live, samples[2 * j]));
        samples[2 * j + 1] = samples[2 * j];
    }
    return samples;
}

TEST(BlockSums, EstimatesAnywhereWithinTheirBoundGiveTheLibrarySinesSamples) {
    const Avx2Kernels* avx2 = Avx2KernelsInUse();
    if (avx2 == nullptr)
        GTEST_SKIP() << "no AVX2 kernels in this build or on this processor";
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> phase(0.0f, 6.2831853f);
    std::uniform_real_distribution<double> within(-0.999, 0.999);
    const int frames = kBlockFrames, live = 4;
    // Records 0 and 1 cancelling at several loudnesses: the louder, the more
    // of an estimate's error is left in the small sum after them, up to where
    // it shows in the samples; and ordinary amplitudes.
    const float amps[][live] = {{0x1p25f, -0x1p25f, 0.5f, 0.25f},
                                {0x1p22f, -0x1p22f, 1.0f, 0.75f},
                                {0x1p10f, -0x1p10f, 1.0f, 1.0f},
                                {1.0f, 1.0f, 1.0f, 1.0f}};
    // How each estimate errs: at either end of its bound, or anywhere in it.
    const char* errs[] = {"low end", "high end", "anywhere"};
    for (const auto& amp : amps) {
        for (int blockOfErr = 0; blockOfErr < 3 * 8; ++blockOfErr) {
            const int err = blockOfErr % 3;
            auto w = std::make_unique<BlockWork>();
            for (int k = 0; k < live; ++k) {
                w->inLeft[k] = w->inRight[k] = w->estimated[k] = true;
                w->noise[k] = w->pink[k] = false;
                w->leftAmp[k] = w->rightAmp[k] = amp[k];
            }
            w->sameChannels = true;
            // Sines only, the records not asked what they add, or not
            // known to be.
            w->leftSinesOnly = blockOfErr % 2 == 0;
            LeftSumMargins(live, *w);
            for (int j = 0; j < frames; ++j) {
                const float p = phase(random);
                for (int k = 0; k < live; ++k) {
                    // Records 0 and 1 at the same phase, so that they cancel.
                    w->phases[k][j] = k == 1 ? w->phases[0][j] : (k == 0 ? p : phase(random));
                    const double sine = std::sin(static_cast<double>(w->phases[k][j]));
                    const double side = err == 0 ? -0.999 : err == 1 ? 0.999 : within(random);
                    w->values[k][j] = sine + side * SineEstimateBound(sine);
                }
            }
            std::vector<std::int16_t> got(2 * frames, 0x5555);
            ASSERT_TRUE(avx2->sumBlock(*w, live, live, frames, got.data()));
            ASSERT_EQ(got, LibrarySamples(*w, live, frames))
                << "amplitudes " << amp[0] << ", estimates at the " << errs[err];
        }
    }
}

TEST(BlockSums, EstimatesAtTheEndOfTheirBoundAcrossARoundingPointAreNotDecided) {
    // One loud sine whose contribution lies just short of the midpoint between
    // two floats, by a fiftieth of the estimate's bound or less; its estimate
    // errs by almost the whole bound across that midpoint, so it rounds to
    // the other float. The margin must leave such a sum undecided: a margin
    // even a few hundredths short of the bound takes the estimate's float. The
    // count the sums are divided by is chosen so that the two floats give
    // different samples.
    const Avx2Kernels* avx2 = Avx2KernelsInUse();
    if (avx2 == nullptr)
        GTEST_SKIP() << "no AVX2 kernels in this build or on this processor";
    std::mt19937 random(77);
    std::uniform_real_distribution<float> phase(0.0f, 6.2831853f);
    int cases = 0;
    while (cases < 8) {
        const float p = phase(random);
        const double sine = std::sin(static_cast<double>(p));
        if (std::fabs(sine) < 0.97)
            continue; // most of the bound, which is relative, is used up only here
        const double err = 0.999 * SineEstimateBound(sine);
        const double side = cases % 2 ? 1.0 : -1.0;
        // An amplitude that puts the exact contribution that close to a
        // midpoint, on the chosen side.
        float amp = 0x1p25f;
        int tries = 0;
        for (; tries < 50000000; ++tries, amp = std::nextafter(amp, 0x1p26f)) {
            const float exact = AddContribution(0.0f, sine, amp);
            if (AddContribution(0.0f, sine + side * err / 50, amp) != exact)
                break;
        }
        ASSERT_LT(tries, 50000000) << "no amplitude found for phase " << p;
        const double estimate = sine + side * err;
        const float exact = AddContribution(0.0f, sine, amp);
        ASSERT_NE(AddContribution(0.0f, estimate, amp), exact);
        std::int32_t count = static_cast<std::int32_t>(std::ceil(std::fabs(exact))) + 1;
        std::int16_t ofExact = 0, ofEstimate = 0;
        for (;; ++count) {
            ASSERT_TRUE(TrySampleFromSum(exact, count, ofExact));
            ASSERT_TRUE(TrySampleFromSum(AddContribution(0.0f, estimate, amp), count, ofEstimate));
            if (ofExact != ofEstimate)
                break;
        }
        auto w = std::make_unique<BlockWork>();
        w->inLeft[0] = w->inRight[0] = w->estimated[0] = true;
        w->noise[0] = w->pink[0] = false;
        w->leftAmp[0] = w->rightAmp[0] = amp;
        w->sameChannels = true;
        w->leftSinesOnly = cases % 4 < 2;
        LeftSumMargins(1, *w);
        for (int j = 0; j < kGroupFrames; ++j) {
            w->phases[0][j] = p;
            w->values[0][j] = estimate;
        }
        std::vector<std::int16_t> got(2 * kGroupFrames, 0x5555);
        ASSERT_TRUE(avx2->sumBlock(*w, 1, count, kGroupFrames, got.data()));
        ASSERT_EQ(got, LibrarySamples(*w, 1, kGroupFrames, count))
            << "phase " << p << ", amplitude " << amp << ", count " << count;
        ++cases;
    }
}

TEST(BlockSums, SamplesOfSumsHalfWayBetweenTwoSamples) {
    // A square at ±count/2 sums to ±count/2, whose sample is 16383.5 before
    // its rounding half to even. Only a count that is a power of two may
    // divide as a multiplication by its inverse, which is exact there: the
    // inverse of 49 (more than a bank's records, but the sums are divided
    // by any count) is rounded so that the half would round the other way.
    // (Below 26 no count's rounded inverse shows, for any float sum: the
    // product can only round apart from the quotient at a tie, and the ties
    // there happen to come out alike.)
    const Avx2Kernels* avx2 = Avx2KernelsInUse();
    if (avx2 == nullptr)
        GTEST_SKIP() << "no AVX2 kernels in this build or on this processor";
    for (const std::int32_t count : {1, 2, 3, 4, 16, 24, 49}) {
        for (const float sign : {1.0f, -1.0f}) {
            const float amp = sign * static_cast<float>(count) / 2;
            auto w = std::make_unique<BlockWork>();
            w->inLeft[0] = w->inRight[0] = true;
            w->estimated[0] = w->noise[0] = w->pink[0] = false;
            w->leftAmp[0] = w->rightAmp[0] = amp;
            w->sameChannels = true;
            w->leftSinesOnly = false;
            LeftSumMargins(1, *w);
            for (int j = 0; j < kGroupFrames; ++j)
                w->values[0][j] = 1.0;
            std::int16_t expected = 0;
            ASSERT_TRUE(TrySampleFromSum(AddContribution(0.0f, 1.0, amp), count, expected));
            std::vector<std::int16_t> got(2 * kGroupFrames, 0x5555);
            ASSERT_TRUE(avx2->sumBlock(*w, 1, count, kGroupFrames, got.data()));
            EXPECT_EQ(got, std::vector<std::int16_t>(2 * kGroupFrames, expected))
                << "count " << count << ", amplitude " << amp;
        }
    }
}

} // namespace
} // namespace orvane
