// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the report of a stream makes of its records: the spread of the
// notification intervals, and the sink's recording against the fill.

#include "bench/audio/stream_run.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::latency {

struct Spread {
    std::size_t intervals = 0;
    double mean = 0, sd = 0, p99 = 0, p999 = 0, worst = 0, within2ms = 0;
};

// Intervals between consecutive times against the ideal period (ms).
Spread SpreadOf(const std::vector<Clock::time_point>& times, double period);

void PrintSpread(const char* what, const Spread& s);

// The sink's recording against the fill, frame by frame. The sound server
// plays silence where the stream ran dry, and through its ALSA plugin such an
// underrun does not reach the device thread's count, so silent runs inside the
// recording are counted here: a gap is a run of silent frames the fill does
// not have at that point.
struct SinkComparison {
    bool identical = false; // every filled frame arrived, in order, gaps aside
    std::size_t gaps = 0;
    std::size_t gapFrames = 0;
};

SinkComparison CompareWithGaps(const std::uint8_t* captured, std::size_t capturedFrames,
                               const std::uint8_t* filled, std::size_t filledFrames);

} // namespace orvane::latency
