// The sound-server stream's clock: the played position, the timer that
// waits for the next buffer to be due, and the buffers' return. All of it
// runs with the loop's lock held.
#include "platform/early_return.h"
#include "platform/pulse_stream.h"
#include "platform/wave_header_state.h"

#include <algorithm>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr pa_usec_t kUsecPerMs = 1000;
// How often the played position is checked with the server while buffers
// are queued, and the longest the loop sleeps while it waits for one.
constexpr pa_usec_t kTimingCheckUsec = 250 * kUsecPerMs;
// The same while the server says the stream is not playing.
constexpr pa_usec_t kStandingCheckUsec = 5 * kUsecPerMs;

} // namespace

// Frames of the stream time (the server's clock, interpolated).
std::uint64_t PulseWaveOut::Stream::TimeFrames() const {
    pa_usec_t usec = 0;
    if (pa_stream_get_time(stream_, &usec) < 0) {
        return 0;
    }
    return usec * format_.samplesPerSec / 1'000'000u;
}

// Frames written since the open (or reset) that have played; never more
// than were written, never going back.
std::uint64_t PulseWaveOut::Stream::Played() {
    if (failure_ == 0) {
        const std::uint64_t time = TimeFrames();
        std::uint64_t frames = time > origin_ ? time - origin_ : 0;
        // The server's clock stops short of the end by the sink's latency
        // once the stream has run dry; what was written before has been
        // heard once that latency has passed.
        if (dryValid_ && pa_rtclock_now() >= dryHeardAt_) {
            frames = std::max(frames, dryFrames_);
        }
        played_ = std::max(played_, std::min(frames, written_));
    }
    return played_;
}

// The server has played everything written so far into its sink.
void PulseWaveOut::Stream::RanDry() {
    ++underruns_;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    dryFrames_ = written_;
    dryHeardAt_ = pa_rtclock_now() + (timing ? timing->sink_usec : 0);
    dryValid_ = true;
    if (open_ && !paused_ && failure_ == 0 && count_ > 0) {
        ArmTimer();
    }
}

void PulseWaveOut::Stream::ArmTimer() {
    if (paused_ || failure_ != 0 || count_ == 0 || !timer_) {
        DisarmTimer();
        return;
    }
    const std::uint64_t played = Played();
    // The client refills a buffer as soon as it comes back, so a later one
    // is usually queued by the time the head may come back early: wait for
    // that moment first.
    const std::uint64_t earliest = ReturnDueAt(queue_[head_].endFrame, EarlyFrames(), true);
    const std::uint64_t due = played < earliest ? earliest : HeadDueAt();
    armedFor_ = due;
    pa_usec_t wait = due > played ? (due - played) * 1'000'000u / format_.samplesPerSec + 200 : 0;
    if (dryValid_ && dryFrames_ >= due && played < due) {
        const pa_usec_t now = pa_rtclock_now();
        wait = std::min(wait, dryHeardAt_ > now ? dryHeardAt_ - now + 200 : 0);
    }
    pa_context_rttime_restart(connection_->Context(), timer_,
                              pa_rtclock_now() + std::min(wait, TimingCheckInterval()));
    timerArmed_ = true;
}

void PulseWaveOut::Stream::DisarmTimer() {
    if (timer_) {
        pa_context_rttime_restart(connection_->Context(), timer_, PA_USEC_INVALID);
    }
    timerArmed_ = false;
}

// Asks the server for the played position now and then, and gives the
// stream up when it does not answer in time.
bool PulseWaveOut::Stream::ServerAnswers() {
    const pa_usec_t now = pa_rtclock_now();
    const pa_usec_t patience = static_cast<pa_usec_t>(patience_.count()) * kUsecPerMs;
    if (timingAsked_ && now - timingAskedAt_ > patience) {
        Fail(kServerNoAnswer);
        return false;
    }
    if (!timingAsked_ && now - timingAskedAt_ >= TimingCheckInterval()) {
        RequestTiming();
    }
    return true;
}

// The server's last word is that the stream stands (it ran dry, or has not
// started yet) while buffers are queued.
bool PulseWaveOut::Stream::Standing() const {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    return timing && !timing->playing && count_ > 0;
}

// While the stream stands its clock is not extrapolated: ask again soon,
// or buffers would come back late by up to a whole check interval.
pa_usec_t PulseWaveOut::Stream::TimingCheckInterval() const {
    return Standing() ? kStandingCheckUsec : kTimingCheckUsec;
}

void PulseWaveOut::Stream::RequestTiming() {
    pa_operation* op = pa_stream_update_timing_info(stream_, OnTiming, this);
    if (op) {
        pa_operation_unref(op);
        timingAsked_ = true;
        timingAskedAt_ = pa_rtclock_now();
    }
}

// On the loop's thread.
void PulseWaveOut::Stream::Tick() {
    timerArmed_ = false;
    ++timerWakeups_;
    if (!loopThreadKnown_) {
        loopThread_ = pthread_self();
        loopThreadId_ = static_cast<long>(::syscall(SYS_gettid));
        loopThreadKnown_ = true;
    }
    if (paused_ || failure_ != 0 || !ServerAnswers()) {
        return;
    }
    ReturnPlayed();
    ArmTimer();
}

void PulseWaveOut::Stream::ReturnPlayed() {
    const std::uint64_t played = Played();
    while (count_ > 0 && HeadDueAt() <= played) {
        Notify(WaveMessage::Done, Pop());
    }
}

std::uint64_t PulseWaveOut::Stream::EarlyFrames() const {
    return EarlyReturnFrames(maxQueued_ / format_.blockAlign, format_.samplesPerSec);
}

// The played position at which the oldest queued buffer comes back.
std::uint64_t PulseWaveOut::Stream::HeadDueAt() const {
    return ReturnDueAt(queue_[head_].endFrame, EarlyFrames(), count_ > 1);
}

void PulseWaveOut::Stream::ReturnAll() {
    while (count_ > 0) {
        Notify(WaveMessage::Done, Pop());
    }
}

WaveHeader* PulseWaveOut::Stream::Pop() {
    Entry& e = queue_[head_];
    WaveHeader* header = e.header;
    head_ = (head_ + 1) % kMaxQueued;
    --count_;
    queuedBytes_ -= std::min(queuedBytes_, e.bytes);
    MarkReturned(*header);
    return header;
}

} // namespace orvane
