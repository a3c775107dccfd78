// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvane {

// A moment on a monotonic clock, counted from any fixed origin.
using ClockTime = std::chrono::nanoseconds;

// A stream whose played position has not moved for this long while sound is
// queued and it is not paused has stalled: its device no longer plays.
inline constexpr ClockTime kStallLimit = std::chrono::seconds(1);

// The oldest buffer a stream holds: where it ends in the stream, and whether
// another one is queued behind it.
struct QueueHead {
    std::uint64_t endFrame = 0;
    bool laterQueued = false;
};

// The clock of one output stream: how far it has played, when its oldest
// buffer counts as played, when to look again, and when it has stalled. It
// knows nothing of the device: the stream tells it what it wrote, what the
// device reports as played, and what it did (pause, reset, ...), each with
// the moment on its own clock. One thread calls it: the one that owns the
// stream's state.
//
// Positions are frames since the open (or the last reset).
class StreamClock {
public:
    explicit StreamClock(std::uint32_t rate) : rate_(rate) {}

    // Whether a buffer may come back before it is heard while a later one is
    // queued (early_return.h). A device that pauses by drop and rewrite must
    // still hold every unheard frame in a queued buffer, so it may not.
    void AllowEarlyReturn(bool allow) { earlyAllowed_ = allow; }
    // The frames the client has queued at once, as often as it likes: the
    // most of them decides how early a buffer may come back.
    void SawQueued(std::uint64_t frames);
    std::uint64_t EarlyFrames() const;

    // Frames handed to the device.
    void Wrote(std::uint64_t frames) { written_ += frames; }
    std::uint64_t Written() const { return written_; }
    // The device has taken the frames written up to `frames` over into a
    // store of its own, from which they play whatever the client does next
    // (a sound server's sink, a driver's ring). Never more than written,
    // never going back.
    void Took(std::uint64_t frames);
    std::uint64_t Taken() const { return taken_; }
    // The device tells when it has taken frames over, at moments it wakes
    // the stream anyway, and a head with a later buffer behind it comes back
    // then (HeadDue). The wake for such a head is only the fallback for a
    // report that does not come: it waits `grace` longer than the head's
    // due moment, so that it does not come just before the report; except
    // where buffers come back early (EarlyFrames), which a late wake would
    // eat into.
    void ExpectTakes(ClockTime grace) { takeGrace_ = grace; }
    // How long the written frames not yet played last.
    ClockTime Ahead() const { return FramesTime(written_ - played_); }

    // Whether the client has sound queued (buffers not yet returned). The
    // stall is measured from the moment sound became queued at the latest.
    void SetQueued(bool queued, ClockTime now);

    // The device's report of the frames it has played (nothing: it has no
    // report now), taken at `now`. Returns the played position: never more
    // than written, never going back, held while paused, no faster than real
    // time after a rewrite, and all that was written once a run-dry is heard.
    std::uint64_t Observe(std::optional<std::uint64_t> reported, ClockTime now);
    std::uint64_t Played() const { return played_; }
    // The position to tell the client: while paused, where the pause began.
    std::uint64_t Position() const { return paused_ ? pausedPlayed_ : played_; }

    // The device has played everything written so far; the last of it is
    // heard at `heardAt`.
    void RanDry(ClockTime heardAt);

    // Pause from the position observed last; resume at `now`.
    void Pause();
    void Resume(ClockTime now);
    bool Paused() const { return paused_; }
    // The device dropped what it held during the pause: the unplayed frames
    // are written again from the pause's position. Until the resume the
    // position stands; from then on it goes no faster than real time, as a
    // device that has just been dropped may report frames as played at once.
    void DropForRewrite();
    // Everything goes back to 0, the pause ends.
    void Reset(ClockTime now);

    // The played position at which the head comes back. Only while a later
    // buffer is queued may it come back early: the last one comes back when
    // it has been heard, so that closing the device then cuts nothing off.
    std::uint64_t DueAt(const QueueHead& head) const;
    // Whether the head may come back now (it must have been written whole):
    // at its DueAt, or, while a later buffer is queued and early returns are
    // allowed, once the device has taken all of it over.
    bool HeadDue(const QueueHead& head) const;

    // When to observe again: once the head should be due (ExpectTakes), or
    // when the stall would be found, whichever comes first. Nothing while
    // paused or with nothing queued.
    std::optional<ClockTime> WakeAt(const std::optional<QueueHead>& head) const;

    // The position has not moved for kStallLimit while sound is queued and
    // the stream is not paused. Ask right after an observation.
    bool Stalled(ClockTime now) const;

private:
    ClockTime FramesTime(std::uint64_t frames) const;

    const std::uint32_t rate_;
    bool earlyAllowed_ = true;
    ClockTime takeGrace_{0};
    std::uint64_t mostQueued_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t taken_ = 0;
    std::uint64_t played_ = 0;
    ClockTime observedAt_{0}; // when played_ was last observed
    bool queued_ = false;
    ClockTime stallSince_{0}; // the position moved, or sound was queued, or it resumed
    bool paused_ = false;
    std::uint64_t pausedPlayed_ = 0;
    // After a drop and rewrite: the position is at most rewriteFrom_ plus the
    // frames of the real time since rewriteStart_ (from the resume on).
    bool rewritePending_ = false;
    bool rewriteBound_ = false;
    std::uint64_t rewriteFrom_ = 0;
    ClockTime rewriteStart_{0};
    // The last run-dry: the frames written by then, and when the last is heard.
    bool dryValid_ = false;
    std::uint64_t dryFrames_ = 0;
    ClockTime dryHeardAt_{0};
};

} // namespace orvane
