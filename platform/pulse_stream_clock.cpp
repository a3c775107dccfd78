// SPDX-License-Identifier: GPL-3.0-or-later
// The sound-server stream's side of its clock: the server's time as the
// played position, the server's requests for data (which take the held
// buffers and return the ones its sink has taken over), the timer that wakes
// the loop at the clock's next moment, the server's answers, and the
// buffers' return. All of it runs with the loop's lock held.
#include "platform/pulse_stream.h"
#include "platform/wave_header_state.h"

#include <algorithm>
#include <chrono>
#include <pulse/rtclock.h>
#include <pulse/timeval.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr pa_usec_t kUsecPerMs = 1000;
// How often the played position is checked with the server while buffers
// are queued, and the longest the loop sleeps while it waits for one: once
// per the sound the server holds, within these bounds. Every check wakes the
// server's main loop and its sink's thread; between checks the position is
// interpolated, and a server that does not answer a check is given up after
// the patience, so a long ring needs no more.
constexpr pa_usec_t kLeastTimingCheckUsec = 250 * kUsecPerMs;
constexpr pa_usec_t kMostTimingCheckUsec = 1000 * kUsecPerMs;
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

ClockTime PulseWaveOut::Stream::Now() {
    return std::chrono::microseconds(pa_rtclock_now());
}

// Frames written since the open (or reset) that have played, by the
// server's clock as the stream clock takes it.
std::uint64_t PulseWaveOut::Stream::Played() {
    if (failure_ == 0) {
        const std::uint64_t time = TimeFrames();
        clock_.Observe(time > origin_ ? time - origin_ : 0, Now());
    }
    return clock_.Played();
}

std::optional<QueueHead> PulseWaveOut::Stream::Head() const {
    if (count_ == 0) {
        return std::nullopt;
    }
    return QueueHead{queue_[head_].endFrame, count_ > 1};
}

// The server has played everything written so far into its sink; its clock
// stops short of the end by the sink's latency, after which it was heard.
void PulseWaveOut::Stream::RanDry() {
    ++underruns_;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    clock_.RanDry(Now() + std::chrono::microseconds(timing ? timing->sink_usec : 0));
    if (open_ && failure_ == 0) {
        if (WaveResult r = SendHeld()) {
            Fail(r);
            return;
        }
    }
    if (open_ && !clock_.Paused() && failure_ == 0 && count_ > 0) {
        ArmTimer();
    }
}

