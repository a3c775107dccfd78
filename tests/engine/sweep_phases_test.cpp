// SPDX-License-Identifier: GPL-3.0-or-later
// LinearSweepPhases against the left pass's steps taken one frame after the
// other: every phase bit for bit, the phase and Omega left behind, and a
// refusal exactly where a step meets a value that is not finite or a phase
// that stays above 2π.

#include "engine/sweep_phases.h"
#include "one_by_one_steps.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::kTwoPi;

struct Swept {
    std::vector<float> phases;
    double phase;
    double omega;
    bool ok;
};

// The steps as the synthesis takes them, one frame at a time.
Swept SweepOneByOne(double phase, double omega, double add, double rate, int frames) {
    Swept r{{}, phase, omega, true};
    for (int j = 0; j < frames; ++j) {
        double p = r.phase;
        const double next = static_cast<float>(r.omega * 1.0 + add);
        if (!test::StepPhase(p, r.omega / rate) || !std::isfinite(next)) {
            r.ok = false;
            return r;
        }
        r.phases.push_back(static_cast<float>(p));
        r.phase = p;
        r.omega = next;
    }
    return r;
}

// Both kernels, the portable one and the one in use (AVX2 where the
// processor has it), against the one-by-one steps.
void ExpectSameSweep(double phase, double omega, double add, double rate, int frames,
                     const std::string& name) {
    const Swept want = SweepOneByOne(phase, omega, add, rate, frames);
    for (const auto kernel : {LinearSweepPhasesGeneric, LinearSweepPhases}) {
        std::vector<float> got(frames, -1.0f);
        double leftPhase = phase, leftOmega = omega;
        const bool ok = kernel(leftPhase, leftOmega, add, rate, got.data(), frames);
        ASSERT_EQ(ok, want.ok) << name;
        if (!ok)
            continue;
        ASSERT_EQ(0, std::memcmp(got.data(), want.phases.data(), frames * sizeof(float))) << name;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(leftPhase), std::bit_cast<std::uint64_t>(want.phase))
            << name;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(leftOmega), std::bit_cast<std::uint64_t>(want.omega))
            << name;
    }
}

// Sweeps as the run preparation makes them (Omega and its per-frame change
// floats), up, down and held, from several start phases, over many thousand
// frames: every wrap, and every crossing of a power of two by the phase and
// by Omega on the way.
TEST(LinearSweepPhases, SweepsAtEveryRate) {
    struct Sweep {
        double from, to, seconds;
    };
    const Sweep sweeps[] = {{100, 1000, 60},   {100, 1000, 0.5},   {20, 20000, 10},
                            {1000, 100, 1},    {440, 440, 1},      {0, 5, 2},
                            {1e-3, 2e-3, 100}, {5000, 22050, 0.2}, {1, 30000, 0.05}};
    const double rates[] = {8000, 44100, 96000};
    const double starts[] = {0.0, 1e-30, 3.0, static_cast<float>(kTwoPi)};
    for (const Sweep& s : sweeps) {
        for (const double rate : rates) {
            const double omega = static_cast<float>(kTwoPi * s.from);
            const double add = static_cast<float>(kTwoPi * (s.to - s.from) / (s.seconds * rate));
            for (const double start : starts) {
                ExpectSameSweep(start, omega, add, rate, 20000,
                                std::to_string(s.from) + " to " + std::to_string(s.to) + " Hz at " +
                                    std::to_string(rate) + " from " + std::to_string(start));
            }
        }
    }
}

// The render steps a sweep a block at a time, the phase and Omega one call
// leaves behind the next one's start: every call ends the runs (of the phase
// and of Omega) at its last frame, and its last frames, fewer than a vector,
// go one by one. Blocks of several lengths, a vector's multiple and not.
TEST(LinearSweepPhases, BlockAfterBlock) {
    struct Sweep {
        double from, to, rate;
    };
    const Sweep sweeps[] = {{100, 1000, 44100},
                            {20, 20000, 44100},
                            {1000, 100, 44100},
                            {100, 1000, 8000},
                            {30, 17000, 192000}};
    const int blocks[] = {1, 3, 7, 112, 4096};
    constexpr int kFrames = 30000;
    for (const Sweep& s : sweeps) {
        const double omega = static_cast<float>(kTwoPi * s.from);
        const double add = static_cast<float>(kTwoPi * (s.to - s.from) / (0.5 * s.rate));
        const Swept want = SweepOneByOne(0.0, omega, add, s.rate, kFrames);
        ASSERT_TRUE(want.ok);
        for (const int block : blocks) {
            for (const auto kernel : {LinearSweepPhasesGeneric, LinearSweepPhases}) {
                std::vector<float> got(kFrames, -1.0f);
                double phase = 0.0, leftOmega = omega;
                for (int first = 0; first < kFrames; first += block) {
                    const int frames = std::min(block, kFrames - first);
                    ASSERT_TRUE(kernel(phase, leftOmega, add, s.rate, got.data() + first, frames));
                }
                const std::string name = std::to_string(s.from) + " to " + std::to_string(s.to) +
                                         " Hz in blocks of " + std::to_string(block);
                ASSERT_EQ(0, std::memcmp(got.data(), want.phases.data(), kFrames * sizeof(float)))
                    << name;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(phase),
                          std::bit_cast<std::uint64_t>(want.phase))
                    << name;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(leftOmega),
                          std::bit_cast<std::uint64_t>(want.omega))
                    << name;
            }
        }
    }
}

