// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wave_out.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// One open stream of a service built on WaveOutStreamService. Each call
// answers as the service call of the same name does for the stream's handle.
class WaveOutStream {
public:
    explicit WaveOutStream(WaveOutHandle handle) : handle_(handle) {}
    virtual ~WaveOutStream() = default;
    WaveOutStream(const WaveOutStream&) = delete;
    WaveOutStream& operator=(const WaveOutStream&) = delete;

    WaveOutHandle Handle() const { return handle_; }

    // Ok once the device is open and the Open notification has been issued.
    virtual WaveResult Open() = 0;
    virtual WaveResult Write(WaveHeader& header) = 0;
    // Whether the header may lose its prepared mark now (the service clears it).
    virtual WaveResult UnprepareCheck(const WaveHeader& header) = 0;
    virtual WaveResult Pause() = 0;
    virtual WaveResult Restart() = 0;
    virtual WaveResult Reset() = 0;
    virtual WaveResult Close() = 0;
    virtual WaveResult Position(std::uint32_t& samples) = 0;
    // Only when the service goes while the stream is still open: ends it
    // without notifying anyone.
    virtual void EndSilently() = 0;

private:
    const WaveOutHandle handle_;
};

// A wave-out service whose open streams are WaveOutStream objects: it hands
// out the handles (never reused), finds the stream of a handle and forwards
// every call for it. Any thread may call; a stream is kept alive for the
// length of a call made on it even if another thread closes it meanwhile.
// The concrete service opens its devices and lists them.
class WaveOutStreamService : public WaveOutService {
public:
    ~WaveOutStreamService() override;

    WaveResult PrepareHeader(WaveOutHandle handle, WaveHeader& header) final;
    WaveResult UnprepareHeader(WaveOutHandle handle, WaveHeader& header) final;
    WaveResult Write(WaveOutHandle handle, WaveHeader& header) final;
    WaveResult Pause(WaveOutHandle handle) final;
    WaveResult Restart(WaveOutHandle handle) final;
    WaveResult Reset(WaveOutHandle handle) final;
    // Also forgets a stream given up for not answering (NoResponse).
    WaveResult Close(WaveOutHandle handle) final;
    WaveResult GetPosition(WaveOutHandle handle, std::uint32_t& samples) final;

protected:
    using MakeStream = std::function<std::shared_ptr<WaveOutStream>(WaveOutHandle)>;

    // Makes a stream with the next handle and opens it; on Ok it joins the
    // table and `handle` is set.
    WaveResult OpenStream(WaveOutHandle& handle, const MakeStream& make);
    std::shared_ptr<WaveOutStream> Find(WaveOutHandle handle);

    // The stream of a handle as the concrete service's own type (the type
    // its MakeStream makes).
    template <class Stream> std::shared_ptr<Stream> FindAs(WaveOutHandle handle) {
        return std::static_pointer_cast<Stream>(Find(handle));
    }

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<WaveOutStream>> streams_;
    WaveOutHandle nextHandle_ = 1;
};

} // namespace orvane
