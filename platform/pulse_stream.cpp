// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse_stream.h"

#include "platform/planted_race.h"
#include "platform/wave_header_state.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

namespace orvane {

namespace {

pa_sample_format_t SampleFormat(const WaveFormat& format) {
    switch (format.bitsPerSample / 8) {
    case 1:
        return PA_SAMPLE_U8;
    case 2:
        return PA_SAMPLE_S16LE;
    case 3:
        return PA_SAMPLE_S24LE;
    default:
        return PA_SAMPLE_INVALID;
    }
}

// How much later than due the timer returns a buffer that has a later one
// behind it: the server's next request for data normally returns it first.
constexpr ClockTime kTakeGrace = std::chrono::milliseconds(20);

void Unref(pa_operation* op) {
    if (op) {
        pa_operation_unref(op);
    }
}

// Context switches of one thread of this process, voluntary and not.
std::uint64_t ThreadContextSwitches(long tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string key;
    std::uint64_t total = 0;
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
            std::uint64_t n = 0;
            status >> n;
            total += n;
        }
    }
    return total;
}

} // namespace

PulseWaveOut::Stream::Stream(WaveOutHandle handle, std::string sink, const WaveFormat& format,
                             WaveNotifyTarget& target, std::chrono::milliseconds patience)
    : WaveOutStream(handle), sink_(std::move(sink)), format_(format), target_(target),
      patience_(patience), clock_(format.samplesPerSec) {
    clock_.ExpectTakes(kTakeGrace);
}

PulseWaveOut::Stream::~Stream() {
    Release();
}

void PulseWaveOut::Stream::EndSilently() {
    Release();
}

WaveResult PulseWaveOut::Stream::Open() {
    const pa_sample_format_t sampleFormat = SampleFormat(format_);
    const pa_sample_spec spec{sampleFormat, format_.samplesPerSec,
                              static_cast<std::uint8_t>(format_.channels)};
    if (format_.formatTag != 1 || sampleFormat == PA_SAMPLE_INVALID ||
        format_.blockAlign != format_.channels * (format_.bitsPerSample / 8) ||
        !pa_sample_spec_valid(&spec)) {
        return wave_result::BadFormat;
    }
    connection_->onLost = [this](WaveResult reason) { Fail(reason); };
    if (WaveResult r = connection_->Connect("Orvane", patience_)) {
        return r;
    }
    {
        PulseConnection::LoopLock lock(*connection_);
        stream_ = pa_stream_new(connection_->Context(), "Orvane", &spec, nullptr);
        if (!stream_) {
            return connection_->LastError();
        }
        pa_stream_set_state_callback(stream_, OnStreamState, this);
        pa_stream_set_underflow_callback(stream_, OnUnderflow, this);
        pa_stream_set_write_callback(stream_, OnWriteRequest, this);
        timer_ = pa_context_rttime_new(connection_->Context(), PA_USEC_INVALID, OnTimer, this);
        // The buffering follows what the client keeps queued (Write);
        // until then the server's own choice for a short target.
        pa_buffer_attr attr = BufferAttr();
        attr.tlength = std::max<std::uint32_t>(format_.avgBytesPerSec / 50, format_.blockAlign);
        attr.minreq = static_cast<std::uint32_t>(-1);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &attr,
                                       flags, nullptr, nullptr) < 0) {
            return connection_->LastError();
        }
    }
    bool failed = false;
    const bool settled = connection_->WaitUntil(
        [&] {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            failed = !PA_STREAM_IS_GOOD(state);
            return failed || state == PA_STREAM_READY;
        },
        patience_);
    if (!settled) {
        return kServerNoAnswer;
    }
    if (failed) {
        PulseConnection::LoopLock lock(*connection_);
        return connection_->LastError();
    }
    {
        PulseConnection::LoopLock lock(*connection_);
        open_ = true;
        RequestTiming();
        Notify(WaveMessage::Open, nullptr);
    }
    return wave_result::Ok;
}

