// SPDX-License-Identifier: GPL-3.0-or-later
// The 24-bit and float WAVE files: their headers, their samples against the
// 16-bit file of the same bank, and whether common tools read them.

#include "engine/run_preparation.h"
#include "files/wave_export.h"
#include "tests/files/reference_mix.h"
#include "tests/files/temp_folder.h"

#include <bit>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::U32At;

// Checks the export's headers and samples byte by byte through small little-endian readers. The
// header tests write no file: they compare fields with a table or with fixed offsets. The sample
// tests render the same seeded bank once per format into a temporary folder and compare the files
// sample by sample, the 16-bit one being the reference. The last two tests hand such files to sox
// and ffprobe, and skip themselves where the tool is missing. The sample offsets 44, 68 and 58 are
// the header lengths in kHeaders, so a changed header length must be changed in both places.
std::uint16_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The three bytes are moved to the top of the word and shifted back down, which copies bit 23 into
// the upper byte. Bytes 00 00 80 make 0x800000, then 0x80000000, and come back as -8388608.
std::int32_t S24At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    const std::uint32_t bits = bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16;
    return static_cast<std::int32_t>(bits << 8) >> 8; // sign from bit 23
}

float F32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // The bits are reinterpreted, not converted: 0x3F800000 reads as 1.0.
    return std::bit_cast<float>(U32At(bytes, offset));
}

// The expected header of one format. The columns hang together: dataAt is 20 + fmtBytes, plus 12
// for the "fact" chunk of the float file, and headerBytes is dataAt + 8. For float that is 20 + 18
// + 12 = 50, and 58.
struct HeaderCase {
    WaveSampleFormat format;
    std::size_t headerBytes;
    std::uint32_t fmtBytes;
    std::uint16_t tag;
    std::uint16_t blockAlign;
    std::uint16_t bits;
    std::size_t dataAt; // offset of the "data" chunk id
};

constexpr HeaderCase kHeaders[] = {
    {WaveSampleFormat::Pcm16, 44, 16, 1, 4, 16, 36},
    {WaveSampleFormat::Pcm24, 68, 40, 0xFFFE, 6, 24, 60},
    {WaveSampleFormat::Float32, 58, 18, 3, 8, 32, 50},
};

TEST(WaveSampleFormat, HeadersHoldTheFieldsOfEachFormat) {
    // Differs from the rate of 96000 passed below, so that swapping the two arguments would show
    // in the size and rate fields.
    const std::uint32_t frames = 48000;
    for (const HeaderCase& c : kHeaders) {
        SCOPED_TRACE(WaveFormatName(c.format));
        const auto h = WaveFileHeaderOf(c.format, frames, 96000);
        // The length is asserted first because the reads below index the bytes without a check of
        // their own.
        ASSERT_EQ(h.size(), c.headerBytes);
        ASSERT_EQ(WaveHeaderBytes(c.format), c.headerBytes);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
        // The RIFF size leaves out its own id and size field, hence the 8. For 16 bits it is 44 -
        // 8 + 4 * 48000 = 192036.
        EXPECT_EQ(U32At(h, 4), c.headerBytes - 8 + c.blockAlign * frames);
        EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(U32At(h, 16), c.fmtBytes);
        EXPECT_EQ(U16At(h, 20), c.tag);
        EXPECT_EQ(U16At(h, 22), 2u);
        EXPECT_EQ(U32At(h, 24), 96000u);
        EXPECT_EQ(U32At(h, 28), 96000u * c.blockAlign);
        EXPECT_EQ(U16At(h, 32), c.blockAlign);
        EXPECT_EQ(U16At(h, 34), c.bits);
        EXPECT_EQ(std::string(h.begin() + c.dataAt, h.begin() + c.dataAt + 4), "data");
        EXPECT_EQ(U32At(h, c.dataAt + 4), c.blockAlign * frames);
    }
    // The 16-bit header is the one the export has always written.
    const auto plain = WaveFileHeaderOf(WaveSampleFormat::Pcm16, 44100, 44100);
    const auto old = WaveFileHeader(44100, 44100);
    EXPECT_EQ(plain, std::vector<std::uint8_t>(old.begin(), old.end()));
}

