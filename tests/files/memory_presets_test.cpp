// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ansi_text.h"
#include "files/memory_presets.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

namespace orvane {
namespace {

// A state as after start-up, with a filled bank and a count of 3. The tests expect that 3 in
// memories made from it, and use another count, such as 5, to show that a store or recall took
// place.
EngineState StartupState() {
    EngineState state;
    FillStartupBank(state.OscBank);
    state.OscCount = 3;
    return state;
}

// Takes the raw bytes up to Name.Length without converting them, so tests can compare what is
// really stored. The length alone ends the name: a length of 0 gives an empty string.
std::string StoredName(const TMemoryPreset& m) {
    return std::string(reinterpret_cast<const char*>(m.Name.Text.data()), m.Name.Length);
}

TEST(MemoryPresets, StartUpNamesEveryMemoryAndCopiesTheBank) {
    const EngineState state = StartupState();
    TMemPresets presets{};
    InitStartupMemPresets(presets, state);
    for (int k = 1; k <= 4; ++k) {
        // Memories are numbered from 1 and the array from 0, so memory 4 is presets[3].
        const TMemoryPreset& m = presets[k - 1];
        EXPECT_EQ(StoredName(m), "Speicher " + std::to_string(k));
        EXPECT_EQ(m.OscCount, 3);
        // 1560 bytes are all 26 records of 60 bytes, so the spare record after the 25 usable ones
        // is compared as well.
        EXPECT_EQ(std::memcmp(m.Oscillators.data(), state.OscBank.data(), 1560), 0);
        EXPECT_EQ(m.Oscillators[0].FreqInit, 1000.0f);
        EXPECT_FALSE(m.Oscillators[25].ModeIndependent);
    }
}

TEST(MemoryPresets, StoreKeepsTheNameAndRecallRestoresRecordsAndCount) {
    EngineState state = StartupState();
    TMemPresets presets{};
    InitStartupMemPresets(presets, state);

    // Index 4 is the fifth record, the last one in use when the count is 5.
    state.OscCount = 5;
    state.OscBank[4].FreqInit = 1234.5f;
    state.OscBank[4].Omega = 77.0f; // run-time values travel with the record
    MemStore(presets, 2, state);
    EXPECT_EQ(StoredName(presets[1]), "Speicher 2");

    // Count and record are spoiled first, as otherwise the checks below would pass even if the
    // recall did nothing.
    state.OscCount = 3;
    state.OscBank[4] = TOscillator{};
    MemRecall(presets, 2, state);
    EXPECT_EQ(state.OscCount, 5);
    EXPECT_EQ(state.OscBank[4].FreqInit, 1234.5f);
    EXPECT_EQ(state.OscBank[4].Omega, 77.0f);

    MemRecall(presets, 1, state); // the others still hold the start-up bank
    EXPECT_EQ(state.OscCount, 3);
    EXPECT_EQ(state.OscBank[4].FreqInit, 1000.0f);
}

TEST(MemoryPresets, RefusesMemoryNumbersAndCountsOutsideTheirRange) {
    EngineState state = StartupState();
    TMemPresets presets{};
    InitStartupMemPresets(presets, state);
    // 0 and 5 are the nearest numbers outside the valid 1 to 4.
    EXPECT_THROW(MemStore(presets, 0, state), std::out_of_range);
    EXPECT_THROW(MemStore(presets, 5, state), std::out_of_range);
    EXPECT_THROW(MemRecall(presets, 5, state), std::out_of_range);

    // 26 is refused although the bank has 26 records, because the last one is spare.
    for (std::int32_t bad : {0, 26, -1}) {
        presets[3].OscCount = bad;
        // Marks the bad memory: if the records were copied before the count is checked, OscBank[0]
        // would read 5 instead of 1000.
        presets[3].Oscillators[0].FreqInit = 5.0f;
        EXPECT_THROW(MemRecall(presets, 4, state), std::out_of_range) << bad;
        EXPECT_EQ(state.OscCount, 3) << "the bank must stay as it was";
        EXPECT_EQ(state.OscBank[0].FreqInit, 1000.0f);
    }
}

// Names are kept in Windows-1252, the code page of files written on Windows.
struct NameCase {
    const char* label;
    std::string utf8;
    std::string stored; // the bytes in the memory
    std::string shown;  // read back as UTF-8
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

class MemoryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MemoryNames, AreStoredInWindows1252AndReadBack) {
    const NameCase& c = GetParam();
    TMemoryPreset m{};
    // The preset starts zeroed, so without this filling the check of the unused bytes would pass
    // even if SetMemoryName never cleared them.
    m.Name.Text.fill(0xAA);
    SetMemoryName(m, c.utf8);
    EXPECT_EQ(StoredName(m), c.stored);
    EXPECT_EQ(MemoryName(m), c.shown);
    for (std::size_t i = m.Name.Length; i < m.Name.Text.size(); ++i)
        ASSERT_EQ(m.Name.Text[i], 0) << "unused name byte " << i;
}

// A character outside the code page becomes a single question mark however many UTF-8 bytes it
// has, as the four-byte emoji shows. Some literals are split because a hex escape takes in every
// hex digit after it: the e after \xDF would become part of the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryNames,
    ::testing::Values(NameCase{"plain", "Speicher 1", "Speicher 1", "Speicher 1"},
                      NameCase{"empty", "", "", ""},
                      NameCase{"umlauts", "Größe Übung",
                               "Gr\xF6\xDF"
                               "e \xDC"
                               "bung",
                               "Größe Übung"},
                      NameCase{"euro", "5 €", "5 \x80", "5 €"},
                      NameCase{"outside", "Łódź",
                               "?\xF3"
                               "d?",
                               "?ód?"},
                      NameCase{"cjk", "日本", "??", "??"}, NameCase{"emoji", "a😀b", "a?b", "a?b"},
                      NameCase{"invalid",
                               std::string("x\xFF"
                                           "y"),
                               "x?y", "x?y"},
                      NameCase{"truncated", std::string("x\xC3"), "x?", "x?"},
                      NameCase{"long ascii", std::string(300, 'a'), std::string(255, 'a'),
                               std::string(255, 'a')},
                      NameCase{"long umlauts",
                               [] {
                                   // 300 umlauts are 600 bytes in UTF-8 but 300 in Windows-1252.
                                   // The limit of 255 counts stored bytes, so 255 umlauts remain;
                                   // cutting the UTF-8 text at 255 bytes would leave only 127
                                   // whole ones.
                                   std::string s;
                                   for (int i = 0; i < 300; ++i)
                                       s += "ä";
                                   return s;
                               }(),
                               std::string(255, '\xE4'),
                               [] {
                                   std::string s;
                                   for (int i = 0; i < 255; ++i)
                                       s += "ä";
                                   return s;
                               }()}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so "long ascii"
        // becomes "long_ascii".
        std::string n = info.param.label;
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST(AnsiText, BytesTheCodePageLeavesUndefinedReadAsQuestionMarks) {
    // Windows-1252 assigns no character to 0x81 and 0x9D.
    EXPECT_EQ(AnsiToUtf8("a\x81"
                         "b\x9D"),
              "a?b?");
    EXPECT_EQ(AnsiToUtf8("\x80\x9F\xFF"), "€Ÿÿ");
    // The second argument limits the result, here cutting six letters to three.
    EXPECT_EQ(Utf8ToAnsi("abcdef", 3), "abc");
}

} // namespace
} // namespace orvane
