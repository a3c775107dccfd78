// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioIO.h"

#include "audio/played_frames_tap.h"
#include "audio/wave_event.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>
#include <new>
#include <vector>

namespace orvane {

namespace {
constexpr std::int32_t kMinBufferSize = 512;
constexpr int kDeviceErrorTextMax = 255; // characters, without the terminator

const char* const kAlreadyOpen = "Wave output device is already open";
const char* const kNoFilledBuffer = "There must be at least one filled buffer";
const char* const kHeaderAllocFailed = "Error allocating wave header memory";
const char* const kBufferAllocFailed = "Error allocating wave buffer memory";
} // namespace

// ---------------------------------------------------------------------------
// TAudioIO: format and buffers

TAudioIO::TAudioIO(WaveOutService& service, QObject* owner) : QObject(owner), Service(service) {
    FWaveFmtEx.formatTag = 1;
    FWaveFmtEx.channels = 1;
    FWaveFmtEx.samplesPerSec = 22050;
    FWaveFmtEx.bitsPerSample = 16;
    FWaveFmtEx.extraSize = 0;
    DeriveFormat();
    AcquireHeaderMemory();
    AcquireBufferMemory();
}

TAudioIO::~TAudioIO() {
    ReleaseBufferMemory();
    ReleaseHeaderMemory();
}

void TAudioIO::DeriveFormat() {
    FWaveFmtEx.blockAlign =
        static_cast<std::uint16_t>((FWaveFmtEx.bitsPerSample / 8) * FWaveFmtEx.channels);
    FWaveFmtEx.avgBytesPerSec = FWaveFmtEx.samplesPerSec * FWaveFmtEx.blockAlign;
    FBufferSize = FRequestedBufferSize - FRequestedBufferSize % FWaveFmtEx.blockAlign;
}

void TAudioIO::SetBufferSize(std::int32_t value) {
    FRequestedBufferSize = std::max(value, kMinBufferSize);
    DeriveFormat();
    if (DeviceHoldsMemory()) {
        // The device may still read the blocks: replace them at the next start.
        BufferMemoryStale = true;
        return;
    }
    ReleaseBufferMemory();
    AcquireBufferMemory();
}

void TAudioIO::SetNumBuffers(std::int32_t value) {
    FNumBuffers = std::clamp(value, 2, kMaxWaveBuffers);
}

void TAudioIO::SetFrameRate(std::int32_t value) {
    FWaveFmtEx.samplesPerSec = static_cast<std::uint32_t>(value);
    DeriveFormat();
}

void TAudioIO::SetStereo(bool value) {
    FWaveFmtEx.channels = value ? 2 : 1;
    DeriveFormat();
}

void TAudioIO::SetQuantization(std::uint16_t value) {
    FWaveFmtEx.bitsPerSample = std::clamp<std::uint16_t>(value, 8, 24);
    DeriveFormat();
}

bool TAudioIO::BindHeaders() {
    DeriveFormat();
    for (int i = 0; i < FNumBuffers; ++i) {
        if (WaveHdr[i]) {
            *WaveHdr[i] = WaveHeader{};
            WaveHdr[i]->data = WaveBuffer[i];
            WaveHdr[i]->bufferLength = static_cast<std::uint32_t>(FBufferSize);
        }
    }
    return true;
}

bool TAudioIO::AcquireHeaderMemory() {
    for (int i = 0; i < kMaxWaveBuffers; ++i) {
        WaveHdr[i] = new (std::nothrow) WaveHeader{};
        if (!WaveHdr[i]) {
            ReleaseHeaderMemory();
            ErrorMessage = kHeaderAllocFailed;
            return false;
        }
    }
    return true;
}

void TAudioIO::ReleaseHeaderMemory() {
    for (WaveHeader*& header : WaveHdr) {
        delete header;
        header = nullptr;
    }
}

bool TAudioIO::AcquireBufferMemory() {
    for (int i = 0; i < FNumBuffers; ++i) {
        WaveBuffer[i] = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(FBufferSize)];
        if (!WaveBuffer[i]) {
            ReleaseBufferMemory();
            ErrorMessage = kBufferAllocFailed;
            return false;
        }
        WaveBufferBytes[i] = FBufferSize;
        if (WaveHdr[i]) {
            WaveHdr[i]->data = WaveBuffer[i];
        }
    }
    return true;
}