TEST(WaveSampleFormat, ExtensionsOf24BitAndFloat) {
    const auto pcm24 = WaveFileHeaderOf(WaveSampleFormat::Pcm24, 10, 44100);
    // The 22 bytes are the valid bits (2), the channel mask (4) and the subtype (16). With the 18
    // bytes before them they make the 40-byte fmt chunk.
    EXPECT_EQ(U16At(pcm24, 36), 22u);  // cbSize
    EXPECT_EQ(U16At(pcm24, 38), 24u);  // valid bits
    EXPECT_EQ(U32At(pcm24, 40), 0x3u); // front left, front right
    const std::vector<std::uint8_t> subtypePcm = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                  0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // Bytes 44 to 59 end the fmt chunk; the "data" id follows directly at 60.
    EXPECT_EQ(std::vector<std::uint8_t>(pcm24.begin() + 44, pcm24.begin() + 60), subtypePcm);

    const auto float32 = WaveFileHeaderOf(WaveSampleFormat::Float32, 12345, 44100);
    EXPECT_EQ(U16At(float32, 36), 0u); // cbSize
    // The 18-byte fmt chunk ends at 38, so "fact" stands between it and the data chunk. Its value
    // counts frames, not samples or bytes.
    EXPECT_EQ(std::string(float32.begin() + 38, float32.begin() + 42), "fact");
    EXPECT_EQ(U32At(float32, 42), 4u);
    EXPECT_EQ(U32At(float32, 46), 12345u); // frames
}

TEST(WaveSampleFormat, LargestFrameCountsFitTheSizeFields) {
    struct Case {
        WaveSampleFormat format;
        // The largest count whose RIFF size still fits 32 bits. For 24 bits, 715827872 * 6 + 60 =
        // 4294967292, three below the limit; another frame of 6 bytes would pass it.
        std::int64_t most;
    };
    for (const Case& c :
         {Case{WaveSampleFormat::Pcm16, MaxWaveFrames}, Case{WaveSampleFormat::Pcm24, 715827872},
          Case{WaveSampleFormat::Float32, 536870905}}) {
        SCOPED_TRACE(WaveFormatName(c.format));
        EXPECT_EQ(MaxWaveFramesOf(c.format), c.most);
        const auto h = WaveFileHeaderOf(c.format, static_cast<std::uint32_t>(c.most), 192000);
        // Computed in 64 bits, so that the expected value cannot wrap together with the field it
        // checks.
        const std::int64_t riff = static_cast<std::int64_t>(h.size()) - 8 +
                                  c.most * std::int64_t(WaveFrameBytes(c.format));
        EXPECT_EQ(U32At(h, 4), riff); // no wrap round
        EXPECT_GT(riff + static_cast<std::int64_t>(WaveFrameBytes(c.format)), 0xFFFFFFFFLL)
            << "one more frame would still fit";
        EXPECT_NO_THROW(CheckWaveFrameCount(c.most, c.format));
        EXPECT_THROW(CheckWaveFrameCount(c.most + 1, c.format), WaveDurationError);
    }
}

TEST(WaveSampleFormat, NamesOfTheCommandLine) {
    for (WaveSampleFormat format : kWaveSampleFormats)
        EXPECT_EQ(WaveFormatNamed(WaveFormatName(format)), format);
    EXPECT_EQ(WaveFormatName(WaveSampleFormat::Pcm24), "s24");
    EXPECT_FALSE(WaveFormatNamed("s32"));
    EXPECT_FALSE(WaveFormatNamed(""));
}

