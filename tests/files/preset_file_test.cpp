// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/preset_file.h"
#include "tests/files/small_file_system.h"
#include "tests/files/startup_presets.h"
#include "tests/files/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvane {
namespace {

using test::ReadBytes;
using test::SameBytes;
using test::SmallFileSystem;
using test::StartupPresets;
using test::TempFolder;
using test::WriteBytes;

// Memories whose every byte is known and differs from the start-up ones.
TMemPresets PatternedPresets() {
    TMemPresets presets{};
    auto* bytes = reinterpret_cast<std::uint8_t*>(presets.data());
    // Byte i gets i * 7 + 3 modulo 256: 3, 10, 17 and so on, with byte 37 wrapping to 6. As 7 is
    // odd, the values repeat only after 256 bytes, so data shifted by a few bytes would not
    // compare equal.
    for (std::size_t i = 0; i < sizeof presets; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The pattern would leave arbitrary counts, and a count outside 1 to 25 gets the whole file
    // refused. These four are valid and include both ends of the range.
    for (int k = 0; k < 4; ++k) {
        presets[k].OscCount = 1 + 8 * k;              // 1, 9, 17, 25
        presets[k].Oscillators[0].LogSweep.value = 7; // any byte is taken over
    }
    // An empty name with patterned text bytes still behind it, so a round trip also covers the
    // bytes that the length leaves out.
    presets[2].Name.Length = 0;
    return presets;
}

// Puts the number together from the lowest byte up, so neither the byte order of the machine nor
// an unaligned offset matters: 00 00 7A 44 gives 0x447A0000. The last byte is made unsigned before
// the shift, as a value from 0x80 up would otherwise reach the sign bit of an int. The caller must
// make sure that at + 3 is inside the vector.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

TEST(PresetFile, SavedAfterStartUpHoldsTheHeaderAndFourStartUpMemories) {
    TempFolder folder;
    const auto path = folder / "start.orv";
    SavePresetFile(path, StartupPresets());
    const auto bytes = ReadBytes(path);
    // 21 header bytes and four memories of 1820 bytes each: 21 + 4 * 1820 = 7301.
    ASSERT_EQ(bytes.size(), 7301u);
    // The header is a length byte followed by that many characters, with no terminating zero.
    EXPECT_EQ(bytes[0], 20);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 21), "ORV Preset File V1.0");
    for (int k = 0; k < 4; ++k) {
        // The blocks start at 21, 1841, 3661 and 5481. Each holds 26 records of 60 bytes (1560),
        // the length byte of the name, 255 name bytes and a four-byte count, 1820 in all.
        const std::size_t block = 21 + 1820 * k;
        for (int r = 0; r < 25; ++r) {
            const std::size_t rec = block + 60 * r;
            EXPECT_EQ(U32(bytes, rec + 0), 0x447A0000u);  // FreqInit 1000.0f
            EXPECT_EQ(U32(bytes, rec + 4), 0x447A0000u);  // FreqFinal
            EXPECT_EQ(bytes[rec + 10], 1);                // ModeIndependent
            EXPECT_EQ(U32(bytes, rec + 17), 0x3F800000u); // FreqFactor 1.0f, unaligned
            EXPECT_EQ(bytes[rec + 22], 1);                // LeftOn
            EXPECT_EQ(bytes[rec + 23], 1);                // RightOn
            EXPECT_EQ(U32(bytes, rec + 32), 0x3F800000u); // AmpInit
        }
        // Record 25, at offset 1500 of the block, lies behind the usable ones but still takes its
        // 60 bytes in the file.
        for (int i = 0; i < 60; ++i)
            EXPECT_EQ(bytes[block + 25 * 60 + i], 0) << "spare record, memory " << k + 1;
        // "Speicher 1" has 10 characters, as have the other three names.
        EXPECT_EQ(bytes[block + 1560], 10);
        EXPECT_EQ(std::string(bytes.begin() + block + 1561, bytes.begin() + block + 1571),
                  "Speicher " + std::to_string(k + 1));
        // The count follows the full 255 name bytes, however short the name is: 1560 + 1 + 255 =
        // 1816.
        EXPECT_EQ(U32(bytes, block + 1816), 3u);
    }
    // The folder must hold the saved file alone, with no temporary file beside it.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"start.orv"});
}

TEST(PresetFile, RoundTripRestoresEveryByteAndReplacesAnEarlierFile) {
    TempFolder folder;
    const auto path = folder / "p.orv";
    WriteBytes(path, std::vector<std::uint8_t>(50000, 0x55)); // an earlier, longer file
    const TMemPresets saved = PatternedPresets();
    SavePresetFile(path, saved);
    // The size shows that nothing of the 50000 earlier bytes is left behind the new content.
    EXPECT_EQ(std::filesystem::file_size(path), 7301u);

    // Starts from other memories than the saved ones, so equality can only come from the file.
    TMemPresets loaded = StartupPresets();
    LoadPresetFile(path, loaded);
    EXPECT_TRUE(SameBytes(loaded, saved));
}

