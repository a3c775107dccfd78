// The sound-server stream's side of its clock: the server's time as the
// played position, the timer that wakes the loop at the clock's next moment,
// the server's answers, and the buffers' return. All of it runs with the
// loop's lock held.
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
    if (open_ && !clock_.Paused() && failure_ == 0 && count_ > 0) {
        ArmTimer();
    }
}

// Wakes the loop at the clock's next moment, and at least every check
// interval to ask the server.
void PulseWaveOut::Stream::ArmTimer() {
    if (clock_.Paused() || failure_ != 0 || count_ == 0 || !timer_) {
        DisarmTimer();
        return;
    }
    Played();
    const ClockTime now = Now();
    const ClockTime check = now + std::chrono::microseconds(TimingCheckInterval());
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

// On the loop's thread.
void PulseWaveOut::Stream::Tick() {
    timerArmed_ = false;
    ++timerWakeups_;
    if (!loopThreadKnown_) {
        loopThread_ = pthread_self();
        loopThreadId_ = static_cast<long>(::syscall(SYS_gettid));
        loopThreadKnown_ = true;
    }
    if (clock_.Paused() || failure_ != 0 || !ServerAnswers()) {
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