WaveResult PulseWaveOut::Stream::Write(WaveHeader& header) {
    planted_race::OnClientThread();
    PulseConnection::LoopLock lock(*connection_);
    if (!open_) {
        return wave_result::InvalidHandle;
    }
    if (failure_ != 0) {
        return failure_;
    }
    if (WaveResult r = WriteRefusal(header, count_ == kMaxQueued)) {
        return r;
    }
    const std::uint32_t bytes = header.bufferLength - header.bufferLength % format_.blockAlign;
    const Entry e{&header, queuedFrames_ + bytes / format_.blockAlign, bytes};
    const bool later = SendLater(bytes);
    if (!later) {
        if (WaveResult r = SendHeld()) {
            return r;
        }
        if (WaveResult r = Send(e)) {
            return r;
        }
    }
    MarkQueued(header);
    queue_[(head_ + count_) % kMaxQueued] = e;
    queuedFrames_ = e.endFrame;
    queuedBytes_ += bytes;
    ++count_;
    if (later) {
        ++held_;
    }
    clock_.SetQueued(true, Now());
    if (queuedBytes_ > maxQueued_ || bytes > maxBuffer_) {
        maxQueued_ = std::max<std::uint32_t>(maxQueued_, queuedBytes_);
        maxBuffer_ = std::max(maxBuffer_, bytes);
        clock_.SawQueued(maxQueued_ / format_.blockAlign);
        const pa_buffer_attr attr = BufferAttr();
        Unref(pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr));
    }
    if (later) {
        // The buffer waits for the server's request: the timer stays as it
        // is, since a later buffer only ever moves the head's moment on.
        if (!timerArmed_) {
            ArmTimer();
        }
        return wave_result::Ok;
    }
    if (!timingAsked_ && Standing()) {
        RequestTiming(); // answered after the server has taken these frames
    }
    const std::optional<ClockTime> wake = clock_.WakeAt(Head());
    if (!timerArmed_ || (wake && *wake < armedAt_)) {
        ArmTimer();
    }
    return wave_result::Ok;
}

WaveResult PulseWaveOut::Stream::UnprepareCheck(const WaveHeader& header) {
    PulseConnection::LoopLock lock(*connection_);
    return UnprepareRefusal(header);
}

WaveResult PulseWaveOut::Stream::Pause() {
    PulseConnection::LoopLock lock(*connection_);
    if (!open_) {
        return wave_result::InvalidHandle;
    }
    if (!clock_.Paused()) {
        Played();
        clock_.Pause();
        if (failure_ == 0) {
            Unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
        }
        DisarmTimer();
    }
    return wave_result::Ok;
}

WaveResult PulseWaveOut::Stream::Restart() {
    PulseConnection::LoopLock lock(*connection_);
    if (!open_) {
        return wave_result::InvalidHandle;
    }
    if (clock_.Paused()) {
        clock_.Resume(Now());
        if (failure_ == 0) {
            Unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
        }
        ArmTimer();
    }
    return wave_result::Ok;
}

WaveResult PulseWaveOut::Stream::Reset() {
    PulseConnection::LoopLock lock(*connection_);
    if (!open_) {
        return wave_result::InvalidHandle;
    }
    if (failure_ == 0) {
        // Drops what the server holds; nothing is waited for.
        Unref(pa_stream_flush(stream_, nullptr, nullptr));
        if (clock_.Paused()) {
            Unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
        }
    }
    // The position starts again at 0 with the frames written next.
    clock_.Reset(Now());
    queuedFrames_ = 0;
    DisarmTimer();
    ReturnAll();
    origin_ = TimeFrames();
    return wave_result::Ok;
}

WaveResult PulseWaveOut::Stream::Close() {
    {
        PulseConnection::LoopLock lock(*connection_);
        if (!open_) {
            return wave_result::InvalidHandle;
        }
        if (count_ > 0) {
            return wave_result::StillPlaying;
        }
    }
    PlayOut();
    Release();
    target_.WaveNotify(WaveMessage::Close, Handle(), nullptr);
    return wave_result::Ok;
}

// Every buffer came back, yet the server may still hold the last frames: the
// stream's clock is interpolated between the server's timing reports, so it
// can count them as heard while a server held up on a loaded machine has not
// played them yet, and disconnecting would cut them off. As the ALSA stream's
// close does, what is left is played out first (at once when nothing is), for
// no longer than the patience. After a reset nothing is left to play.
void PulseWaveOut::Stream::PlayOut() {
    pa_operation* drain = nullptr;
    {
        PulseConnection::LoopLock lock(*connection_);
        if (failure_ != 0 || clock_.Paused() || clock_.Written() == 0 ||
            pa_stream_get_state(stream_) != PA_STREAM_READY) {
            return;
        }
        drain = pa_stream_drain(stream_, OnDrained, connection_.get());
    }
    if (!drain) {
        return;
    }
    connection_->WaitUntil(
        [drain] { return pa_operation_get_state(drain) != PA_OPERATION_RUNNING; }, patience_);
    PulseConnection::LoopLock lock(*connection_);
    if (pa_operation_get_state(drain) == PA_OPERATION_RUNNING) {
        pa_operation_cancel(drain);
    }
    pa_operation_unref(drain);
}

void PulseWaveOut::Stream::OnDrained(pa_stream*, int, void* connection) {
    static_cast<PulseConnection*>(connection)->Signal();
}

WaveResult PulseWaveOut::Stream::Position(std::uint32_t& samples) {
    PulseConnection::LoopLock lock(*connection_);
    if (!open_) {
        return wave_result::InvalidHandle;
    }
    if (!clock_.Paused()) {
        Played();
    }
    samples = static_cast<std::uint32_t>(clock_.Position());
    return wave_result::Ok;
}

