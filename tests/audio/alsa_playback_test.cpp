// The component on the ALSA service, end to end: a private sound server
// without a sound card records what ALSA's default device plays, and the
// recording is compared with the frames the buffer fill produced.
#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "headless_sound_server.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace orvane::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 22050;
constexpr int kFrameBytes = 4;
constexpr int kBuffers = 4;
constexpr int kBufferBytes = 4096; // 1024 frames, 46 ms

HeadlessSoundServer& Server() {
    static HeadlessSoundServer server;
    return server;
}

// Stops the server this process started once every test has run.
class ServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Server().Stop(); }
};

template <class Pred> bool WaitUntil(Pred pred, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Pump(int ms) {
    WaitUntil([] { return false; }, ms);
}

using Frames = std::vector<std::uint32_t>; // one stereo frame each

Frames ToFrames(const std::vector<std::uint8_t>& bytes) {
    Frames frames(bytes.size() / kFrameBytes);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::uint8_t* b = bytes.data() + i * kFrameBytes;
        frames[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    return frames;
}

// The frames between leading and trailing silence.
Frames Sounding(const Frames& frames) {
    auto first = std::find_if(frames.begin(), frames.end(), [](std::uint32_t f) { return f != 0; });
    auto last =
        std::find_if(frames.rbegin(), frames.rend(), [](std::uint32_t f) { return f != 0; });
    if (first == frames.end()) {
        return {};
    }
    return Frames(first, last.base());
}

class AlsaPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Server().Running()) {
            ASSERT_TRUE(Server().Start(kRate))
                << "The headless sound server could not start, so ALSA has no device to play "
                   "on: "
                << Server().Error();
        }
        // Two tones, one per side, so that silent frames inside the sound are rare.
        state.OscCount = 2;
        state.SampleRate = kRate;
        state.OscBank[0] = StartupOscillator();
        state.OscBank[0].FreqInit = state.OscBank[0].FreqFinal = 1000.0f;
        state.OscBank[0].RightOn = false;
        state.OscBank[1] = StartupOscillator();
        state.OscBank[1].FreqInit = 1500.0f;
        state.OscBank[1].FreqFinal = 3000.0f;
        state.OscBank[1].LeftOn = false;
        state.OscBank[1].AmpInit = 0.5f;

        out = std::make_unique<TAudioOut>(Service());
        out->OnStart = [this](QObject*) { ++starts; };
        out->OnStop = [this](QObject*) { ++stops; };
        out->OnFillBuffer = [this](std::uint8_t* buffer, std::int32_t& size) {
            FillFrames(state, buffer, size, loop);
            const bool result = FillResult(state, loop, out->NumBuffers(), out->BufferSize());
            // At the start every slot is played; later only the filled ones.
            if (fills++ < out->NumBuffers() || result) {
                expected.insert(expected.end(), buffer, buffer + size);
            }
            return result;
        };
        out->SetStereo(true);
        out->SetFrameRate(kRate);
        out->SetNumBuffers(kBuffers);
        out->SetBufferSize(kBufferBytes);
    }

    // The service under test; the pause test also runs on the fallback.
    virtual WaveOutService& Service() { return SystemWaveOut(); }

    void TearDown() override {
        out.reset();
        QCoreApplication::processEvents();
    }

    bool WaitForStop(int timeoutMs = 10000) {
        return WaitUntil([this] { return stops > 0; }, timeoutMs);
    }

    // Lets the sink write out what the device has played.
    void Flush() { Pump(400); }

    EngineState state{.Random = UniformRandom(7)};
    bool loop = false;
    std::unique_ptr<TAudioOut> out;
    int starts = 0;
    int stops = 0;
    int fills = 0;
    std::vector<std::uint8_t> expected;
};

TEST_F(AlsaPlayback, ATonePlayedOnceReachesTheSinkByteForByte) {
    PrepareRun(state, 0.5); // 11025 frames, longer than the ring
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitForStop()) << "the stream did not end by itself";
    EXPECT_EQ(1, starts);
    EXPECT_FALSE(out->Active);
    EXPECT_EQ(0, out->QueuedBuffers);
    Flush();
    const Frames want = Sounding(ToFrames(expected));
    const Frames got = Sounding(ToFrames(Server().Captured()));
    // The period is played to its last frame, the buffer that reaches its end
    // cut there; nothing follows.
    ASSERT_EQ(11025u, ToFrames(expected).size());
    EXPECT_EQ(want.size(), got.size());
    EXPECT_TRUE(want == got) << "the recorded frames differ from the filled ones";
}

