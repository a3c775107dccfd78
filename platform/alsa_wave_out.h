// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wave_out_streams.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvane {

// The wave-out service on plain ALSA. Every open stream has a device thread of
// its own that makes every snd_pcm_* call of that stream: it writes the queued
// buffers without blocking (poll on the device plus an eventfd for the
// client's commands), returns a buffer once its last frame has played (frames
// written minus the device delay; early with a short ring, see
// WaveOutService::Write, unless the device cannot pause), pauses with the
// device's pause or, where the device has none, by dropping and writing the
// unplayed frames again, and recovers from underruns. The device's period is
// an eighth of its buffer but never longer than the stream's first buffer, so
// that a device that ran dry starts again with any one buffer. A device
// whose played position stands still for a second while buffers are queued
// (a sound server that froze behind ALSA's plugin, say) has stalled: every
// queued buffer comes back, and from then on every call for the stream
// answers NoResponse at once, as for a device that does not answer (the
// device thread, maybe stuck in the device, is left behind). ALSA's own
// error printing is kept off stderr.
//
// Devices: id 0 is "default" (the system's default output); the other usable
// outputs found by ALSA's device hints follow; "null" is never listed.
// kWaveMapper also opens "default". Results below 0 are ALSA's error codes.
class AlsaWaveOut : public WaveOutStreamService {
public:
    struct Options {
        // Pause by drop-and-rewrite even where the device could pause itself.
        bool forcePauseFallback = false;
        // Size of the device's own buffer, in milliseconds. It only sets how
        // far ahead of the sound the device holds the written frames: a
        // change is heard after the client's ring, a stop drops the device's
        // content at once, and buffers come back by the device's delay. A
        // long one allows long periods (an eighth of it), so the device and a
        // sound server wake a few times a second instead of dozens.
        unsigned deviceBufferMs = 1000;
    };

    // Statistics of one open stream, for measurements.
    struct StreamStats {
        std::uint64_t underruns = 0;   // times the device ran dry with data waiting
        double threadCpuSeconds = 0.0; // CPU time of the device thread so far
        std::uint64_t wakeups = 0;     // loop iterations of the device thread
        bool hardwarePause = false;    // the device pauses by itself
        std::uint64_t deviceBufferFrames = 0;
        std::uint64_t devicePeriodFrames = 0;
    };

    AlsaWaveOut();
    explicit AlsaWaveOut(Options options);
    ~AlsaWaveOut() override;

    WaveResult Open(WaveOutHandle& handle, std::uint32_t deviceId, const WaveFormat& format,
                    WaveNotifyTarget& target) override;
    std::string ErrorText(WaveResult result) const override;
    std::uint32_t DeviceCount() override;
    WaveResult DeviceName(std::uint32_t deviceId, std::string& name) override;

    // The ALSA device name behind a device id ("default", "pulse", ...).
    std::string DevicePcmName(std::uint32_t deviceId);
    WaveResult Statistics(WaveOutHandle handle, StreamStats& stats);

    class Stream; // one open stream and its device thread

private:
    struct Device {
        std::string pcm;  // ALSA device name
        std::string name; // shown to the user
    };
    void ListDevices();

    Options options_;
    std::mutex mutex_; // guards the device list
    bool listed_ = false;
    std::vector<Device> devices_;
};

// The process-wide ALSA service.
WaveOutService& SystemWaveOut();

} // namespace orvane
