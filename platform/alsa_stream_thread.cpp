// SPDX-License-Identifier: GPL-3.0-or-later
// The device thread of an ALSA stream: it alone makes the snd_pcm_* calls,
// writes the queued buffers, returns them, and runs the client's commands.
#include "platform/alsa_stream.h"
#include "platform/wave_header_state.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <poll.h>

namespace orvane {

namespace {

ClockTime Now() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

snd_pcm_format_t PcmFormat(const WaveFormat& format) {
    switch (format.bitsPerSample / 8) {
    case 1:
        return SND_PCM_FORMAT_U8;
    case 2:
        return SND_PCM_FORMAT_S16_LE;
    case 3:
        return SND_PCM_FORMAT_S24_3LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

WaveResult AlsaWaveOut::Stream::OpenPcm() {
    int err = snd_pcm_open(&pcm_, pcmName_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        pcm_ = nullptr;
        return err;
    }
    const snd_pcm_format_t pcmFormat = PcmFormat(format_);
    if (format_.formatTag != 1 || pcmFormat == SND_PCM_FORMAT_UNKNOWN ||
        format_.blockAlign != format_.channels * (format_.bitsPerSample / 8) ||
        format_.blockAlign == 0) {
        return wave_result::BadFormat;
    }
    return Configure(0);
}

// Sets the device's buffer and period, start threshold and wake-up level.
// The period is an eighth of the buffer, no longer than `periodLimit`
// frames when that is not 0; the buffer stays as it was asked for.
WaveResult AlsaWaveOut::Stream::Configure(snd_pcm_uframes_t periodLimit) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm_, hw);
    if (snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm_, hw, PcmFormat(format_)) < 0 ||
        snd_pcm_hw_params_set_channels(pcm_, hw, format_.channels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm_, hw, format_.samplesPerSec, 0) < 0) {
        return wave_result::BadFormat;
    }
    unsigned bufferUs = options_.deviceBufferMs * 1000;
    int dir = 0;
    snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferUs, &dir);
    if (periodLimit > 0) {
        snd_pcm_uframes_t limit = periodLimit;
        dir = 0;
        if (snd_pcm_hw_params_set_period_size_max(pcm_, hw, &limit, &dir) < 0) {
            // A device that cannot go that short takes its shortest period.
            snd_pcm_hw_params_set_period_size_first(pcm_, hw, &limit, &dir);
        }
    }
    // Eight periods to the buffer: a late wake-up still finds seven
    // queued, and the device and a sound server wake an eighth as often
    // as with periods of a few milliseconds.
    unsigned periodUs = bufferUs / 8;
    dir = 0;
    snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodUs, &dir);
    int err = snd_pcm_hw_params(pcm_, hw);
    if (err < 0) {
        return err;
    }
    snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames_);
    snd_pcm_hw_params_get_period_size(hw, &periodFrames_, &dir);
    hardwarePause_ = snd_pcm_hw_params_can_pause(hw) && !options_.forcePauseFallback;
    clock_.AllowEarlyReturn(hardwarePause_);

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm_, sw);
    // Start with the first frame written: a buffer shorter than any
    // threshold must play too.
    snd_pcm_sw_params_set_start_threshold(pcm_, sw, 1);
    snd_pcm_sw_params_set_avail_min(pcm_, sw, periodFrames_);
    if ((err = snd_pcm_sw_params(pcm_, sw)) < 0) {
        return err;
    }
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0 || count > static_cast<int>(pcmFds_.size())) {
        return wave_result::NotSupported;
    }
    pcmFdCount_ = snd_pcm_poll_descriptors(pcm_, pcmFds_.data(), count);
    return wave_result::Ok;
}

// Before the stream's first frame reaches the device: a sound server
// whose stream ran dry starts it again only once it holds a whole period,
// and a client that is late hands over one buffer at a time. With a
// period longer than a buffer, a short ring that once ran dry would wait
// for more than it can ever queue. So the period is made no longer than
// the first buffer (the client's buffers are all of one size).
void AlsaWaveOut::Stream::FitPeriodToBuffer(std::uint64_t bufferFrames) {
    periodFitted_ = true;
    if (bufferFrames >= periodFrames_) {
        return;
    }
    const WaveResult r = Configure(static_cast<snd_pcm_uframes_t>(bufferFrames));
    if (r != wave_result::Ok) {
        Fail(r);
    }
}

