// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli analyze as a script uses it: WAVE files it writes itself and
// files made here byte by byte (mono float, 24-bit, not a WAVE file at all),
// the preset form without a file, and the JSON keys scripts read.

#include "tests/files/temp_folder.h"
#include "tests/tools/cli_path.h"
#include "tests/tools/run_process.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::ProcessResult;
using test::TempFolder;
using test::WriteBytes;

using test::kCli;

// Runs orvane-cli as a separate process and checks its exit code, its text and its JSON. Input
// comes from the tool's own render command, from a preset, or from WAVE files built in memory,
// where PutLe appends the lowest bytes of a number in little-endian order whatever the host's own
// order is. The expected levels follow from the signals, so a change in mixing, scaling or clip
// counting shows up as a different number. The refused inputs run through one parameterised test
// at the end.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A WAVE file: format tag, channels, bits, and the data bytes, with a chunk
// the reader must skip before the data.
std::vector<std::uint8_t> WaveBytes(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                                    std::uint32_t rate, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out;
    out.reserve(48 + data.size());
    const auto text = [&](const char* s) { out.insert(out.end(), s, s + 4); };
    text("RIFF");
    // The RIFF size counts what follows this field: 4 for WAVE, 24 for the format chunk, 12 for
    // LIST and 8 for the data header. With 60 data bytes that is 108, in a file of 116.
    PutLe(out, static_cast<std::uint32_t>(4 + 24 + 12 + 8 + data.size()), 4);
    text("WAVE");
    text("fmt ");
    PutLe(out, 16, 4);
    PutLe(out, tag, 2);
    PutLe(out, channels, 2);
    PutLe(out, rate, 4);
    // Bytes per second, then bytes per frame: mono 32-bit float at 44100 Hz gives 176400 and 4.
    PutLe(out, rate * channels * bits / 8, 4);
    PutLe(out, channels * bits / 8, 2);
    PutLe(out, bits, 2);
    text("LIST");
    PutLe(out, 4, 4);
    text("INFO");
    text("data");
    PutLe(out, static_cast<std::uint32_t>(data.size()), 4);
    // RIFF pads chunks to an even length and no pad byte is added here, so the data must have an
    // even number of bytes.
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// One second of a mono float sine at 1 kHz and -6 dBFS, 8 samples pushed past full scale.
std::vector<std::uint8_t> FloatSineData(std::uint32_t rate) {
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 0; i < rate; ++i) {
        float s = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / rate));
        // The first 8 samples alternate between 1.0 and -1.25. Both count as clipped, since
        // reaching full scale is enough, and 1.25 sets the file's peak: 20 * log10(1.25) = 1.94
        // dBFS.
        if (i < 8)
            s = i % 2 ? -1.25f : 1.0f;
        std::uint32_t bits;
        // Copies the float's bit pattern into an integer so that PutLe can write it byte by byte;
        // a cast would convert the value instead.
        std::memcpy(&bits, &s, 4);
        PutLe(data, bits, 4);
    }
    return data;
}

// A header that ends before its data chunk.
std::vector<std::uint8_t> WithoutDataChunk() {
    std::vector<std::uint8_t> bytes = WaveBytes(1, 2, 16, 8000, {});
    // With no data bytes the last 8 are the data chunk's name and size, so cutting them leaves a
    // file that ends after LIST. The format chunk stays valid, which leaves the absent data as the
    // reason for refusal.
    bytes.resize(bytes.size() - 8);
    return bytes;
}

// The WAVE files and the folder handed to RunProcess are kept apart, so a test can check each for
// leftovers. GoogleTest builds a new fixture object, and with it both folders, for each test.
class OrvaneCliAnalyze : public ::testing::Test {
protected:
    TempFolder files;
    TempFolder logs;
    ProcessResult Run(const std::vector<std::string>& args) {
        return test::RunProcess(kCli, args, logs.Path());
    }
};

