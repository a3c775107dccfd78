// The device thread of an ALSA stream: it alone makes the snd_pcm_* calls,
// writes the queued buffers, returns them, and runs the client's commands.
#include "platform/alsa_stream.h"
#include "platform/early_return.h"
#include "platform/wave_header_state.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <array>
#include <cerrno>
#include <ctime>
#include <poll.h>

namespace orvane {

namespace {

std::uint64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ull +
           static_cast<std::uint64_t>(ts.tv_nsec);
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
            deadlineValid_ = false; // pause, restart and reset move the position
        }
        havePlayed_ = false;
        if (!paused_) {
            WriteWhatFits();
            // Until the moment the oldest buffer should have played there
            // is nothing to return: a wake-up for a write skips the device.
            if (!deadlineValid_ || MonotonicNs() >= deadlineNs_) {
                ReturnPlayed();
                havePlayed_ = true;
                deadlineValid_ = false;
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
        const std::uint64_t played = paused_ ? pausedPlayed_ : Played();
        std::lock_guard lock(mutex_);
        positionAnswer_ = played;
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

// Frames of the stream that have left the device.
std::uint64_t AlsaWaveOut::Stream::Played() {
    snd_pcm_sframes_t delay = 0;
    const snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_DRAINING ||
        state == SND_PCM_STATE_PAUSED) {
        const int err = snd_pcm_delay(pcm_, &delay);
        if (err < 0 || delay < 0) {
            delay = 0; // ran dry: everything written has played
        }
    } else if (state == SND_PCM_STATE_PREPARED) {
        delay = static_cast<snd_pcm_sframes_t>(written_ - playedBase_);
    }
    const auto d =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(delay), written_ - playedBase_);
    std::uint64_t played = written_ - d;
    if (rewriteNs_ != 0) {
        // Frames cannot leave faster than in real time since the rewrite.
        const std::uint64_t us = (MonotonicNs() - rewriteNs_) / 1000;
        played = std::min<std::uint64_t>(played,
                                         rewriteFrom_ + us * format_.samplesPerSec / 1'000'000ull);
    }
    // The position never goes back.
    playedBase_ = std::max(playedBase_, played);
    return playedBase_;
}

void AlsaWaveOut::Stream::WriteWhatFits() {
    while (failure_ == 0) {
        // Find the queued data at the write position.
        const std::uint8_t* data = nullptr;
        std::uint64_t frames = 0;
        {
            std::lock_guard lock(mutex_);
            for (int i = 0; i < count_; ++i) {
                const Entry& e = queue_[(head_ + i) % kMaxQueued];
                if (written_ < e.endFrame && written_ >= e.startFrame) {
                    data = e.header->data + (written_ - e.startFrame) * format_.blockAlign;
                    frames = e.endFrame - written_;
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
            written_ += static_cast<std::uint64_t>(n);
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
                playedBase_ = written_;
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

// The played position at which the oldest queued buffer comes back. A
// device that pauses by drop and rewrite must still hold every unheard
// frame in a queued buffer, so its buffers come back when heard.
std::uint64_t AlsaWaveOut::Stream::HeadDueAtLocked() const {
    const std::uint64_t early =
        hardwarePause_ ? EarlyReturnFrames(mostQueued_, format_.samplesPerSec) : 0;
    return ReturnDueAt(queue_[head_].endFrame, early, count_ > 1);
}

// Returns the buffers that are due, in order.
void AlsaWaveOut::Stream::ReturnPlayed() {
    const std::uint64_t played = Played();
    lastPlayed_ = played;
    for (;;) {
        WaveHeader* header = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (count_ == 0) {
                return;
            }
            if (HeadDueAtLocked() > played || queue_[head_].endFrame > written_) {
                return;
            }
            header = PopLocked();
        }
        Notify(WaveMessage::Done, header);
    }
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
                return;
            }
            header = PopLocked();
        }
        Notify(WaveMessage::Done, header);
    }
}

void AlsaWaveOut::Stream::DoPause() {
    if (paused_) {
        return;
    }
    pausedPlayed_ = Played();
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING) {
        if (hardwarePause_ && snd_pcm_pause(pcm_, 1) == 0) {
            pausedInDevice_ = true;
        } else {
            // No pause in the device: drop what it holds and write the
            // unplayed frames again at the restart, so nothing is lost.
            DropForRewrite();
        }
    }
    paused_ = true;
}

void AlsaWaveOut::Stream::DoRestart() {
    if (!paused_) {
        return;
    }
    if (pausedInDevice_) {
        if (snd_pcm_pause(pcm_, 0) < 0) {
            DropForRewrite();
        }
        pausedInDevice_ = false;
    }
    if (rewritePending_) {
        rewriteNs_ = MonotonicNs();
        rewritePending_ = false;
    }
    paused_ = false;
}

// A sound server's ALSA plugin reports almost no delay for a while after a
// drop, so the unplayed frames written again would all seem played at once;
// the position is held to real time from the restart on.
void AlsaWaveOut::Stream::DropForRewrite() {
    snd_pcm_drop(pcm_);
    written_ = pausedPlayed_;
    playedBase_ = pausedPlayed_;
    rewriteFrom_ = pausedPlayed_;
    rewriteNs_ = 0;
    rewritePending_ = true;
    snd_pcm_prepare(pcm_);
}

void AlsaWaveOut::Stream::DoReset() {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    rewriteNs_ = 0;
    rewritePending_ = false;
    paused_ = false;
    pausedInDevice_ = false;
    ReturnAll();
    std::lock_guard lock(mutex_);
    queuedEnd_ = 0;
    written_ = 0;
    playedBase_ = 0;
    pausedPlayed_ = 0;
}

// Sleeps until a command, room in the device for waiting data, or the
// moment the oldest written buffer should have played.
void AlsaWaveOut::Stream::WaitForWork() {
    std::array<pollfd, 9> fds{};
    fds[0] = {wakeFd_, POLLIN, 0};
    nfds_t n = 1;
    bool haveUnwritten = false;
    bool haveUnplayed = false;
    std::uint64_t headEnd = 0;
    std::uint64_t due = 0;
    {
        std::lock_guard lock(mutex_);
        if (command_ != Cmd::None || abandoned_) {
            return;
        }
        haveUnwritten = failure_ == 0 && written_ < queuedEnd_;
        if (count_ > 0) {
            haveUnplayed = true;
            headEnd = queue_[head_].endFrame;
            due = HeadDueAtLocked();
        }
    }
    if (!paused_ && haveUnwritten) {
        for (int i = 0; i < pcmFdCount_; ++i) {
            fds[n++] = pcmFds_[i];
        }
    }
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (!paused_ && haveUnplayed && headEnd <= written_) {
        if (!deadlineValid_ || deadlineFrame_ != due) {
            // Asked a moment ago in this round; asking the device again costs more.
            const std::uint64_t played = havePlayed_ ? lastPlayed_ : Played();
            const std::uint64_t frames = due > played ? due - played : 0;
            // Wake a little after the frame should have left the device.
            deadlineNs_ =
                MonotonicNs() + frames * 1'000'000'000ull / format_.samplesPerSec + 200'000ull;
            deadlineFrame_ = due;
            deadlineValid_ = true;
        }
        const std::uint64_t now = MonotonicNs();
        const std::uint64_t ns = deadlineNs_ > now ? deadlineNs_ - now : 0;
        timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000ull);
        timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000ull);
        timeoutPtr = &timeout;
    } else {
        deadlineValid_ = false;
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