TEST_F(AlsaPlayback, AToneShorterThanTheRingPlaysAndTheDeviceReallyCloses) {
    PrepareRun(state, 1500.0 / kRate); // ends in the second start-up slot
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    EXPECT_EQ(2, out->FilledBuffers);
    ASSERT_TRUE(WaitForStop());
    Flush();
    ASSERT_EQ(1500u, ToFrames(expected).size()) << "the slots after the end play nothing";
    const Frames want = Sounding(ToFrames(expected));
    EXPECT_EQ(want, Sounding(ToFrames(Server().Captured())));
    EXPECT_GE(want.size(), 1490u);
    // The device is free again: a new stream starts and plays.
    stops = 0;
    PrepareRun(state, 0.1);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    EXPECT_TRUE(WaitForStop());
}

// True when got's sound is want's first frames with one run of silence (a
// pause) inserted, after which the sound may go on up to maxReplay frames
// before the point where it stopped (played twice), but never after it: no
// frame is lost. `gap` receives the run's length, `replayed` the repetition.
bool PrefixWithOneGap(const Frames& want, const Frames& got, std::size_t maxReplay,
                      std::size_t& gap, std::size_t& replayed) {
    std::size_t k = 0;
    while (k < got.size() && k < want.size() && got[k] == want[k]) {
        ++k;
    }
    gap = 0;
    replayed = 0;
    if (k == got.size()) {
        return true;
    }
    for (std::size_t m = 1; k + m <= got.size() && got[k + m - 1] == 0; ++m) {
        const std::size_t rest = got.size() - (k + m);
        for (std::size_t d = 0; d <= std::min(maxReplay, k); ++d) {
            const std::size_t from = k - d;
            if (rest <= want.size() - from &&
                std::equal(got.begin() + k + m, got.end(), want.begin() + from)) {
                gap = m;
                replayed = d;
                return true;
            }
        }
    }
    return false;
}

class AlsaPause : public AlsaPlayback, public ::testing::WithParamInterface<bool> {
protected:
    WaveOutService& Service() override {
        static AlsaWaveOut fallback(AlsaWaveOut::Options{.forcePauseFallback = true});
        return GetParam() ? static_cast<WaveOutService&>(fallback) : SystemWaveOut();
    }
};

