// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stream_clock.h"

#include "platform/early_return.h"

#include <algorithm>

namespace orvane {

namespace {

// Wake a little after the frame should have left the device, not before.
constexpr ClockTime kWakeMargin = std::chrono::microseconds(200);

} // namespace

void StreamClock::SawQueued(std::uint64_t frames) {
    mostQueued_ = std::max(mostQueued_, frames);
}

std::uint64_t StreamClock::EarlyFrames() const {
    return earlyAllowed_ ? EarlyReturnFrames(mostQueued_, rate_) : 0;
}

void StreamClock::Took(std::uint64_t frames) {
    taken_ = std::max(taken_, std::min(frames, written_));
}

void StreamClock::SetQueued(bool queued, ClockTime now) {
    if (queued && !queued_) {
        stallSince_ = now;
    }
    queued_ = queued;
}

std::uint64_t StreamClock::Observe(std::optional<std::uint64_t> reported, ClockTime now) {
    if (paused_) {
        return played_;
    }
    std::uint64_t played = reported.value_or(played_);
    if (rewriteBound_) {
        // Frames cannot leave faster than in real time since the rewrite.
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
            std::max(now - rewriteStart_, ClockTime{0}));
        const std::uint64_t bound =
            rewriteFrom_ + static_cast<std::uint64_t>(elapsed.count()) * rate_ / 1'000'000u;
        played = std::min(played, bound);
    }
    // A device that ran dry has played what it had, whatever its report says
    // (a sound server's clock stops short by its sink's latency).
    if (dryValid_ && now >= dryHeardAt_) {
        played = std::max(played, dryFrames_);
    }
    played = std::min(played, written_);
    if (played > played_) {
        played_ = played;
        stallSince_ = now;
    }
    observedAt_ = now;
    return played_;
}

void StreamClock::RanDry(ClockTime heardAt) {
    dryValid_ = true;
    dryFrames_ = written_;
    dryHeardAt_ = heardAt;
}

void StreamClock::Pause() {
    if (!paused_) {
        paused_ = true;
        pausedPlayed_ = played_;
    }
}

void StreamClock::Resume(ClockTime now) {
    if (!paused_) {
        return;
    }
    paused_ = false;
    // The position held still on purpose; the stall is measured from here.
    stallSince_ = now;
    observedAt_ = now;
    if (rewritePending_) {
        rewritePending_ = false;
        rewriteBound_ = true;
        rewriteStart_ = now;
    }
}

void StreamClock::DropForRewrite() {
    written_ = pausedPlayed_;
    taken_ = pausedPlayed_;
    played_ = pausedPlayed_;
    rewriteFrom_ = pausedPlayed_;
    rewriteBound_ = false;
    rewritePending_ = true;
    dryValid_ = false;
}

void StreamClock::Reset(ClockTime now) {
    written_ = 0;
    taken_ = 0;
    played_ = 0;
    pausedPlayed_ = 0;
    paused_ = false;
    rewritePending_ = false;
    rewriteBound_ = false;
    dryValid_ = false;
    observedAt_ = now;
    stallSince_ = now;
}

std::uint64_t StreamClock::DueAt(const QueueHead& head) const {
    return ReturnDueAt(head.endFrame, EarlyFrames(), head.laterQueued);
}

bool StreamClock::HeadDue(const QueueHead& head) const {
    if (head.endFrame > written_) {
        return false;
    }
    const bool taken = earlyAllowed_ && head.laterQueued && head.endFrame <= taken_;
    return taken || DueAt(head) <= played_;
}

ClockTime StreamClock::FramesTime(std::uint64_t frames) const {
    return std::chrono::duration_cast<ClockTime>(
        std::chrono::microseconds(static_cast<std::int64_t>(frames * 1'000'000u / rate_)));
}

std::optional<ClockTime> StreamClock::WakeAt(const std::optional<QueueHead>& head) const {
    if (paused_ || !queued_) {
        return std::nullopt;
    }
    ClockTime at = stallSince_ + kStallLimit;
    if (head && head->endFrame <= written_) {
        // The client refills a buffer as soon as it comes back, so a later
        // one is usually queued by the time the head may come back early:
        // wait for that moment first.
        const std::uint64_t earliest = ReturnDueAt(head->endFrame, EarlyFrames(), true);
        const std::uint64_t due = played_ < earliest ? earliest : DueAt(*head);
        ClockTime dueAt = observedAt_ + FramesTime(due > played_ ? due - played_ : 0) + kWakeMargin;
        // Not where the ring is short: a late wake would eat into the
        // store that keeps its refills in time.
        if (head->laterQueued && EarlyFrames() == 0) {
            dueAt += takeGrace_;
        }
        // After a run-dry the device's report may stop short of what it
        // played: the moment the dry frames are heard counts too.
        if (dryValid_ && dryFrames_ >= due && played_ < due) {
            dueAt = std::min(dueAt, dryHeardAt_ + kWakeMargin);
        }
        at = std::min(at, dueAt);
    }
    return at;
}

bool StreamClock::Stalled(ClockTime now) const {
    return queued_ && !paused_ && now - stallSince_ >= kStallLimit;
}

} // namespace orvane
