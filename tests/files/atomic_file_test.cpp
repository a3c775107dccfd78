// SPDX-License-Identifier: GPL-3.0-or-later
// The careful writer: where the data lands (links followed, pipes written
// directly, files that cannot be replaced overwritten in place), what a
// replaced file keeps (owner, mode, links), what is refused, and that no
// temporary file outlives a failure, a cancel or a signal that ends the
// program.

#include "files/atomic_file.h"
#include "files/file_error.h"
#include "tests/files/child_process.h"
#include "tests/files/temp_folder.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvane {
namespace {

using test::InChild;
using test::kNobody;
using test::TempFolder;

// Reads to the end of the file, so on a pipe it returns only once the writing side is closed.
std::string Text(const std::filesystem::path& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Sets up the earlier file without going through AtomicFile, so the starting state does not depend
// on the class under test.
void Put(const std::filesystem::path& path, const std::string& text) {
    test::WriteBytes(path, {text.begin(), text.end()});
}

// Uses lstat, so a symbolic link is reported as itself and not as its target. A failed call is
// recorded as a test failure and a zeroed struct comes back.
struct stat Stat(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
    return st;
}

// The full sequence of a successful write: without Commit the destructor would drop the new data.
// A FileError from any of the steps passes through to the caller.
void WriteWhole(const std::filesystem::path& target, const std::string& text,
                AtomicFile::Options options = {}) {
    AtomicFile file(target, options);
    file.Write(text.data(), text.size());
    file.Commit();
}

// Both ways of replacing a regular file: the unnamed temporary file and the
// named one used where the file system has no unnamed files.
class Replacing : public ::testing::TestWithParam<bool> {
protected:
    // The parameter false leaves the choice of the unnamed file open, true forces the named one;
    // each TEST_P of this suite runs once with either.
    AtomicFile::Options Way() const { return {.namedTemporary = GetParam()}; }
};

INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, Replacing, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(Replacing, ARegularFileIsReplacedWholeKeepingItsOwnerAndMode) {
    TempFolder folder;
    const auto target = folder / "tone.wav";
    Put(target, "earlier");
    ::chmod(target.c_str(), 0640);
    // Only root may give a file away. As root the file is made nobody's, so a replacement that
    // simply kept the writer's own user and group would fail the comparison below.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, ::chown(target.c_str(), kNobody, kNobody));
    }
    const struct stat before = Stat(target);

    WriteWhole(target, "new", Way());

    const struct stat after = Stat(target);
    EXPECT_EQ("new", Text(target));
    // The earlier file still exists while the new one is written, so a replacement must have
    // another inode; the same number would mean the old file was overwritten.
    EXPECT_NE(before.st_ino, after.st_ino) << "replaced, not overwritten";
    EXPECT_EQ(0640u, after.st_mode & 07777);
    EXPECT_EQ(before.st_uid, after.st_uid);
    EXPECT_EQ(before.st_gid, after.st_gid);
    EXPECT_EQ(std::vector<std::string>{"tone.wav"}, folder.Entries());
}

TEST_P(Replacing, ASymbolicLinkIsFollowedAndTheFileReplacedInItsOwnFolder) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "real");
    std::filesystem::create_directory(folder / "links");
    Put(folder / "real/tone.wav", "earlier");
    // The relative target is resolved from the link's folder, not from the current one. The link's
    // text is compared afterwards, so a link written anew with another path would fail too.
    std::filesystem::create_symlink("../real/tone.wav", folder / "links/tone.wav");

    WriteWhole(folder / "links/tone.wav", "new", Way());

    EXPECT_TRUE(std::filesystem::is_symlink(folder / "links/tone.wav"));
    EXPECT_EQ("../real/tone.wav", std::filesystem::read_symlink(folder / "links/tone.wav"));
    EXPECT_EQ("new", Text(folder / "real/tone.wav"));
    EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(folder / "real"), {}));
    EXPECT_EQ(1u, std::distance(std::filesystem::directory_iterator(folder / "links"), {}));
}

// The named file does not exist yet; it must be created beside the link, and the link must not be
// replaced by a regular file.
TEST_P(Replacing, ADanglingLinkGetsTheFileItNames) {
    TempFolder folder;
    std::filesystem::create_symlink("made.wav", folder / "link.wav");

    WriteWhole(folder / "link.wav", "new", Way());

    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.wav"));
    EXPECT_EQ("new", Text(folder / "made.wav"));
}

TEST_P(Replacing, AFailedOrCancelledWriteKeepsTheEarlierFileAndLeavesNothing) {
    TempFolder folder;
    const auto target = folder / "tone.wav";
    Put(target, "earlier");
    {
        AtomicFile file(target, Way());
        file.Write("half", 4);
        // Nothing but the earlier file is to be seen while the new one is written.
        if (!GetParam()) {
            // Checked for the unnamed way only, as a named temporary file has an entry of its own
            // in a folder until Commit.
            EXPECT_EQ(std::vector<std::string>{"tone.wav"}, folder.Entries());
        }
    } // destroyed without Commit, as by an error or a cancel
    EXPECT_EQ("earlier", Text(target));
    EXPECT_EQ(std::vector<std::string>{"tone.wav"}, folder.Entries());
}

TEST_P(Replacing, ANameAtTheSystemsLimitCanBeWritten) {
    TempFolder folder;
    // 251 + 4 = 255 bytes, the longest name common Linux file systems take. A temporary name made
    // by lengthening the target's would be refused here.
    const auto target = folder / (std::string(251, 'n') + ".wav"); // 255 bytes
    Put(target, "earlier");
    WriteWhole(target, "new", Way());
    EXPECT_EQ("new", Text(target));
    EXPECT_EQ(1u, folder.Entries().size());
}

