// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of preset files as a person writes it: defaults for what is
// left out, names in UTF-8, and errors placed at their line, column and key.

#include "engine/typed_fields.h"
#include "files/preset_file.h"
#include "files/preset_formats.h"
#include "files/text_preset.h"
#include "tests/files/startup_presets.h"
#include "tests/files/temp_folder.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::SameBytes;
using test::StartupPresets;

// Memories 2 to 4, which the text does not mention, must come out as start-up ones too. The whole
// set is compared byte for byte, so a stray change in an unrelated field fails as well.
TEST(TextPreset, KeysAndMemoriesLeftOutTakeTheStartUpValues) {
    // Zeroed rather than filled with start-up values, so that the defaults found afterwards must
    // have come from the parser.
    TMemPresets presets{};
    ParseTextPreset("[[memory]]\n"
                    "name = \"Rosa\"\n"
                    "[[memory.oscillator]]\n"
                    "waveform = \"pink\"\n"
                    "amplitude_db = -20\n"
                    "left = false\n"
                    "[[memory.oscillator]]\n"
                    "freq_init = 100\n"
                    "freq_final = 1e4\n"
                    "mode = \"multiply\"\n"
                    "freq_factor = 2\n"
                    "[[memory.spare]]\n"
                    "number = 26\n"
                    "waveform = \"square\"\n",
                    "hand.toml", presets);
    TMemPresets expected = StartupPresets();
    TMemoryPreset& m = expected[0];
    SetMemoryName(m, "Rosa");
    // The text has no key for the count: it follows from the two [[memory.oscillator]] tables.
    m.OscCount = 2;
    m.Oscillators[0].WaveIndex = 4;
    // Taken from AmplitudeFromDb because the bytes are compared: a literal 0.1 might differ in its
    // last bit.
    m.Oscillators[0].AmpInit = AmplitudeFromDb(-20);
    m.Oscillators[0].LeftOn = false;
    m.Oscillators[1].FreqInit = 100;
    m.Oscillators[1].FreqFinal = 10000;
    // The mode is one key in the text but separate flags in the record, so multiply also means
    // that the independent flag is clear.
    m.Oscillators[1].ModeIndependent = false;
    m.Oscillators[1].ModeMultiply = true;
    m.Oscillators[1].FreqFactor = 2;
    // Numbers in the text count from 1, so number 26 is index 25.
    m.Oscillators[25].WaveIndex = 1; // the spare record is all zero otherwise
    EXPECT_TRUE(SameBytes(presets, expected));
}

// Each character here becomes one byte in the record: "Grüße €5" takes 12 bytes in UTF-8 and 8 as
// stored, with ü as FC, ß as DF and € as 80.
TEST(TextPreset, NamesKeepTheirCharactersThroughTheCodePage) {
    const struct {
        const char* utf8;
        // A hex escape in C++ takes every hex digit that follows, so the first literal is split
        // after \xDF and \x80; otherwise the "e" and the "5" would be read as part of the number.
        std::string ansi;
    } cases[] = {
        {"Grüße €5", "Gr\xFC\xDF"
                     "e \x80"
                     "5"},
        {"", ""},
        {"\\u0081\\u009D?", "\x81\x9D?"}, // the undefined bytes, as Windows maps them
        {"tab\\there", "tab\there"},
    };
    for (const auto& c : cases) {
        TMemPresets presets{};
        // The empty oscillator table is needed because a memory without oscillators is refused, as
        // the error cases below show.
        ParseTextPreset(std::string("[[memory]]\nname = \"") + c.utf8 +
                            "\"\n[[memory.oscillator]]\n",
                        "names.toml", presets);
        // The record holds a length and its bytes, so the string is built from both rather than up
        // to a terminating zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(presets[0].Name.Text.data()),
                              presets[0].Name.Length),
                  c.ansi)
            << c.utf8;
        // and written back as the same text
        TMemPresets again{};
        ParseTextPreset(TextPresetText(presets), "again.toml", again);
        EXPECT_TRUE(SameBytes(presets, again)) << c.utf8;
    }
}