void AlsaWaveOut::Stream::Run() {
    const WaveResult opened = OpenPcm();
    if (opened != wave_result::Ok && pcm_) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
    }
    if (opened == wave_result::Ok) {
        Notify(WaveMessage::Open, nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        openResult_ = opened;
        openDone_ = true;
    }
    cv_.notify_all();
    if (opened != wave_result::Ok) {
        return;
    }

    bool running = true;
    while (running) {
        if (Abandoned()) {
            snd_pcm_drop(pcm_);
            snd_pcm_close(pcm_);
            pcm_ = nullptr;
            return;
        }
        ++wakeups_;
        Cmd cmd;
        {
            std::lock_guard lock(mutex_);
            cmd = command_;
        }
        if (cmd != Cmd::None) {
            const WaveResult r = Execute(cmd);
            running = !(cmd == Cmd::Close && r == wave_result::Ok);
            {
                std::lock_guard lock(mutex_);
                commandResult_ = r;
                command_ = Cmd::None;
                answeredTicket_ = commandTicket_;
            }
            cv_.notify_all();
            if (!running) {
                break;
            }
        }
        if (!clock_.Paused()) {
            WriteWhatFits();
            // Until the clock's next moment there is nothing to return: a
            // wake-up for a write skips the device.
            const std::optional<ClockTime> wake = clock_.WakeAt(ViewQueue());
            if (wake && Now() >= *wake) {
                ReturnPlayed();
                if (clock_.Stalled(Now())) {
                    Fail(wave_result::NoResponse);
                }
            }
        }
        WaitForWork();
    }
}

WaveResult AlsaWaveOut::Stream::Execute(Cmd cmd) {
    switch (cmd) {
    case Cmd::Pause:
        DoPause();
        return wave_result::Ok;
    case Cmd::Restart:
        DoRestart();
        return wave_result::Ok;
    case Cmd::Reset:
        DoReset();
        return wave_result::Ok;
    case Cmd::Close: {
        std::lock_guard lock(mutex_);
        if (count_ > 0) {
            return wave_result::StillPlaying;
        }
    }
        // Every buffer came back, yet the device may still run: through a
        // sound server under load its delay can count the last few frames
        // as played before the server has taken them, and a drop would cut
        // them off. Playing out what is left loses none and takes no longer
        // than those frames. (After a reset the device no longer runs.)
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
            snd_pcm_nonblock(pcm_, 0); // without blocking a drain returns at once
            snd_pcm_drain(pcm_);
        }
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        return wave_result::Ok;
    case Cmd::Position: {
        if (!clock_.Paused()) {
            Played();
        }
        std::lock_guard lock(mutex_);
        positionAnswer_ = clock_.Position();
        return wave_result::Ok;
    }
    case Cmd::Stats: {
        StreamStats s;
        s.underruns = underruns_;
        s.threadCpuSeconds = ThreadCpuSeconds();
        s.wakeups = wakeups_;
        s.hardwarePause = hardwarePause_;
        s.deviceBufferFrames = bufferFrames_;
        s.devicePeriodFrames = periodFrames_;
        std::lock_guard lock(mutex_);
        statsAnswer_ = s;
        return wave_result::Ok;
    }
    case Cmd::None:
        break;
    }
    return wave_result::Ok;
}

// The frames the device reports as played: those written less its delay.
// Before it starts it has no report.
std::optional<std::uint64_t> AlsaWaveOut::Stream::DeviceReport() {
    const std::uint64_t written = clock_.Written();
    const snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (state == SND_PCM_STATE_PREPARED) {
        return std::nullopt;
    }
    snd_pcm_sframes_t delay = 0;
    if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_DRAINING ||
        state == SND_PCM_STATE_PAUSED) {
        const int err = snd_pcm_delay(pcm_, &delay);
        if (err < 0 || delay < 0) {
            delay = 0; // ran dry: everything written has played
        }
    }
    return written - std::min<std::uint64_t>(static_cast<std::uint64_t>(delay), written);
}

// Frames of the stream that have left the device.
std::uint64_t AlsaWaveOut::Stream::Played() {
    return clock_.Observe(DeviceReport(), Now());
}

void AlsaWaveOut::Stream::WriteWhatFits() {
    while (failure_ == 0) {
        // Find the queued data at the write position.
        const std::uint64_t written = clock_.Written();
        const std::uint8_t* data = nullptr;
        std::uint64_t frames = 0;
        {
            std::lock_guard lock(mutex_);
            for (int i = 0; i < count_; ++i) {
                const Entry& e = queue_[(head_ + i) % kMaxQueued];
                if (written < e.endFrame && written >= e.startFrame) {
                    data = e.header->data + (written - e.startFrame) * format_.blockAlign;
                    frames = e.endFrame - written;
                    break;
                }
            }
        }
        if (!data) {
            return;
        }
        if (!periodFitted_) {
            FitPeriodToBuffer(frames);
            if (failure_ != 0) {
                return;
            }
        }
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, frames);
        if (n >= 0) {
            clock_.Wrote(static_cast<std::uint64_t>(n));
            if (static_cast<std::uint64_t>(n) < frames) {
                return; // the device is full
            }
            continue;
        }
        if (n == -EAGAIN) {
            return;
        }
        if (n == -EPIPE || n == -ESTRPIPE || n == -EINTR) {
            if (n == -EPIPE) {
                // The device ran dry: everything written has played. That
                // holds through the sound server's ALSA plugin as well: it
                // reports an underrun only when nothing was written after
                // the point where the server's stream ran empty, so the new
                // server stream its recovery connects drops no unplayed frame.
                ++underruns_;
                clock_.RanDry(Now());
            }
            const int recovered = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
            if (recovered == 0) {
                continue;
            }
            Fail(recovered); // the reason recovery failed tells more
            return;
        }
        Fail(static_cast<WaveResult>(n));
    }
}