TEST_F(OrvaneCliAnalyze, ARenderedToneReadsItsLevelAndFrequency) {
    const std::string wav = (files / "tone.wav").string();
    ASSERT_EQ(Run({"render", "--osc", "sine 1000 -6dB", "--osc", "sine 3000 -6dB right", "--rate",
                   "48000", "--duration", "2", "-o", wav})
                  .exitCode,
              0);
    const ProcessResult r = Run({"analyze", wav});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Two oscillators: each at half the mix, -6 dB below that in its field.
    const std::regex table(R"(.*: 48000 Hz, 96000 frames \(2\.000 s\)
left: peak -12\.02 dBFS, RMS -15\.03 dBFS, 0 clipped
  100\d\.\d Hz  -12\.02 dBFS
right: peak -8\.\d\d dBFS, RMS -12\.02 dBFS, 0 clipped
(  (100\d|300\d)\.\d Hz  -12\.02 dBFS
){2})");
    // regex_match has to cover the whole output, so an additional line or peak fails the test too.
    EXPECT_TRUE(std::regex_match(r.out, table)) << r.out;

    const ProcessResult json = Run({"analyze", "--json", wav});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // The optional comma lets one group match both peaks of the right channel, the first with a
    // comma after it and the last without.
    const std::regex shape(
        R"(\{"rate":48000,"frames":96000,"channels":\[\{"peak_dbfs":-12\.0\d\d,"rms_dbfs":-15\.0\d\d,"clipped":0,"peaks":\[\{"frequency_hz":100\d\.\d\d,"level_dbfs":-12\.0\d\d\}\]\},\{"peak_dbfs":-\d+\.\d+,"rms_dbfs":-\d+\.\d+,"clipped":0,"peaks":\[(\{"frequency_hz":\d+\.\d\d,"level_dbfs":-\d+\.\d+\},?){2}\]\}\]\}\n)");
    EXPECT_TRUE(std::regex_match(json.out, shape)) << json.out;
}

