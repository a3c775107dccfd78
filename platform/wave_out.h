// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace orvane {

// The wave-out service: plays PCM buffers, written one after another, on an
// output device and reports the device's opening, every returned buffer and
// its closing as notifications. The streaming component is its only client.

// Result of a service call: 0 is success, anything else names the failure
// (WaveOutService::ErrorText gives its text).
using WaveResult = int;

namespace wave_result {
inline constexpr WaveResult Ok = 0;
inline constexpr WaveResult Error = 1;         // unspecified failure
inline constexpr WaveResult BadDeviceId = 2;   // no device with that id
inline constexpr WaveResult NotEnabled = 3;    // the device is not usable now
inline constexpr WaveResult Allocated = 4;     // the device is in use
inline constexpr WaveResult InvalidHandle = 5; // no open stream with that handle
inline constexpr WaveResult NoDriver = 6;      // no output system present
inline constexpr WaveResult NoMemory = 7;      // memory could not be had
inline constexpr WaveResult NotSupported = 8;  // the device cannot do this
inline constexpr WaveResult BadFormat = 32;    // the device cannot play this format
inline constexpr WaveResult StillPlaying = 33; // a buffer is still queued
inline constexpr WaveResult Unprepared = 34;   // the header is not prepared
inline constexpr WaveResult NoResponse = 40;   // the device did not answer in time
} // namespace wave_result

// How long a call waits for the device to answer before it gives up with
// NoResponse, and how long an open may take.
inline constexpr std::chrono::milliseconds kDeviceAnswerLimit{1000};
inline constexpr std::chrono::milliseconds kDeviceOpenLimit{5000};

// An open stream. 0 is never a valid handle.
using WaveOutHandle = std::uintptr_t;

// Device id meaning "the system's default output".
inline constexpr std::uint32_t kWaveMapper = 0xFFFFFFFFu;

// Integer PCM format of a stream.
struct WaveFormat {
    std::uint16_t formatTag = 1; // 1: integer PCM
    std::uint16_t channels = 1;
    std::uint32_t samplesPerSec = 22050; // frames per second
    std::uint32_t avgBytesPerSec = 44100;
    std::uint16_t blockAlign = 2; // bytes per frame
    std::uint16_t bitsPerSample = 16;
    std::uint16_t extraSize = 0;
};

// One buffer handed to the device. The header and the bytes it points at must
// stay at fixed addresses, untouched by the client, from Write until the
// buffer's Done notification.
struct WaveHeader {
    std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0; // bytes to play, a whole number of frames
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::uint32_t flags = 0; // kHeader* bits
    std::uint32_t loops = 0;
    WaveHeader* next = nullptr;
    std::uintptr_t reserved = 0;
};

inline constexpr std::uint32_t kHeaderDone = 0x01; // set by the device when it returns the buffer
inline constexpr std::uint32_t kHeaderPrepared = 0x02; // set by PrepareHeader
inline constexpr std::uint32_t kHeaderInQueue = 0x10;  // set while the device holds the buffer

enum class WaveMessage { Open, Done, Close };

// Receives the notifications of one open stream. The service calls it on a
// thread of its own (or, for a scripted device, inside the call that caused
// it); the target must only queue the notification for later handling and
// return at once, without calling the service. A stream's notifications are
// issued in order: Open, then one Done per written buffer (in the order the
// buffers were written), then Close. Once Close has returned Ok the service
// never calls that target again.
class WaveNotifyTarget {
public:
    virtual void WaveNotify(WaveMessage message, WaveOutHandle handle, WaveHeader* header) = 0;

protected:
    ~WaveNotifyTarget() = default;
};

// A device that does not answer: every call that waits for the device gives
// up after kDeviceAnswerLimit (an open after kDeviceOpenLimit) with
// NoResponse, and the stream is abandoned. From then on every call for its
// handle returns NoResponse at once (Close also forgets the handle), the
// service never notifies that stream's target again and never touches its
// headers again; once the call that gave up has returned, the target may go.
// But the device may still be reading the data of a buffer written earlier:
// the client must keep every buffer block it wrote to that stream allocated
// for the rest of the process.
class WaveOutService {
public:
    virtual ~WaveOutService() = default;

    // Opens device deviceId (0..DeviceCount()-1, or kWaveMapper) for format.
    // On Ok, handle is set and an Open notification follows.
    virtual WaveResult Open(WaveOutHandle& handle, std::uint32_t deviceId, const WaveFormat& format,
                            WaveNotifyTarget& target) = 0;
    // Marks a header prepared (kHeaderPrepared); required before Write.
    virtual WaveResult PrepareHeader(WaveOutHandle handle, WaveHeader& header) = 0;
    // Fails with StillPlaying while the device holds the buffer.
    virtual WaveResult UnprepareHeader(WaveOutHandle handle, WaveHeader& header) = 0;
    // Queues a prepared buffer behind the ones written before; returns at once.
    // The buffer comes back with one Done notification once its last frame has
    // played, or when Reset returns it. Where the queued buffers hold less
    // than the device keeps (early_return.h), a buffer with a later one
    // queued behind it comes back early by the difference, as a driver
    // hands back what it has taken over; the last one always plays first.
    virtual WaveResult Write(WaveOutHandle handle, WaveHeader& header) = 0;
    // While paused no frame plays and no buffer is returned; writes still queue.
    virtual WaveResult Pause(WaveOutHandle handle) = 0;
    virtual WaveResult Restart(WaveOutHandle handle) = 0;
    // Stops playback at once; every queued buffer is returned (a Done each)
    // before this returns. Pause is cleared; the position starts again at 0.
    virtual WaveResult Reset(WaveOutHandle handle) = 0;
    // Fails with StillPlaying, the stream left open, while a buffer is queued.
    // On Ok a Close notification follows and the handle is no longer valid.
    virtual WaveResult Close(WaveOutHandle handle) = 0;
    // Frames played since the open (or the last Reset).
    virtual WaveResult GetPosition(WaveOutHandle handle, std::uint32_t& samples) = 0;
    // The text for a result code.
    virtual std::string ErrorText(WaveResult result) const = 0;
    // The devices: ids 0..DeviceCount()-1, names of at most 31 characters.
    virtual std::uint32_t DeviceCount() = 0;
    virtual WaveResult DeviceName(std::uint32_t deviceId, std::string& name) = 0;
};

// Texts of the results above, for services without texts of their own.
std::string CommonWaveErrorText(WaveResult result);

} // namespace orvane
