// SPDX-License-Identifier: GPL-3.0-or-later
// Plays a short ring through one wave-out service with the stream code's
// planted race compiled in (platform/planted_race.h). Run under
// ThreadSanitizer by scripts/check_sanitizers.sh, which expects the race to
// be reported and the run to fail: the proof that the check's options and
// suppressions hide nothing of ours.
//
//   planted_race_check alsa|pulse
#include "headless_sound_server.h"
#include "platform/alsa_wave_out.h"
#include "platform/pulse_wave_out.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace orvane;

constexpr int kRate = 22050;
constexpr int kBuffers = 2;
constexpr std::uint32_t kBufferBytes = 2048; // 512 stereo frames, 23 ms
constexpr int kReturnsToWait = 16;

// Hands the returned buffers from the stream's thread to the client, as the
// streaming component's event queue does.
class Returns final : public WaveNotifyTarget {
public:
    void WaveNotify(WaveMessage message, WaveOutHandle, WaveHeader* header) override {
        if (message != WaveMessage::Done) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            done_.push_back(header);
        }
        cv_.notify_one();
    }

    WaveHeader* Next() {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, std::chrono::seconds(5), [this] { return !done_.empty(); })) {
            return nullptr;
        }
        WaveHeader* header = done_.front();
        done_.pop_front();
        return header;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<WaveHeader*> done_;
};

int Fail(const std::string& why) {
    std::fprintf(stderr, "planted_race_check: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string backend = argc == 2 ? argv[1] : "";
    if (backend != "alsa" && backend != "pulse") {
        return Fail("usage: planted_race_check alsa|pulse");
    }
    test::HeadlessSoundServer server;
    if (!server.Start(kRate)) {
        return Fail("no sound server: " + server.Error());
    }
    std::unique_ptr<WaveOutService> service;
    if (backend == "alsa") {
        service = std::make_unique<AlsaWaveOut>();
    } else {
        service = std::make_unique<PulseWaveOut>();
    }
    WaveFormat format;
    format.channels = 2;
    format.samplesPerSec = kRate;
    format.blockAlign = 4;
    format.avgBytesPerSec = kRate * 4;
    Returns returns;
    WaveOutHandle handle = 0;
    if (const WaveResult r = service->Open(handle, kWaveMapper, format, returns)) {
        return Fail("open: " + service->ErrorText(r));
    }
    std::vector<std::uint8_t> silence(kBuffers * kBufferBytes, 0);
    std::array<WaveHeader, kBuffers> headers{};
    for (int i = 0; i < kBuffers; ++i) {
        headers[i].data = silence.data() + i * kBufferBytes;
        headers[i].bufferLength = kBufferBytes;
        service->PrepareHeader(handle, headers[i]);
        service->Write(handle, headers[i]);
    }
    // Each buffer that comes back is written again by this thread.
    for (int i = 0; i < kReturnsToWait; ++i) {
        WaveHeader* header = returns.Next();
        if (!header) {
            return Fail("no buffer came back");
        }
        service->Write(handle, *header);
    }
    service->Reset(handle);
    for (WaveHeader& header : headers) {
        service->UnprepareHeader(handle, header);
    }
    service->Close(handle);
    std::puts("planted_race_check: played without a report");
    return 0;
}