// A sweep and a fixed tone, the tone louder than full scale when `overdrive`.
EngineState ExportBank(bool overdrive) {
    // The fixed seed and settings make every call return the same state, which is what lets files
    // from separate calls be compared sample by sample. The fields are set before PrepareRun,
    // which prepares the run from them; 0.25 s at 48000 Hz is 12000 frames.
    EngineState s{.Random = UniformRandom(5)};
    FillStartupBank(s.OscBank);
    s.OscCount = 2;
    s.SampleRate = 48000;
    s.OscBank[0].FreqInit = 200.0f;
    s.OscBank[0].FreqFinal = 9000.0f;
    s.OscBank[0].AmpInit = 0.7f;
    s.OscBank[1].FreqInit = s.OscBank[1].FreqFinal = 1234.0f;
    s.OscBank[1].AmpInit = overdrive ? 3.0f : 0.3f;
    // Leaves the left channel to the sweep alone; the overdrive test therefore looks at the right
    // one.
    s.OscBank[1].LeftOn = false;
    PrepareRun(s, 0.25);
    return s;
}

// The bank's file in every format.
struct Files {
    std::vector<std::uint8_t> pcm16, pcm24, float32;
};

Files WriteAll(const TempFolder& folder, bool overdrive, bool precise) {
    Files files;
    // The order must be that of kWaveSampleFormats, since one index picks both the format and the
    // vector it is read into.
    std::vector<std::uint8_t>* out[] = {&files.pcm16, &files.pcm24, &files.float32};
    for (int i = 0; i < 3; ++i) {
        // A fresh state for each file, so that no export starts from what an earlier one left
        // behind.
        EngineState s = ExportBank(overdrive);
        s.PreciseSynthesis = precise;
        const auto path = folder / (std::string(WaveFormatName(kWaveSampleFormats[i])) + ".wav");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the files.
        EXPECT_EQ(WriteWaveData(s, path, {}, {}, kWaveSampleFormats[i]),
                  WaveExportResult::Completed);
        *out[i] = ReadBytes(path);
    }
    return files;
}

TEST(WaveSampleFormat, FullScaleMeansTheSameLevelInEveryFile) {
    TempFolder folder;
    for (bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "single precision");
        const Files f = WriteAll(folder, false, precise);
        const std::size_t samples = 2 * 12000;
        ASSERT_EQ(f.pcm16.size(), 44 + 2 * samples);
        ASSERT_EQ(f.pcm24.size(), 68 + 3 * samples);
        ASSERT_EQ(f.float32.size(), 58 + 4 * samples);
        // Largest differences, in 16-bit steps. Rounding to 16 bits accounts for up to 0.5; the
        // rest of the 0.51 allowed leaves room for the 24-bit file's own rounding, about 0.002,
        // and for float error.
        double worst24 = 0, worstFloat = 0, finer = 0;
        for (std::size_t i = 0; i < samples; ++i) {
            const double s16 = static_cast<std::int16_t>(U16At(f.pcm16, 44 + 2 * i));
            // Brings both full scales to 32767, so 8388607 in the 24-bit file and 1.0 in the float
            // file compare equal to the 16-bit maximum.
            const double s24 = S24At(f.pcm24, 68 + 3 * i) * 32767.0 / 8388607.0;
            const double sf = F32At(f.float32, 58 + 4 * i) * 32767.0;
            worst24 = std::max(worst24, std::fabs(s24 - s16));
            worstFloat = std::max(worstFloat, std::fabs(sf - s16));
            // Distance from the nearest whole 16-bit step. It would stay near 0 if the 24-bit
            // samples were merely scaled up from 16-bit ones.
            finer = std::max(finer, std::fabs(s24 - std::nearbyint(s24)));
        }
        // Each is the same sum, rounded to its own step.
        EXPECT_LE(worst24, 0.51);
        EXPECT_LE(worstFloat, 0.51);
        EXPECT_GT(finer, 0.1) << "the 24-bit file carries more than the 16-bit samples";
    }
}

