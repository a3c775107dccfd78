// SPDX-License-Identifier: GPL-3.0-or-later
// Where the rendered file cannot be written as a whole: a full disk under a
// file written in place keeps its old bytes, and Ctrl+C while a named pipe
// waits for (or on) its reader ends the render as any interruption does.

#include "tests/files/small_file_system.h"
#include "tests/files/temp_folder.h"
#include "tests/tools/cli_path.h"
#include "tests/tools/run_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orvane {
namespace {

using test::ProcessResult;
using test::ReadBytes;
using test::SmallFileSystem;
using test::TempFolder;
using test::WriteBytes;

using test::kCli;

// A file with a second name (so the tool writes it in place) on a disk with
// less room left than the file must grow by: written straight over the old
// content, the new one would break off partway.
TEST(OrvaneCliOutput, AFullDiskKeepsAHardLinkedFileAsItWas) {
    SmallFileSystem disk(512 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNotMounted();
    TempFolder logs;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::vector<std::uint8_t> earlier(16 * page);
    for (std::size_t i = 0; i < earlier.size(); ++i)
        earlier[i] = static_cast<std::uint8_t>(i * 31 + 1);
    WriteBytes(disk / "tone.wav", earlier);
    std::filesystem::create_hard_link(disk / "tone.wav", disk / "same.wav");
    // One second at 22050 Hz is 88244 bytes: the file grows by 6 pages of 4 KiB.
    ASSERT_TRUE(disk.FillLeaving(3 * page));

    const ProcessResult r = test::RunProcess(
        kCli, {"render", "--duration", "1", "-o", (disk / "tone.wav").string()}, logs.Path());

    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("Schreibfehler, kann Datei nicht speichern."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::strerror(ENOSPC)), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(disk / "tone.wav"), earlier);
    EXPECT_EQ(ReadBytes(disk / "same.wav"), earlier);
    EXPECT_EQ(disk.Entries().size(), 3u) << "nothing left behind";
}

// True once the process sleeps in the system call `call` (as the kernel's
// /proc/PID/syscall shows it), tried for up to ten seconds.
bool SleepsIn(pid_t pid, long call) {
    const std::string proc = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 1000; ++i) {
        const std::string syscall = test::ReadText(proc + "/syscall");
        const std::string stat = test::ReadText(proc + "/stat");
        const auto state = stat.find(") ");
        if (syscall.rfind(std::to_string(call) + " ", 0) == 0 && state != std::string::npos &&
            stat[state + 2] == 'S')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// True once the process has ended, within ten seconds (it stays waitable).
bool EndsSoon(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct PipeCase {
    const char* label;
    bool readerThatNeverReads; // else no reader at all
    long blockedIn;            // the system call the tool waits in
};

void PrintTo(const PipeCase& c, std::ostream* os) {
    *os << c.label;
}

class OrvaneCliPipe : public ::testing::TestWithParam<PipeCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, OrvaneCliPipe,
                         ::testing::Values(PipeCase{"NoReader", false, SYS_openat},
                                           PipeCase{"ReaderThatNeverReads", true, SYS_write}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_P(OrvaneCliPipe, CtrlCWhileItWaitsEndsWith130) {
    TempFolder files;
    TempFolder logs;
    const auto pipe = files / "pipe";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // Opening the reading end without waiting for a writer; never read from.
    const int reader =
        GetParam().readerThatNeverReads ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // Far more than a pipe holds: 100 s at 22050 Hz are 8.8 MB.
    const pid_t pid =
        test::StartProcess(kCli, {"render", "--duration", "100", "-o", pipe.string()}, logs.Path());
    ASSERT_GT(pid, 0);

    const bool waiting = SleepsIn(pid, GetParam().blockedIn);
    ::kill(pid, SIGINT);
    const bool ended = EndsSoon(pid);
    if (!ended)
        ::kill(pid, SIGKILL);
    const ProcessResult r = test::FinishProcess(pid, logs.Path());
    if (reader >= 0)
        ::close(reader);

    EXPECT_TRUE(waiting) << "the tool never waited on the pipe";
    ASSERT_TRUE(ended) << "Ctrl+C did not end the tool";
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_EQ(r.err, "orvane-cli: interrupted, " + pipe.string() + " not written\n");
    struct stat st {};
    EXPECT_EQ(0, ::lstat(pipe.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe stays a pipe";
}

} // namespace
} // namespace orvane
