// SPDX-License-Identifier: GPL-3.0-or-later
// The component on both real wave-out services, end to end: a private sound
// server without a sound card records what is played (through ALSA's default
// device, or as a client of the server itself), and the recording is
// compared with the frames the buffer fill produced.
#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "headless_sound_server.h"
#include "platform/alsa_wave_out.h"
#include "platform/pulse_connection.h"
#include "platform/pulse_wave_out.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <thread>

namespace orvane::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 22050;
constexpr int kFrameBytes = 4;
// 8 buffers (372 ms): a test process held up on a busy machine seldom lets
// the device run dry, which the smoke tests comparing frames would take for a
// fault. Short rings are the stream clock's tests' business.
constexpr int kBuffers = 8;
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

// A service under test, what its pause may repeat (frames), and the reason a
// stream ends with when its device stalls.
struct Backend {
    const char* name;
    WaveOutService& (*service)();
    std::size_t maxReplay = 0;
    WaveResult stallReason = wave_result::NoResponse;
};

WaveOutService& Alsa() {
    return SystemWaveOut();
}

// Pauses by drop-and-rewrite even where the device could pause itself.
WaveOutService& AlsaFallback() {
    static AlsaWaveOut fallback(AlsaWaveOut::Options{.forcePauseFallback = true});
    return fallback;
}

WaveOutService& Pulse() {
    return SystemPulseWaveOut();
}

const Backend kAlsa{"Alsa", Alsa};
const Backend kPulse{"Pulse", Pulse, 0, kServerNoAnswer};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Backend& backend, std::ostream* os) {
    *os << backend.name;
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

class Playback : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (!Server().Running()) {
            ASSERT_TRUE(Server().Start(kRate))
                << "The headless sound server could not start, so there is no device to play "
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

    WaveOutService& Service() { return GetParam().service(); }

    void TearDown() override {
        out.reset();
        QCoreApplication::processEvents();
    }

    bool WaitForStop(int timeoutMs = 10000) {
        return WaitUntil([this] { return stops > 0; }, timeoutMs);
    }

    // Lets the sink write out what the device has played.
    void Flush() { Pump(400); }

    // Starts a looping tone and waits until buffers come back.
    void StartLooping() {
        loop = true;
        PrepareRun(state, 1.0);
        ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
        ASSERT_TRUE(WaitUntil([this] { return out->ProcessedBuffers >= 4; }, 5000));
    }

    void StopAtOnceAfter(int returned);

    // Plays `seconds` of sound, the owner taking `delay(n)` before its n-th
    // fill (from 1), to the end; `want` and `got` receive the sound filled
    // and the sound recorded by the sink.
    void PlayWithSlowFills(double seconds,
                           const std::function<std::chrono::microseconds(int)>& delay, Frames& want,
                           Frames& got);

    EngineState state{.Random = UniformRandom(7)};
    bool loop = false;
    std::unique_ptr<TAudioOut> out;
    int starts = 0;
    int stops = 0;
    int fills = 0;
    std::vector<std::uint8_t> expected;
};

INSTANTIATE_TEST_SUITE_P(Services, Playback, ::testing::Values(kAlsa, kPulse), BackendName);

TEST_P(Playback, ATonePlayedOnceReachesTheSinkByteForByte) {
    PrepareRun(state, 0.5); // 11025 frames, longer than the ring
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitForStop()) << "the stream did not end by itself";
    EXPECT_EQ(1, starts);
    EXPECT_FALSE(out->Active);
    EXPECT_EQ(0, out->QueuedBuffers);
    EXPECT_TRUE(out->ErrorMessage.isEmpty()) << out->ErrorMessage.toStdString();
    Flush();
    const Frames want = Sounding(ToFrames(expected));
    const Frames got = Sounding(ToFrames(Server().Captured()));
    // The period is played to its last frame, the buffer that reaches its end
    // cut there; nothing follows.
    ASSERT_EQ(11025u, ToFrames(expected).size());
    EXPECT_EQ(want.size(), got.size());
    EXPECT_TRUE(want == got) << "the recorded frames differ from the filled ones";
}