TEST(WaveSampleFormat, AboveFullScale24BitsSaturateAndFloatDoesNot) {
    TempFolder folder;
    const Files f = WriteAll(folder, true, false);
    std::int32_t high24 = 0, low24 = 0;
    float highFloat = 0;
    int high16 = 0;
    for (std::size_t i = 1; i < 2 * 12000; i += 2) { // the right channel: 0.7 + 3.0 of 2
        high16 = std::max<int>(high16, static_cast<std::int16_t>(U16At(f.pcm16, 44 + 2 * i)));
        high24 = std::max(high24, S24At(f.pcm24, 68 + 3 * i));
        low24 = std::min(low24, S24At(f.pcm24, 68 + 3 * i));
        highFloat = std::max(highFloat, F32At(f.float32, 58 + 4 * i));
    }
    EXPECT_EQ(high16, 32767);
    EXPECT_EQ(high24, 8388607);
    // The negative limit lies one step beyond the negated positive one, so clipping uses the whole
    // 24-bit range.
    EXPECT_EQ(low24, -8388608);
    EXPECT_GT(highFloat, 1.6f);
    // The two amplitudes over two oscillators give at most (0.7 + 3.0) / 2 = 1.85. Exceeding 1.6
    // shows that the float file was not clipped at 1.0.
    EXPECT_LE(highFloat, 1.85f);
}

// What a command prints; empty when it cannot be run.
std::string OutputOf(const std::string& command) {
    // The command goes through the shell, so callers quote paths themselves. Error output is
    // dropped and the exit status ignored: a failing command yields whatever it had printed.
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    ::pclose(pipe);
    return text;
}

bool Installed(const char* tool) {
    // The shell's "command -v" prints something only for a command it can find.
    return !OutputOf(std::string("command -v ") + tool).empty();
}

TEST(WaveSampleFormat, SoxReadsEveryFormat) {
    if (!Installed("sox"))
        GTEST_SKIP() << "sox is not installed (scripts/setup.sh installs it)";
    TempFolder folder;
    // Only the files on disk matter here; the bytes read back are dropped.
    WriteAll(folder, false, false);
    struct Expected {
        WaveSampleFormat format;
        const char* bits;
        const char* encoding;
    };
    for (const Expected& e : {Expected{WaveSampleFormat::Pcm16, "16", "Signed Integer PCM"},
                              Expected{WaveSampleFormat::Pcm24, "24", "Signed Integer PCM"},
                              Expected{WaveSampleFormat::Float32, "32", "Floating Point PCM"}}) {
        const std::string file =
            (folder / (std::string(WaveFormatName(e.format)) + ".wav")).string();
        SCOPED_TRACE(file);
        // Asks sox for one property and strips the line end, so that the answer can be compared
        // exactly.
        auto info = [&](const char* option) {
            std::string text = OutputOf("sox --i " + std::string(option) + " '" + file + "'");
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            return text;
        };
        EXPECT_EQ(info("-r"), "48000");
        EXPECT_EQ(info("-c"), "2");
        EXPECT_EQ(info("-s"), "12000");
        EXPECT_EQ(info("-b"), e.bits);
        EXPECT_EQ(info("-e"), e.encoding);
    }
}

TEST(WaveSampleFormat, FfprobeReadsEveryFormat) {
    if (!Installed("ffprobe"))
        GTEST_SKIP() << "ffprobe is not installed (Debian's ffmpeg package has it)";
    TempFolder folder;
    WriteAll(folder, false, false);
    struct Expected {
        WaveSampleFormat format;
        const char* codec;
    };
    for (const Expected& e : {Expected{WaveSampleFormat::Pcm16, "pcm_s16le"},
                              Expected{WaveSampleFormat::Pcm24, "pcm_s24le"},
                              Expected{WaveSampleFormat::Float32, "pcm_f32le"}}) {
        const std::string file =
            (folder / (std::string(WaveFormatName(e.format)) + ".wav")).string();
        SCOPED_TRACE(file);
        // Prints one key=value pair per line, in an order the checks do not depend on. For these
        // files duration_ts counts frames, so 0.25 s gives 12000.
        const std::string text =
            OutputOf("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,"
                     "duration_ts -of default=noprint_wrappers=1 '" +
                     file + "'");
        EXPECT_NE(text.find(std::string("codec_name=") + e.codec), std::string::npos) << text;
        EXPECT_NE(text.find("sample_rate=48000"), std::string::npos) << text;
        EXPECT_NE(text.find("channels=2"), std::string::npos) << text;
        EXPECT_NE(text.find("duration_ts=12000"), std::string::npos) << text;
    }
}

} // namespace
} // namespace orvane
