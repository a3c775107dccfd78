// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/pulse_connection.h"
#include "platform/pulse_wave_out.h"
#include "platform/stream_clock.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <pthread.h>
#include <pulse/stream.h>
#include <string>

namespace orvane {

// One open stream of the service on the sound server, with a connection and
// a threaded main loop of its own. Its state is guarded by the loop's lock:
// the client's calls take it, the loop's callbacks run with it.
class PulseWaveOut::Stream final : public WaveOutStream {
public:
    static constexpr int kMaxQueued = 64;

    Stream(WaveOutHandle handle, std::string sink, const WaveFormat& format,
           WaveNotifyTarget& target, std::chrono::milliseconds patience);
    // Only when the service goes while the stream is still open (or its open
    // failed): ends it without notifying anyone.
    ~Stream() override;

    WaveResult Open() override;
    WaveResult Write(WaveHeader& header) override;
    WaveResult UnprepareCheck(const WaveHeader& header) override;
    WaveResult Pause() override;
    WaveResult Restart() override;
    WaveResult Reset() override;
    // Ok, and the Close notification is issued, or StillPlaying.
    WaveResult Close() override;
    WaveResult Position(std::uint32_t& samples) override;
    void EndSilently() override;
    WaveResult Stats(StreamStats& stats);

private:
    // A ring whose half plays at least this long leaves a refill that much
    // time with the sink holding the rest (BufferAttr); a buffer is held back
    // only while the server holds this much besides (SendLater).
    static constexpr std::uint64_t kRefillSlackMs = 250;

    struct Entry {
        WaveHeader* header = nullptr;
        std::uint64_t endFrame = 0; // stream position just past its last frame
        std::uint64_t bytes = 0;    // handed to the server, or to be
    };

    WaveResult Send(const Entry& e);
    bool SendLater(std::uint32_t bytes);
    WaveResult SendHeld();
    void NoteTaken();
    void Requested();
    std::uint64_t HeldBytes() const;
    pa_buffer_attr BufferAttr() const;
    void Notify(WaveMessage message, WaveHeader* header);
    static ClockTime Now();
    std::uint64_t TimeFrames() const;
    std::uint64_t Played();
    std::optional<QueueHead> Head() const;
    void RanDry();
    void ArmTimer();
    void DisarmTimer();
    bool ServerAnswers();
    bool Standing() const;
    pa_usec_t TimingCheckInterval() const;
    ClockTime NextCheck() const;
    void RequestTiming();
    void KnowLoopThread();
    void Tick();
    void ReturnPlayed();
    void ReturnAll();
    WaveHeader* Pop();
    void Fail(WaveResult reason);
    void PlayOut();
    void Release();

    // The loop's callbacks.
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnUnderflow(pa_stream* stream, void* self);
    static void OnWriteRequest(pa_stream* stream, std::size_t bytes, void* self);
    static void OnTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when,
                        void* self);
    static void OnTiming(pa_stream* stream, int success, void* self);
    static void OnDrained(pa_stream* stream, int success, void* connection);

    const std::string sink_;
    const WaveFormat format_;
    WaveNotifyTarget& target_;
    const std::chrono::milliseconds patience_;

    // Gone once the stream is released; every client call checks it first.
    std::unique_ptr<PulseConnection> connection_ = std::make_unique<PulseConnection>();
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;

    // Guarded by the loop's lock.
    bool open_ = false;
    WaveResult failure_ = 0;
    std::array<Entry, kMaxQueued> queue_{};
    int head_ = 0;
    int count_ = 0;
    // The last `held_` of the queued buffers are kept here until the server
    // asks for data: handing them over at once would wake the loop's thread
    // for each.
    int held_ = 0;
    std::uint64_t queuedFrames_ = 0; // since the open (or reset), held ones too
    std::uint64_t queuedBytes_ = 0;
    std::uint32_t maxQueued_ = 0; // the most bytes the client had queued
    std::uint32_t maxBuffer_ = 0; // its largest buffer
    std::uint64_t origin_ = 0;    // stream time (frames) of the last reset
    StreamClock clock_;
    bool timerArmed_ = false;
    ClockTime armedAt_{0}; // the moment the timer waits for
    bool timingAsked_ = false;
    pa_usec_t timingAskedAt_ = 0;
    std::uint64_t underruns_ = 0;
    std::uint64_t timerWakeups_ = 0;
    std::uint64_t requests_ = 0;
    std::uint64_t timingAnswers_ = 0;
    bool loopThreadKnown_ = false;
    pthread_t loopThread_{};
    long loopThreadId_ = 0;
};

} // namespace orvane