INSTANTIATE_TEST_SUITE_P(DeviceAndFallback, AlsaPause, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Fallback" : "Device"; });

TEST_P(AlsaPause, PauseHoldsEveryFrameBackAndLosesNone) {
    loop = true;
    PrepareRun(state, 1.0);
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitUntil([this] { return out->ProcessedBuffers >= 6; }, 5000));

    out->SetPaused(true);
    Pump(100); // what was on its way drains
    const int processed = out->ProcessedBuffers;
    const double elapsed = out->ElapsedTime();
    const std::size_t before = Server().CapturedBytes();
    Pump(500);
    EXPECT_EQ(processed, out->ProcessedBuffers) << "no buffer comes back while paused";
    EXPECT_EQ(elapsed, out->ElapsedTime()) << "the position stands still";
    const auto during = Server().Captured();
    EXPECT_GT(during.size(), before + kRate * kFrameBytes / 4) << "the sink ran on";
    EXPECT_TRUE(std::all_of(during.begin() + static_cast<std::ptrdiff_t>(before), during.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << "frames were played while paused";

    out->SetPaused(false);
    ASSERT_TRUE(WaitUntil([&] { return out->ProcessedBuffers >= processed + 6; }, 5000));
    out->StopAtOnce();
    ASSERT_TRUE(WaitForStop());
    Flush();
    const Frames want = Sounding(ToFrames(expected));
    const Frames got = Sounding(ToFrames(Server().Captured()));
    // The device's own pause is exact. The fallback writes again what the
    // device reported as not yet played; through a sound server (which
    // pauses by itself, so the fallback is forced here) that report runs
    // ahead of the sink by its latency, so a few milliseconds may sound
    // twice, but nothing may be missing.
    const std::size_t maxReplay = GetParam() ? kRate / 10 : 0;
    std::size_t gap = 0;
    std::size_t replayed = 0;
    ASSERT_TRUE(PrefixWithOneGap(want, got, maxReplay, gap, replayed))
        << "what was heard is not what was filled, with one pause inserted";
    RecordProperty("replayed_frames", static_cast<int>(replayed));
    EXPECT_GE(gap, static_cast<std::size_t>(kRate / 2)) << "the pause lasted at least 0.5 s";
    if (!GetParam()) {
        // After a drop the sound server reports no delay any more, so with
        // the forced fallback buffers come back early and the stop cuts more.
        EXPECT_GE(got.size() - gap, 11u * 1024u) << "sound before and after the pause";
    }
}

TEST_F(AlsaPlayback, StopAtOnceCutsTheSoundAndEndsTheStream) {
    loop = true;
    PrepareRun(state, 1.0);
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitUntil([this] { return out->ProcessedBuffers >= 4; }, 5000));
    out->StopAtOnce();
    EXPECT_FALSE(out->Active);
    const std::size_t atStop = Server().CapturedBytes();
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(out->FilledBuffers, out->ProcessedBuffers) << "every queued buffer came back";
    EXPECT_EQ(0, out->QueuedBuffers);
    Flush();
    const auto captured = Server().Captured();
    const Frames want = Sounding(ToFrames(expected));
    const Frames got = Sounding(ToFrames(captured));
    ASSERT_FALSE(got.empty());
    EXPECT_LT(got.size(), want.size()) << "the queued buffers were cut";
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << "heard frames differ";
    // A little after the stop only silence comes.
    const std::size_t settled = atStop + kRate * kFrameBytes / 5;
    ASSERT_LT(settled, captured.size());
    EXPECT_TRUE(std::all_of(captured.begin() + static_cast<std::ptrdiff_t>(settled), captured.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(AlsaPlayback, ElapsedTimeFollowsThePlayedFrames) {
    loop = true;
    PrepareRun(state, 1.0);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitUntil([this] { return out->ProcessedBuffers >= 8; }, 5000));
    const double elapsed = out->ElapsedTime();
    // 8 buffers of 1024 frames have played, the ninth is under way (with room
    // for a slow machine between the notification and this question).
    EXPECT_GE(elapsed, 8 * 1024.0 / kRate);
    EXPECT_LT(elapsed, 12 * 1024.0 / kRate);
    out->StopAtOnce();
    EXPECT_EQ(0.0, out->ElapsedTime());
    EXPECT_TRUE(WaitForStop());
}

TEST_F(AlsaPlayback, AnOwnerTooLateForTheDeviceCausesAGapButTheStreamGoesOn) {
    PrepareRun(state, 0.5);
    const auto fill = out->OnFillBuffer;
    int calls = 0;
    out->OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        if (++calls == 6) {
            // Longer than the whole ring plays: the device runs dry.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
        return fill(buffer, size);
    };
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitForStop()) << "the stream stalled after running dry";
    Flush();
    const Frames want = Sounding(ToFrames(expected));
    const Frames got = Sounding(ToFrames(Server().Captured()));
    std::size_t gap = 0;
    std::size_t replayed = 0;
    EXPECT_TRUE(PrefixWithOneGap(want, got, 0, gap, replayed)) << "frames lost or changed";
    EXPECT_EQ(want.size() + gap, got.size()) << "all of it was heard, with one gap";
}

TEST_F(AlsaPlayback, ADeviceLostWhileStreamingEndsTheStreamWithAReason) {
    loop = true;
    PrepareRun(state, 1.0);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitUntil([this] { return out->ProcessedBuffers >= 2; }, 5000));
    ASSERT_TRUE(out->ErrorMessage.isEmpty());
    Server().Stop(); // the sound server goes away under the stream
    ASSERT_TRUE(WaitForStop()) << "the stream did not end after its device was lost";
    EXPECT_FALSE(out->Active);
    EXPECT_EQ(0, out->QueuedBuffers);
    EXPECT_FALSE(out->ErrorMessage.isEmpty()) << "the reason is told";
    RecordProperty("error", out->ErrorMessage.toStdString());
}

TEST_F(AlsaPlayback, AnUnknownDeviceFailsTheStartWithTheServicesText) {
    out->SetWaveDevice(SystemWaveOut().DeviceCount() + 5);
    EXPECT_FALSE(out->Start());
    EXPECT_EQ(SystemWaveOut().ErrorText(wave_result::BadDeviceId), out->ErrorMessage.toStdString());
    Pump(50);
    EXPECT_EQ(0, starts);
}

TEST_F(AlsaPlayback, TheDeviceListStartsWithTheDefaultOutput) {
    const std::uint32_t count = SystemWaveOut().DeviceCount();
    ASSERT_GE(count, 1u);
    std::string name;
    ASSERT_EQ(wave_result::Ok, SystemWaveOut().DeviceName(0, name));
    EXPECT_EQ("Default output", name);
    // Device 0 plays like the default.
    out->SetWaveDevice(0);
    PrepareRun(state, 0.1);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    EXPECT_TRUE(WaitForStop());
}

} // namespace
} // namespace orvane::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new orvane::test::ServerEnvironment);
    return RUN_ALL_TESTS();
}
