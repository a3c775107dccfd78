// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/pulse_device_list.h"
#include "platform/wave_out_streams.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {

// The wave-out service on the sound server's client library (PulseAudio, or
// PipeWire's PulseAudio service). Every open stream has its own connection on
// a threaded main loop: a buffer is handed to the server as soon as it is
// written, and comes back once the server's clock says its last frame has
// played (early with a short ring, see WaveOutService::Write). Pause corks
// the stream; reset flushes it. No call made by the client waits for the
// server longer than the patience (about a second): a server that does not
// answer is given up on this side only, and the stream fails with
// kServerNoAnswer; so does a stream whose played position stands still for
// a second while buffers are queued (stream_clock.h).
//
// Devices: id 0 is the server's default output (whatever it is when
// playback starts), then each of its outputs, listed once per service.
// kWaveMapper also opens the default.
class PulseWaveOut : public WaveOutStreamService {
public:
    struct StreamStats {
        std::uint64_t underruns = 0;       // times the server ran dry
        double threadCpuSeconds = 0.0;     // CPU time of the stream's loop thread
        std::uint64_t contextSwitches = 0; // of the loop thread, voluntary and not
        std::uint64_t timerWakeups = 0;    // times the loop looked for played buffers
        std::uint64_t requests = 0;        // times the server asked for data
        std::uint64_t timingAnswers = 0;   // answers to the position checks
        std::uint32_t targetBytes = 0;     // the server's target fill of the stream
        std::uint32_t requestBytes = 0;    // the least it asks for at a time
        std::uint64_t sinkLatencyUs = 0;   // the latency its sink was set to
    };

    explicit PulseWaveOut(std::chrono::milliseconds patience = kSoundServerPatience);
    ~PulseWaveOut() override;

    WaveResult Open(WaveOutHandle& handle, std::uint32_t deviceId, const WaveFormat& format,
                    WaveNotifyTarget& target) override;
    std::string ErrorText(WaveResult result) const override;
    std::uint32_t DeviceCount() override;
    WaveResult DeviceName(std::uint32_t deviceId, std::string& name) override;

    // Whether the server answered when the devices were listed, and why not.
    bool ServerReachable();
    std::string ServerError();
    // The sink behind a device id ("" for the server's default).
    std::string DeviceSinkName(std::uint32_t deviceId);
    WaveResult Statistics(WaveOutHandle handle, StreamStats& stats);

    class Stream; // one open stream and its connection

private:
    const PulseOutputs& Outputs(); // listed at the first question

    const std::chrono::milliseconds patience_;
    std::mutex mutex_; // guards the device list
    bool listed_ = false;
    PulseOutputs outputs_;
};

// The process-wide service on the sound server.
PulseWaveOut& SystemPulseWaveOut();

} // namespace orvane
