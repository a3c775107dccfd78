// SPDX-License-Identifier: GPL-3.0-or-later
// The ALSA service without pacing: an ALSA configuration of its own routes
// "default" to a file PCM over "null", so whatever is played lands in a file
// at once. Checks the bytes, the order of notifications, closing and reset,
// and the device list read from ALSA's hints.
#include "platform/alsa_wave_out.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Drives the wave output service through the ALSA library into a raw file and checks what it
// plays, reports and refuses. main makes a temporary folder, stores its path here through the
// reference, writes an ALSA configuration there and points ALSA to it, all before the first test
// runs. The fixture deletes the output file before each test and supplies a service and a
// Recorder. Notifications come from the device thread, so tests wait for a number of them and then
// look at their order.
std::filesystem::path& ConfigDir() {
    static std::filesystem::path dir;
    return dir;
}

std::filesystem::path OutputFile() {
    return ConfigDir() / "out.raw";
}

// Collects notifications from the device thread.
class Recorder : public WaveNotifyTarget {
public:
    // The header is kept as a pointer, so tests can tell by its address which buffer came back.
    struct Note {
        WaveMessage message;
        WaveOutHandle handle;
        WaveHeader* header;
    };

    void WaveNotify(WaveMessage message, WaveOutHandle handle, WaveHeader* header) override {
        // Called from the device thread while a test may be reading, so the list changes only
        // under the lock.
        std::lock_guard lock(mutex_);
        notes_.push_back({message, handle, header});
        cv_.notify_all();
    }

    // Waits (at most 5 s) until `count` notifications have come.
    std::vector<Note> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // Returns at once if enough have come already, and after 5 s with however many there are;
        // that is why callers check the size afterwards. The result is a copy, so later
        // notifications do not alter it.
        cv_.wait_for(lock, std::chrono::seconds(5), [&] { return notes_.size() >= count; });
        return notes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Note> notes_;
};

// 16-bit stereo makes 4 bytes a frame, so 22050 Hz gives 88200 bytes a second. The format tag
// keeps its default.
WaveFormat Stereo16(std::uint32_t rate) {
    WaveFormat f;
    f.channels = 2;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.samplesPerSec = rate;
    f.avgBytesPerSec = rate * 4;
    return f;
}

std::vector<std::uint8_t> ReadOutput() {
    // A file that does not exist reads as empty, just like one to which nothing was written.
    std::ifstream in(OutputFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AlsaFileRoute : public ::testing::Test {
protected:
    // ReadOutput takes the whole file, so bytes of an earlier test must not be left in it.
    // Removing a file that is not there is no error.
    void SetUp() override { std::filesystem::remove(OutputFile()); }

    AlsaWaveOut service;
    Recorder recorder;
};

TEST_F(AlsaFileRoute, WrittenBuffersArePlayedInOrderAndReturnedOneByOne) {
    WaveOutHandle handle = 0;
    ASSERT_EQ(wave_result::Ok, service.Open(handle, kWaveMapper, Stereo16(22050), recorder));
    std::vector<std::vector<std::uint8_t>> blocks(5);
    // Sized before the loop, so that the addresses handed to the service stay valid while it holds
    // them.
    std::vector<WaveHeader> headers(5);
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < 5; ++i) {
        blocks[i].resize(i == 2 ? 0 : 1024 * (i + 1)); // one empty buffer
        // Each block starts at another value (0, 37, 111, 148), counting up and wrapping at 256,
        // so swapped or repeated blocks would change the file.
        std::iota(blocks[i].begin(), blocks[i].end(), static_cast<std::uint8_t>(i * 37));
        expected.insert(expected.end(), blocks[i].begin(), blocks[i].end());
        headers[i].data = blocks[i].data();
        headers[i].bufferLength = static_cast<std::uint32_t>(blocks[i].size());
        ASSERT_EQ(wave_result::Ok, service.PrepareHeader(handle, headers[i]));
        ASSERT_EQ(wave_result::Ok, service.Write(handle, headers[i]));
    }
    // One for the open and one for each of the five buffers, the empty one included.
    const auto notes = recorder.WaitFor(6);
    ASSERT_EQ(6u, notes.size());
    EXPECT_EQ(WaveMessage::Open, notes[0].message);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(WaveMessage::Done, notes[i + 1].message);
        EXPECT_EQ(&headers[i], notes[i + 1].header);
        EXPECT_EQ(handle, notes[i + 1].handle);
        // A returned buffer stays prepared and is marked done, with no other flag left set.
        EXPECT_EQ(kHeaderPrepared | kHeaderDone, headers[i].flags);
    }
    std::uint32_t position = 0;
    ASSERT_EQ(wave_result::Ok, service.GetPosition(handle, position));
    // The position counts frames: 1024 + 2048 + 4096 + 5120 = 12288 bytes make 3072.
    EXPECT_EQ(expected.size() / 4, position);
    ASSERT_EQ(wave_result::Ok, service.Close(handle));
    EXPECT_EQ(WaveMessage::Close, recorder.WaitFor(7).back().message);
    EXPECT_EQ(expected, ReadOutput());
    // This header is still prepared, so the refusal is due to the closed handle.
    EXPECT_EQ(wave_result::InvalidHandle, service.Write(handle, headers[0]));
}

