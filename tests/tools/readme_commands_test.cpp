// SPDX-License-Identifier: GPL-3.0-or-later
// Every orvane-cli command line of the README runs as written from the root of
// a fresh clone once the README's first command has built the program: a
// folder that holds only the build and the shipped examples, where each line
// runs in the shell in the README's order (a loop is stopped with Ctrl+C once
// it sounds, on a private sound server).

#include "tests/audio/headless_sound_server.h"
#include "tests/files/temp_folder.h"
#include "tests/tools/run_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

namespace orvane {
namespace {

const std::filesystem::path kSource = ORVANE_SOURCE_DIR;
const std::filesystem::path kBuild = ORVANE_BUILD_DIR;

// The lines of the README's code blocks, block by block.
std::vector<std::vector<std::string>> CodeBlocks(const std::string& markdown) {
    std::vector<std::vector<std::string>> blocks;
    std::istringstream in(markdown);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            inside = !inside;
            if (inside)
                blocks.emplace_back();
        } else if (inside) {
            blocks.back().push_back(line);
        }
    }
    return blocks;
}

TEST(Readme, EveryOrvaneCliLineRunsAsWrittenAfterTheFirstCommand) {
    const auto blocks = CodeBlocks(test::ReadText(kSource / "README.md"));
    ASSERT_FALSE(blocks.empty());
    ASSERT_EQ(blocks[0].front(), "bash scripts/run.sh");
    // The first command builds the tool as well as the program.
    const std::string run = test::ReadText(kSource / "scripts/run.sh");
    EXPECT_TRUE(std::regex_search(run, std::regex("--target[^\n]* orvane-cli\\b"))) << run;

    std::vector<std::string> lines;
    for (const auto& block : blocks)
        for (const std::string& line : block)
            if (line.starts_with("build/tools/orvane-cli"))
                lines.push_back(line);
    ASSERT_GE(lines.size(), 8u);

    test::TempFolder root;
    std::filesystem::create_directory_symlink(kBuild, root / "build");
    std::filesystem::create_directory_symlink(kSource / "examples", root / "examples");
    test::TempFolder logs;
    test::HeadlessSoundServer sound;
    ASSERT_TRUE(sound.Start(22050)) << sound.Error();

    const std::string enter = "cd '" + root.Path().string() + "' && ";
    for (const std::string& line : lines) {
        if (line.find("--loop") == std::string::npos) {
            const auto r = test::RunProcess("/bin/sh", {"-c", enter + line}, logs.Path());
            EXPECT_EQ(r.exitCode, 0) << line << "\n" << r.err;
        } else {
            sound.ClearCaptured();
            const pid_t pid =
                test::StartProcess("/bin/sh", {"-c", enter + "exec " + line}, logs.Path());
            bool sounding = false;
            for (int i = 0; i < 1000 && !sounding; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const auto played = sound.Captured();
                sounding = std::any_of(played.begin(), played.end(), [](auto b) { return b; });
            }
            ::kill(pid, SIGINT);
            const auto r = test::FinishProcess(pid, logs.Path());
            EXPECT_TRUE(sounding) << line;
            EXPECT_EQ(r.exitCode, 0) << line << "\n" << r.err;
        }
        // What a line writes is there, and not empty.
        std::smatch written;
        if (std::regex_search(line, written, std::regex("(-o|convert \\S+) (\\S+)")) &&
            written[2] != "-") {
            const auto file = root / written[2].str();
            EXPECT_TRUE(std::filesystem::is_regular_file(file)) << line;
            EXPECT_GT(std::filesystem::file_size(file), 44u) << line;
        }
    }
}

} // namespace
} // namespace orvane
