// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/alsa_wave_out.h"

#include "platform/alsa_device_list.h"
#include "platform/alsa_stream.h"

#include <alsa/asoundlib.h>
#include <memory>
#include <mutex>

namespace orvane {

namespace {

// ALSA prints its errors to stderr unless told otherwise; the service reports
// failures through its results instead.
void SilentAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// The handler belongs to the whole process, not to one service, so constructing further services
// must not set it again; call_once also makes threads that construct at the same time wait until
// it is in place.
void RouteAlsaErrorsAway() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(SilentAlsaErrors); });
}

} // namespace

AlsaWaveOut::AlsaWaveOut() : AlsaWaveOut(Options{}) {}

AlsaWaveOut::AlsaWaveOut(Options options) : options_(options) {
    RouteAlsaErrorsAway();
}

AlsaWaveOut::~AlsaWaveOut() = default;

// The caller holds mutex_. The outputs are looked up on the first request and then kept, even when
// none were found, so a device id, being an index into devices_, keeps its meaning for the life of
// the service.
void AlsaWaveOut::ListDevices() {
    if (listed_) {
        return;
    }
    listed_ = true;
    for (const ListedDevice& d : ListAlsaOutputs()) {
        devices_.push_back(Device{d.pcm, d.name});
    }
}

// An id past the end of the list gives an empty string, which Open turns into BadDeviceId. The
// name is returned as a copy, so Open goes on without holding mutex_.
std::string AlsaWaveOut::DevicePcmName(std::uint32_t deviceId) {
    std::lock_guard lock(mutex_);
    ListDevices();
    if (deviceId == kWaveMapper) {
        return "default";
    }
    return deviceId < devices_.size() ? devices_[deviceId].pcm : std::string();
}

WaveResult AlsaWaveOut::Open(WaveOutHandle& handle, std::uint32_t deviceId,
                             const WaveFormat& format, WaveNotifyTarget& target) {
    const std::string pcm = DevicePcmName(deviceId);
    if (pcm.empty()) {
        return wave_result::BadDeviceId;
    }
    // The lambda refers to locals and parameters of this call, so it must run before Open returns.
    return OpenStream(handle, [&](WaveOutHandle next) {
        return std::make_shared<Stream>(next, pcm, format, target, options_);
    });
}

WaveResult AlsaWaveOut::Statistics(WaveOutHandle handle, StreamStats& stats) {
    auto s = FindAs<Stream>(handle);
    return s ? s->Stats(stats) : wave_result::InvalidHandle;
}

// Negative results are ALSA's codes, such as the -ENODEV a stream fails with when its device is
// disconnected; snd_strerror words them.
std::string AlsaWaveOut::ErrorText(WaveResult result) const {
    if (result < 0) {
        return std::string("The audio device reports: ") + snd_strerror(result) + ".";
    }
    return CommonWaveErrorText(result);
}

std::uint32_t AlsaWaveOut::DeviceCount() {
    std::lock_guard lock(mutex_);
    ListDevices();
    return static_cast<std::uint32_t>(devices_.size());
}

WaveResult AlsaWaveOut::DeviceName(std::uint32_t deviceId, std::string& name) {
    std::lock_guard lock(mutex_);
    ListDevices();
    if (deviceId >= devices_.size()) {
        return wave_result::BadDeviceId;
    }
    name = devices_[deviceId].name;
    return wave_result::Ok;
}

// Built on the first call, even if several threads make it at once.
WaveOutService& SystemWaveOut() {
    static AlsaWaveOut service;
    return service;
}

} // namespace orvane
