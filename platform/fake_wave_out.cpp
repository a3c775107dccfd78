// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake_wave_out.h"

#include "platform/wave_header_state.h"

namespace orvane {

namespace {
// Stands in for a wave-out service by keeping streams in memory and moving their buffers only when
// told to. Service calls that take a handle or device pass through Enter first, which counts and
// logs them and may refuse them by script, before any other check. Write puts a header into its
// stream's ring; PlayNext or Reset takes it out with PopFront and hands it back through Return,
// which notifies the target on the same call stack. A closed stream stays in streams_ with open
// false, and Find skips it.
constexpr std::size_t kCallLogCapacity = 65536;
}

FakeWaveOut::FakeWaveOut(int deviceCount) {
    for (int i = 1; i <= deviceCount; ++i) {
        names_.push_back("Test device " + std::to_string(i));
    }
    // Entries are never removed, so the first 64 opens, closed streams included, cause no
    // reallocation. PlayNext and Reset hold a Stream reference while the target's code runs, which
    // relies on this.
    streams_.reserve(64);
    calls_.reserve(kCallLogCapacity);
}

// A refused call is counted and logged like any other. With FailNext(call, result, 2, 3), calls 1
// to 3 use up passFirst, calls 4 and 5 use up remaining, and call 6 passes again.
WaveResult FakeWaveOut::Enter(Call call) {
    const int kind = static_cast<int>(call);
    ++callCounts_[kind];
    if (calls_.size() < kCallLogCapacity) {
        calls_.push_back(call);
    }
    Failure& failure = failures_[kind];
    if (failure.remaining == 0) {
        return wave_result::Ok;
    }
    if (failure.passFirst > 0) {
        --failure.passFirst;
        return wave_result::Ok;
    }
    // A negative count marks a lasting failure and must not be counted down.
    if (failure.remaining > 0) {
        --failure.remaining;
    }
    return failure.result;
}

// Handle-based calls send their scripted failures through here; Open and the device queries return
// theirs directly, having no stream to give up.
WaveResult FakeWaveOut::Refused(WaveOutHandle handle, WaveResult result) {
    // A device that does not answer: the stream is given up as the real
    // service gives it up; its buffers are never returned.
    if (result == wave_result::NoResponse) {
        if (Stream* s = Find(handle)) {
            s->open = false;
            s->count = 0;
        }
    }
    return result;
}

// Handles only count upwards and are not reused, so a handle stays invalid once its stream is
// closed.
FakeWaveOut::Stream* FakeWaveOut::Find(WaveOutHandle handle) {
    for (Stream& s : streams_) {
        if (s.handle == handle && s.open) {
            return &s;
        }
    }
    return nullptr;
}

const FakeWaveOut::Stream* FakeWaveOut::Find(WaveOutHandle handle) const {
    return const_cast<FakeWaveOut*>(this)->Find(handle);
}

WaveResult FakeWaveOut::Open(WaveOutHandle& handle, std::uint32_t deviceId,
                             const WaveFormat& format, WaveNotifyTarget& target) {
    if (WaveResult r = Enter(Call::Open)) {
        return r;
    }
    // Device ids are indexes into names_. The mapper id is exempt from the range check, but still
    // needs at least one device.
    if (deviceId != kWaveMapper && deviceId >= names_.size()) {
        return wave_result::BadDeviceId;
    }
    if (deviceId == kWaveMapper && names_.empty()) {
        return wave_result::BadDeviceId;
    }
    // For example, 16-bit stereo must have a blockAlign of 2 * (16 / 8) = 4.
    if (format.formatTag != 1 || format.channels < 1 || format.channels > 2 ||
        format.samplesPerSec < 1000 || format.samplesPerSec > 384000 ||
        format.blockAlign != format.channels * (format.bitsPerSample / 8)) {
        return wave_result::BadFormat;
    }
    Stream stream;
    stream.handle = nextHandle_++;
    stream.target = &target;
    stream.format = format;
    stream.open = true;
    streams_.push_back(stream);
    handle = stream.handle;
    lastHandle_ = stream.handle;
    lastFormat_ = format;
    lastDeviceId_ = deviceId;
    // The stream is stored and the caller's handle is set by now, so the target can already use
    // the handle inside this notification.
    target.WaveNotify(WaveMessage::Open, handle, nullptr);
    return wave_result::Ok;
}

WaveResult FakeWaveOut::PrepareHeader(WaveOutHandle handle, WaveHeader& header) {
    if (WaveResult r = Enter(Call::PrepareHeader)) {
        return Refused(handle, r);
    }
    if (!Find(handle)) {
        return wave_result::InvalidHandle;
    }
    header.flags |= kHeaderPrepared;
    return wave_result::Ok;
}

WaveResult FakeWaveOut::UnprepareHeader(WaveOutHandle handle, WaveHeader& header) {
    if (WaveResult r = Enter(Call::UnprepareHeader)) {
        return Refused(handle, r);
    }
    // Only an open stream is found, so headers have to be unprepared before Close.
    if (!Find(handle)) {
        return wave_result::InvalidHandle;
    }
    if (WaveResult r = UnprepareRefusal(header)) {
        return r;
    }
    header.flags &= ~kHeaderPrepared;
    return wave_result::Ok;
}

WaveResult FakeWaveOut::Write(WaveOutHandle handle, WaveHeader& header) {
    if (WaveResult r = Enter(Call::Write)) {
        return Refused(handle, r);
    }
    Stream* s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    // A full ring must be refused here: with 64 queued, the next slot would be the head again and
    // overwrite the oldest buffer. The header is marked only once it is accepted.
    if (WaveResult r = WriteRefusal(header, s->count == kMaxQueued)) {
        return r;
    }
    MarkQueued(header);
    // With head 62 and 5 buffers queued, the new one goes to slot 67 % 64 = 3. Only the pointer is
    // kept, so the header must outlive its stay in the queue.
    s->queue[(s->head + s->count) % kMaxQueued] = &header;
    ++s->count;
    return wave_result::Ok;
}

WaveResult FakeWaveOut::Pause(WaveOutHandle handle) {
    if (WaveResult r = Enter(Call::Pause)) {
        return Refused(handle, r);
    }
    Stream* s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    // Pausing only makes PlayNext skip the stream; writes are still accepted.
    s->paused = true;
    return wave_result::Ok;
}

WaveResult FakeWaveOut::Restart(WaveOutHandle handle) {
    if (WaveResult r = Enter(Call::Restart)) {
        return Refused(handle, r);
    }
    Stream* s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    s->paused = false;
    return wave_result::Ok;
}

// The stream must hold at least one buffer; count is not checked here.
WaveHeader& FakeWaveOut::PopFront(Stream& stream) {
    WaveHeader& header = *stream.queue[stream.head];
    stream.head = (stream.head + 1) % kMaxQueued;
    --stream.count;
    return header;
}

// The header must already be out of the ring, so that the target finds a free slot if it writes
// from inside the notification.
void FakeWaveOut::Return(Stream& stream, WaveHeader& header) {
    MarkReturned(header);
    stream.target->WaveNotify(WaveMessage::Done, stream.handle, &header);
}

WaveResult FakeWaveOut::Reset(WaveOutHandle handle) {
    if (WaveResult r = Enter(Call::Reset)) {
        return Refused(handle, r);
    }
    Stream* s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    // Buffers come back oldest first without OnPlay and without adding to playedBytes_. The count
    // is read afresh each time, so a buffer written during a notification is returned too.
    while (s->count > 0) {
        Return(*s, PopFront(*s));
    }
    s->paused = false;
    s->position = 0;
    return wave_result::Ok;
}

WaveResult FakeWaveOut::Close(WaveOutHandle handle) {
    if (WaveResult r = Enter(Call::Close)) {
        return Refused(handle, r);
    }
    Stream* s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    // Queued buffers must have been played or returned by Reset first; a refused close leaves the
    // stream open.
    if (s->count > 0) {
        return wave_result::StillPlaying;
    }
    // Cleared before the notification, so the target already sees the handle as closed.
    s->open = false;
    s->target->WaveNotify(WaveMessage::Close, handle, nullptr);
    return wave_result::Ok;
}

WaveResult FakeWaveOut::GetPosition(WaveOutHandle handle, std::uint32_t& samples) {
    if (WaveResult r = Enter(Call::GetPosition)) {
        return Refused(handle, r);
    }
    const Stream* s = Find(handle);
    if (!s) {
        return wave_result::InvalidHandle;
    }
    samples = s->position;
    return wave_result::Ok;
}

std::string FakeWaveOut::ErrorText(WaveResult result) const {
    return CommonWaveErrorText(result);
}

std::uint32_t FakeWaveOut::DeviceCount() {
    // The caller gets no error code: a scripted failure looks like a machine without devices.
    if (Enter(Call::DeviceCount) != wave_result::Ok) {
        return 0;
    }
    return static_cast<std::uint32_t>(names_.size());
}

WaveResult FakeWaveOut::DeviceName(std::uint32_t deviceId, std::string& name) {
    if (WaveResult r = Enter(Call::DeviceName)) {
        return r;
    }
    if (deviceId >= names_.size()) {
        return wave_result::BadDeviceId;
    }
    name = names_[deviceId];
    return wave_result::Ok;
}

void FakeWaveOut::SetDeviceNames(std::vector<std::string> names) {
    names_ = std::move(names);
}

void FakeWaveOut::FailNext(Call call, WaveResult result, int times, int after) {
    // Replaces whatever was scripted for this kind before; scripts do not add up.
    failures_[static_cast<int>(call)] = Failure{result, times, after};
}

void FakeWaveOut::FailAlways(Call call, WaveResult result) {
    failures_[static_cast<int>(call)] = Failure{result, -1, 0};
}

void FakeWaveOut::ClearFailures() {
    failures_ = {};
}

bool FakeWaveOut::PlayNext() {
    // Streams are tried in the order they were opened, so a later one plays only while the earlier
    // ones are empty, paused or closed.
    for (Stream& s : streams_) {
        if (s.open && !s.paused && s.count > 0) {
            WaveHeader& header = PopFront(s);
            playedBytes_ += header.bufferLength;
            // Counts whole blocks: 4096 bytes at a blockAlign of 4 advance the position by 1024.
            // Open accepts a blockAlign of 0 for fewer than 8 bits per sample, hence the fallback
            // divisor.
            s.position += header.bufferLength / (s.format.blockAlign ? s.format.blockAlign : 1);
            if (OnPlay) {
                OnPlay(header);
            }
            Return(s, header);
            return true;
        }
    }
    return false;
}

int FakeWaveOut::PlayAll() {
    int played = 0;
    // Buffers that a target writes while being notified are played and counted as well.
    while (PlayNext()) {
        ++played;
    }
    return played;
}

int FakeWaveOut::QueuedCount() const {
    int n = 0;
    for (const Stream& s : streams_) {
        n += s.open ? s.count : 0;
    }
    return n;
}

int FakeWaveOut::QueuedCount(WaveOutHandle handle) const {
    const Stream* s = Find(handle);
    return s ? s->count : 0;
}

bool FakeWaveOut::IsOpen(WaveOutHandle handle) const {
    return Find(handle) != nullptr;
}

bool FakeWaveOut::IsPaused(WaveOutHandle handle) const {
    const Stream* s = Find(handle);
    return s && s->paused;
}

int FakeWaveOut::OpenStreams() const {
    int n = 0;
    for (const Stream& s : streams_) {
        n += s.open ? 1 : 0;
    }
    return n;
}

void FakeWaveOut::ClearCalls() {
    // Keeps the reserved capacity, so logging still does not allocate. Failure scripts stay in
    // force.
    calls_.clear();
    callCounts_ = {};
}

} // namespace orvane
