// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli built without audio output: the commands that need an output
// device say so with the audio exit code; a wrong command line is still a
// usage error first.

#include "tests/files/temp_folder.h"
#include "tests/tools/cli_path.h"
#include "tests/tools/run_process.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::kCli;
const std::string kSource = ORVANE_SOURCE_DIR;
// Compared with the whole of stderr, so one extra line or a changed word fails the cases that
// expect it.
const std::string kNoAudio = "orvane-cli: this build has no audio output: play and devices need "
                             "a build with ORVANE_BUILD_GUI=ON\n";

struct NoAudioCase {
    std::vector<std::string> args;
    int exitCode;
    // When false, stderr must only differ from kNoAudio; which usage message appears is not
    // checked here.
    bool saysNoAudio;
};

TEST(OrvaneCliWithoutAudio, PlayAndDevicesSayTheBuildHasNoAudioOutput) {
    // The first four command lines are well formed and get as far as the audio check, which gives
    // 6. The last two each hold one bad value, the backend oss or the rate 12345, and end with 2,
    // so arguments are judged before the lack of audio output is reported.
    const NoAudioCase cases[] = {
        {{"devices"}, 6, true},
        {{"devices", "--backend", "pulse"}, 6, true},
        {{"play", kSource + "/examples/beat.toml", "--loop"}, 6, true},
        {{"play", "--osc", "sine 1000 -20dB", "--rate", "48000", "--device", "1"}, 6, true},
        {{"play", "--backend", "oss", "--osc", "sine 1000"}, 2, false},
        {{"play", "--rate", "12345", "--osc", "sine 1000"}, 2, false},
    };
    test::TempFolder logs;
    for (const NoAudioCase& c : cases) {
        const test::ProcessResult r = test::RunProcess(kCli, c.args, logs.Path());
        const std::string line = c.args.front() + " " + c.args.back();
        EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.err;
        EXPECT_EQ(r.err == kNoAudio, c.saysNoAudio) << line << "\n" << r.err;
        EXPECT_EQ(r.out, "") << line;
    }
}

TEST(OrvaneCliWithoutAudio, RenderStillWritesTheFile) {
    test::TempFolder folder;
    const auto file = folder / "tone.wav";
    const test::ProcessResult r = test::RunProcess(
        kCli, {"render", "--osc", "sine 1000 -20dB", "--duration", "1", "-o", file.string()},
        folder.Path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // One second without --rate is 22050 frames of 4 bytes behind a 44-byte header: 88244 bytes.
    EXPECT_EQ(test::ReadText(file).size(), 44u + 22050u * 4u);
}

} // namespace
} // namespace orvane