bool TAudioIO::ReleaseBufferMemory() {
    bool released = false;
    for (int i = 0; i < kMaxWaveBuffers; ++i) {
        if (WaveBuffer[i]) {
            delete[] WaveBuffer[i];
            WaveBuffer[i] = nullptr;
            WaveBufferBytes[i] = 0;
            released = true;
        }
    }
    BufferMemoryStale = false;
    return released;
}

void TAudioIO::RetireBufferMemory() {
    // Never freed: the process keeps them for as long as it runs.
    static std::vector<std::uint8_t*>* retired = new std::vector<std::uint8_t*>;
    for (int i = 0; i < kMaxWaveBuffers; ++i) {
        if (WaveBuffer[i]) {
            retired->push_back(WaveBuffer[i]);
            WaveBuffer[i] = nullptr;
            WaveBufferBytes[i] = 0;
        }
    }
    BufferMemoryStale = false;
    AcquireBufferMemory();
}

bool TAudioIO::RingIsBacked(std::int32_t count, std::int32_t size) {
    for (int i = 0; i < count; ++i) {
        if (!WaveHdr[i]) {
            ErrorMessage = kHeaderAllocFailed;
            return false;
        }
        if (!WaveBuffer[i] || WaveBufferBytes[i] < size) {
            ErrorMessage = kBufferAllocFailed;
            return false;
        }
    }
    return true;
}

QString TAudioIO::DeviceErrorText(WaveResult result) const {
    return QString::fromStdString(Service.ErrorText(result)).left(kDeviceErrorTextMax);
}

void TAudioIO::StopAtOnce() {
    Active = false;
    ContinueProcessing = false;
}

void TAudioIO::StopGracefully() {
    ContinueProcessing = false;
}

// ---------------------------------------------------------------------------
// TAudioOut: streaming

TAudioOut::TAudioOut(WaveOutService& service, QObject* owner) : TAudioIO(service, owner) {}

TAudioOut::~TAudioOut() {
    StopAtOnce();
    if (StreamHandleOpen()) {
        // A close was refused while a buffer was still queued: end it now.
        if (Answered(Service.Reset(WaveHandle))) {
            CloseDevice();
        }
    }
    for (TCallBackWinOut* window : findChildren<TCallBackWinOut*>(Qt::FindDirectChildrenOnly)) {
        window->AudioComponent = nullptr;
        if (!window->DeviceClosed) {
            // The device refused to close and may still notify it: let it live on.
            window->setParent(nullptr);
        }
    }
}

bool TAudioOut::Answered(WaveResult result) {
    if (result != wave_result::NoResponse) {
        return true;
    }
    AbandonStream(result);
    return false;
}

void TAudioOut::AbandonStream(WaveResult result) {
    ErrorMessage = DeviceErrorText(result);
    Active = false;
    ContinueProcessing = false;
    FPaused = false;
    if (StreamHandleOpen()) {
        Service.Close(WaveHandle); // the service forgets the handle
        CallBackWin->DeviceClosed = true;
        CallBackWin->Abandoned = true;
        // The service will never send the close: post it here, so the stream
        // ends for the owner as every stream does.
        CallBackWin->WaveNotify(WaveMessage::Close, WaveHandle, nullptr);
    }
    WaveDeviceOpen = false;
    RetireBufferMemory();
}

bool TAudioOut::StreamHandleOpen() const {
    return CallBackWin && !CallBackWin->DeviceClosed;
}

bool TAudioOut::DeviceHoldsMemory() const {
    return WaveDeviceOpen || StreamHandleOpen();
}

bool TAudioOut::Start() {
    if (!OpenDevice()) {
        return false;
    }
    return BeginPlayback();
}

