// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The streaming audio output component: TAudioIO owns the PCM format, the ring
// of two to four device buffers with their headers, the stream's flags and
// counters and the text of the last failure; TAudioOut plays the ring on a
// wave-out device, asking its owner for every buffer through OnFillBuffer.
// Everything here runs on the GUI thread; the device's notifications reach
// the component through TCallBackWinOut, posted from the device's thread and
// handled by the event loop one at a time, in the order the device issued
// them, each after the call that caused it has returned.

#include "platform/alsa_wave_out.h"
#include "platform/wave_out.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace orvane {

class PlayedFramesTap;
class TAudioOut;
class TCallBackWinOut;

// OnStart / OnStop: called with the callback object as sender.
using TNotifyEvent = std::function<void(QObject* sender)>;
// OnFillBuffer: write at most size bytes at buffer, lower size if fewer are to
// be played, return true when the buffer holds data to play. The handler
// should not let an exception out: one that does counts as "not filled" and
// leaves its text in ErrorMessage (a start then fails with that text).
using TBufferEvent = std::function<bool(std::uint8_t* buffer, std::int32_t& size)>;

inline constexpr int kMaxWaveBuffers = 4;

class TAudioIO : public QObject {
    Q_OBJECT
public:
    explicit TAudioIO(WaveOutService& service, QObject* owner = nullptr);
    ~TAudioIO() override;

    // Properties. Assign Stereo, FrameRate, NumBuffers, then BufferSize: only
    // assigning BufferSize allocates the buffers for the ring.
    std::int32_t BufferSize() const { return FBufferSize; }
    void SetBufferSize(std::int32_t value); // at least 512, rounded down to whole frames
    std::int32_t NumBuffers() const { return FNumBuffers; }
    void SetNumBuffers(std::int32_t value); // clamped to 2..4
    std::int32_t FrameRate() const { return static_cast<std::int32_t>(FWaveFmtEx.samplesPerSec); }
    void SetFrameRate(std::int32_t value); // unchecked; the device open may refuse it
    bool Stereo() const { return FWaveFmtEx.channels == 2; }
    void SetStereo(bool value);
    std::uint16_t Quantization() const { return FWaveFmtEx.bitsPerSample; }
    void SetQuantization(std::uint16_t value); // clamped to 8..24
    std::uint32_t WaveDevice() const { return FWaveDevice; }
    void SetWaveDevice(std::uint32_t value) { FWaveDevice = value; } // kWaveMapper: default output
    const WaveFormat& Format() const { return FWaveFmtEx; }

    TNotifyEvent OnStart; // the device has opened
    TNotifyEvent OnStop;  // the device has closed

    virtual void StopAtOnce();
    virtual void StopGracefully();

    // Text of the last failure; never cleared by a success.
    QString ErrorMessage;
    bool Active = false;               // a stream is running
    std::int32_t FilledBuffers = 0;    // filled by the owner since the open
    std::int32_t QueuedBuffers = 0;    // FilledBuffers - ProcessedBuffers
    std::int32_t ProcessedBuffers = 0; // returned by the device since the open

protected:
    void DeriveFormat();
    bool BindHeaders();
    bool AcquireHeaderMemory();
    void ReleaseHeaderMemory();
    bool AcquireBufferMemory();
    bool ReleaseBufferMemory();
    // Hands the blocks of the ring over for good (a device that stopped
    // answering may still read them) and allocates fresh ones.
    void RetireBufferMemory();
    QString DeviceErrorText(WaveResult result) const;
    // Whether the device may still read the blocks (a stream is open, or its
    // close was refused while a buffer was still queued).
    virtual bool DeviceHoldsMemory() const { return false; }
    // Every slot of a ring of `count` buffers of `size` bytes has a header and
    // a block at least that large; otherwise ErrorMessage tells what is missing.
    bool RingIsBacked(std::int32_t count, std::int32_t size);