TEST_F(AlsaFileRoute, CloseIsRefusedWhilePausedBuffersAreQueuedAndResetReturnsThem) {
    WaveOutHandle handle = 0;
    ASSERT_EQ(wave_result::Ok, service.Open(handle, 0, Stereo16(48000), recorder));
    // Paused before anything is written, so both buffers are certain to be still queued when the
    // calls below are refused.
    ASSERT_EQ(wave_result::Ok, service.Pause(handle));
    std::vector<std::uint8_t> block(4096, 1);
    WaveHeader headers[2];
    for (WaveHeader& h : headers) {
        h.data = block.data();
        h.bufferLength = 4096;
        // Tried before preparing: the write is refused, and the header can still be prepared and
        // written afterwards.
        EXPECT_EQ(wave_result::Unprepared, service.Write(handle, h));
        ASSERT_EQ(wave_result::Ok, service.PrepareHeader(handle, h));
        ASSERT_EQ(wave_result::Ok, service.Write(handle, h));
    }
    EXPECT_EQ(wave_result::StillPlaying, service.Write(handle, headers[0])) << "already queued";
    EXPECT_EQ(wave_result::StillPlaying, service.UnprepareHeader(handle, headers[0]));
    EXPECT_EQ(wave_result::StillPlaying, service.Close(handle));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // unpaced: it would be done by now
    // The one notification is that of the open.
    EXPECT_EQ(1u, recorder.WaitFor(1).size()) << "nothing plays while paused";
    // Starts at a value the service would not report, so the 0 below must have been written by the
    // call.
    std::uint32_t position = 99;
    ASSERT_EQ(wave_result::Ok, service.GetPosition(handle, position));
    EXPECT_EQ(0u, position);

    ASSERT_EQ(wave_result::Ok, service.Reset(handle));
    // The open comes first, then both buffers in the order they were written.
    const auto notes = recorder.WaitFor(3);
    ASSERT_EQ(3u, notes.size()) << "both returned before Reset returned";
    EXPECT_EQ(&headers[0], notes[1].header);
    EXPECT_EQ(&headers[1], notes[2].header);
    EXPECT_EQ(wave_result::Ok, service.UnprepareHeader(handle, headers[0]));
    EXPECT_EQ(0u, headers[0].flags & kHeaderPrepared);
    EXPECT_EQ(wave_result::Ok, service.Close(handle));
    EXPECT_TRUE(ReadOutput().empty()) << "the reset buffers never played";
}