bool TAudioOut::OpenDevice() {
    if (WaveDeviceOpen || StreamHandleOpen()) {
        // The second case: a buffer of the last stream is still playing after
        // its close was refused. The headers are the device's until it is back.
        ErrorMessage = kAlreadyOpen;
        return false;
    }
    if (BufferMemoryStale) {
        ReleaseBufferMemory();
        AcquireBufferMemory();
    }
    DeriveFormat();
    if (!RingIsBacked(FNumBuffers, FBufferSize)) {
        return false;
    }
    BufIndex = 0;

    if (CallBackWin && CallBackWin->CloseHandled) {
        CallBackWin->deleteLater();
    }
    // An earlier object whose notifications are still on their way releases
    // itself once its close has been handled.
    CallBackWin = new TCallBackWinOut(this);

    WaveOutHandle handle = 0;
    const WaveResult opened = Service.Open(handle, FWaveDevice, FWaveFmtEx, *CallBackWin);
    if (opened != wave_result::Ok) {
        CallBackWin->DeviceClosed = true;
        CallBackWin->CloseHandled = true; // nothing will come
        ErrorMessage = DeviceErrorText(opened);
        return false;
    }
    WaveHandle = handle;
    CallBackWin->Handle = handle;
    WaveDeviceOpen = true;
    FWrittenFrames = 0;
    if (FTap)
        FTap->Restart();
    StreamBuffers = FNumBuffers;
    StreamBufferSize = FBufferSize;

    BindHeaders();
    for (int i = 0; i < StreamBuffers; ++i) {
        const WaveResult prepared = Service.PrepareHeader(WaveHandle, *WaveHdr[i]);
        if (prepared != wave_result::Ok) {
            ErrorMessage = DeviceErrorText(prepared);
            CloseDevice();
            return false;
        }
    }

    QueuedBuffers = 0;
    ProcessedBuffers = 0;
    FilledBuffers = 0;
    SlotCounted = {};
    ContinueProcessing = true;
    Active = true;

    if (!RequestFill(0, StreamBufferSize)) {
        CloseDevice();
        if (!FillRaised) {
            ErrorMessage = kNoFilledBuffer;
        } // else the error the handler raised tells more
        return false;
    }
    for (int i = 1; i < StreamBuffers; ++i) {
        RequestFill(i, StreamBufferSize);
    }
    return true;
}

bool TAudioOut::BeginPlayback() {
    Active = true;
    if (FPaused && !Answered(Service.Pause(WaveHandle))) {
        return false;
    }
    if (!SubmitBuffer()) {
        CloseDevice();
        return false;
    }
    for (int i = 1; i < StreamBuffers; ++i) {
        if (!SubmitBuffer()) {
            // The stream now drains. Slots after the failed one never reach
            // the device either, so they must not count as queued.
            for (int j = i + 1; j < StreamBuffers; ++j) {
                if (SlotCounted[j]) {
                    SlotCounted[j] = false;
                    --FilledBuffers;
                }
            }
            QueuedBuffers = FilledBuffers - ProcessedBuffers;
            break;
        }
    }
    return WaveDeviceOpen; // false only when the device stopped answering
}

bool TAudioOut::RequestFill(int slot, std::int32_t size) {
    if (!ContinueProcessing) {
        return false;
    }
    if (!OnFillBuffer) {
        return false;
    }
    std::int32_t filled = size;
    bool result = false;
    FillRaised = false;
    try {
        result = OnFillBuffer(WaveBuffer[slot], filled);
    } catch (const std::exception& e) {
        // Nothing may leave an event handler; the buffer counts as not filled.
        ErrorMessage = QString::fromUtf8(e.what());
        FillRaised = true;
    } catch (...) {
        FillRaised = true;
    }
    // Never a length beyond the block, nor a negative one.
    filled = std::clamp(filled, 0, size);
    WaveHdr[slot]->bufferLength = static_cast<std::uint32_t>(filled);
    SlotCounted[slot] = result;
    if (result) {
        ++FilledBuffers;
    }
    QueuedBuffers = FilledBuffers - ProcessedBuffers;
    return result;
}

bool TAudioOut::SubmitBuffer() {
    WaveHeader& header = *WaveHdr[BufIndex];
    header.flags = kHeaderPrepared;
    const WaveResult written = Service.Write(WaveHandle, header);
    if (!Answered(written)) {
        return false;
    }
    if (written != wave_result::Ok) {
        ErrorMessage = DeviceErrorText(written);
        // The buffer never reaches the device, so it must not count as queued:
        // otherwise QueuedBuffers could never fall to 0 and the stream would
        // stay active and silent for ever.
        if (SlotCounted[BufIndex]) {
            SlotCounted[BufIndex] = false;
            --FilledBuffers;
            QueuedBuffers = FilledBuffers - ProcessedBuffers;
        }
        StopGracefully();
        return false;
    }
    const std::uint32_t frames = header.bufferLength / FWaveFmtEx.blockAlign;
    if (FTap && FWaveFmtEx.channels == 2 && FWaveFmtEx.bitsPerSample == 16)
        FTap->Append(reinterpret_cast<const std::int16_t*>(header.data), frames);
    FWrittenFrames += frames;
    BufIndex = (BufIndex + 1) % StreamBuffers;
    return true;
}

void TAudioOut::SetFrameTap(PlayedFramesTap* tap) {
    FTap = tap;
    if (FTap)
        FTap->Restart(WaveDeviceOpen ? FWrittenFrames : 0);
}