using FrameSpan = std::span<const std::uint32_t>;

// How `got` holds the first frames of `want`: in order, with runs of silent
// frames put in (the device ran dry). `heard` counts want's frames found,
// `gaps` the runs put in; `ok` is false when a frame is lost, changed or
// repeated. Matching a frame before taking it for silence is never wrong:
// only silent frames can be either.
struct Hearing {
    bool ok = true;
    std::size_t heard = 0;
    std::size_t gaps = 0;
};

Hearing Hear(FrameSpan want, FrameSpan got) {
    Hearing h;
    for (std::size_t j = 0; j < got.size(); ++j) {
        if (h.heard < want.size() && got[j] == want[h.heard]) {
            ++h.heard;
        } else if (got[j] != 0) {
            h.ok = false;
            return h;
        } else if (j == 0 || got[j - 1] != 0) {
            ++h.gaps;
        }
    }
    return h;
}

// Whether `got` is the whole of `want`, silent gaps aside; counts the gaps.
// A failure tells how far the sound was heard.
::testing::AssertionResult HeardWithSilentGaps(const Frames& want, const Frames& got,
                                               std::size_t& gaps) {
    const Hearing h = Hear(want, got);
    gaps = h.gaps;
    if (h.ok && h.heard == want.size()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "heard " << h.heard << " of " << want.size() << " frames in order"
           << (h.ok ? ", the rest not at all" : ", then one that does not follow") << " (" << h.gaps
           << " silent gaps, " << got.size() << " frames recorded)";
}

TEST_P(Playback, AToneShorterThanTheRingPlaysAndTheDeviceReallyCloses) {
    PrepareRun(state, 1500.0 / kRate); // ends in the second start-up slot
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    EXPECT_EQ(2, out->FilledBuffers);
    ASSERT_TRUE(WaitForStop());
    Flush();
    ASSERT_EQ(1500u, ToFrames(expected).size()) << "the slots after the end play nothing";
    const Frames want = Sounding(ToFrames(expected));
    // The device starts with the first slot; a device thread held up before
    // writing the second (a loaded machine) lets it run dry for a moment.
    // Every frame must still be heard, once and in order.
    std::size_t gaps = 0;
    EXPECT_TRUE(HeardWithSilentGaps(want, Sounding(ToFrames(Server().Captured())), gaps))
        << "frames lost, changed or repeated, silent gaps aside";
    EXPECT_GE(want.size(), 1490u);
    // The device is free again: a new stream starts and plays.
    stops = 0;
    PrepareRun(state, 0.1);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    EXPECT_TRUE(WaitForStop());
}

// True when got's sound is want's first frames with one long run of silence
// (a pause) put in, after which the sound may go on up to maxReplay frames
// before the point where it stopped (played twice), but never after it: no
// frame is lost. Short silent runs of a device that ran dry may come
// anywhere. `pause` receives the long run's length, `replayed` the repetition.
bool HeardWithOnePause(const Frames& want, const Frames& got, std::size_t maxReplay,
                       std::size_t& pause, std::size_t& replayed) {
    // The longest silent run is the pause.
    std::size_t start = got.size();
    pause = 0;
    replayed = 0;
    for (std::size_t j = 0; j < got.size();) {
        std::size_t end = j;
        while (end < got.size() && got[end] == 0) {
            ++end;
        }
        if (end - j > pause) {
            pause = end - j;
            start = j;
        }
        j = end + 1;
    }
    const Hearing before = Hear(want, FrameSpan(got).first(start));
    if (!before.ok) {
        return false;
    }
    const FrameSpan after = FrameSpan(got).subspan(start + pause);
    for (std::size_t d = 0; d <= std::min(maxReplay, before.heard); ++d) {
        if (Hear(FrameSpan(want).subspan(before.heard - d), after).ok) {
            replayed = d;
            return true;
        }
    }
    return false;
}

// The pause on every service, and on ALSA's fallback for devices without one.
class Pause : public Playback {};

INSTANTIATE_TEST_SUITE_P(Services, Pause,
                         ::testing::Values(kAlsa, Backend{"AlsaFallback", AlsaFallback, kRate / 10},
                                           kPulse),
                         BackendName);

TEST_P(Pause, PauseHoldsEveryFrameBackAndLosesNone) {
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
    // A real pause is exact, but for the silent gaps of a device that ran
    // dry on a busy machine. ALSA's fallback writes again what the device
    // reported as not yet played; through a sound server (which pauses by
    // itself, so the fallback is forced here) that report runs ahead of the
    // sink by its latency, so a few milliseconds may sound twice, but
    // nothing may be missing.
    const std::size_t maxReplay = GetParam().maxReplay;
    std::size_t gap = 0;
    std::size_t replayed = 0;
    ASSERT_TRUE(HeardWithOnePause(want, got, maxReplay, gap, replayed))
        << "what was heard is not what was filled, with one pause inserted";
    RecordProperty("replayed_frames", static_cast<int>(replayed));
    EXPECT_GE(gap, static_cast<std::size_t>(kRate / 2)) << "the pause lasted at least 0.5 s";
    if (maxReplay == 0) {
        // After a drop the sound server reports no delay any more, so with
        // the forced fallback buffers come back early and the stop cuts more.
        EXPECT_GE(got.size() - gap, 11u * 1024u) << "sound before and after the pause";
    }
}

// A looping tone stopped at once after `returned` buffers came back: the
// queued sound is cut (also what the server held), every buffer comes back,
// and a little after the stop only silence comes.
void Playback::StopAtOnceAfter(int returned) {
    loop = true;
    PrepareRun(state, 1.0);
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return out->ProcessedBuffers >= returned; }, 10000));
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
    EXPECT_TRUE(Hear(want, got).ok)
        << "heard frames differ (silent gaps of a device that ran dry aside)";
    // A little after the stop only silence comes.
    const std::size_t settled = atStop + kRate * kFrameBytes / 5;
    ASSERT_LT(settled, captured.size());
    EXPECT_TRUE(std::all_of(captured.begin() + static_cast<std::ptrdiff_t>(settled), captured.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_P(Playback, StopAtOnceCutsTheSoundAndEndsTheStream) {
    StopAtOnceAfter(4);
}

// A ring of 0.74 s: the sound-server stream asks its sink to hold a quarter
// of it, and the stop drops that too.
TEST_P(Playback, StopAtOnceCutsTheSoundOfALongRing) {
    out->SetNumBuffers(4);
    out->SetBufferSize(16384);
    StopAtOnceAfter(6);
}

void Playback::PlayWithSlowFills(double seconds,
                                 const std::function<std::chrono::microseconds(int)>& delay,
                                 Frames& want, Frames& got) {
    PrepareRun(state, seconds);
    const auto fill = out->OnFillBuffer;
    int calls = 0;
    out->OnFillBuffer = [&, fill](std::uint8_t* buffer, std::int32_t& size) {
        std::this_thread::sleep_for(delay(++calls));
        return fill(buffer, size);
    };
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitForStop()) << "the stream stalled after running dry";
    Flush();
    want = Sounding(ToFrames(expected));
    got = Sounding(ToFrames(Server().Captured()));
}

// The whole ring (2 x 256 frames, 23 ms) is shorter than the period a device
// buffer would be cut into otherwise: after running dry (the sixth fill is
// 400 ms late) the device gets one buffer at a time, and each must be enough
// to start it again. So short a ring may run dry more than once on a busy
// machine; each gap is silence.
TEST_P(Playback, AShortRingThatRanDryStartsAgain) {
    out->SetNumBuffers(2);
    out->SetBufferSize(1024);
    Frames want;
    Frames got;
    PlayWithSlowFills(
        0.5, [](int n) { return std::chrono::milliseconds(n == 6 ? 400 : 0); }, want, got);
    if (HasFatalFailure()) {
        return;
    }
    std::size_t gaps = 0;
    EXPECT_TRUE(HeardWithSilentGaps(want, got, gaps))
        << "frames lost, changed or repeated, silent gaps aside";
    EXPECT_GE(gaps, 1u) << "the late fill left a gap";
}

TEST_P(Playback, ADeviceLostWhileStreamingEndsTheStreamWithAReason) {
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

// A sound server that hangs (SIGSTOP) under a running stream on ALSA: the stop
// still returns, after the service's answer limit, with the reason; OnStop
// follows, and once the server goes on a new stream plays.
class AlsaPlayback : public Playback {
protected:
    void TearDown() override {
        Server().Thaw();
        Playback::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Services, AlsaPlayback, ::testing::Values(kAlsa), BackendName);

TEST_P(AlsaPlayback, AStopReturnsWhenTheSoundServerHangs) {
    StartLooping();
    ASSERT_TRUE(Server().Freeze());
    Pump(100);
    const auto asked = Clock::now();
    out->StopAtOnce();
    const std::chrono::duration<double> took = Clock::now() - asked;
    Server().Thaw();
    RecordProperty("stop_seconds", std::to_string(took.count()));
    EXPECT_FALSE(out->Active);
    EXPECT_EQ(Service().ErrorText(wave_result::NoResponse), out->ErrorMessage.toStdString());
    ASSERT_TRUE(WaitForStop(2000)) << "OnStop follows as after a close";
    EXPECT_EQ(1, stops);

    out->ErrorMessage.clear();
    PrepareRun(state, 1.0);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitUntil([this] { return out->ProcessedBuffers >= 2; }, 5000));
    out->StopAtOnce();
    ASSERT_TRUE(WaitUntil([this] { return stops == 2; }, 10000));
    EXPECT_TRUE(out->ErrorMessage.isEmpty()) << out->ErrorMessage.toStdString();
}

// A sound server that freezes (SIGSTOP) while a tone plays, on every route:
// the played position stops, and the stream ends by itself with the reason
// a second later (on the server's own library, its unanswered questions may
// tell first). Once the server goes on, a new stream plays.
class Frozen : public Playback {
protected:
    void TearDown() override {
        Server().Thaw();
        Playback::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Services, Frozen, ::testing::Values(kAlsa, kPulse), BackendName);

TEST_P(Frozen, AStalledOutputEndsTheStreamWithTheReason) {
    StartLooping();
    ASSERT_TRUE(Server().Freeze());
    const auto frozen = Clock::now();
    ASSERT_TRUE(WaitForStop(15000)) << "the stream went on without its device playing";
    const std::chrono::duration<double> took = Clock::now() - frozen;
    RecordProperty("end_seconds", std::to_string(took.count()));
    EXPECT_GE(took.count(), 0.5) << "a device that plays on is given its second";
    EXPECT_FALSE(out->Active);
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_EQ(Service().ErrorText(GetParam().stallReason), out->ErrorMessage.toStdString());
    Pump(100);
    EXPECT_EQ(1, stops);

    ASSERT_TRUE(Server().Thaw());
    out->ErrorMessage.clear();
    PrepareRun(state, 1.0);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    const int processed = out->ProcessedBuffers;
    ASSERT_TRUE(WaitUntil([&] { return out->ProcessedBuffers >= processed + 4; }, 10000));
    out->StopAtOnce();
    ASSERT_TRUE(WaitUntil([this] { return stops == 2; }, 10000));
    EXPECT_TRUE(out->ErrorMessage.isEmpty()) << out->ErrorMessage.toStdString();
}

TEST_P(Playback, AnUnknownDeviceFailsTheStartWithTheServicesText) {
    out->SetWaveDevice(Service().DeviceCount() + 5);
    EXPECT_FALSE(out->Start());
    EXPECT_EQ(Service().ErrorText(wave_result::BadDeviceId), out->ErrorMessage.toStdString());
    Pump(50);
    EXPECT_EQ(0, starts);
}

TEST_P(Playback, TheDeviceListStartsWithTheDefaultOutput) {
    const std::uint32_t count = Service().DeviceCount();
    ASSERT_GE(count, 1u);
    std::string name;
    ASSERT_EQ(wave_result::Ok, Service().DeviceName(0, name));
    EXPECT_EQ("Standardausgabe", name);
    // Device 0 plays like the default.
    out->SetWaveDevice(0);
    PrepareRun(state, 0.1);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    EXPECT_TRUE(WaitForStop());
}

// The recording is what every test here judges by. The sink writes at the
// pace of the clock and drops what its FIFO cannot take, so a reader held up
// on a loaded machine must still find every frame that played.
class Recording : public Playback {
protected:
    void TearDown() override {
        Server().HoldReader(std::chrono::milliseconds(0));
        Playback::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Services, Recording, ::testing::Values(kAlsa), BackendName);

TEST_P(Recording, AReaderHeldUpForOneAndAHalfSecondsMissesNoFrame) {
    PrepareRun(state, 3.0);
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    Pump(500);
    // Twice what the FIFO holds by default at this rate (64 KiB, 0.74 s).
    Server().HoldReader(std::chrono::milliseconds(1500));
    ASSERT_TRUE(WaitForStop());
    EXPECT_TRUE(out->ErrorMessage.isEmpty()) << out->ErrorMessage.toStdString();
    Pump(1500); // the held reader catches up
    const Frames want = Sounding(ToFrames(expected));
    std::size_t gaps = 0;
    EXPECT_TRUE(HeardWithSilentGaps(want, Sounding(ToFrames(Server().Captured())), gaps))
        << "frames that played are missing from the recording";
}

// The sound server's own service: its outputs by name, and a server that
// stops answering.
class PulsePlayback : public Playback {
protected:
    void TearDown() override {
        Server().Thaw();
        Playback::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Services, PulsePlayback, ::testing::Values(kPulse), BackendName);

TEST_P(PulsePlayback, ListsTheDefaultThenEachOutputByItsDescriptionAndPlaysOnTheChosenOne) {
    ASSERT_EQ(2u, Service().DeviceCount());
    std::string names[2];
    ASSERT_EQ(wave_result::Ok, Service().DeviceName(0, names[0]));
    ASSERT_EQ(wave_result::Ok, Service().DeviceName(1, names[1]));
    EXPECT_EQ("Standardausgabe", names[0]);
    EXPECT_EQ("Capture", names[1]);
    EXPECT_EQ("capture", SystemPulseWaveOut().DeviceSinkName(1));

    out->SetWaveDevice(1);
    PrepareRun(state, 0.5);
    Server().ClearCaptured();
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    ASSERT_TRUE(WaitForStop());
    Flush();
    ASSERT_EQ(11025u, ToFrames(expected).size());
    const Frames want = Sounding(ToFrames(expected));
    EXPECT_TRUE(want == Sounding(ToFrames(Server().Captured())))
        << "the recorded frames differ from the filled ones";
}

TEST_P(PulsePlayback, StopAtOnceEndsTheStreamOfAServerThatDoesNotAnswer) {
    StartLooping();
    ASSERT_TRUE(Server().Freeze());
    const auto before = Clock::now();
    out->StopAtOnce();
    const auto took = Clock::now() - before;
    EXPECT_FALSE(out->Active);
    EXPECT_FALSE(out->DeviceOpen());
    ASSERT_TRUE(WaitForStop());
    EXPECT_EQ(1, stops);
    RecordProperty(
        "stop_us",
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

TEST_P(PulsePlayback, AStartOnAServerThatDoesNotAnswerFailsWithTheReason) {
    ASSERT_TRUE(Server().Freeze());
    PulseWaveOut service; // its own connection, nothing listed yet
    TAudioOut frozen(service);
    frozen.OnFillBuffer = out->OnFillBuffer;
    frozen.SetStereo(true);
    frozen.SetBufferSize(kBufferBytes);
    PrepareRun(state, 0.5);
    EXPECT_FALSE(frozen.Start());
    EXPECT_EQ(PulseErrorText(kServerNoAnswer), frozen.ErrorMessage.toStdString());
    EXPECT_EQ(0u, service.DeviceCount()) << "a server that does not answer offers nothing";
    EXPECT_FALSE(service.ServerReachable());
}

} // namespace
} // namespace orvane::test

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new orvane::test::ServerEnvironment);
    return RUN_ALL_TESTS();
}
