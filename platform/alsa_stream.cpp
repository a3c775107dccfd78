// SPDX-License-Identifier: GPL-3.0-or-later
// An ALSA stream on its client's side: the calls that queue buffers or hand
// a command to the device thread (alsa_stream_thread.cpp).
#include "platform/alsa_stream.h"

#include "platform/planted_race.h"
#include "platform/wave_header_state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace orvane {

AlsaWaveOut::Stream::Stream(WaveOutHandle handle, std::string pcmName, const WaveFormat& format,
                            WaveNotifyTarget& target, const Options& options)
    : WaveOutStream(handle), pcmName_(std::move(pcmName)), format_(format), target_(target),
      options_(options), clock_(format.samplesPerSec) {}

AlsaWaveOut::Stream::~Stream() {
    if (thread_.joinable()) {
        // The last owner may be the device thread itself, on its way out.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

// The device thread holds the stream: should the device stop answering
// and the stream be abandoned, everything the thread can still reach
// lives on until the thread ends (if ever).
WaveResult AlsaWaveOut::Stream::Open() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        return wave_result::NoMemory;
    }
    thread_ = std::thread([self = shared_from_this()] { self->Run(); });
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, kDeviceOpenLimit, [this] { return openDone_; })) {
        AbandonLocked();
        return wave_result::NoResponse;
    }
    if (openResult_ != wave_result::Ok) {
        lock.unlock();
        thread_.join();
    }
    return openResult_;
}

// Only when the service goes while the stream is still open: ends it
// without notifying anyone.
void AlsaWaveOut::Stream::EndSilently() {
    {
        std::lock_guard quiet(notifyMutex_);
        silent_ = true;
    }
    Command(Cmd::Reset);
    Command(Cmd::Close);
}

WaveResult AlsaWaveOut::Stream::Write(WaveHeader& header) {
    planted_race::OnClientThread();
    std::lock_guard lock(mutex_);
    if (abandoned_) {
        return wave_result::NoResponse;
    }
    if (closed_) {
        return wave_result::InvalidHandle;
    }
    if (failure_ != 0) {
        return failure_;
    }
    if (WaveResult r = WriteRefusal(header, count_ == kMaxQueued)) {
        return r;
    }
    MarkQueued(header);
    Entry& e = queue_[(head_ + count_) % kMaxQueued];
    e.header = &header;
    e.startFrame = queuedEnd_;
    e.endFrame = queuedEnd_ + header.bufferLength / format_.blockAlign;
    queuedEnd_ = e.endFrame;
    ++count_;
    mostQueued_ = std::max(mostQueued_, queuedEnd_ - queue_[head_].startFrame);
    Wake();
    return wave_result::Ok;
}

WaveResult AlsaWaveOut::Stream::UnprepareCheck(const WaveHeader& header) {
    std::lock_guard lock(mutex_);
    if (abandoned_) {
        return wave_result::NoResponse;
    }
    return UnprepareRefusal(header);
}

WaveResult AlsaWaveOut::Stream::Position(std::uint32_t& samples) {
    const WaveResult r = Command(Cmd::Position);
    if (r == wave_result::Ok) {
        std::lock_guard lock(mutex_);
        samples = static_cast<std::uint32_t>(positionAnswer_);
    }
    return r;
}

WaveResult AlsaWaveOut::Stream::Stats(StreamStats& stats) {
    const WaveResult r = Command(Cmd::Stats);
    if (r == wave_result::Ok) {
        std::lock_guard lock(mutex_);
        stats = statsAnswer_;
    }
    return r;
}

// Runs a command on the device thread and waits for its answer, at most
// kDeviceAnswerLimit: a device thread stuck in the device (a sound server
// that stopped, say) gets the stream abandoned instead.
WaveResult AlsaWaveOut::Stream::Command(Cmd cmd) {
    std::unique_lock lock(mutex_);
    if (abandoned_) {
        return wave_result::NoResponse;
    }
    if (closed_) {
        return wave_result::InvalidHandle;
    }
    if (failure_ == wave_result::NoResponse) {
        // The device stalled: its thread may be stuck in it by now.
        AbandonLocked();
        return wave_result::NoResponse;
    }
    if (cmd == Cmd::Close && count_ > 0) {
        return wave_result::StillPlaying;
    }
    const auto deadline = std::chrono::steady_clock::now() + kDeviceAnswerLimit;
    // One command at a time: the client is single-threaded, but be safe.
    if (!cv_.wait_until(lock, deadline, [this] { return command_ == Cmd::None; })) {
        AbandonLocked();
        return wave_result::NoResponse;
    }
    command_ = cmd;
    const std::uint64_t ticket = ++commandTicket_;
    Wake();
    if (!cv_.wait_until(lock, deadline, [this, ticket] { return answeredTicket_ >= ticket; })) {
        AbandonLocked();
        return wave_result::NoResponse;
    }
    const WaveResult r = commandResult_;
    if (cmd == Cmd::Close && r == wave_result::Ok) {
        closed_ = true;
        lock.unlock();
        thread_.join();
        Notify(WaveMessage::Close, nullptr);
    }
    return r;
}

void AlsaWaveOut::Stream::Notify(WaveMessage message, WaveHeader* header) {
    std::lock_guard quiet(notifyMutex_);
    if (!silent_) {
        target_.WaveNotify(message, Handle(), header);
    }
    planted_race::OnStreamThread();
}

// Gives the stream up (mutex_ held): the device thread never returns a
// header again (the queue is emptied), and once this returns it notifies
// no one: a notification under way is waited for, later ones are dropped.
// The thread itself goes on until the device lets it go, then closes the
// device and ends.
void AlsaWaveOut::Stream::AbandonLocked() {
    abandoned_ = true;
    count_ = 0;
    {
        std::lock_guard quiet(notifyMutex_);
        silent_ = true;
    }
    if (thread_.joinable()) {
        thread_.detach();
    }
    Wake();
}

bool AlsaWaveOut::Stream::Abandoned() {
    std::lock_guard lock(mutex_);
    return abandoned_;
}

void AlsaWaveOut::Stream::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void AlsaWaveOut::Stream::Drain() {
    std::uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(wakeFd_, &value, sizeof value);
}

} // namespace orvane