TEST(PresetFile, ReplacingAFileKeepsItsPermissions) {
    TempFolder folder;
    const auto path = folder / "private.orv";
    WriteBytes(path, {1});
    namespace fs = std::filesystem;
    // Access for the owner alone is narrower than what a newly created file usually gets, so a
    // save that lost the old mode would show.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    SavePresetFile(path, StartupPresets());
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Shows that the one-byte file really was replaced, and not just left alone with its
    // permissions.
    EXPECT_EQ(fs::file_size(path), 7301u);
}

TEST(PresetFile, BytesAfterTheLastMemoryAreIgnored) {
    TempFolder folder;
    const auto path = folder / "long.orv";
    const TMemPresets saved = PatternedPresets();
    const PresetFileBytes built = BuildPresetFile(saved);
    // The 7301 bytes of a valid file are followed by 1699 bytes of 0xEE.
    std::vector<std::uint8_t> bytes(9000, 0xEE);
    std::copy(built.begin(), built.end(), bytes.begin());
    WriteBytes(path, bytes);
    TMemPresets loaded = StartupPresets();
    LoadPresetFile(path, loaded);
    EXPECT_TRUE(SameBytes(loaded, saved));
}

// Files that are refused with "Wrong file format"; the memories stay unchanged.
struct RefusedCase {
    // Also serves as the test name, so it may hold only letters, digits and underscores.
    const char* label;
    // A plain function pointer, which lambdas without captures convert to. The bytes are built
    // only when the test calls it.
    std::vector<std::uint8_t> (*make)();
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

// Returns a vector instead of the fixed-size array, so that each case can shorten or change its
// own copy of a file that is otherwise accepted.
std::vector<std::uint8_t> GoodFile() {
    const PresetFileBytes b = BuildPresetFile(PatternedPresets());
    return {b.begin(), b.end()};
}

// Replaces just the count, so nothing else can be the cause of a refusal. The block is counted
// from 0: block 3 is memory 4, whose count is at 21 + 5460 + 1816 = 7297, the last four bytes of
// the file. The offset is not a multiple of four, hence memcpy.
std::vector<std::uint8_t> WithCount(int block, std::int32_t count) {
    auto b = GoodFile();
    std::memcpy(&b[21 + 1820 * block + 1816], &count, 4);
    return b;
}

class RefusedPresetFile : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPresetFile, GivesWrongFileFormatAndChangesNothing) {
    TempFolder folder;
    const auto path = folder / "bad.orv";
    WriteBytes(path, GetParam().make());
    TMemPresets presets = StartupPresets();
    const TMemPresets before = presets;
    try {
        LoadPresetFile(path, presets);
        FAIL() << "accepted";
    } catch (const WrongFileFormat& e) {
        EXPECT_STREQ(e.what(), "Wrong file format");
    }
    // Catches a partial load too: with a bad count in memory 4, the three good memories before it
    // must not have been taken over.
    EXPECT_TRUE(SameBytes(presets, before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPresetFile,
    ::testing::Values(RefusedCase{"empty", [] { return std::vector<std::uint8_t>{}; }},
                      RefusedCase{"header_only",
                                  [] {
                                      auto b = GoodFile();
                                      // Leaves a complete header with no memory behind it.
                                      b.resize(21);
                                      return b;
                                  }},
                      RefusedCase{"shorter_by_one",
                                  [] {
                                      auto b = GoodFile();
                                      b.resize(7300);
                                      return b;
                                  }},
                      RefusedCase{"twenty_bytes",
                                  [] {
                                      auto b = GoodFile();
                                      // Cuts off the last character of the header text, though the
                                      // length byte still says 20.
                                      b.resize(20);
                                      return b;
                                  }},
                      RefusedCase{"length_byte_19",
                                  [] {
                                      auto b = GoodFile();
                                      // The text itself stays right, so the length byte alone has
                                      // to cause the refusal.
                                      b[0] = 19;
                                      return b;
                                  }},
                      RefusedCase{"length_byte_21",
                                  [] {
                                      auto b = GoodFile();
                                      b[0] = 21;
                                      return b;
                                  }},
                      RefusedCase{"lower_case_text",
                                  [] {
                                      auto b = GoodFile();
                                      // The length byte still fits; the comparison of the text
                                      // must tell upper from lower case.
                                      std::memcpy(&b[1], "orv preset file v1.0", 20);
                                      return b;
                                  }},
                      RefusedCase{"other_version",
                                  [] {
                                      auto b = GoodFile();
                                      // Byte 20 is the last character of the header, so V1.0
                                      // becomes V1.1.
                                      b[20] = '1';
                                      return b;
                                  }},
                      RefusedCase{"count_0_in_memory_1", [] { return WithCount(0, 0); }},
                      RefusedCase{"count_26_in_memory_4", [] { return WithCount(3, 26); }},
                      RefusedCase{"count_negative_in_memory_2", [] { return WithCount(1, -1); }},
                      RefusedCase{"text_file",
                                  [] {
                                      // The right words, but starting at byte 0, where the length
                                      // belongs: the first byte is the letter O, 79 and not 20.
                                      const std::string t =
                                          "ORV Preset File V1.0 is what this text says\n";
                                      return std::vector<std::uint8_t>(t.begin(), t.end());
                                  }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PresetFile, PathsThatCannotBeReadRaiseTheOpenErrorAndChangeNothing) {
    TempFolder folder;
    TMemPresets presets = StartupPresets();
    const TMemPresets before = presets;
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    // Linux lets a directory be opened for reading and fails only at the read, yet the error
    // expected here is worded as a failed open.
    std::filesystem::create_directory(folder / "dir.orv");
    for (const Case& c : {Case{folder / "missing.orv", "No such file or directory"},
                          Case{folder / "dir.orv", "Is a directory"}}) {
        try {
            LoadPresetFile(c.path, presets);
            FAIL() << c.path << " accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + c.path.string() + "\". " + c.reason);
        }
        // Checked after each path, because both attempts share the same memories.
        EXPECT_TRUE(SameBytes(presets, before));
    }
}

TEST(PresetFile, FailedSaveKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    TempFolder folder;
    // A folder standing where the file should go cannot be replaced.
    std::filesystem::create_directory(folder / "taken.orv");
    // Gives the folder some content, so the test can see that the failed save did not touch it.
    WriteBytes(folder / "taken.orv" / "inside", {1, 2, 3});
    EXPECT_THROW(SavePresetFile(folder / "taken.orv", StartupPresets()), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.orv"));
    EXPECT_EQ(ReadBytes(folder / "taken.orv" / "inside"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The temporary file would be listed here if the failed save had left one.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"taken.orv"});

    try {
        SavePresetFile(folder / "no-such-folder" / "p.orv", StartupPresets());
        FAIL() << "saved into a missing folder";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot create file"), std::string::npos) << e.what();
    }
}

// The window's save onto a file with a second name (written in place to keep
// it) on a full disk: written straight over the earlier content, the new one
// would break off after the first page. Refused before the earlier bytes
// change, under either name.
TEST(PresetFile, ASaveOnAFullDiskKeepsAHardLinkedFileAsItWas) {
    SmallFileSystem disk(256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNotMounted();
    // With pages of 4096 bytes, the earlier 3000 bytes fit in one page and the 7301 new ones need
    // a second, which the full disk cannot give.
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    ASSERT_LT(3000u, page);
    std::vector<std::uint8_t> earlier(3000); // one page, the new file takes two
    for (std::size_t i = 0; i < earlier.size(); ++i)
        earlier[i] = static_cast<std::uint8_t>(i * 13 + 5);
    WriteBytes(disk / "bank.orv", earlier);
    std::filesystem::create_hard_link(disk / "bank.orv", disk / "copy.orv");
    // Has to succeed, or the save below would find room and the test would prove nothing.
    ASSERT_TRUE(disk.FillLeaving(0));

    try {
        SavePresetFile(disk / "bank.orv", PatternedPresets());
        // Unlike FAIL, this does not leave the test, so the checks of the earlier bytes still run.
        ADD_FAILURE() << "saved without room";
    } catch (const FileError& e) {
        // The message must carry the system's text for a full disk; a save refused for another
        // reason does not count.
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(disk / "bank.orv"), earlier);
    EXPECT_EQ(ReadBytes(disk / "copy.orv"), earlier);
    // The two names of the file and the filler that takes up the space.
    EXPECT_EQ(disk.Entries().size(), 3u) << "nothing left behind";

    disk.Unfill();
    SavePresetFile(disk / "bank.orv", PatternedPresets());
    // Equal only if the save kept the second name: had a new file taken the place of bank.orv,
    // copy.orv would still hold the earlier 3000 bytes.
    EXPECT_EQ(ReadBytes(disk / "copy.orv"), ReadBytes(disk / "bank.orv"));
    TMemPresets loaded{};
    LoadPresetFile(disk / "copy.orv", loaded);
    EXPECT_TRUE(SameBytes(loaded, PatternedPresets()));
}

TEST(PresetFile, ParserRefusesEveryTruncationOfAGoodFile) {
    const auto good = GoodFile();
    TMemPresets presets = StartupPresets();
    const TMemPresets before = presets;
    // The steps end exactly one byte short of the whole file, as 73 * 100 = 7300. All attempts use
    // the same memories, so the one comparison after the loop covers every length.
    for (std::size_t n = 0; n < good.size(); n += 73)
        ASSERT_FALSE(ParsePresetFile(std::span(good.data(), n), presets)) << n;
    EXPECT_TRUE(SameBytes(presets, before));
    // The same bytes in full are accepted, which shows that the refusals above came from the
    // missing end alone.
    EXPECT_TRUE(ParsePresetFile(good, presets));
    EXPECT_TRUE(SameBytes(presets, PatternedPresets()));
}

} // namespace
} // namespace orvane
