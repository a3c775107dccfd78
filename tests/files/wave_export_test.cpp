// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/wave_export.h"
#include "tests/files/reference_mix.h"
#include "tests/files/temp_folder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvane {
namespace {

using test::ReadBytes;
using test::RefFrame;
using test::RefSine;
using test::SampleAt;
using test::TempFolder;
using test::U32At;
using test::WriteBytes;

// A bank of sine oscillators prepared by hand for a run of `frames` frames, and
// the same oscillators for the reference model.
struct SmallBank {
    // The values are given by position, so they must follow the member order of EngineState. What
    // the constructor does not set stays as it is here, such as the bank records past the last
    // oscillator.
    EngineState state{{}, 0, 0, 0, 0, {}, UniformRandom(1)};
    // The model's own oscillators. RefFrame changes their phase and omega, so they serve for one
    // pass over the frames.
    std::vector<RefSine> ref;

    // The run-time values come from RefPrepare and are copied into the engine's records, so both
    // sides start from identical floats and a difference in the samples points to the mix, not to
    // the preparation. There must be no more oscillators than the bank has records.
    SmallBank(std::vector<RefSine> oscs, std::int32_t rate, std::int32_t frames)
        : ref(std::move(oscs)) {
        // Must come before the copying below, which reads omega, phase and sweepAdd. It divides by
        // frames - 1, so frames must not be 1. For 440 to 3000 Hz over 25001 frames, sweepAdd is
        // 2560 * 2 pi / 25000, about 0.643 per frame.
        test::RefPrepare(ref, frames);
        state.SampleRate = rate;
        state.PeriodSamples = frames;
        state.OscCount = static_cast<std::int32_t>(ref.size());
        for (std::size_t k = 0; k < ref.size(); ++k) {
            TOscillator& o = state.OscBank[k];
            o.FreqInit = static_cast<float>(ref[k].freqInit);
            o.FreqFinal = static_cast<float>(ref[k].freqFinal);
            o.ModeIndependent = true;
            o.LeftOn = ref[k].left;
            o.RightOn = ref[k].right;
            o.PhaseDeg = static_cast<float>(ref[k].phaseDeg);
            o.WaveIndex = 0;
            o.AmpInit = ref[k].amp;
            o.AmpFinal = 1.0f;
            o.Omega = ref[k].omega;
            // A factor of 1 leaves the sweep to SweepAdd alone, as in the model, where omega is
            // multiplied by 1.0 and then increased.
            o.SweepMul = 1.0f;
            o.SweepAdd = ref[k].sweepAdd;
            // In radians, unlike PhaseDeg: 90 degrees becomes about 1.5708.
            o.Phase = ref[k].phase;
            o.Amp = 1.0f;
        }
    }
};

// A frame is 4 bytes, two channels of 16 bits, so 44100 frames make 176400 data bytes. The RIFF
// size adds the 36 header bytes that follow its own field. Numbers are stored low byte first:
// 176400 is 0x2B110, written 10 B1 02 00.
TEST(WaveHeader, HoldsTheSizesOfOneSecondAt44100) {
    const auto h = WaveFileHeader(44100, 44100);
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F',  'F',  0x34, 0xB1, 0x02, 0x00, // 176436
        'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  16,   0,    0,    0,
        1,    0,    2,    0,    0x44, 0xAC, 0x00, 0x00, // 44100
        0x10, 0xB1, 0x02, 0x00,                         // 176400 bytes per second
        4,    0,    16,   0,    'd',  'a',  't',  'a',  0x10, 0xB1, 0x02, 0x00}; // data 176400
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.end()), expected);
}

// 1073741814 * 4 + 36 = 4294967292 still fits in 32 bits; one more frame would give 4294967296 and
// wrap to 0. Frame count and rate differ here, so swapped arguments would be noticed, which the
// test above cannot do.
TEST(WaveHeader, SizesAtTheLargestFrameCount) {
    const auto h = WaveFileHeader(1073741814u, 96000);
    const std::vector<std::uint8_t> bytes(h.begin(), h.end());
    EXPECT_EQ(U32At(bytes, 4), 4294967292u);
    EXPECT_EQ(U32At(bytes, 40), 4294967256u);
    EXPECT_EQ(U32At(bytes, 24), 96000u);
    EXPECT_EQ(U32At(bytes, 28), 384000u);
}

