// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvane {

// A copy of the 16-bit stereo frames a stream has been given to play, kept
// by their stream frame position (frame 0 is the stream's first), so that a
// reader can find the frames being heard by the stream's played position.
//
// One writer (the output component, as it hands each buffer to the device)
// and readers. The writer never allocates, locks or waits: Append copies into
// a ring allocated by the constructor and then publishes the new end with one
// atomic store. A reader copies the frames it wants and afterwards checks
// that the writer did not overwrite them meanwhile (as with a sequence lock);
// frames it could not get come back as silence. In the program both run on
// the user-interface thread, so the check never discards anything there; it
// keeps the tap right for a writer on the device's thread.
class PlayedFramesTap {
public:
    // capacityFrames is rounded up to a power of two; it must exceed the
    // ring of device buffers by the longest stretch a reader asks for.
    explicit PlayedFramesTap(std::size_t capacityFrames);

    std::size_t Capacity() const { return capacity_; }

    // Writer. From now on the frames appended are the stream's from frame
    // `position` on (0 for a new stream; the frames written so far for a
    // tap attached to a running stream). Nothing before it is held.
    void Restart(std::uint64_t position = 0);
    // The next frames of the stream (interleaved left, right).
    void Append(const std::int16_t* interleaved, std::size_t frames);

    // Reader. The stream position after the last frame appended.
    std::uint64_t Written() const { return written_.load(std::memory_order_acquire); }
    // The stream counts only a stream's generation: a reader that saw
    // another generation before and after its copy must discard it.
    std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }
    // Copies `count` frames that end before stream frame `end` into
    // out[0 .. 2 count). Frames before the stream's start, not yet written,
    // or no longer held are silence. Returns the number of frames held.
    std::size_t Copy(std::uint64_t end, std::size_t count, std::int16_t* out) const;

private:
    std::size_t capacity_;
    std::unique_ptr<std::int16_t[]> frames_;
    std::atomic<std::uint64_t> start_{0}; // the position given to Restart
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> generation_{0};
};

} // namespace orvane