// Hands a buffer's bytes to the server; the library copies them into memory
// shared with it, and the loop's thread sends them.
WaveResult PulseWaveOut::Stream::Send(const Entry& e) {
    if (e.bytes > 0 &&
        pa_stream_write(stream_, e.header->data, e.bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
        return connection_->LastError();
    }
    clock_.Wrote(e.bytes / format_.blockAlign);
    return wave_result::Ok;
}

// Whether a buffer of `bytes` can wait for the server's next request rather
// than wake the loop's thread now. The server asks for data each time it has
// played about a buffer (the request size is the largest buffer), so what it
// holds must last that long with the refill slack to spare.
bool PulseWaveOut::Stream::SendLater(std::uint32_t bytes) {
    Played();
    const std::uint64_t request = std::max(maxBuffer_, bytes) / format_.blockAlign;
    const ClockTime wait = std::chrono::microseconds(request * 1'000'000u / format_.samplesPerSec) +
                           std::chrono::milliseconds(kRefillSlackMs);
    return clock_.Ahead() >= wait;
}

// The held buffers, oldest first.
WaveResult PulseWaveOut::Stream::SendHeld() {
    for (; held_ > 0; --held_) {
        if (WaveResult r = Send(queue_[(head_ + count_ - held_) % kMaxQueued])) {
            return r;
        }
    }
    return wave_result::Ok;
}

// The server asks for data when its sink has taken frames over from the
// stream, filling itself up: what has played and what the sink holds when
// full (what it held at the last position check may have been anything).
void PulseWaveOut::Stream::NoteTaken() {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    const pa_usec_t sink = timing ? timing->configured_sink_usec : 0;
    clock_.Took(Played() + sink * format_.samplesPerSec / 1'000'000u);
}

// On the loop's thread, which the request woke anyway: the held buffers go
// to the server, and the buffers its sink has taken over come back while a
// later one is queued, so that the timer needs no wake of its own for them.
void PulseWaveOut::Stream::Requested() {
    ++requests_;
    KnowLoopThread();
    if (!open_ || failure_ != 0) {
        return;
    }
    if (WaveResult r = SendHeld()) {
        Fail(r);
        return;
    }
    if (clock_.Paused() || count_ == 0 || !ServerAnswers()) {
        return;
    }
    NoteTaken();
    ReturnPlayed();
    ArmTimer();
}

// When the timer is to ask the server for the played position, or, with a
// question open, to find that it has not answered in time. While the stream
// plays, the server's requests for data ask it (ServerAnswers) at the first
// of them after the interval, so the timer waits one request longer.
ClockTime PulseWaveOut::Stream::NextCheck() const {
    if (timingAsked_) {
        return std::chrono::microseconds(timingAskedAt_ +
                                         static_cast<pa_usec_t>(patience_.count()) * kUsecPerMs);
    }
    const pa_usec_t request =
        Standing() ? 0 : std::uint64_t{maxBuffer_} * 1'000'000u / format_.avgBytesPerSec;
    return std::chrono::microseconds(timingAskedAt_ + TimingCheckInterval() + request);
}

// Wakes the loop at the clock's next moment, and when the server is to be
// asked (ServerAnswers), which the requests for data mostly do first.
void PulseWaveOut::Stream::ArmTimer() {
    if (clock_.Paused() || failure_ != 0 || count_ == 0 || !timer_) {
        DisarmTimer();
        return;
    }
    Played();
    const ClockTime check = std::max(NextCheck(), Now());
    armedAt_ = std::min(clock_.WakeAt(Head()).value_or(check), check);
    const auto usec = std::chrono::ceil<std::chrono::microseconds>(armedAt_).count();
    pa_context_rttime_restart(connection_->Context(), timer_, static_cast<pa_usec_t>(usec));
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
    if (Standing()) {
        return kStandingCheckUsec;
    }
    const pa_usec_t held = HeldBytes() * 1'000'000u / format_.avgBytesPerSec;
    return std::clamp(held, kLeastTimingCheckUsec, kMostTimingCheckUsec);
}

void PulseWaveOut::Stream::RequestTiming() {
    pa_operation* op = pa_stream_update_timing_info(stream_, OnTiming, this);
    if (op) {
        pa_operation_unref(op);
        timingAsked_ = true;
        timingAskedAt_ = pa_rtclock_now();
    }
}

void PulseWaveOut::Stream::KnowLoopThread() {
    if (!loopThreadKnown_) {
        loopThread_ = pthread_self();
        loopThreadId_ = static_cast<long>(::syscall(SYS_gettid));
        loopThreadKnown_ = true;
    }
}

// On the loop's thread.
void PulseWaveOut::Stream::Tick() {
    timerArmed_ = false;
    ++timerWakeups_;
    KnowLoopThread();
    if (clock_.Paused() || failure_ != 0 || !ServerAnswers()) {
        return;
    }
    // Awake anyway: whatever is held goes now rather than at a request that
    // may be late.
    if (WaveResult r = SendHeld()) {
        Fail(r);
        return;
    }
    ReturnPlayed();
    if (clock_.Stalled(Now())) {
        // The server answers, yet its stream does not play.
        Fail(kServerNoAnswer);
        return;
    }
    ArmTimer();
}

void PulseWaveOut::Stream::ReturnPlayed() {
    Played();
    while (count_ > 0 && clock_.HeadDue(*Head())) {
        Notify(WaveMessage::Done, Pop());
    }
}

void PulseWaveOut::Stream::ReturnAll() {
    held_ = 0; // they never reach the server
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
    clock_.SetQueued(count_ > 0, Now());
    MarkReturned(*header);
    return header;
}

} // namespace orvane
