// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/alsa_wave_out.h"
#include "platform/stream_clock.h"

#include <alsa/asoundlib.h>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>

namespace orvane {

// One open stream. The client's calls queue buffers or hand a command to the
// device thread and wait for its answer; only the device thread touches the
// ALSA handle.
class AlsaWaveOut::Stream final : public WaveOutStream,
                                  public std::enable_shared_from_this<Stream> {
public:
    static constexpr int kMaxQueued = 64;

    Stream(WaveOutHandle handle, std::string pcmName, const WaveFormat& format,
           WaveNotifyTarget& target, const Options& options);
    ~Stream() override;

    WaveResult Open() override;
    WaveResult Write(WaveHeader& header) override;
    WaveResult UnprepareCheck(const WaveHeader& header) override;
    WaveResult Pause() override { return Command(Cmd::Pause); }
    WaveResult Restart() override { return Command(Cmd::Restart); }
    WaveResult Reset() override { return Command(Cmd::Reset); }
    WaveResult Close() override { return Command(Cmd::Close); }
    WaveResult Position(std::uint32_t& samples) override;
    void EndSilently() override;
    WaveResult Stats(StreamStats& stats);

private:
    enum class Cmd { None, Pause, Restart, Reset, Close, Position, Stats };
    WaveResult Command(Cmd cmd);

    struct Entry {
        WaveHeader* header = nullptr;
        std::uint64_t startFrame = 0; // stream position of its first frame
        std::uint64_t endFrame = 0;   // ... and just past its last one
    };

    void Notify(WaveMessage message, WaveHeader* header);
    void AbandonLocked();
    bool Abandoned();
    void Wake();
    void Drain();

    // --- device thread ---------------------------------------------------

    WaveResult OpenPcm();
    WaveResult Configure(snd_pcm_uframes_t periodLimit);
    void FitPeriodToBuffer(std::uint64_t bufferFrames);
    void DropForRewrite();
    void Run();
    WaveResult Execute(Cmd cmd);
    std::optional<std::uint64_t> DeviceReport();
    std::uint64_t Played();
    void WriteWhatFits();
    void Fail(WaveResult error);
    std::optional<QueueHead> ViewQueue();
    void ReturnPlayed();
    WaveHeader* PopLocked();
    void ReturnAll();
    void DoPause();
    void DoRestart();
    void DoReset();
    void WaitForWork();

    const std::string pcmName_;
    const WaveFormat format_;
    WaveNotifyTarget& target_;
    const Options options_;

    std::thread thread_; // joined at the close, detached when abandoned
    int wakeFd_ = -1;
    std::mutex notifyMutex_; // held while notifying; guards silent_
    bool silent_ = false;

    // Shared with the client, under mutex_.
    std::mutex mutex_;
    std::condition_variable cv_;
    bool openDone_ = false;
    WaveResult openResult_ = wave_result::Ok;
    bool closed_ = false;
    bool abandoned_ = false; // the device stopped answering
    WaveResult failure_ = 0;
    std::array<Entry, kMaxQueued> queue_{};
    int head_ = 0;
    int count_ = 0;
    std::uint64_t queuedEnd_ = 0;
    std::uint64_t mostQueued_ = 0; // the most frames the client had queued at once
    Cmd command_ = Cmd::None;
    std::uint64_t commandTicket_ = 0;
    std::uint64_t answeredTicket_ = 0;
    WaveResult commandResult_ = wave_result::Ok;
    std::uint64_t positionAnswer_ = 0;
    StreamStats statsAnswer_;

    // The device thread's own.
    snd_pcm_t* pcm_ = nullptr;
    std::array<pollfd, 8> pcmFds_{};
    int pcmFdCount_ = 0;
    snd_pcm_uframes_t bufferFrames_ = 0;
    snd_pcm_uframes_t periodFrames_ = 0;
    bool hardwarePause_ = false;
    bool periodFitted_ = false; // the period was fitted to the first buffer
    bool pausedInDevice_ = false;
    StreamClock clock_;
    std::uint64_t underruns_ = 0;
    std::uint64_t wakeups_ = 0;
};

} // namespace orvane
