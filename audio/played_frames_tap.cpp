// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/played_frames_tap.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvane {

// Rounding up to a power of two lets a position be turned into a slot with a mask; asking for 3000
// frames gives 4096. The trailing () zeroes the samples.
PlayedFramesTap::PlayedFramesTap(std::size_t capacityFrames)
    : capacity_(std::bit_ceil(std::max<std::size_t>(capacityFrames, 2))),
      frames_(new std::int16_t[2 * capacity_]()) {}

// The samples stay in the ring, but with start and end both at position Copy finds an empty range
// and returns 0.
void PlayedFramesTap::Restart(std::uint64_t position) {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    start_.store(position, std::memory_order_release);
    written_.store(position, std::memory_order_release);
}

void PlayedFramesTap::Append(const std::int16_t* interleaved, std::size_t frames) {
    // Relaxed is enough here, as only the writer changes written_.
    std::uint64_t end = written_.load(std::memory_order_relaxed);
    // The skipped frames still advance the position: with a capacity of 4, appending 10 frames
    // drops 6 and stores the last 4 at end + 6.
    if (frames > capacity_) { // only the last capacity_ frames can be kept
        interleaved += 2 * (frames - capacity_);
        end += frames - capacity_;
        frames = capacity_;
    }
    const std::size_t mask = capacity_ - 1;
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t slot = static_cast<std::size_t>(end + done) & mask;
        // A run stops at the ring's end: with capacity 8, end 6 and 5 frames, 2 go to slot 6 and 3
        // to slot 0.
        const std::size_t run = std::min(frames - done, capacity_ - slot);
        std::memcpy(&frames_[2 * slot], interleaved + 2 * done, run * 2 * sizeof(std::int16_t));
        done += run;
    }
    // Must follow the copying: a reader that acquires this value also sees the samples before it.
    written_.store(end + frames, std::memory_order_release);
}

std::size_t PlayedFramesTap::Copy(std::uint64_t end, std::size_t count, std::int16_t* out) const {
    // Silence first, so gaps and the early return need no filling of their own.
    std::fill(out, out + 2 * count, std::int16_t{0});
    const std::uint64_t generation = Generation();
    const std::uint64_t written = Written();
    const std::uint64_t start = end >= count ? end - count : 0;
    // Held: the last capacity_ frames written since the restart.
    const std::uint64_t heldFrom = std::max(start_.load(std::memory_order_acquire),
                                            written > capacity_ ? written - capacity_ : 0);
    const std::uint64_t from = std::max(start, heldFrom);
    // With count 4, end 10 and 8 frames written, frames 6 and 7 are copied and the last two stay
    // silent.
    const std::uint64_t to = std::min(end, written);
    if (from >= to)
        return 0;
    const std::size_t mask = capacity_ - 1;
    // out[0] is stream frame end - count (which may lie before the start).
    std::int16_t* target = out + 2 * (from + count - end);
    for (std::uint64_t f = from; f < to;) {
        const std::size_t slot = static_cast<std::size_t>(f) & mask;
        const std::size_t run =
            static_cast<std::size_t>(std::min<std::uint64_t>(to - f, capacity_ - slot));
        std::memcpy(target, &frames_[2 * slot], run * 2 * sizeof(std::int16_t));
        target += 2 * run;
        f += run;
    }
    // Whatever the writer overwrote meanwhile is not what was asked for.
    if (Generation() != generation) {
        std::fill(out, out + 2 * count, std::int16_t{0});
        return 0;
    }
    const std::uint64_t nowWritten = Written();
    const std::uint64_t nowHeldFrom = nowWritten > capacity_ ? nowWritten - capacity_ : 0;
    if (nowHeldFrom > from) {
        // The oldest frames are overwritten first, so the loss is a prefix: capacity 8, from 2, to
        // 6 and 12 now written lose frames 2 and 3. The min caps it at the whole range.
        const std::uint64_t lost = std::min(nowHeldFrom, to) - from;
        std::int16_t* first = out + 2 * (from + count - end);
        std::fill(first, first + 2 * lost, std::int16_t{0});
        return static_cast<std::size_t>(to - from - lost);
    }
    return static_cast<std::size_t>(to - from);
}

} // namespace orvane
