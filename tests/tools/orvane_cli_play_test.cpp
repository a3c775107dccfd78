#include "headless_sound_server.h"
#include "tests/files/temp_folder.h"
#include "tests/tools/run_process.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace orvane {
namespace {

using test::HeadlessSoundServer;
using test::TempFolder;

const std::string kCli = ORVANE_CLI_PATH;

// Playing goes through ALSA's default device to a private sound server whose
// sink is a pipe, so every played byte can be compared with the WAVE export.
class OrvaneCliPlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(capture.Start(22050))
            << "The headless sound server could not start: " << capture.Error();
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
