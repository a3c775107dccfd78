// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_sound_server.h"
#include "tests/files/temp_folder.h"
#include "tests/tools/cli_path.h"
#include "tests/tools/preset_bytes.h"
#include "tests/tools/run_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace orvane {
namespace {

using test::HeadlessSoundServer;
using test::TempFolder;

using test::kCli;

// Playing goes through ALSA's default device to a private sound server whose
// sink is a pipe, so every played byte can be compared with the WAVE export.
class OrvaneCliPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(capture.Start(22050))
            << "The headless sound server could not start: " << capture.Error();
    }

    // Waits until the tone is heard.
    bool Sounding() {
        for (int i = 0; i < 500; ++i) {
            const auto played = capture.Captured();
            if (std::any_of(played.begin(), played.end(), [](std::uint8_t b) { return b; }))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The end of the process, or -1 when it is still running after `seconds`
    // (it is then killed, so that a hanging tool fails the test instead of
    // hanging it).
    test::ProcessResult FinishWithin(pid_t pid, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                test::ProcessResult hung = test::FinishProcess(pid, logs.Path());
                hung.exitCode = -1;
                return hung;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        test::ProcessResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = test::ReadText(logs.Path() / "stdout.txt");
        r.err = test::ReadText(logs.Path() / "stderr.txt");
        return r;
    }

    std::string LoudPreset() {
        const auto path = files / "loud.orv";
        test::WriteBytes(path, test::PresetFile({test::LoudMemory(),
                                                 test::LoudMemory(0.1, 0),
                                                 {{test::RefSine{}}, "drei"},
                                                 {{test::RefSine{}}, "vier"}}));
        return path.string();
    }

    TempFolder files;
    TempFolder logs;
    HeadlessSoundServer capture;
};

// Both backends: ALSA's default, and the sound server's sink chosen by index.
class OrvaneCliPlayOn : public OrvaneCliPlay,
                        public ::testing::WithParamInterface<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(Backends, OrvaneCliPlayOn,
                         ::testing::Values(std::vector<std::string>{"--backend", "alsa"},
                                           std::vector<std::string>{"--backend", "pulse",
                                                                    "--device", "1"}),
                         [](const auto& info) { return info.param[1]; });

TEST_P(OrvaneCliPlayOn, PlaysThePeriodOnceAndEndsByItself) {
    std::vector<std::string> args = {"play", "--duration", "0,5"};
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    const auto r = test::RunProcess(kCli, args, logs.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto played = capture.Captured();
    capture.Stop();

    const auto out = files / "same.wav";
    ASSERT_EQ(
        test::RunProcess(kCli, {"render", "--duration", "0.5", "-o", out.string()}, logs.Path())
            .exitCode,
        0);
    const auto wave = test::ReadBytes(out);
    const std::vector<std::uint8_t> frames(wave.begin() + 44, wave.end());
    ASSERT_EQ(frames.size(), 4u * 11025u);

    // Silence before the stream, the period, then only silence.
    std::size_t start = 0;
    while (start + 4 <= played.size() && played[start] == 0 && played[start + 1] == 0 &&
           played[start + 2] == 0 && played[start + 3] == 0)
        start += 4;
    ASSERT_GE(played.size(), start + frames.size()) << "the period was not played whole";
    EXPECT_TRUE(std::equal(frames.begin(), frames.end(), played.begin() + start));
    EXPECT_TRUE(std::all_of(played.begin() + start + frames.size(), played.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(OrvaneCliPlay, CtrlCStopsALoop) {
    const pid_t pid = test::StartProcess(
        kCli, {"play", "--loop", "--duration", "0,1", "--buffers", "2", "--buffer-size", "4096"},
        logs.Path());
    ASSERT_GT(pid, 0);
    // Wait until the tone is heard, then press Ctrl+C.
    bool sounding = false;
    for (int i = 0; i < 500 && !sounding; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto played = capture.Captured();
        sounding = std::any_of(played.begin(), played.end(), [](std::uint8_t b) { return b; });
    }
    ::kill(pid, SIGINT);
    const auto r = test::FinishProcess(pid, logs.Path());
    EXPECT_TRUE(sounding);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A sound server that hangs (SIGSTOP) while a loop plays: Ctrl+C or SIGTERM
// still ends the tool at once. On ALSA the stop has to wait for the device
// thread, which does not answer: the tool says so and ends with code 6. The
// sound server's own library stops on this side without waiting for the
// server: an ordinary stop. Without a signal (0) the played position stands
// still, and the tool ends by itself with the reason and code 6.
struct FrozenCase {
    const char* backend;
    int signal;
    int exitCode;
    const char* err;
};

class OrvaneCliFrozenServer : public OrvaneCliPlay,
                              public ::testing::WithParamInterface<FrozenCase> {};

INSTANTIATE_TEST_SUITE_P(
    BackendsAndSignals, OrvaneCliFrozenServer,
    ::testing::Values(FrozenCase{"alsa", SIGINT, 6,
                                 "orvane-cli: Ausgabefehler im Audioadapter: The audio device did "
                                 "not respond.\n"},
                      FrozenCase{"alsa", SIGTERM, 6,
                                 "orvane-cli: Ausgabefehler im Audioadapter: The audio device did "
                                 "not respond.\n"},
                      FrozenCase{"pulse", SIGTERM, 0, ""},
                      FrozenCase{"alsa", 0, 6,
                                 "orvane-cli: Ausgabefehler im Audioadapter: The audio device did "
                                 "not respond.\n"},
                      FrozenCase{"pulse", 0, 6,
                                 "orvane-cli: Ausgabefehler im Audioadapter: The sound server does "
                                 "not answer.\n"}),
    [](const auto& info) {
        const int signal = info.param.signal;
        return std::string(info.param.backend) + "_" + (signal ? sigabbrev_np(signal) : "stalled");
    });

TEST_P(OrvaneCliFrozenServer, StillStops) {
    const pid_t pid = test::StartProcess(
        kCli, {"play", "--loop", "--duration", "0,1", "--backend", GetParam().backend},
        logs.Path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Sounding());
    ASSERT_TRUE(capture.Freeze());
    const auto asked = std::chrono::steady_clock::now();
    if (GetParam().signal != 0) {
        ::kill(pid, GetParam().signal);
    }
    const auto r = FinishWithin(pid, 20);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked);
    capture.Thaw();
    RecordProperty("stop_seconds", std::to_string(took.count()));
    ASSERT_NE(r.exitCode, -1) << "still running 20 s after the freeze";
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_EQ(r.err, GetParam().err);
}

// The sound server goes away while the tool plays: the reason and exit code 6.
class OrvaneCliServerLost : public OrvaneCliPlay,
                            public ::testing::WithParamInterface<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(
    LoopAndLongTone, OrvaneCliServerLost,
    ::testing::Values(std::vector<std::string>{"play", "--loop", "--duration", "0,1"},
                      std::vector<std::string>{"play", "--duration", "6"}),
    [](const auto& info) { return info.index == 0 ? std::string("Loop") : "LongTone"; });

TEST_P(OrvaneCliServerLost, EndsWithTheReasonAndTheAudioExitCode) {
    const pid_t pid = test::StartProcess(kCli, GetParam(), logs.Path());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Sounding());
    capture.Stop();
    const auto r = FinishWithin(pid, 20);
    ASSERT_NE(r.exitCode, -1) << "still running 20 s after the server went";
    EXPECT_EQ(r.exitCode, 6) << r.err;
    EXPECT_NE(r.err.find("Ausgabefehler im Audioadapter"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

// A bank whose sum leaves the range of float: its fault, once, and exit
// code 7, whether it meets the first buffer or a later one of a loop.
class OrvaneCliBankFault : public OrvaneCliPlay,
                           public ::testing::WithParamInterface<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(
    FirstAndLaterBuffer, OrvaneCliBankFault,
    ::testing::Values(std::vector<std::string>{"--memory", "1"},
                      std::vector<std::string>{"--memory", "2", "--loop", "--duration", "2"}),
    [](const auto& info) { return info.index == 0 ? std::string("First") : "LaterInALoop"; });

TEST_P(OrvaneCliBankFault, IsReportedOnceWithItsOwnExitCode) {
    std::vector<std::string> args{"play", LoudPreset()};
    args.insert(args.end(), GetParam().begin(), GetParam().end());
    const pid_t pid = test::StartProcess(kCli, args, logs.Path());
    ASSERT_GT(pid, 0);
    const auto r = FinishWithin(pid, 30);
    ASSERT_NE(r.exitCode, -1) << "still running after 30 s";
    EXPECT_EQ(r.exitCode, 7) << r.err;
    EXPECT_EQ(r.err.rfind("orvane-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("loating point"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

TEST_F(OrvaneCliPlay, RefusesADeviceTheListDoesNotHold) {
    const auto r = test::RunProcess(kCli, {"play", "--device", "99"}, logs.Path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no device 99"), std::string::npos) << r.err;
}

TEST_F(OrvaneCliPlay, ListsTheDevicesWithTheirIndexesAfterTheBackend) {
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // With the sound server answering, the automatic choice is the server.
        {{"devices"}, "# backend: pulse\n0\tStandardausgabe\n1\tCapture\n"},
        {{"devices", "--backend", "pulse"}, "# backend: pulse\n0\tStandardausgabe\n1\tCapture\n"},
        {{"devices", "--backend=auto"}, "# backend: pulse\n0\tStandardausgabe\n1\tCapture\n"},
    };
    for (const auto& c : cases) {
        const auto r = test::RunProcess(kCli, c.args, logs.Path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // ALSA lists its default first; what else depends on the machine's cards.
    const auto alsa = test::RunProcess(kCli, {"devices", "--backend", "alsa"}, logs.Path());
    ASSERT_EQ(alsa.exitCode, 0) << alsa.err;
    EXPECT_EQ(alsa.out.rfind("# backend: alsa\n0\tStandardausgabe\n", 0), 0u) << alsa.out;
}

} // namespace
} // namespace orvane