// Compares each sample exactly with the reference model. That works because the model rounds to
// float after every stored step; a tolerance would hide a changed order of rounding.
TEST(WaveExport, WritesTheFramesOfTheMixLeftThenRight) {
    TempFolder folder;
    const auto path = folder / "mix.wav";
    // A sweep, and a fixed tone off on the left at another phase and amplitude.
    SmallBank bank(
        {RefSine{440, 3000, 0, 1.0f, true, true}, RefSine{1000, 1000, 90, 0.5f, false, true}},
        22050, 25001);
    ASSERT_EQ(WriteWaveData(bank.state, path), WaveExportResult::Completed);
    const auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 4u * 25001u);
    EXPECT_EQ(U32At(bytes, 4), 36u + 4u * 25001u);
    EXPECT_EQ(U32At(bytes, 24), 22050u);
    EXPECT_EQ(U32At(bytes, 40), 4u * 25001u);
    int mismatches = 0;
    // The model carries phase and omega from frame to frame, so RefFrame must run exactly once per
    // frame and in order, before the comparison.
    for (std::size_t k = 0; k < 25001; ++k) {
        std::int16_t l = 0;
        std::int16_t r = 0;
        RefFrame(bank.ref, 22050, l, r);
        if (SampleAt(bytes, 44 + 4 * k) != l || SampleAt(bytes, 46 + 4 * k) != r) {
            ADD_FAILURE() << "frame " << k << ": " << SampleAt(bytes, 44 + 4 * k) << "/"
                          << SampleAt(bytes, 46 + 4 * k) << " expected " << l << "/" << r;
            // Stops at the sixth wrong frame: once the phase is off, thousands of later frames
            // would fail too.
            if (++mismatches > 5)
                break;
        }
    }
    EXPECT_EQ(bank.state.SampleCounter, 25001) << "one step per frame";
    // The finished file stands alone in the folder, so no temporary file was left beside it.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"mix.wav"});
}

TEST(WaveExport, ASingleSineFollowsTheIdealCurve) {
    // Frame k of a 1 kHz sine at 0 dBFS sounds at phase 2 pi f (k + 1) / rate:
    // the phase moves before the first sample. Over these ten cycles the float
    // phase drifts by at most a unit or two; a frame out of step is thousands off.
    TempFolder folder;
    const auto path = folder / "sine.wav";
    // One cycle is 48 frames at this rate, so 480 frames hold the ten cycles.
    SmallBank bank({RefSine{1000, 1000}}, 48000, 480);
    ASSERT_EQ(WriteWaveData(bank.state, path), WaveExportResult::Completed);
    const auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 4u * 480u);
    for (std::size_t k = 0; k < 480; ++k) {
        const long double phase = 2.0L * 3.14159265358979323846264338327950288L * 1000.0L *
                                  static_cast<long double>(k + 1) / 48000.0L;
        const long double ideal = 32767.0L * std::sin(phase);
        ASSERT_NEAR(SampleAt(bytes, 44 + 4 * k), static_cast<double>(ideal), 2.0) << k;
        // The oscillator is on at both sides with one amplitude, and the phase advances once per
        // frame, not once per channel, so both samples are equal.
        ASSERT_EQ(SampleAt(bytes, 44 + 4 * k), SampleAt(bytes, 46 + 4 * k)) << k;
    }
    EXPECT_EQ(SampleAt(bytes, 44), 4277); // 32767 sin(2 pi / 48), by hand
}