    WaveOutService& Service;
    std::int32_t FBufferSize = 8192;
    std::int32_t FRequestedBufferSize = 8192;
    std::int32_t FNumBuffers = 4;
    WaveFormat FWaveFmtEx;
    std::uint32_t FWaveDevice = kWaveMapper;
    std::array<WaveHeader*, kMaxWaveBuffers> WaveHdr{};
    std::array<std::uint8_t*, kMaxWaveBuffers> WaveBuffer{};
    std::array<std::int32_t, kMaxWaveBuffers> WaveBufferBytes{}; // size of each held block
    bool BufferMemoryStale = false; // BufferSize assigned while the device held the blocks
    std::int32_t BufIndex = 0;
    bool ContinueProcessing = false;
    bool FPaused = false;
};

class TAudioOut : public TAudioIO {
    Q_OBJECT
public:
    explicit TAudioOut(WaveOutService& service = SystemWaveOut(), QObject* owner = nullptr);
    explicit TAudioOut(QObject* owner) : TAudioOut(SystemWaveOut(), owner) {}
    // Stops an active stream at once before the memory goes.
    ~TAudioOut() override;

    // Opens the device, asks the owner for every buffer of the ring and hands
    // them to the device. False with ErrorMessage telling why.
    bool Start();
    void StopAtOnce() override;     // reset and close now; OnStop follows
    void StopGracefully() override; // ask for nothing more; queued buffers play out
    bool Paused() const { return FPaused; }
    void SetPaused(bool value);
    double ElapsedTime(); // seconds played since the open; 0 when idle

    TBufferEvent OnFillBuffer;
    WaveOutHandle WaveHandle = 0; // handle of the latest open

    bool DeviceOpen() const { return WaveDeviceOpen; }

    // A copy of every 16-bit stereo buffer handed to the device goes to tap
    // (none when null), by stream frame position: from each open on, and for
    // a tap attached to a running stream from the next buffer on.
    void SetFrameTap(PlayedFramesTap* tap);
    // The stream frame being played now, from the device's position; false
    // without an open stream. Past 2^32 frames the device's count wraps; the
    // frames written since the open tell how often.
    bool PlayedFrame(std::uint64_t& frame);
    TCallBackWinOut* CallBackWindow() const { return CallBackWin; }

protected:
    virtual bool RequestFill(int slot, std::int32_t size);
    virtual void CloseDevice();
    virtual bool OpenDevice();
    bool SubmitBuffer();
    bool BeginPlayback();
    bool DeviceHoldsMemory() const override;

private:
    friend class TCallBackWinOut;
    void WomOpenMessage(TCallBackWinOut* window);
    void WomDoneMessage(TCallBackWinOut* window);
    void WomCloseMessage(TCallBackWinOut* window);
    bool StreamHandleOpen() const;
    bool DevicePosition(std::uint32_t& frames);
    // Whether a service call was answered; a NoResponse ends the stream here
    // and now (see AbandonStream) and gives false.
    bool Answered(WaveResult result);
    // The device stopped answering and the service gave the stream up: the
    // stream ends without it. ErrorMessage tells the user, the blocks the
    // device may still read are retired, and OnStop follows as after a close.
    void AbandonStream(WaveResult result);

    bool WaveDeviceOpen = false;
    TCallBackWinOut* CallBackWin = nullptr;
    // The ring of the running stream, fixed at its open.
    std::int32_t StreamBuffers = 0;
    std::int32_t StreamBufferSize = 0;
    std::array<bool, kMaxWaveBuffers> SlotCounted{}; // the slot's fill counted in FilledBuffers
    bool FillRaised = false;                         // the last fill ended with an exception
    PlayedFramesTap* FTap = nullptr;
    std::uint64_t FWrittenFrames = 0; // frames handed to the device since the open
};

// Receives one stream's notifications on the device's thread and posts them to
// itself; the event loop of the GUI thread hands them to the component. One is
// made at every open; it is released once its stream's close has been handled.
class TCallBackWinOut : public QObject, public WaveNotifyTarget {
    Q_OBJECT
public:
    explicit TCallBackWinOut(TAudioOut* component);

    void WaveNotify(WaveMessage message, WaveOutHandle handle, WaveHeader* header) override;

    TAudioOut* AudioComponent; // null once the component is gone
    WaveOutHandle Handle = 0;  // the stream opened with this object
    bool DeviceClosed = false; // the stream is closed (or never opened)
    bool CloseHandled = false; // its close notification has been handled
    bool Abandoned = false;    // the service gave it up: its buffers never come back

protected:
    void customEvent(QEvent* event) override;
};

} // namespace orvane