TEST_F(AlsaFileRoute, FormatsTheDeviceCannotTakeAreRefused) {
    WaveOutHandle handle = 0;
    WaveFormat f = Stereo16(22050);
    // Two channels of 16 bits need 4.
    f.blockAlign = 3; // not channels × bytes
    EXPECT_EQ(wave_result::BadFormat, service.Open(handle, kWaveMapper, f, recorder));
    f = Stereo16(22050);
    f.formatTag = 3; // floating point
    EXPECT_EQ(wave_result::BadFormat, service.Open(handle, kWaveMapper, f, recorder));
    EXPECT_EQ(wave_result::BadDeviceId, service.Open(handle, 17, Stereo16(22050), recorder));
    // Waiting for 0 does not block; it only reads what has come so far.
    EXPECT_TRUE(recorder.WaitFor(0).empty()) << "failed opens notify nothing";
    EXPECT_EQ(wave_result::InvalidHandle, service.Reset(12345));
    EXPECT_EQ(wave_result::InvalidHandle, service.Close(12345));
}

// A handle is valid from its open to its close and never handed out again;
// every call for another handle is refused and touches nothing.
TEST_F(AlsaFileRoute, HandlesLiveFromOpenToCloseAndAreNeverReused) {
    WaveOutHandle first = 0;
    ASSERT_EQ(wave_result::Ok, service.Open(first, kWaveMapper, Stereo16(22050), recorder));
    ASSERT_EQ(wave_result::Ok, service.Close(first));
    WaveOutHandle second = 0;
    ASSERT_EQ(wave_result::Ok, service.Open(second, kWaveMapper, Stereo16(22050), recorder));
    EXPECT_NE(first, second);
    // Open, close and open again. The count is taken here so that the refused calls below can be
    // seen to add nothing.
    ASSERT_EQ(3u, recorder.WaitFor(3).size());

    WaveHeader header;
    std::uint32_t position = 99;
    AlsaWaveOut::StreamStats stats;
    // A handle already closed, zero, and one not handed out yet.
    for (const WaveOutHandle other : {first, WaveOutHandle{0}, second + 1}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(wave_result::InvalidHandle, service.PrepareHeader(other, header));
        EXPECT_EQ(wave_result::InvalidHandle, service.UnprepareHeader(other, header));
        EXPECT_EQ(wave_result::InvalidHandle, service.Write(other, header));
        EXPECT_EQ(wave_result::InvalidHandle, service.Pause(other));
        EXPECT_EQ(wave_result::InvalidHandle, service.Restart(other));
        EXPECT_EQ(wave_result::InvalidHandle, service.Reset(other));
        EXPECT_EQ(wave_result::InvalidHandle, service.GetPosition(other, position));
        EXPECT_EQ(wave_result::InvalidHandle, service.Statistics(other, stats));
        EXPECT_EQ(wave_result::InvalidHandle, service.Close(other));
    }
    // Neither the header nor the position was touched by the refused calls.
    EXPECT_EQ(0u, header.flags);
    EXPECT_EQ(99u, position);
    EXPECT_EQ(3u, recorder.WaitFor(3).size()) << "refused calls notify nothing";
    EXPECT_EQ(wave_result::Ok, service.GetPosition(second, position))
        << "the open one still answers";
    EXPECT_EQ(0u, position);
    EXPECT_EQ(wave_result::Ok, service.Close(second));
}

TEST(AlsaFileRouteService, AServiceThatGoesEndsItsOpenStreamsWithoutNotifying) {
    // The recorder, the data and the header are declared outside the inner block so that they
    // outlive the service, which still holds the buffer when it is destroyed.
    Recorder recorder;
    std::vector<std::uint8_t> block(4096, 1);
    WaveHeader header;
    header.data = block.data();
    header.bufferLength = 4096;
    {
        AlsaWaveOut service;
        WaveOutHandle handle = 0;
        ASSERT_EQ(wave_result::Ok, service.Open(handle, kWaveMapper, Stereo16(22050), recorder));
        ASSERT_EQ(wave_result::Ok, service.Pause(handle));
        ASSERT_EQ(wave_result::Ok, service.PrepareHeader(handle, header));
        ASSERT_EQ(wave_result::Ok, service.Write(handle, header)); // held while paused
    }
    // The stream ended before the service did: what was told is all there is.
    const auto notes = recorder.WaitFor(1);
    ASSERT_EQ(1u, notes.size()) << "neither the queued buffer nor the close is told";
    EXPECT_EQ(WaveMessage::Open, notes[0].message);
    // The flags are the only sign of the return, since no Done notification is sent for it.
    EXPECT_EQ(kHeaderPrepared | kHeaderDone, header.flags) << "the buffer is given back";
}

