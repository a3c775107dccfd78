// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/fake_wave_out.h"

#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

using Call = FakeWaveOut::Call;

// Collects the notifications in the order they arrive. It keeps the header pointers, not copies,
// so a test can tell by address which buffer came back.
struct Log : WaveNotifyTarget {
    std::vector<std::pair<WaveMessage, WaveHeader*>> notes;
    void WaveNotify(WaveMessage m, WaveOutHandle, WaveHeader* h) override {
        notes.emplace_back(m, h);
    }
};

// One frame is 4 bytes (2 channels of 2 bytes), so 88200 bytes a second are 22050 frames. The
// fields not set here keep the defaults of WaveFormat.
WaveFormat Stereo16() {
    WaveFormat f;
    f.channels = 2;
    f.blockAlign = 4;
    f.avgBytesPerSec = 88200;
    return f;
}

TEST(FakeWaveOut, ListsItsDevicesAndTheirNames) {
    FakeWaveOut fake(2);
    EXPECT_EQ(2u, fake.DeviceCount());
    std::string name;
    ASSERT_EQ(wave_result::Ok, fake.DeviceName(1, name));
    EXPECT_EQ("Test device 2", name);
    fake.SetDeviceNames({"A", "B", "C"});
    EXPECT_EQ(3u, fake.DeviceCount());
    // Three names give the ids 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(wave_result::BadDeviceId, fake.DeviceName(3, name));
    // Without a count the failure hits one call only; the same call succeeds right after.
    fake.FailNext(Call::DeviceName, wave_result::Error);
    EXPECT_EQ(wave_result::Error, fake.DeviceName(0, name));
    EXPECT_EQ(wave_result::Ok, fake.DeviceName(0, name));
    EXPECT_EQ("A", name);
    // With an empty list even the mapper has no device to open.
    fake.SetDeviceNames({});
    WaveOutHandle h = 0;
    Log log;
    EXPECT_EQ(wave_result::BadDeviceId, fake.Open(h, kWaveMapper, Stereo16(), log));
}

TEST(FakeWaveOut, FailsCallsOnDemand) {
    FakeWaveOut fake;
    Log log;
    WaveOutHandle h = 0;
    // Two failures after one call let through: opens 1 and 4 succeed, 2 and 3 fail.
    fake.FailNext(Call::Open, wave_result::Allocated, 2, 1);
    EXPECT_EQ(wave_result::Ok, fake.Open(h, 0, Stereo16(), log));
    EXPECT_EQ(wave_result::Allocated, fake.Open(h, 0, Stereo16(), log));
    EXPECT_EQ(wave_result::Allocated, fake.Open(h, 0, Stereo16(), log));
    EXPECT_EQ(wave_result::Ok, fake.Open(h, 0, Stereo16(), log));
    fake.FailAlways(Call::Pause, wave_result::NotSupported);
    EXPECT_EQ(wave_result::NotSupported, fake.Pause(h));
    EXPECT_EQ(wave_result::NotSupported, fake.Pause(h));
    fake.ClearFailures();
    EXPECT_EQ(wave_result::Ok, fake.Pause(h));
    // Failed calls are recorded like successful ones; setting or clearing failures adds nothing.
    EXPECT_EQ(7, static_cast<int>(fake.Calls().size())); // 4 opens, 3 pauses
}

TEST(FakeWaveOut, HoldsBuffersUntilPlayedAndReturnsThemInOrder) {
    FakeWaveOut fake;
    Log log;
    WaveOutHandle h = 0;
    ASSERT_EQ(wave_result::Ok, fake.Open(h, 0, Stereo16(), log));
    std::uint8_t bytes[64] = {};
    WaveHeader a{bytes, 64}, b{bytes, 32};
    EXPECT_EQ(wave_result::Unprepared, fake.Write(h, a));
    fake.PrepareHeader(h, a);
    fake.PrepareHeader(h, b);
    ASSERT_EQ(wave_result::Ok, fake.Write(h, a));
    ASSERT_EQ(wave_result::Ok, fake.Write(h, b));
    EXPECT_EQ(kHeaderPrepared | kHeaderInQueue, a.flags);
    // A refused close leaves the handle open and sends no note.
    EXPECT_EQ(wave_result::StillPlaying, fake.Close(h));
    EXPECT_EQ(1u, log.notes.size()) << "only the open so far";
    EXPECT_TRUE(fake.PlayNext());
    EXPECT_EQ(kHeaderPrepared | kHeaderDone, a.flags);
    std::uint32_t samples = 0;
    fake.GetPosition(h, samples);
    // The position counts frames, not bytes: 64 bytes / 4 = 16.
    EXPECT_EQ(16u, samples);
    fake.Pause(h);
    // Nothing plays while paused, so b is still queued and it is Reset that hands it back and ends
    // the pause.
    EXPECT_FALSE(fake.PlayNext());
    EXPECT_EQ(wave_result::Ok, fake.Reset(h));
    EXPECT_FALSE(fake.IsPaused(h));
    ASSERT_EQ(3u, log.notes.size());
    EXPECT_EQ(&a, log.notes[1].second);
    EXPECT_EQ(&b, log.notes[2].second);
    EXPECT_EQ(wave_result::Ok, fake.Close(h));
    EXPECT_EQ(WaveMessage::Close, log.notes.back().first);
    EXPECT_FALSE(fake.IsOpen(h));
    EXPECT_EQ(wave_result::InvalidHandle, fake.Close(h));
}

} // namespace
} // namespace orvane