// The callback runs before frames 0, 10000 and 20000. Of 25000 frames these are 0, 40 and 80
// percent; there is no closing call with 100.
TEST(WaveExport, ReportsProgressEveryTenThousandFrames) {
    TempFolder folder;
    SmallBank bank({RefSine{}}, 22050, 25000);
    std::vector<int> percents;
    std::vector<std::int32_t> counters;
    // Returning true lets the export go on. The lambda reads the state that is being exported, so
    // the counter shows how many frames were done at the time of each call.
    const auto result = WriteWaveData(bank.state, folder / "p.wav", [&](int percent) {
        percents.push_back(percent);
        counters.push_back(bank.state.SampleCounter);
        return true;
    });
    EXPECT_EQ(result, WaveExportResult::Completed);
    EXPECT_EQ(percents, (std::vector<int>{0, 40, 80}));
    EXPECT_EQ(counters, (std::vector<std::int32_t>{0, 10000, 20000}));
}

TEST(WaveExport, CancelKeepsTheEarlierFileAndRemovesTheUnfinishedOne) {
    TempFolder folder;
    const auto path = folder / "keep.wav";
    WriteBytes(path, {9, 8, 7});
    // Long enough for a third call at frame 20000, so a count of two proves that the export
    // stopped.
    SmallBank bank({RefSine{}}, 22050, 30000);
    int calls = 0;
    // True on the first call and false on the second, which cancels after 10000 frames, when part
    // of the new file already exists.
    const auto result = WriteWaveData(bank.state, path, [&](int) { return ++calls < 2; });
    EXPECT_EQ(result, WaveExportResult::Cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"keep.wav"});
}

TEST(WaveExport, ReplacesAnEarlierFileWhenComplete) {
    TempFolder folder;
    const auto path = folder / "old.wav";
    // Much longer than the new file of 44 + 4 * 100 = 444 bytes, so old bytes left at the end
    // would show in the size.
    WriteBytes(path, std::vector<std::uint8_t>(100000, 1));
    SmallBank bank({RefSine{}}, 8000, 100);
    ASSERT_EQ(WriteWaveData(bank.state, path), WaveExportResult::Completed);
    EXPECT_EQ(std::filesystem::file_size(path), 444u);
}

// Runs body in a child process and returns its exit status, so that limits and
// a changed user do not reach the test process.
template <typename Body> int InChild(Body body) {
    // The child leaves through _exit, which runs no destructors of the parent's objects: otherwise
    // it would delete the TempFolder that the parent still checks.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 100, distinct from the codes 1 to 4 of a failed check and 50
    // for a limit or user that could not be set.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// 0: WaveWriteError with the message, earlier file intact, nothing left over.
int ExportExpectingWriteError(const TempFolder& folder, const std::filesystem::path& path,
                              std::int32_t frames) {
    SmallBank bank({RefSine{}}, 22050, frames);
    try {
        WriteWaveData(bank.state, path);
        // The codes tell the failed check apart, since a child can hand back no more than a small
        // number: 1 no error, 2 another message, 3 the earlier file changed, 4 other entries in
        // the folder.
        return 1;
    } catch (const WaveWriteError& e) {
        if (std::string(e.what()) != "Schreibfehler, kann Datei nicht speichern.")
            return 2;
    }
    if (ReadBytes(folder / "earlier.wav") != std::vector<std::uint8_t>{5, 5, 5})
        return 3;
    if (folder.Entries() != std::vector<std::string>{"earlier.wav"})
        return 4;
    return 0;
}

TEST(WaveExport, AFolderThatCannotBeWrittenGivesTheWriteErrorAndKeepsTheEarlierFile) {
    TempFolder folder;
    WriteBytes(folder / "earlier.wav", {5, 5, 5});
    // Set after the earlier file is written, as nothing can be created here afterwards. Others
    // keep read and search rights because the child may run as another user and still has to list
    // the folder. TempFolder restores the owner's rights before removing it.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    // As root permissions do not hold: write as an ordinary user instead.
    const int status = InChild([&] {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 50;
        return ExportExpectingWriteError(folder, folder / "earlier.wav", 1000);
    });
    EXPECT_EQ(status, 0);
}

TEST(WaveExport, AWriteThatFailsMidwayKeepsTheEarlierFile) {
    TempFolder folder;
    WriteBytes(folder / "earlier.wav", {5, 5, 5});
    // A file size limit of 100 kB makes a write fail after the first chunks.
    const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft and the hard limit. With SIGXFSZ ignored, a write beyond them fails with an
        // error instead of ending the child.
        const rlimit limit{100000, 100000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 50;
        // 200000 frames need 800044 bytes, eight times the limit.
        return ExportExpectingWriteError(folder, folder / "earlier.wav", 200000);
    });
    EXPECT_EQ(status, 0);
}

