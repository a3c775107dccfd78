// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wave_out_streams.h"

#include <algorithm>

namespace orvane {

// Keeps the table of open streams and passes each call on to the stream its handle names, or
// answers InvalidHandle. The mutex guards only the table and the handle counter; it is not held
// while a stream is opened, used or closed, so a slow device does not block calls for other
// streams. The destructor takes no lock, so no other call may still be running.
WaveOutStreamService::~WaveOutStreamService() {
    for (const auto& stream : streams_) {
        stream->EndSilently();
    }
}

WaveResult WaveOutStreamService::OpenStream(WaveOutHandle& handle, const MakeStream& make) {
    WaveOutHandle next = 0;
    {
        std::lock_guard lock(mutex_);
        next = nextHandle_++; // never reused
    }
    std::shared_ptr<WaveOutStream> stream = make(next);
    // Any nonzero result is a failure: the stream never joins the table, `handle` stays as it was,
    // and the number is used up. If handle 3 fails to open, the next attempt gets 4.
    if (WaveResult r = stream->Open()) {
        return r;
    }
    handle = next;
    std::lock_guard lock(mutex_);
    streams_.push_back(std::move(stream));
    return wave_result::Ok;
}

std::shared_ptr<WaveOutStream> WaveOutStreamService::Find(WaveOutHandle handle) {
    std::lock_guard lock(mutex_);
    for (const auto& s : streams_) {
        if (s->Handle() == handle) {
            return s;
        }
    }
    return nullptr;
}

WaveResult WaveOutStreamService::PrepareHeader(WaveOutHandle handle, WaveHeader& header) {
    if (!Find(handle)) {
        return wave_result::InvalidHandle;
    }
    header.flags |= kHeaderPrepared;
    return wave_result::Ok;
}

WaveResult WaveOutStreamService::UnprepareHeader(WaveOutHandle handle, WaveHeader& header) {
    auto s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    if (WaveResult r = s->UnprepareCheck(header)) {
        return r;
    }
    header.flags &= ~kHeaderPrepared;
    return wave_result::Ok;
}

WaveResult WaveOutStreamService::Write(WaveOutHandle handle, WaveHeader& header) {
    auto s = Find(handle);
    return s ? s->Write(header) : wave_result::InvalidHandle;
}

WaveResult WaveOutStreamService::Pause(WaveOutHandle handle) {
    auto s = Find(handle);
    return s ? s->Pause() : wave_result::InvalidHandle;
}

WaveResult WaveOutStreamService::Restart(WaveOutHandle handle) {
    auto s = Find(handle);
    return s ? s->Restart() : wave_result::InvalidHandle;
}

WaveResult WaveOutStreamService::Reset(WaveOutHandle handle) {
    auto s = Find(handle);
    return s ? s->Reset() : wave_result::InvalidHandle;
}

WaveResult WaveOutStreamService::Close(WaveOutHandle handle) {
    auto s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    const WaveResult r = s->Close();
    // Any other result, such as StillPlaying, keeps the stream in the table so that the client can
    // try again.
    if (r == wave_result::Ok || r == wave_result::NoResponse) {
        std::lock_guard lock(mutex_);
        // `s` outlives the lock, so this erase never runs the stream's destructor under the mutex.
        // If another thread has already removed the stream, nothing is erased.
        std::erase(streams_, s);
    }
    return r;
}

WaveResult WaveOutStreamService::GetPosition(WaveOutHandle handle, std::uint32_t& samples) {
    auto s = Find(handle);
    return s ? s->Position(samples) : wave_result::InvalidHandle;
}

} // namespace orvane
