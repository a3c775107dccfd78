// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Running one live stream for measurement: the service under measurement
// with every notification stamped, and the stream itself on the Qt event loop.

#include "audio/AudioIO.h"
#include "bench/audio/process_usage.h"
#include "engine/oscillator_bank.h"
#include "platform/alsa_wave_out.h"
#include "platform/pulse_wave_out.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::latency {

using Clock = std::chrono::steady_clock;

struct Config {
    int rate;
    int buffers;
    int bufferBytes;
};

enum class Backend { Alsa, Pulse };

const char* NameOf(Backend b);

// What the device side of one stream cost.
struct DeviceStats {
    bool valid = false;
    std::uint64_t underruns = 0;
    double threadCpuSeconds = 0;
    std::uint64_t wakeups = 0;         // ALSA: loop iterations; server: timer wake-ups
    std::uint64_t contextSwitches = 0; // server's service only
    std::uint64_t requests = 0;        // server's service only: its requests for data
    std::uint64_t timingAnswers = 0;   // and its answers to the position checks
    std::string detail;
};

// Forwards every call to the service under measurement and stamps each
// notification at the moment the device thread issues it (into memory
// reserved in advance).
class StampingService : public WaveOutService, public WaveNotifyTarget {
public:
    StampingService(Backend backend, std::size_t capacity) : backend_(backend), stamps_(capacity) {}

    WaveOutService& Inner() {
        return backend_ == Backend::Alsa ? static_cast<WaveOutService&>(alsa)
                                         : static_cast<WaveOutService&>(pulse);
    }

    WaveResult Open(WaveOutHandle& handle, std::uint32_t deviceId, const WaveFormat& format,
                    WaveNotifyTarget& target) override {
        target_ = &target;
        return Inner().Open(handle, deviceId, format, *this);
    }
    void WaveNotify(WaveMessage message, WaveOutHandle handle, WaveHeader* header) override {
        if (message == WaveMessage::Done) {
            const std::size_t i = count_.fetch_add(1);
            if (i < stamps_.size()) {
                stamps_[i] = Clock::now();
            }
        }
        target_->WaveNotify(message, handle, header);
    }
    WaveResult PrepareHeader(WaveOutHandle h, WaveHeader& x) override {
        return Inner().PrepareHeader(h, x);
    }
    WaveResult UnprepareHeader(WaveOutHandle h, WaveHeader& x) override {
        return Inner().UnprepareHeader(h, x);
    }
    WaveResult Write(WaveOutHandle h, WaveHeader& x) override { return Inner().Write(h, x); }
    WaveResult Pause(WaveOutHandle h) override { return Inner().Pause(h); }
    WaveResult Restart(WaveOutHandle h) override { return Inner().Restart(h); }
    WaveResult Reset(WaveOutHandle h) override { return Inner().Reset(h); }
    WaveResult Close(WaveOutHandle h) override { return Inner().Close(h); }
    WaveResult GetPosition(WaveOutHandle h, std::uint32_t& s) override {
        return Inner().GetPosition(h, s);
    }
    std::string ErrorText(WaveResult r) const override {
        return backend_ == Backend::Alsa ? alsa.ErrorText(r) : pulse.ErrorText(r);
    }
    std::uint32_t DeviceCount() override { return Inner().DeviceCount(); }
    WaveResult DeviceName(std::uint32_t id, std::string& name) override {
        return Inner().DeviceName(id, name);
    }

    DeviceStats Statistics(WaveOutHandle handle) {
        DeviceStats d;
        if (backend_ == Backend::Alsa) {
            AlsaWaveOut::StreamStats s;
            d.valid = alsa.Statistics(handle, s) == wave_result::Ok;
            d.underruns = s.underruns;
            d.threadCpuSeconds = s.threadCpuSeconds;
            d.wakeups = s.wakeups;
            d.detail = "device buffer " + std::to_string(s.deviceBufferFrames) +
                       " frames, period " + std::to_string(s.devicePeriodFrames) +
                       " frames, pause in the device: " + (s.hardwarePause ? "yes" : "no");
        } else {
            PulseWaveOut::StreamStats s;
            d.valid = pulse.Statistics(handle, s) == wave_result::Ok;
            d.underruns = s.underruns;
            d.threadCpuSeconds = s.threadCpuSeconds;
            d.wakeups = s.timerWakeups;
            d.contextSwitches = s.contextSwitches;
            d.requests = s.requests;
            d.timingAnswers = s.timingAnswers;
            d.detail = "server's target fill " + std::to_string(s.targetBytes) +
                       " bytes, request size " + std::to_string(s.requestBytes) +
                       " bytes, sink latency " + std::to_string(s.sinkLatencyUs) + " us";
        }
        return d;
    }

    std::vector<Clock::time_point> Stamps() const {
        return {stamps_.begin(), stamps_.begin() + std::min(count_.load(), stamps_.size())};
    }

    AlsaWaveOut alsa;
    PulseWaveOut pulse;

private:
    Backend backend_;
    WaveNotifyTarget* target_ = nullptr;
    std::vector<Clock::time_point> stamps_;
    std::atomic<std::size_t> count_{0};
};

// The bank of a measurement: a sine, a sweep and pink noise.
void LatencyBank(EngineState& state);

// One stream of `seconds` on the service, ended gracefully; the bank is
// prepared by the caller. Fills `filled` with every filled byte and `doneTimes`
// with the moments the notifications brought a fill.
struct StreamRun {
    bool ended = false;
    double allocationsPerBuffer = -1; // from one second in until the stop
    DeviceStats stats;
    std::size_t doneAtStats = 0;
    Usage process;
    // The threads of this process when the stop was asked for: the stream's
    // own threads end with it.
    ThreadUsages threadsAtStop;
    std::vector<Clock::time_point> doneTimes;
    std::vector<std::uint8_t> filled;
    std::string error;
};

StreamRun RunStream(StampingService& service, EngineState& state, const Config& c, double seconds,
                    double lateMs);

// Runs the event loop for `ms` milliseconds.
void Pump(int ms);

} // namespace orvane::latency