// The device cannot go on: every queued buffer comes back, later writes fail.
void AlsaWaveOut::Stream::Fail(WaveResult error) {
    {
        std::lock_guard lock(mutex_);
        failure_ = error;
    }
    ReturnAll();
}

// The oldest queued buffer, for the clock, which also learns whether sound
// is queued and the most the client has queued at once.
std::optional<QueueHead> AlsaWaveOut::Stream::ViewQueue() {
    std::optional<QueueHead> head;
    std::uint64_t mostQueued = 0;
    {
        std::lock_guard lock(mutex_);
        mostQueued = mostQueued_;
        if (count_ > 0) {
            head = QueueHead{queue_[head_].endFrame, count_ > 1};
        }
    }
    clock_.SawQueued(mostQueued);
    clock_.SetQueued(head.has_value(), Now());
    return head;
}

// Returns the buffers that are due, in order.
void AlsaWaveOut::Stream::ReturnPlayed() {
    Played();
    for (;;) {
        WaveHeader* header = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0 || !clock_.HeadDue({queue_[head_].endFrame, count_ > 1})) {
                break;
            }
            header = PopLocked();
        }
        Notify(WaveMessage::Done, header);
    }
    ViewQueue();
}

WaveHeader* AlsaWaveOut::Stream::PopLocked() {
    WaveHeader* header = queue_[head_].header;
    head_ = (head_ + 1) % kMaxQueued;
    --count_;
    MarkReturned(*header);
    return header;
}

void AlsaWaveOut::Stream::ReturnAll() {
    for (;;) {
        WaveHeader* header = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0) {
                break;
            }
            header = PopLocked();
        }
        Notify(WaveMessage::Done, header);
    }
    clock_.SetQueued(false, Now());
}

void AlsaWaveOut::Stream::DoPause() {
    if (clock_.Paused()) {
        return;
    }
    Played();
    clock_.Pause();
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
        if (hardwarePause_ && snd_pcm_pause(pcm_, 1) == 0) {
            pausedInDevice_ = true;
        } else {
            // No pause in the device: drop what it holds and write the
            // unplayed frames again at the restart, so nothing is lost.
            DropForRewrite();
        }
    }
}

void AlsaWaveOut::Stream::DoRestart() {
    if (!clock_.Paused()) {
        return;
    }
    if (pausedInDevice_) {
        if (snd_pcm_pause(pcm_, 0) < 0) {
            DropForRewrite();
        }
        pausedInDevice_ = false;
    }
    clock_.Resume(Now());
}

// A sound server's ALSA plugin reports almost no delay for a while after a
// drop, so the unplayed frames written again would all seem played at once;
// the clock holds the position to real time from the restart on.
void AlsaWaveOut::Stream::DropForRewrite() {
    snd_pcm_drop(pcm_);
    clock_.DropForRewrite();
    snd_pcm_prepare(pcm_);
}

void AlsaWaveOut::Stream::DoReset() {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    pausedInDevice_ = false;
    ReturnAll();
    clock_.Reset(Now());
    std::lock_guard lock(mutex_);
    queuedEnd_ = 0;
}

// Sleeps until a command, room in the device for waiting data, or the
// clock's next moment.
void AlsaWaveOut::Stream::WaitForWork() {
    std::array<pollfd, 9> fds{};
    fds[0] = {wakeFd_, POLLIN, 0};
    nfds_t n = 1;
    bool haveUnwritten = false;
    {
        std::lock_guard lock(mutex_);
        if (command_ != Cmd::None || abandoned_) {
            return;
        }
        haveUnwritten = failure_ == 0 && clock_.Written() < queuedEnd_;
    }
    if (!clock_.Paused() && haveUnwritten) {
        for (int i = 0; i < pcmFdCount_; ++i) {
            fds[n++] = pcmFds_[i];
        }
    }
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (const std::optional<ClockTime> wake = clock_.WakeAt(ViewQueue())) {
        const ClockTime wait = std::max(*wake - Now(), ClockTime{0});
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
        timeoutPtr = &timeout;
    }
    const int ready = ppoll(fds.data(), n, timeoutPtr, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
        Drain();
    }
    if (ready > 0 && n > 1) {
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(pcm_, fds.data() + 1, static_cast<unsigned>(n - 1),
                                         &revents);
        if (revents & (POLLERR | POLLNVAL)) {
            // A stopped or broken device: the next write finds out which.
            const snd_pcm_state_t state = snd_pcm_state(pcm_);
            if (state == SND_PCM_STATE_DISCONNECTED) {
                Fail(-ENODEV);
            }
        }
    }
}

} // namespace orvane