TEST_F(AlsaFileRoute, EveryResultHasAText) {
    // Negative results are ALSA error codes, that is, negated errno values; 16 is EBUSY on Linux.
    EXPECT_EQ("The audio device reports: Device or resource busy.", service.ErrorText(-16));
    EXPECT_EQ("There is no audio output device with this number.",
              service.ErrorText(wave_result::BadDeviceId));
    EXPECT_EQ("Unknown audio output error 4711.", service.ErrorText(4711));
}

TEST_F(AlsaFileRoute, TheDeviceListComesFromTheHintsWithDefaultFirst) {
    // The default and "pulse". "jack" and "upmix" are null devices as well, but they are not among
    // the outputs the service offers.
    ASSERT_EQ(2u, service.DeviceCount());
    std::string name;
    std::vector<std::string> names;
    for (std::uint32_t id = 0; id < 2; ++id) {
        ASSERT_EQ(wave_result::Ok, service.DeviceName(id, name));
        names.push_back(name);
    }
    // "pipewire" is hinted but cannot open: it is not offered.
    EXPECT_EQ((std::vector<std::string>{"Standardausgabe", "PulseAudio Sound Server"}), names);
    EXPECT_EQ("pulse", service.DevicePcmName(1));
    // Numbers run from 0 to the count less one, so 2 is the first beyond the list.
    EXPECT_EQ(wave_result::BadDeviceId, service.DeviceName(2, name));
}

} // namespace
} // namespace orvane

// Has its own main because the configuration must be in place before a test makes ALSA read it.
// The order is fixed: create the folder, set ConfigDir, write the file, set the variable, run the
// tests, remove the folder.
int main(int argc, char** argv) {
    // Before anything reads ALSA's configuration.
    char templ[] = "/tmp/orvane-alsa-XXXXXX";
    // mkdtemp writes the final name over the X's, so the template must be a writable array. Exit
    // code 2 stands apart from the 1 of failed tests.
    if (!mkdtemp(templ)) {
        return 2;
    }
    orvane::ConfigDir() = templ;
    const auto config = orvane::ConfigDir() / "asound.conf";
    {
        // The inner block closes the stream, so the text is on disk before ALSA opens the file.
        std::ofstream out(config);
        // "default" writes what it is given to the output file and passes it on to "null", which
        // takes it without waiting. "pipewire" points at a card number that is not expected to
        // exist, so that opening it fails.
        out << "pcm.null { type null }\n"
            << "pcm.default { type file slave.pcm \"null\" file \"" << orvane::OutputFile().string()
            << "\" format \"raw\" }\n"
            << "pcm.pulse { type null hint { show on description \"PulseAudio Sound Server\" } }\n"
            << "pcm.pipewire { type hw card 99 hint { show on description \"PipeWire Sound "
               "Server\" "
               "} }\n"

            << "pcm.jack { type null hint { show on description \"JACK Audio Connection Kit\" } }\n"
            << "pcm.upmix { type null hint { show on description \"Plugin for channel upmix\" } "
               "}\n";
    }
    // The last argument replaces a value already in the environment, so that the machine's own
    // setting does not take over.
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up cannot hide the result
    // of the tests.
    std::filesystem::remove_all(orvane::ConfigDir(), ignored);
    return result;
}