TEST_F(OrvaneCliAnalyze, AMonoFloatFileCountsItsClippedSamples) {
    // Format tag 3 is IEEE float; tag 1, used for the refused files below, is integer PCM.
    WriteBytes(files / "mono.wav", WaveBytes(3, 1, 32, 44100, FloatSineData(44100)));
    const ProcessResult r = Run({"analyze", (files / "mono.wav").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("mono: peak 1.94 dBFS"), std::string::npos) << r.out; // the -1.25
    EXPECT_NE(r.out.find(", 8 clipped"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1000.0 Hz  -6.0"), std::string::npos) << r.out;
}

// The same bank written in each sample format reads the same levels. A square
// wave at full scale reaches the positive limit of 16 and 24 bits (its
// negative half stays one step above the negative limit, as full scale is
// 32767 and 8388607), and +1.0 and -1.0 in float.
TEST_F(OrvaneCliAnalyze, EverySampleFormatReadsTheSameLevels) {
    for (const char* format : {"s16", "s24", "f32"}) {
        SCOPED_TRACE(format);
        const std::string quiet = (files / (std::string("quiet-") + format + ".wav")).string();
        ASSERT_EQ(Run({"render", "--osc", "sine 1000 -6dB", "--rate", "48000", "--duration", "1",
                       "--format", format, "-o", quiet})
                      .exitCode,
                  0);
        const ProcessResult r = Run({"analyze", quiet});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A single oscillator is not halved in the mix, so the peak is the -6 dB asked for and the
        // RMS lies 3.01 dB lower. All three formats must give this same text.
        EXPECT_NE(r.out.find("left: peak -6.00 dBFS, RMS -9.01 dBFS, 0 clipped\n"
                             "  1000.3 Hz  -6.00 dBFS\n"),
                  std::string::npos)
            << r.out;
    }
    std::vector<std::string> loudOut;
    for (const char* format : {"s16", "s24", "f32"}) {
        const std::string loud = (files / (std::string("loud-") + format + ".wav")).string();
        ASSERT_EQ(Run({"render", "--osc", "square 1000", "--rate", "48000", "--duration", "1",
                       "--format", format, "-o", loud})
                      .exitCode,
                  0);
        const ProcessResult r = Run({"analyze", loud});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        loudOut.push_back(r.out);
    }
    // Only the positive half of the square wave counts as clipped in the integer formats, about
    // half of the 48000 samples. The minus sign in -0.00 belongs to a level just under full scale:
    // 32767/32768 is about -0.0003 dB.
    EXPECT_NE(loudOut[0].find("left: peak -0.00 dBFS, RMS -0.00 dBFS, 24001 clipped"),
              std::string::npos)
        << loudOut[0];
    EXPECT_NE(loudOut[1].find("left: peak -0.00 dBFS, RMS -0.00 dBFS, 24001 clipped"),
              std::string::npos)
        << loudOut[1];
    // Float holds both +1.0 and -1.0 exactly, so every sample of the second counts and the level
    // is a plain 0.00.
    EXPECT_NE(loudOut[2].find("left: peak 0.00 dBFS, RMS 0.00 dBFS, 48000 clipped"),
              std::string::npos)
        << loudOut[2];
}

TEST_F(OrvaneCliAnalyze, APresetIsAnalysedWithoutWritingAFile) {
    const ProcessResult r =
        Run({"analyze", "--json", std::string(ORVANE_SOURCE_DIR) + "/examples/channel-check.toml",
             "--rate", "22050", "--duration", "0,5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Finding the text at position 0 makes this a prefix check. The duration was given with a
    // decimal comma, and half a second at 22050 Hz is 11025 frames; a comma read as the end of the
    // number would give 0. The silent channel checked next reports -200 dBFS, as JSON has no way
    // to write minus infinity.
    EXPECT_EQ(r.out.rfind(R"({"rate":22050,"frames":11025,)", 0), 0u) << r.out;
    // Memory 1 of the channel check plays in the left channel only.
    EXPECT_NE(
        r.out.find(R"(},{"peak_dbfs":-200.000,"rms_dbfs":-200.000,"clipped":0,"peaks":[]}]})"),
        std::string::npos)
        << r.out;
    EXPECT_TRUE(logs.Entries().empty() && files.Entries().empty());
}

// One input that analyze must refuse: the label names it in test output, and the message is text
// that must occur in the error output.
struct RefusedCase {
    const char* label;
    std::vector<std::uint8_t> bytes;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.label;
}

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class OrvaneCliAnalyzeRefuses : public OrvaneCliAnalyze,
                                public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(OrvaneCliAnalyzeRefuses, WithOneLineAndExitThree) {
    WriteBytes(files / "in.wav", GetParam().bytes);
    const ProcessResult r = Run({"analyze", (files / "in.wav").string()});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // The first line break must also be the last character, so the error is exactly one line. For
    // empty output both sides would equal npos, a case the message check above rules out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_TRUE(r.out.empty());
}

// The 60 data bytes are whole frames in both PCM cases, 30 of 2 bytes and 5 of 12, so the bit
// depth or the channel count is the only thing to refuse.
INSTANTIATE_TEST_SUITE_P(
    Files, OrvaneCliAnalyzeRefuses,
    ::testing::Values(
        RefusedCase{
            "text", {'h', 'e', 'l', 'l', 'o', '\n'}, "not a WAVE file (no RIFF/WAVE header)"},
        RefusedCase{"8-bit", WaveBytes(1, 2, 8, 44100, std::vector<std::uint8_t>(60, 0)),
                    "8-bit PCM is not read (16-bit and 24-bit PCM and 32-bit float are)"},
        RefusedCase{"six channels", WaveBytes(1, 6, 16, 44100, std::vector<std::uint8_t>(60, 0)),
                    "6 channels are not read (mono and stereo are)"},
        RefusedCase{"no data", WithoutDataChunk(), "not a WAVE file (no data chunk)"}));

TEST_F(OrvaneCliAnalyze, AMissingFileAndBankOptionsForAWaveFileAreRefused) {
    const ProcessResult missing = Run({"analyze", (files / "none.wav").string()});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
    // The file is missing here as well, so exit code 2 instead of 3 shows that the misplaced
    // option is reported ahead of the file.
    const ProcessResult rate = Run({"analyze", (files / "none.wav").string(), "--rate", "8000"});
    EXPECT_EQ(rate.exitCode, 2);
    EXPECT_NE(rate.err.find("--rate belongs to a preset file"), std::string::npos) << rate.err;
}

} // namespace
} // namespace orvane
