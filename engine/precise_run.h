// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

// What the precise synthesis keeps of one oscillator between runs of frames.
// A segment starts at the run's preparation, at every period end with loop on
// and wherever the bank was changed from outside; within it every phase and
// frequency is a closed form of the frames stepped since its start.
struct PreciseOscillator {
    double anchor = 0.0; // phase at the segment's start, in cycles, in [0, 1)
    double base = 0.0;   // Hz: the frequency of the segment's first step
    // Own sweep: Hz per frame (linear), or the natural logarithm of the
    // frequency ratio per frame (logarithmic).
    double step = 0.0;
    bool log = false;
    // The phase (cycles) and the frequency of the next step (Hz) where the
    // last run of frames ended.
    double phase = 0.0;
    double frequency = 0.0;
    // The record's run-time values and frequency settings as the precise
    // synthesis last left them: a record that differs was changed from
    // outside (a memory recall, the plain synthesis), and the segment starts
    // again there.
    float seenPhase = 0.0f;
    float seenOmega = 0.0f;
    float seenSweepMul = 0.0f;
    float seenSweepAdd = 0.0f;
    float seenSummand = 0.0f;
    float seenFactor = 0.0f;
    std::uint8_t seenModes = 0;
};

inline constexpr int kPreciseOscillators = 25; // MaxOsc

struct PreciseRun {
    int anchored = 0;              // oscillators with a segment; 0: none yet
    std::int64_t segmentFrame = 0; // frames stepped since the segment's start
    std::array<PreciseOscillator, kPreciseOscillators> oscillators{};
};

} // namespace orvane
