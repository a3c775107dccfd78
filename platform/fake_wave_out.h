// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wave_out.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

// A scripted wave-out device for tests. Everything happens on the calling
// thread: written buffers stay queued until the test plays them (PlayNext);
// notifications go to the stream's target inside the call that causes them,
// as the real device's do from its thread, so a target that posts them (the
// streaming component's callback object) delivers them when the test
// processes events. Any call can be made to fail on demand. After the first
// calls nothing here allocates while buffers circulate.
class FakeWaveOut : public WaveOutService {
public:
    enum class Call {
        Open,
        PrepareHeader,
        UnprepareHeader,
        Write,
        Pause,
        Restart,
        Reset,
        Close,
        GetPosition,
        DeviceCount,
        DeviceName,
    };
    static constexpr int kCallKinds = 11;
    static constexpr int kMaxQueued = 64; // buffers one stream can hold

    // deviceCount devices named "Test device 1", "Test device 2", ...
    explicit FakeWaveOut(int deviceCount = 2);

    WaveResult Open(WaveOutHandle& handle, std::uint32_t deviceId, const WaveFormat& format,
                    WaveNotifyTarget& target) override;
    WaveResult PrepareHeader(WaveOutHandle handle, WaveHeader& header) override;
    WaveResult UnprepareHeader(WaveOutHandle handle, WaveHeader& header) override;
    WaveResult Write(WaveOutHandle handle, WaveHeader& header) override;
    WaveResult Pause(WaveOutHandle handle) override;
    WaveResult Restart(WaveOutHandle handle) override;
    WaveResult Reset(WaveOutHandle handle) override;
    WaveResult Close(WaveOutHandle handle) override;
    WaveResult GetPosition(WaveOutHandle handle, std::uint32_t& samples) override;
    std::string ErrorText(WaveResult result) const override;
    std::uint32_t DeviceCount() override;
    WaveResult DeviceName(std::uint32_t deviceId, std::string& name) override;

    // --- Scripting -------------------------------------------------------
    void SetDeviceNames(std::vector<std::string> names);
    // After `after` more successful calls of this kind, the next `times`
    // calls fail with `result`. NoResponse also gives the stream up, as the
    // service does with a device that does not answer: it is closed without
    // a notification and its buffers never come back.
    void FailNext(Call call, WaveResult result = wave_result::Error, int times = 1, int after = 0);
    // Every call of this kind fails with `result` until ClearFailures.
    void FailAlways(Call call, WaveResult result = wave_result::Error);
    void ClearFailures();
    // Plays the oldest buffer of the oldest open, unpaused stream that holds
    // one: marks it done and notifies. False when nothing can play.
    bool PlayNext();
    // Plays until nothing can play; returns how many buffers played.
    int PlayAll();
    // Called with every buffer as it plays (before its notification).
    std::function<void(const WaveHeader&)> OnPlay;

    // --- Observation -----------------------------------------------------
    int QueuedCount() const;                     // buffers held by all streams
    int QueuedCount(WaveOutHandle handle) const; // by one stream
    bool IsOpen(WaveOutHandle handle) const;
    bool IsPaused(WaveOutHandle handle) const;
    int OpenStreams() const;
    WaveOutHandle LastHandle() const { return lastHandle_; }
    const WaveFormat& LastFormat() const { return lastFormat_; }
    std::uint32_t LastDeviceId() const { return lastDeviceId_; }
    std::uint64_t PlayedBytes() const { return playedBytes_; } // all streams
    int CallCount(Call call) const { return callCounts_[static_cast<int>(call)]; }
    // Every call in order (the first 65536 after the last ClearCalls).
    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls();

private:
    struct Stream {
        WaveOutHandle handle = 0;
        WaveNotifyTarget* target = nullptr;
        WaveFormat format;
        bool open = false;
        bool paused = false;
        std::array<WaveHeader*, kMaxQueued> queue{};
        int head = 0;
        int count = 0;
        std::uint32_t position = 0;
    };
    struct Failure {
        WaveResult result = wave_result::Ok;
        int remaining = 0; // < 0: always
        int passFirst = 0; // calls that still succeed before
    };

    WaveResult Enter(Call call);
    WaveResult Refused(WaveOutHandle handle, WaveResult result);
    Stream* Find(WaveOutHandle handle);
    const Stream* Find(WaveOutHandle handle) const;
    void Return(Stream& stream, WaveHeader& header);
    WaveHeader& PopFront(Stream& stream);

    std::vector<std::string> names_;
    std::vector<Stream> streams_;
    std::array<Failure, kCallKinds> failures_{};
    std::array<int, kCallKinds> callCounts_{};
    std::vector<Call> calls_;
    WaveOutHandle nextHandle_ = 0x1000;
    WaveOutHandle lastHandle_ = 0;
    WaveFormat lastFormat_;
    std::uint32_t lastDeviceId_ = 0;
    std::uint64_t playedBytes_ = 0;
};

} // namespace orvane