bool TAudioOut::PlayedFrame(std::uint64_t& frame) {
    std::uint32_t position = 0;
    if (!WaveDeviceOpen || !DevicePosition(position))
        return false;
    // The device's count wraps at 2^32; the frames played lie behind the
    // frames written by less than that.
    const auto behind = static_cast<std::uint32_t>(FWrittenFrames) - position;
    frame = FWrittenFrames >= behind ? FWrittenFrames - behind : 0;
    return true;
}

void TAudioOut::CloseDevice() {
    Active = false;
    FPaused = false; // the stream is no longer active: the device is not called for it
    if (StreamHandleOpen()) {
        for (int i = 0; i < StreamBuffers; ++i) {
            if (!Answered(Service.UnprepareHeader(WaveHandle, *WaveHdr[i]))) {
                return;
            }
        }
        const WaveResult closed = Service.Close(WaveHandle);
        if (!Answered(closed)) {
            return;
        }
        if (closed == wave_result::Ok) {
            CallBackWin->DeviceClosed = true;
        }
    }
    WaveDeviceOpen = false;
}

void TAudioOut::StopAtOnce() {
    if (!WaveDeviceOpen) {
        return;
    }
    Active = false;
    ContinueProcessing = false;
    if (Answered(Service.Reset(WaveHandle))) {
        CloseDevice();
    }
}

void TAudioOut::StopGracefully() {
    if (!WaveDeviceOpen) {
        return;
    }
    ContinueProcessing = false;
}

void TAudioOut::SetPaused(bool value) {
    FPaused = value;
    if (Active && StreamHandleOpen()) {
        Answered(value ? Service.Pause(WaveHandle) : Service.Restart(WaveHandle));
    }
}

// The device's count of the frames played; false when it gives none.
bool TAudioOut::DevicePosition(std::uint32_t& frames) {
    if (!StreamHandleOpen()) {
        return false;
    }
    const WaveResult asked = Service.GetPosition(WaveHandle, frames);
    return Answered(asked) && asked == wave_result::Ok;
}

double TAudioOut::ElapsedTime() {
    std::uint32_t samples = 0;
    if (!Active || !DevicePosition(samples)) {
        return 0.0;
    }
    return static_cast<double>(samples) / FrameRate();
}

void TAudioOut::WomOpenMessage(TCallBackWinOut* window) {
    if (OnStart) {
        OnStart(window);
    }
}

void TAudioOut::WomDoneMessage(TCallBackWinOut* window) {
    if (window != CallBackWin || window->Abandoned) {
        // A buffer of an earlier stream, or one returned just before the
        // device was given up: the rest of that ring never comes back, so it
        // must not count (it would leave the ended stream active).
        return;
    }
    ++ProcessedBuffers;
    QueuedBuffers = FilledBuffers - ProcessedBuffers;
    Active = QueuedBuffers > 0;
    if (RequestFill(BufIndex, StreamBufferSize)) {
        SubmitBuffer();
    }
    if (!Active) {
        ContinueProcessing = false;
        CloseDevice();
    }
}

void TAudioOut::WomCloseMessage(TCallBackWinOut* window) {
    if (OnStop) {
        OnStop(window);
    }
}

// ---------------------------------------------------------------------------
// TCallBackWinOut

TCallBackWinOut::TCallBackWinOut(TAudioOut* component)
    : QObject(component), AudioComponent(component) {
    WaveEvent::Type(); // registered here, not on the device thread
}

void TCallBackWinOut::WaveNotify(WaveMessage message, WaveOutHandle handle, WaveHeader* header) {
    auto* event = new WaveEvent(message, handle, header);
    event->MarkPosted();
    QCoreApplication::postEvent(this, event);
}

void TCallBackWinOut::customEvent(QEvent* event) {
    if (event->type() != WaveEvent::Type()) {
        return;
    }
    const auto* notification = static_cast<const WaveEvent*>(event);
    notification->MarkReceived();
    TAudioOut* component = AudioComponent;
    switch (notification->message) {
    case WaveMessage::Open:
        if (component) {
            component->WomOpenMessage(this);
        }
        break;
    case WaveMessage::Done:
        if (component) {
            component->WomDoneMessage(this);
        }
        break;
    case WaveMessage::Close:
        CloseHandled = true;
        if (component) {
            component->WomCloseMessage(this);
        }
        // Nothing more comes for this stream. The latest one stays with the
        // component until the next open; earlier ones go now.
        if (!AudioComponent || AudioComponent->CallBackWin != this) {
            deleteLater();
        }
        break;
    }
}

} // namespace orvane
