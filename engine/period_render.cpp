// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/period_render.h"

#include "engine/block_render.h"

#include <algorithm>
#include <array>

namespace orvane {

// Mixes the period piece by piece into one buffer that the next piece overwrites, so sink must use
// or copy the frames during its call.
std::int64_t RenderPeriod(EngineState& state, std::int64_t maxFrames, const FrameSink& sink) {
    constexpr std::int32_t kPiece = 4096;
    std::array<std::int16_t, 2 * kPiece> frames{};
    const std::int64_t total = std::min<std::int64_t>(state.PeriodSamples, maxFrames);
    std::int64_t done = 0;
    while (done < total) {
        // 10000 frames go out as 4096, 4096 and 1808.
        const auto piece = static_cast<std::int32_t>(std::min<std::int64_t>(kPiece, total - done));
        MixFrames(state, frames.data(), piece);
        sink(frames.data(), piece);
        done += piece;
    }
    return done;
}

} // namespace orvane