// An output file that cannot even be created is reported with the same exception type as a write
// that fails later.
TEST(WaveExport, AMissingFolderGivesTheWriteError) {
    TempFolder folder;
    SmallBank bank({RefSine{}}, 22050, 100);
    EXPECT_THROW(WriteWaveData(bank.state, folder / "none" / "x.wav"), WaveWriteError);
}

TEST(WaveExport, RefusesFrameCountsTheFormatCannotHoldBeforeWriting) {
    TempFolder folder;
    const auto path = folder / "neg.wav";
    SmallBank bank({RefSine{}}, 22050, 100);
    // Set after the constructor, so the model was prepared with a valid count and the export alone
    // sees the negative one.
    bank.state.PeriodSamples = -22050;
    EXPECT_THROW(WriteWaveData(bank.state, path), WaveDurationError);
    // An empty folder shows that the count is checked before any file is created.
    EXPECT_TRUE(folder.Entries().empty());

    EXPECT_NO_THROW(CheckWaveFrameCount(0));
    // The largest count whose RIFF size fits in 32 bits, as in the header test; the next one is
    // refused.
    EXPECT_NO_THROW(CheckWaveFrameCount(1073741814));
    EXPECT_THROW(CheckWaveFrameCount(1073741815), WaveDurationError);
    EXPECT_THROW(CheckWaveFrameCount(-1), WaveDurationError);
    // Durations far out of range and NaN must still turn into a count that the check refuses, not
    // into one that happens to look valid.
    EXPECT_THROW(CheckWaveFrameCount(PeriodFrameCount(1e300, 96000)), WaveDurationError);
    EXPECT_THROW(CheckWaveFrameCount(PeriodFrameCount(-1e300, 96000)), WaveDurationError);
    EXPECT_THROW(CheckWaveFrameCount(PeriodFrameCount(std::nan(""), 96000)), WaveDurationError);
}

// Ties go to the even neighbour: 1.5 and 2.5 both give 2, and -0.5 * 3 = -1.5 gives -2. The last
// product is just below 1073741816, so cutting off the fraction would give one less. That count is
// over the limit, yet it is returned: refusing it is left to CheckWaveFrameCount.
TEST(WaveExport, PeriodFrameCountRoundsHalfToEven) {
    EXPECT_EQ(PeriodFrameCount(0.5, 22050), 11025);
    EXPECT_EQ(PeriodFrameCount(1.5, 1), 2);
    EXPECT_EQ(PeriodFrameCount(2.5, 1), 2);
    EXPECT_EQ(PeriodFrameCount(-0.5, 3), -2);
    EXPECT_EQ(PeriodFrameCount(11184.810583333, 96000), 1073741816);
}

TEST(WaveExport, DefaultFileNameKeepsTheDurationAsTyped) {
    struct Case {
        std::int32_t count;
        const char* duration;
        const char* name;
    };
    // The duration is inserted as text, never parsed: comma, trailing zero and spaces survive, so
    // " 2 " yields two spaces on each side, and an empty duration leaves two spaces in a row.
    for (const Case& c : {Case{3, "1", "Signal 3 Oszillatoren 1 Sekunden.wav"},
                          Case{3, "0,5", "Signal 3 Oszillatoren 0,5 Sekunden.wav"},
                          Case{25, "0.50", "Signal 25 Oszillatoren 0.50 Sekunden.wav"},
                          Case{1, " 2 ", "Signal 1 Oszillatoren  2  Sekunden.wav"},
                          Case{2, "", "Signal 2 Oszillatoren  Sekunden.wav"}})
        EXPECT_EQ(DefaultWaveFileName(c.count, c.duration), c.name) << c.duration;
}

} // namespace
} // namespace orvane