WaveResult PulseWaveOut::Stream::Stats(StreamStats& stats) {
    PulseConnection::LoopLock lock(*connection_);
    if (!open_) {
        return wave_result::InvalidHandle;
    }
    stats.underruns = underruns_;
    stats.timerWakeups = timerWakeups_;
    stats.requests = requests_;
    stats.timingAnswers = timingAnswers_;
    if (const pa_buffer_attr* attr = pa_stream_get_buffer_attr(stream_)) {
        stats.targetBytes = attr->tlength;
        stats.requestBytes = attr->minreq;
    }
    if (const pa_timing_info* timing = pa_stream_get_timing_info(stream_)) {
        stats.sinkLatencyUs = timing->configured_sink_usec;
    }
    stats.threadCpuSeconds = 0;
    stats.contextSwitches = 0;
    if (loopThreadKnown_) {
        clockid_t clock{};
        timespec ts{};
        if (pthread_getcpuclockid(loopThread_, &clock) == 0 && clock_gettime(clock, &ts) == 0) {
            stats.threadCpuSeconds =
                static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
        }
        stats.contextSwitches = ThreadContextSwitches(loopThreadId_);
    }
    return wave_result::Ok;
}

// The bytes the server holds for a client that keeps up to maxQueued_ bytes
// queued (with the buffers that came back early).
std::uint64_t PulseWaveOut::Stream::HeldBytes() const {
    return maxQueued_ + clock_.EarlyFrames() * format_.blockAlign;
}

// The server's buffering for a client that keeps HeldBytes() queued in
// buffers of up to maxBuffer_ bytes. With the latency adjusted, the server's
// sink holds (tlength - 2 minreq) / 2, and the sink wakes about as often as
// that much sound plays: the smaller its share, the more often the server
// works. A ring of half a second and more is asked for as the latency it
// really has (tlength = what is held, minreq = a buffer): the sink holds half
// of it less a buffer, and the other half is the time a refill has to arrive
// once a buffer came back. A shorter ring keeps the sink at an eighth of
// what is held, so that a refill has most of the ring's time (a quarter
// already let a busy machine run a 2-buffer ring dry). The server asks for
// data once per buffer (minreq), not more often. A single frame starts
// playback, also again after the stream ran dry, so that a short tone plays.
pa_buffer_attr PulseWaveOut::Stream::BufferAttr() const {
    const std::uint32_t frame = format_.blockAlign;
    const std::uint64_t held = HeldBytes();
    const std::uint64_t refillSlack = std::uint64_t{format_.avgBytesPerSec} * kRefillSlackMs / 1000;
    std::uint64_t sink = held / 8;
    if (held / 2 >= refillSlack && held / 2 > maxBuffer_ + sink) {
        sink = held / 2 - maxBuffer_;
    }
    const auto sinkBytes = static_cast<std::uint32_t>(sink / frame * frame);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = std::max(2 * sinkBytes + 2 * maxBuffer_, frame);
    attr.prebuf = frame;
    attr.minreq = std::max(maxBuffer_, frame);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    return attr;
}

void PulseWaveOut::Stream::Notify(WaveMessage message, WaveHeader* header) {
    target_.WaveNotify(message, Handle(), header);
    planted_race::OnStreamThread();
}

// The server is gone or does not answer: every queued buffer comes back
// now, later writes fail with the reason.
void PulseWaveOut::Stream::Fail(WaveResult reason) {
    if (failure_ != 0) {
        return;
    }
    failure_ = reason;
    DisarmTimer();
    ReturnAll();
}

// Tears the stream and its connection down on this side; needs no answer
// from the server and sends no notification.
void PulseWaveOut::Stream::Release() {
    if (!connection_) {
        return;
    }
    if (connection_->Loop()) {
        PulseConnection::LoopLock lock(*connection_);
        open_ = false;
        connection_->onLost = nullptr;
        if (timer_) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection_->Loop());
            api->time_free(timer_);
            timer_ = nullptr;
        }
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }
    connection_.reset(); // ends the loop's thread
}

void PulseWaveOut::Stream::OnStreamState(pa_stream* stream, void* self) {
    auto* s = static_cast<Stream*>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (s->open_ && !PA_STREAM_IS_GOOD(state)) {
        s->Fail(s->connection_->LastError());
    }
    s->connection_->Signal();
}

void PulseWaveOut::Stream::OnUnderflow(pa_stream*, void* self) {
    static_cast<Stream*>(self)->RanDry();
}

void PulseWaveOut::Stream::OnWriteRequest(pa_stream*, std::size_t, void* self) {
    static_cast<Stream*>(self)->Requested();
}

void PulseWaveOut::Stream::OnTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                   void* self) {
    static_cast<Stream*>(self)->Tick();
}

void PulseWaveOut::Stream::OnTiming(pa_stream*, int, void* self) {
    auto* s = static_cast<Stream*>(self);
    s->timingAsked_ = false;
    ++s->timingAnswers_;
    if (s->open_ && !s->clock_.Paused() && s->failure_ == 0 && s->count_ > 0) {
        // A fresher position may move the moment the next buffer is due.
        s->ArmTimer();
    }
}

} // namespace orvane
