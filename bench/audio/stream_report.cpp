// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/audio/stream_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvane::latency {

// Reduces time stamps to statistics on how far their intervals stray from the ideal period, prints
// them, and checks captured sound against what was filled. Fewer than two stamps give no interval
// and leave the other figures at their defaults. The mean keeps its sign, so it shows drift, while
// the percentiles and the maximum use absolute deviations.
Spread SpreadOf(const std::vector<Clock::time_point>& times, double period) {
    std::vector<double> deviation;
    for (std::size_t i = 1; i < times.size(); ++i) {
        deviation.push_back(
            std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count() - period);
    }
    Spread s;
    s.intervals = deviation.size();
    if (deviation.empty()) {
        return s;
    }
    double sq = 0;
    for (double d : deviation) {
        s.mean += d;
        sq += d * d;
    }
    const double n = static_cast<double>(deviation.size());
    s.mean /= n;
    // Rounding can push the difference slightly below zero when the deviations are nearly equal;
    // the square root would then be NaN.
    s.sd = std::sqrt(std::max(0.0, sq / n - s.mean * s.mean));
    // Signs may go only now that the mean and SD are computed.
    for (double& d : deviation) {
        d = std::fabs(d);
    }
    std::sort(deviation.begin(), deviation.end());
    s.worst = deviation.back();
    // The index rounds down: of 1000 deviations, p99 takes number 989 and p99.9 number 998,
    // counted from 0.
    s.p99 = deviation[static_cast<std::size_t>(0.99 * (deviation.size() - 1))];
    s.p999 = deviation[static_cast<std::size_t>(0.999 * (deviation.size() - 1))];
    s.within2ms = 100.0 *
                  static_cast<double>(std::count_if(deviation.begin(), deviation.end(),
                                                    [](double d) { return d <= 2.0; })) /
                  n;
    return s;
}

void PrintSpread(const char* what, const Spread& s) {
    std::printf("  %s: %zu intervals, mean %+.3f ms, SD %.3f ms, p99 |dev| %.3f ms, "
                "p99.9 |dev| %.3f ms, max |dev| %.3f ms, within 2 ms: %.2f %%\n",
                what, s.intervals, s.mean, s.sd, s.p99, s.p999, s.worst, s.within2ms);
}

// Walks both streams in step and lets only the captured one contain extra silence. Filled A B
// against captured A 0 0 B gives one gap of two frames and counts as identical.
SinkComparison CompareWithGaps(const std::uint8_t* captured, std::size_t capturedFrames,
                               const std::uint8_t* filled, std::size_t filledFrames) {
    constexpr std::size_t kFrame = 4;
    static constexpr std::uint8_t kSilence[kFrame] = {};
    SinkComparison c;
    std::size_t i = 0; // filled frame
    std::size_t j = 0; // captured frame
    while (i < filledFrames && j < capturedFrames) {
        // Tested before silence, so silent frames that were filled match as sound and are not
        // taken for a gap.
        if (std::memcmp(filled + i * kFrame, captured + j * kFrame, kFrame) == 0) {
            ++i;
            ++j;
            continue;
        }
        if (std::memcmp(captured + j * kFrame, kSilence, kFrame) != 0) {
            return c; // a frame that was never filled
        }
        ++c.gaps;
        // The filled frame waiting here is not silent, or it would have matched, so the whole
        // silent run can be skipped.
        while (j < capturedFrames && std::memcmp(captured + j * kFrame, kSilence, kFrame) == 0) {
            ++c.gapFrames;
            ++j;
        }
    }
    // Frames left over on either side mean that the streams differ.
    c.identical = i == filledFrames && j == capturedFrames;
    return c;
}

} // namespace orvane::latency
