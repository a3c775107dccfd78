// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse_wave_out.h"

#include "platform/pulse_stream.h"

#include <memory>
#include <mutex>

namespace orvane {

// Answers device questions from one cached list of the server's outputs and opens streams on them
// by id. The public methods that read the list take mutex_ first, since Outputs() fills it without
// locking. Opening turns the id into a sink name under that lock, then builds the Stream, which
// does the playback.
PulseWaveOut::PulseWaveOut(std::chrono::milliseconds patience) : patience_(patience) {}

PulseWaveOut::~PulseWaveOut() = default;

const PulseOutputs& PulseWaveOut::Outputs() {
    // Marked before the listing, so a failed one is kept too and the server is not asked again.
    if (!listed_) {
        listed_ = true;
        outputs_ = ListPulseOutputs(patience_);
    }
    return outputs_;
}

bool PulseWaveOut::ServerReachable() {
    std::lock_guard lock(mutex_);
    return Outputs().reachable;
}

std::string PulseWaveOut::ServerError() {
    std::lock_guard lock(mutex_);
    return Outputs().error;
}

std::string PulseWaveOut::DeviceSinkName(std::uint32_t deviceId) {
    std::lock_guard lock(mutex_);
    const auto& devices = Outputs().devices;
    // With three devices, ids 0 to 2 give a name and 3 an empty string.
    return deviceId < devices.size() ? devices[deviceId].pcm : std::string();
}

WaveResult PulseWaveOut::Open(WaveOutHandle& handle, std::uint32_t deviceId,
                              const WaveFormat& format, WaveNotifyTarget& target) {
    std::string sink;
    {
        std::lock_guard lock(mutex_);
        // kWaveMapper skips the range check and does not trigger a listing.
        if (deviceId != kWaveMapper) {
            const auto& devices = Outputs().devices;
            if (deviceId >= devices.size()) {
                return wave_result::BadDeviceId;
            }
            sink = devices[deviceId].pcm;
        }
    }
    // The lock is released by now; the lambda borrows this call's locals, so it must not outlive
    // the call.
    return OpenStream(handle, [&](WaveOutHandle next) {
        return std::make_shared<Stream>(next, sink, format, target, patience_);
    });
}

WaveResult PulseWaveOut::Statistics(WaveOutHandle handle, StreamStats& stats) {
    auto s = FindAs<Stream>(handle);
    return s ? s->Stats(stats) : wave_result::InvalidHandle;
}

std::string PulseWaveOut::ErrorText(WaveResult result) const {
    return PulseErrorText(result);
}

std::uint32_t PulseWaveOut::DeviceCount() {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(Outputs().devices.size());
}

WaveResult PulseWaveOut::DeviceName(std::uint32_t deviceId, std::string& name) {
    std::lock_guard lock(mutex_);
    const auto& devices = Outputs().devices;
    if (deviceId >= devices.size()) {
        // `name` is left untouched here.
        return wave_result::BadDeviceId;
    }
    name = devices[deviceId].name;
    return wave_result::Ok;
}

PulseWaveOut& SystemPulseWaveOut() {
    static PulseWaveOut service;
    return service;
}

} // namespace orvane