// A message reads file:line:column: key: reason. An unknown key is placed at the key itself, a bad
// value at the value: after "freq_init = ", 12 characters long, the value starts at column 13.
// Memories and oscillators count from 1 in the key path.
TEST(TextPreset, ErrorsNameTheirPlaceAndKeyAndChangeNothing) {
    const std::string osc = "[[memory]]\n[[memory.oscillator]]\n";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"memories = 1\n", "t.toml:1:1: memories: unknown key"},
        {"", "t.toml:1:1: memory: no [[memory]] table"},
        {"memory = 3\n", "t.toml:1:10: memory: must be [[memory]] tables"},
        {std::string(5 * osc.size(), ' ') + osc + osc + osc + osc + osc,
         "t.toml:9:1: memory: a preset file holds 4 memories, not 5"},
        {"[[memory]]\nname = \"a\"\n",
         "t.toml:1:1: memory[1].oscillator: a memory needs 1 to 25 oscillators"},
        {"[[memory]]\ncount = 3\n", "t.toml:2:1: memory[1].count: unknown key"},
        {"[[memory]]\nname = 7\n[[memory.oscillator]]\n",
         "t.toml:2:8: memory[1].name: must be a string"},
        {"[[memory]]\nname = \"" + std::string(256, 'a') + "\"\n[[memory.oscillator]]\n",
         "t.toml:2:8: memory[1].name: the name is 256 bytes long in the preset file's code page, "
         "at most 255 fit"},
        {osc + "freq_init = \"1000\"\n",
         "t.toml:3:13: memory[1].oscillator[1].freq_init: must be a number (or \"0x\" and 8 hex "
         "digits of its bits)"},
        {osc + "freq_init = true\n",
         "t.toml:3:13: memory[1].oscillator[1].freq_init: must be a number"},
        {osc + "left = 2.5\n",
         "t.toml:3:8: memory[1].oscillator[1].left: must be true or false (or a byte 0 to 255)"},
        {osc + "mode = \"both\"\n",
         "t.toml:3:8: memory[1].oscillator[1].mode: 'both' must be \"independent\", \"add\", "
         "\"multiply\", \"none\" or three bytes"},
        {osc + "reserved = 256\n",
         "t.toml:3:12: memory[1].oscillator[1].reserved: must be a byte 0 to 255"},
        {osc + "amplitude_db = -12\namp_init = 0.5\n",
         "t.toml:3:16: memory[1].oscillator[1].amplitude_db: does not match amp_init (change one "
         "and remove the other)"},
        {osc + "amplitude_db = 800\n",
         "t.toml:3:16: memory[1].oscillator[1].amplitude_db: lies beyond single precision"},
        {osc + "number = 5\n", "t.toml:3:1: memory[1].oscillator[1].number: unknown key"},
        {osc + "[[memory.spare]]\nwaveform = \"sine\"\n",
         "t.toml:3:1: memory[1].spare[1].number: a spare record needs its number"},
        {osc + "[[memory.spare]]\nnumber = 1\n",
         "t.toml:4:10: memory[1].spare[1].number: must be a whole number from 2 to 26 (past the "
         "oscillators in use)"},
        {osc + "[[memory.spare]]\nnumber = 3\n[[memory.spare]]\nnumber = 3\n",
         "t.toml:6:10: memory[1].spare[2].number: record 3 is given twice"},
        {osc + "freq_init = 1\nfreq_init = 2\n",
         "t.toml:4:13: freq_init: Error while parsing key-value pair: cannot redefine existing "
         "integer 'freq_init'"},
    };
    for (const auto& c : cases) {
        // Starts from valid memories, so that a parse that fails halfway and has already stored
        // something shows up below.
        TMemPresets presets = StartupPresets();
        try {
            ParseTextPreset(c.text, "t.toml", presets);
            // Reached when the parser accepts the text. The failure does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const TextPresetError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
        EXPECT_TRUE(SameBytes(presets, StartupPresets())) << c.text;
    }
}

// Files are told apart by the last extension, in either case: "a.toml.orv" is binary, and so is
// "toml", which has no extension. Both forms must then load to the same memories.
TEST(TextPreset, TheFormFollowsTheNameAndStandardInputIsToldByItsBytes) {
    EXPECT_EQ(PresetFormOf("a.toml"), PresetForm::Text);
    EXPECT_EQ(PresetFormOf("dir.toml/A.TOML"), PresetForm::Text);
    EXPECT_EQ(PresetFormOf("a.orv"), PresetForm::Binary);
    EXPECT_EQ(PresetFormOf("a.toml.orv"), PresetForm::Binary);
    EXPECT_EQ(PresetFormOf("toml"), PresetForm::Binary);

    test::TempFolder folder;
    TMemPresets presets = StartupPresets();
    // Changes the last memory, so that neither start-up defaults nor a file cut short could pass
    // for a correct load.
    SetMemoryName(presets[3], "vier");
    presets[3].Oscillators[0].WaveIndex = 2;
    SavePresets(folder / "p.toml", presets);
    SavePresets(folder / "p.orv", presets);
    EXPECT_EQ(test::ReadBytes(folder / "p.orv").size(), 7301u);
    for (const char* name : {"p.toml", "p.orv"}) {
        TMemPresets loaded{};
        LoadPresets(folder / name, loaded);
        EXPECT_TRUE(SameBytes(loaded, presets)) << name;
        const auto bytes = test::ReadBytes(folder / name);
        TMemPresets parsed{};
        // The same contents handed over as a string, without opening a file, must give the same
        // memories.
        ParsePresets(std::string(bytes.begin(), bytes.end()), name, parsed);
        EXPECT_TRUE(SameBytes(parsed, presets)) << name;
    }
    TMemPresets untouched = StartupPresets();
    // The byte 0x14 is 20, the length of "ORV Preset File V1.0" after it. The contents open like a
    // binary file but end far too early.
    EXPECT_THROW(ParsePresets(std::string("\x14ORV Preset File V1.0 short"), "s", untouched),
                 WrongFileFormat);
    EXPECT_THROW(LoadPresets(folder / "none.toml", untouched), FileError);
    // One check for both failures above: neither the short contents nor the missing file may alter
    // the caller's memories.
    EXPECT_TRUE(SameBytes(untouched, StartupPresets()));
}

} // namespace
} // namespace orvane