// Changes of Omega and increments that end half way between two floats: the
// rounding then goes to the even neighbour, and a run must not take the step
// of one phase for all.
TEST(LinearSweepPhases, TiesGoToTheEvenNeighbour) {
    // Omega on the grid of [512, 1024) (unit 2^-14), its change half a unit
    // there; the phase on [2, 4) (unit 2^-22) with a rate that makes the
    // increment half a unit of it.
    const double omega = 600.0, halfOmegaUnit = 0x1p-15;
    ExpectSameSweep(3.0, omega, halfOmegaUnit, 1.0, 3000, "Omega's tie");
    ExpectSameSweep(3.0, 3 * 0x1p-23 * 1000.0, 0x1p-20, 1000.0, 3000, "the phase's tie");
    ExpectSameSweep(2.0 + 0x1p-22, 0x1p-23 * 44100.0, 0x1p-40, 44100.0, 3000, "both");
}

// A run carries on into the next grid only where the frame that left its
// vectors crossed the power of two. Omega held (its change far below its
// unit) and the rate 1, so that every increment is Omega itself; the phases
// on [1, 2) (unit u = 2^-23) step by 2^-4 + u (2^-4 + 1.25 u rounded), so
// that the frame after p0 + 7 steps lands at 2 − 3u: beyond the limit of
// [1, 2) (2 − 4u) but below 2. It stays on [1, 2), an odd multiple of u,
// and the frame after it rounds there to 2^-4 + 2u at the unit of [2, 4):
// taken for a phase of the next grid, it would step by the next grid's step
// from a point off that grid. Then the same phases with the frame that
// leaves the vectors past 2 (carried on), and from [2, 4) into the top grid
// (2π its limit) and its wrap; and steps of 2^-4 onto the float nearest 2π,
// which lies above 2π and wraps.
TEST(LinearSweepPhases, CarriesOnOnlyIntoTheNextGrid) {
    constexpr double u = 0x1p-23;
    const double increment = 0x1p-4 + 1.25 * u;
    const double twoPiSingle = static_cast<float>(kTwoPi);
    ASSERT_EQ(static_cast<float>(increment), increment);
    ASSERT_GT(twoPiSingle, kTwoPi);
    struct Case {
        double start, increment;
        const char* name;
    };
    const Case cases[] = {{1.5 - 11 * u, increment, "a frame in the last units below 2"},
                          {1.5 - 7 * u, increment, "a frame just past 2"},
                          {1.5 + 3 * u, increment, "frames well past 2"},
                          {3.5 - 10 * u, increment, "into [4, 2π) and its wrap"},
                          {twoPiSingle - 0.5, 0x1p-4, "a frame on the float nearest 2π"}};
    for (const Case& c : cases)
        ExpectSameSweep(c.start, c.increment, 1e-30, 1.0, 200, c.name);
}

// The first phase and Omega of a call need not be floats (every later one
// is): their frame goes the plain way, and the runs are found from the next
// one. A run of Omega found from the first would carry on by a step taken off
// the float grid, a phase run from the first phase would stay off it.
TEST(LinearSweepPhases, FirstValuesOffTheFloatGrid) {
    struct Case {
        double phase, omega;
    };
    const Case cases[] = {{1.0, 1000.0 * (1.0 + 0x1p-40)},
                          {1.0, 6000.0 + 0x1p-30},
                          {1.0, 0.1 + 0x1p-60},
                          {1.0 + 0x1p-40, 1000.0},
                          {3.5 - 11 * 0x1p-23, 6000.0}};
    for (const Case& c : cases) {
        ASSERT_FALSE(static_cast<float>(c.phase) == c.phase &&
                     static_cast<float>(c.omega) == c.omega);
        ExpectSameSweep(c.phase, c.omega, 0.013, 44100.0, 3000,
                        "phase " + std::to_string(c.phase) + ", Omega " + std::to_string(c.omega));
    }
}

// Values that stop being finite: Omega that overflows, a phase that meets an
// infinity; and Omega that grows past the phase's wrap.
TEST(LinearSweepPhases, RefusesWhereAValueIsNotFinite) {
    ExpectSameSweep(1.0, FLT_MAX * 0.999, FLT_MAX * 0.01, 44100, 100, "Omega overflows");
    ExpectSameSweep(1.0, 1e30, 1e29, 1e-9, 100, "the phase overflows");
    ExpectSameSweep(1.0, 1000.0, 1e6, 44100, 2000, "the step passes 2π");
    ExpectSameSweep(1.0, 1000.0, std::nan(""), 44100, 100, "a NaN change");
}

} // namespace
} // namespace orvane