// Replacing the link itself would lose it, and writing through it has no file to go to. The folder
// must also stay empty, without a leftover temporary file.
TEST(AtomicFile, ALinkToAFolderIsRefusedAndStays) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink("sub", folder / "link.wav");
    EXPECT_THROW(WriteWhole(folder / "link.wav", "new"), FileError);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.wav"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sub"));
}

// Permission bits do not stop root from opening the file for writing, so under root the refusal
// has to come from looking at the mode itself.
TEST(AtomicFile, AReadOnlyFileIsRefusedWithAClearMessageEvenForRoot) {
    TempFolder folder;
    const auto target = folder / "keep.orv";
    Put(target, "earlier");
    ::chmod(target.c_str(), 0444);
    try {
        WriteWhole(target, "new");
        ADD_FAILURE() << "a read-only file was overwritten";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    EXPECT_EQ("earlier", Text(target));
    EXPECT_EQ(0444u, Stat(target).st_mode & 07777);
}

// Renaming a new file over a.wav would leave b.wav with the old inode and text. The earlier text
// is longer than the new one, so a missing truncation would show as a leftover tail.
TEST(AtomicFile, AHardLinkedFileIsOverwrittenInPlaceSoItsLinksStay) {
    TempFolder folder;
    Put(folder / "a.wav", "a longer earlier text");
    std::filesystem::create_hard_link(folder / "a.wav", folder / "b.wav");

    WriteWhole(folder / "a.wav", "new");

    EXPECT_EQ("new", Text(folder / "b.wav"));
    EXPECT_EQ(Stat(folder / "a.wav").st_ino, Stat(folder / "b.wav").st_ino);
    EXPECT_EQ(2u, Stat(folder / "a.wav").st_nlink);
}

TEST(AtomicFile, ANamedPipeIsWrittenDirectly) {
    TempFolder folder;
    const auto pipe = folder / "pipe";
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    std::string received;
    // A reader has to be there, since opening a pipe for writing waits for one. WriteWhole closes
    // its end on return, which lets the reader finish; received is read only after the join.
    std::thread reader([&] { received = Text(pipe); });

    WriteWhole(pipe, "through the pipe");
    reader.join();

    EXPECT_EQ("through the pipe", received);
    EXPECT_TRUE(S_ISFIFO(Stat(pipe).st_mode));
}

TEST(AtomicFile, AFileInAFolderTheUserCannotWriteIsOverwrittenInPlace) {
    TempFolder folder;
    const auto target = folder / "tone.wav";
    Put(target, "a longer earlier text");
    // Either way the writer can change the file but not create or rename anything beside it: root
    // hands the file to nobody and the child runs as nobody, while another user takes the write
    // bit from the folder.
    if (::geteuid() == 0) {
        // The folder stays root's (0755); the file is nobody's.
        ::chmod(folder.Path().c_str(), 0755);
        ASSERT_EQ(0, ::chown(target.c_str(), kNobody, kNobody));
    } else {
        ::chmod(folder.Path().c_str(), 0555);
    }
    // The outcome travels in the exit status, because a test failure recorded in the child would
    // not reach this process.
    const int status = InChild(true, [&] {
        try {
            WriteWhole(target, "new");
            return 0;
        } catch (const FileError&) {
            return 1;
        }
    });
    ::chmod(folder.Path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "refused (90: could not become nobody)";
    EXPECT_EQ("new", Text(target));
}

// A signal that ends the program while a named temporary file is written
// takes that file with it; the earlier file stays.
class EndingSignal : public ::testing::TestWithParam<int> {};

// sigabbrev_np gives HUP, INT and TERM, which serve as the test names' endings.
INSTANTIATE_TEST_SUITE_P(HangupInterruptTerminate, EndingSignal,
                         ::testing::Values(SIGHUP, SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_P(EndingSignal, LeavesNoNamedTemporaryFileBehind) {
    TempFolder folder;
    const auto target = folder / "tone.wav";
    Put(target, "earlier");
    const int signal = GetParam();
    const int status = InChild(false, [&] {
        ::signal(signal, SIG_DFL);
        AtomicFile file(target, {.namedTemporary = true});
        file.Write("half", 4);
        ::raise(signal);
        return 0;
    });
    // The child must die by the signal itself. A handler that removed the file and then exited
    // normally would hide from the parent why the program ended.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the signal ends the program as before";
    EXPECT_EQ(signal, WTERMSIG(status));
    EXPECT_EQ(std::vector<std::string>{"tone.wav"}, folder.Entries());
    EXPECT_EQ("earlier", Text(target));
}

// SIGKILL cannot be caught, so no cleanup code runs. An unnamed file has no folder entry, and the
// kernel frees it when the process's descriptors close.
TEST(AtomicFile, EvenSigkillLeavesNoTemporaryFileWhereUnnamedFilesWork) {
    TempFolder folder;
    const auto target = folder / "tone.wav";
    Put(target, "earlier");
    const int status = InChild(false, [&] {
        AtomicFile file(target);
        // Status 3 tells the parent to skip: a named temporary file would outlive SIGKILL, so the
        // promise holds only for the unnamed way.
        if (file.WayChosen() != AtomicFile::Way::Unnamed)
            return 3;
        file.Write("half", 4);
        ::raise(SIGKILL);
        return 0;
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "this file system has no unnamed files";
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(std::vector<std::string>{"tone.wav"}, folder.Entries());
    EXPECT_EQ("earlier", Text(target));
}

} // namespace
} // namespace orvane
