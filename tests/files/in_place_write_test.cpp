// SPDX-License-Identifier: GPL-3.0-or-later
// A file that is overwritten in place (it has further hard links, or its
// folder is not writable) changes only once its whole new content is ready
// and there is room for it: a full disk, a file size limit or a cancel leaves
// the old bytes as they were.

#include "files/atomic_file.h"
#include "files/file_error.h"
#include "tests/files/child_process.h"
#include "tests/files/small_file_system.h"
#include "tests/files/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace orvane {
namespace {

using test::InChild;
using test::kNobody;
using test::ReadBytes;
using test::SmallFileSystem;
using test::TempFolder;
using test::WriteBytes;

constexpr std::size_t KiB = 1024;

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return bytes;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Exit codes of a write attempted in a child process.
enum Outcome { kWritten = 0, kRefusedFor = 1, kOtherError = 2, kNotInPlace = 3 };

// Writes bytes to target in a child (as nobody where the folder is to be
// unwritable) and tells how that went: kRefusedFor when a FileError names
// the reason `expected`.
int WriteInChild(bool asNobody, const std::filesystem::path& target,
                 const std::vector<std::uint8_t>& bytes, int expected,
                 AtomicFile::Options options = {}) {
    const int status = InChild(asNobody, [&] {
        try {
            AtomicFile file(target, options);
            if (file.WayChosen() != AtomicFile::Way::InPlace)
                return int{kNotInPlace};
            file.Write(bytes.data(), bytes.size());
            file.Commit();
            return int{kWritten};
        } catch (const FileError& e) {
            const bool named =
                std::string(e.what()).find(std::strerror(expected)) != std::string::npos;
            return int{named ? kRefusedFor : kOtherError};
        }
    });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The two reasons for writing in place.
enum class Place { HardLinked, UnwritableFolder };

std::string PlaceName(Place p) {
    return p == Place::HardLinked ? "HardLinked" : "UnwritableFolder";
}

// Gives target a second name, or makes its folder unwritable for the writer:
// for root the writer is nobody (in WriteInChild), who owns the file but not
// the folder.
void PrepareTarget(Place place, const std::filesystem::path& target) {
    if (place == Place::HardLinked) {
        std::filesystem::create_hard_link(target, target.parent_path() / "link.wav");
    } else if (::geteuid() == 0) {
        ASSERT_EQ(0, ::chmod(target.parent_path().c_str(), 0755));
        ASSERT_EQ(0, ::chown(target.c_str(), kNobody, kNobody));
    } else {
        ASSERT_EQ(0, ::chmod(target.parent_path().c_str(), 0555));
    }
}

// A 16 KiB file to be written in place for the reason of the case.
class InPlace : public ::testing::TestWithParam<Place> {
protected:
    void SetUp() override {
        WriteBytes(target, old);
        PrepareTarget(GetParam(), target);
    }
    bool AsNobody() const { return GetParam() == Place::UnwritableFolder; }
    // The old bytes under every name of the file, and nothing else.
    void ExpectUnchanged() {
        EXPECT_EQ(ReadBytes(target), old);
        if (GetParam() == Place::HardLinked) {
            EXPECT_EQ(ReadBytes(folder / "link.wav"), old);
            EXPECT_EQ(Sorted(folder.Entries()), (std::vector<std::string>{"link.wav", "tone.wav"}));
        } else {
            EXPECT_EQ(folder.Entries(), std::vector<std::string>{"tone.wav"});
        }
    }

    TempFolder folder;
    const std::filesystem::path target = folder / "tone.wav";
    const std::vector<std::uint8_t> old = Pattern(16 * KiB, 1);
};

INSTANTIATE_TEST_SUITE_P(Places, InPlace,
                         ::testing::Values(Place::HardLinked, Place::UnwritableFolder),
                         [](const auto& info) { return PlaceName(info.param); });

// The new content is larger than the file size limit: the write fails while
// the new content is prepared, not halfway through the old file.
TEST_P(InPlace, AFileSizeLimitStopsTheWriteBeforeTheOldFileChanges) {
    const int outcome = InChild(false, [&] {
        ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const struct rlimit limit { 64 * KiB, 64 * KiB };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return WriteInChild(AsNobody(), target, Pattern(128 * KiB, 2), EFBIG);
    });

    ASSERT_TRUE(WIFEXITED(outcome));
    EXPECT_EQ(kRefusedFor, WEXITSTATUS(outcome)) << "0 written, 2 another error, 3 not in place";
    ExpectUnchanged();
}

// An error or a cancel before Commit: the new content goes, the old stays.
TEST_P(InPlace, AnUnfinishedWriteLeavesTheOldFile) {
    const int status = InChild(AsNobody(), [&] {
        AtomicFile file(target);
        if (file.WayChosen() != AtomicFile::Way::InPlace)
            return int{kNotInPlace};
        const auto half = Pattern(40 * KiB, 2);
        file.Write(half.data(), half.size());
        return int{kWritten}; // destroyed without Commit
    });

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(kWritten, WEXITSTATUS(status));
    ExpectUnchanged();
}

struct FullDiskCase {
    Place place;
    bool freeSpaceCheckOnly; // as where the file system cannot reserve space
};

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         ::testing::Values(FullDiskCase{Place::HardLinked, false},
                                           FullDiskCase{Place::HardLinked, true},
                                           FullDiskCase{Place::UnwritableFolder, false},
                                           FullDiskCase{Place::UnwritableFolder, true}),
                         [](const auto& info) {
                             return PlaceName(info.param.place) + (info.param.freeSpaceCheckOnly
                                                                       ? "_FreeSpaceChecked"
                                                                       : "_Reserved");
                         });

// The old file must grow by 256 KiB, and the disk has less than that left
// once the new content is prepared (beside it, or in the temporary folder):
// the write is refused before a byte changes, and goes through once there is
// room.
TEST_P(FullDisk, IsFoundBeforeTheOldFileChanges) {
    SmallFileSystem disk(1024 * KiB);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNotMounted();
    const Place place = GetParam().place;
    const bool asNobody = place == Place::UnwritableFolder;
    const auto target = disk / "tone.wav";
    const auto old = Pattern(128 * KiB, 1);
    const auto next = Pattern(384 * KiB, 2);
    WriteBytes(target, old);
    PrepareTarget(place, target);
    const struct stat before = [&] {
        struct stat st {};
        ::stat(target.c_str(), &st);
        return st;
    }();
    // Prepared beside the old file, the new content takes 384 KiB of the 512.
    ASSERT_TRUE(disk.FillLeaving(place == Place::HardLinked ? 512 * KiB : 128 * KiB));
    const AtomicFile::Options options{.freeSpaceCheckOnly = GetParam().freeSpaceCheckOnly};

    EXPECT_EQ(kRefusedFor, WriteInChild(asNobody, target, next, ENOSPC, options))
        << "0 written, 2 another error, 3 not in place, 90 could not become nobody";
    EXPECT_EQ(ReadBytes(target), old);
    std::vector<std::string> names{"filler", "tone.wav"};
    if (place == Place::HardLinked) {
        EXPECT_EQ(ReadBytes(disk / "link.wav"), old);
        names.insert(names.begin() + 1, "link.wav");
    }
    EXPECT_EQ(Sorted(disk.Entries()), names) << "nothing left behind";

    disk.Unfill();
    EXPECT_EQ(kWritten, WriteInChild(asNobody, target, next, 0, options));
    EXPECT_EQ(ReadBytes(target), next);
    struct stat after {};
    ::stat(target.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "overwritten in place";
    EXPECT_EQ(before.st_nlink, after.st_nlink);
}

} // namespace
} // namespace orvane
