// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvane_version.h"
#include "tests/files/reference_mix.h"
#include "tests/files/temp_folder.h"
#include "tests/tools/cli_path.h"
#include "tests/tools/preset_bytes.h"
#include "tests/tools/run_process.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvane {
namespace {

using test::PresetFile;
using test::PresetMemory;
using test::ProcessResult;
using test::ReadBytes;
using test::RefFrame;
using test::RefSine;
using test::SampleAt;
using test::TempFolder;
using test::U32At;
using test::WriteBytes;

using test::kCli;

// The tool's targets and presets live in `files`, its captured output in `logs`. They are kept
// apart because some tests compare the full listing of `files` to prove that nothing was left
// behind.
class OrvaneCli : public ::testing::Test {
protected:
    TempFolder files;
    TempFolder logs;

    ProcessResult Run(const std::vector<std::string>& args) {
        return test::RunProcess(kCli, args, logs.Path());
    }

    // Writes a bank of four memories, which --memory counts from 1. The sines of "zwei" are
    // repeated as the model in RendersTheRecalledMemoryAsTheWindowWould, so both places must
    // change together. The loud fourth memory is the one the bank_fault case renders to provoke an
    // overflow.
    std::filesystem::path WritePreset() {
        const auto path = files / "bank.orv";
        WriteBytes(path, PresetFile({
                             {{RefSine{1000, 1000}}, "eins"},
                             {{RefSine{300, 2500, 30, 0.5f, true, true},
                               RefSine{1200, 1200, 0, 1.0f, false, true},
                               RefSine{50, 4000, 270, 0.25f, true, false}},
                              "zwei"},
                             {{RefSine{}}, "drei"},
                             test::LoudMemory(),
                         }));
        return path;
    }
};

// The whole road: preset file, memory 2, a rate, a duration with a decimal
// comma, and the WAVE file's every byte against the model of the mix.
TEST_F(OrvaneCli, RendersTheRecalledMemoryAsTheWindowWould) {
    const auto preset = WritePreset();
    const auto out = files / "out.wav";
    const ProcessResult r = Run({"render", preset.string(), "--memory", "2", "--rate", "11025",
                                 "--duration", "0,5", "-o", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress bar when stderr is not a terminal";
    EXPECT_EQ(r.out, "");

    const std::int32_t frames = 5512; // 0.5 * 11025 = 5512.5, rounded half to even
    const auto bytes = ReadBytes(out);
    ASSERT_EQ(bytes.size(), 44u + 4u * frames);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 36 + 4 * 5512 = 22084 for a file of
    // 22092 bytes.
    EXPECT_EQ(U32At(bytes, 4), 36u + 4u * frames);
    EXPECT_EQ(U32At(bytes, 24), 11025u);
    // Bytes per second: 11025 frames of 4 bytes.
    EXPECT_EQ(U32At(bytes, 28), 44100u);
    EXPECT_EQ(U32At(bytes, 40), 4u * frames);

    // Must hold the same values as the second memory in WritePreset, since the model never reads
    // the preset file.
    std::vector<RefSine> ref = {RefSine{300, 2500, 30, 0.5f, true, true},
                                RefSine{1200, 1200, 0, 1.0f, false, true},
                                RefSine{50, 4000, 270, 0.25f, true, false}};
    test::RefPrepare(ref, frames);
    int mismatches = 0;
    // RefFrame is not told k, so the model moves on by one frame with each call and must be asked
    // for the frames in order, none skipped. The loop gives up after five mismatches, which keeps
    // a wholly wrong render from printing thousands of failures.
    for (std::int32_t k = 0; k < frames && mismatches < 5; ++k) {
        std::int16_t l = 0;
        std::int16_t rr = 0;
        RefFrame(ref, 11025, l, rr);
        // A frame is two 16-bit samples, left then right: frame 1 has its left sample at byte 48
        // and its right one at 50.
        const std::size_t at = 44 + 4 * static_cast<std::size_t>(k);
        if (SampleAt(bytes, at) != l || SampleAt(bytes, at + 2) != rr) {
            ++mismatches;
            ADD_FAILURE() << "frame " << k << ": " << SampleAt(bytes, at) << "/"
                          << SampleAt(bytes, at + 2) << " expected " << l << "/" << rr;
        }
    }
}

TEST_F(OrvaneCli, WithoutAPresetFileRendersTheStartUpBank) {
    const auto out = files / "start.wav";
    const ProcessResult r =
        Run({"render", "--rate", "8000", "--duration", "0.01", "-o", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto bytes = ReadBytes(out);
    // 0.01 s at 8000 Hz are 80 frames.
    ASSERT_EQ(bytes.size(), 44u + 4u * 80u);
    // Three equal 1000 Hz sines at 0 dBFS: 32767 sin(2 pi (k + 1) / 8), the sum
    // over three divided by three; frame 1 is the crest, frame 3 the zero.
    EXPECT_EQ(SampleAt(bytes, 44), 23170);
    // The crest is checked in both channels, at bytes 48 and 50. Full scale must come out as 32767
    // exactly, neither wrapped nor one step short.
    EXPECT_EQ(SampleAt(bytes, 48), 32767);
    EXPECT_EQ(SampleAt(bytes, 50), 32767);
    EXPECT_NEAR(SampleAt(bytes, 56), 0, 1);
    // Frame 4 is at 225 degrees, where 32767 * sin is -23169.8, rounded to -23170.
    EXPECT_EQ(SampleAt(bytes, 60), -23170);
}

struct FormatCase {
    const char* rate;
    const char* format;
    bool precise;
    // These are compared with the header fields at bytes 20, 32 and 34.
    std::uint16_t tag, blockAlign, bits;
    // Where the samples start, which depends on the format. Tag 0xFFFE is the extensible form with
    // a 40-byte format chunk: 12 bytes of RIFF header, 8 + 40 for that chunk and 8 for the data
    // chunk's header make 68.
    std::size_t headerBytes;
};

// The start-up bank (three 1000 Hz sines at 0 dBFS) at any rate, in every
// format, with and without the precise synthesis: the header of the format,
// and the first frame at the same level in each, 3 sin(2π·1000/rate) of 3.
TEST_F(OrvaneCli, RendersAtAnyRateInEveryFormat) {
    const FormatCase cases[] = {
        {"8000", "s16", true, 1, 4, 16, 44},
        {"12345", "s24", false, 0xFFFE, 6, 24, 68},
        {"192000", "f32", true, 3, 8, 32, 58},
        {"192000", "f32", false, 3, 8, 32, 58},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.format + (c.precise ? " precise" : ""));
        // Every case writes to the same name, so from the second one on the render also has to
        // replace an existing file.
        const auto out = files / "any.wav";
        std::vector<std::string> args = {"render",   "--rate", c.rate, "--duration", "0.01",
                                         "--format", c.format, "-o",   out.string()};
        if (c.precise)
            args.push_back("--precise");
        const ProcessResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto bytes = ReadBytes(out);
        const std::uint32_t rate = std::stoul(c.rate);
        // Rounds half to even, as the frame count of the tool does: 0.01 * 12345 = 123.45 gives
        // 123 frames, and the s24 file has 68 + 6 * 123 = 806 bytes.
        const std::size_t frames = static_cast<std::size_t>(std::nearbyint(0.01 * rate));
        ASSERT_EQ(bytes.size(), c.headerBytes + c.blockAlign * frames);
        EXPECT_EQ(bytes[20] | bytes[21] << 8, c.tag);
        EXPECT_EQ(U32At(bytes, 24), rate);
        // Only the low byte of this two-byte field is read, which is enough for the values in the
        // table; the same goes for the bits below.
        EXPECT_EQ(bytes[32], c.blockAlign);
        EXPECT_EQ(bytes[34], c.bits);
        // Three equal sines divided by three are one sine, and the first frame is already one step
        // into it: sin 45° = 0.7071 at 8000 Hz, sin 1.875° = 0.0327 at 192000 Hz.
        const double level = std::sin(2 * test::kPi * 1000 / rate);
        const std::size_t first = c.headerBytes;
        if (c.bits == 16) {
            EXPECT_EQ(SampleAt(bytes, first), std::lround(32767 * level));
        } else if (c.bits == 24) {
            // Three little-endian bytes are moved to the top of the 32-bit word so that bit 23
            // becomes the sign, and the signed shift back spreads it: FF FF FF becomes FFFFFF00
            // and then -1.
            const std::int32_t s24 =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[first] |
                                                                     bytes[first + 1] << 8 |
                                                                     bytes[first + 2] << 16)
                                          << 8) >>
                8;
            EXPECT_NEAR(s24, 8388607 * level, 1.0);
        } else {
            float f = 0;
            const std::uint32_t bits = U32At(bytes, first);
            // Copies the bit pattern; a cast from the integer would convert its value instead.
            std::memcpy(&f, &bits, sizeof f);
            EXPECT_NEAR(f, level, 1e-6);
        }
    }
}

struct FailureCase {
    const char* label;
    std::vector<std::string> args; // "{dir}" stands for the test folder
    int exitCode;
    const char* message; // a part of the one line on stderr
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.label;
}

class OrvaneCliFailures : public OrvaneCli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OrvaneCliFailures, EndWithOneLineAndTheirOwnExitCode) {
    // Most render cases name this file as their target, so its three bytes show whether a failed
    // run touched it.
    WriteBytes(files / "earlier.wav", {1, 2, 3});
    WriteBytes(files / "short.orv", std::vector<std::uint8_t>(100, 0));
    WritePreset();
    std::vector<std::string> args;
    // Takes a copy because the parameter is const and shared. Only the first "{dir}" of an
    // argument is replaced; 5 is the length of that mark.
    for (std::string a : GetParam().args) {
        const auto pos = a.find("{dir}");
        if (pos != std::string::npos)
            a.replace(pos, 5, files.Path().string());
        args.push_back(a);
    }
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // The first newline must also be the last character. An empty stderr would pass here, as both
    // sides are then npos, but the message check before it catches that.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(ReadBytes(files / "earlier.wav"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The three are earlier.wav, short.orv and bank.orv, so a partly written output under any
    // other name would be counted too.
    EXPECT_EQ(files.Entries().size(), 3u) << "no file left behind";
}

// Rates of 7999 and 192001 lie one step outside the range. The frame limits in the two too-long
// messages follow from the 32-bit RIFF size: 36 + 4 * 1073741814 and 50 + 8 * 536870905 still fit,
// one frame more does not. 11184.8106 s at 96000 Hz comes to about 1073741818 frames and 5592.41 s
// to 536871360, both just above. In one_frame, 0.000125 s at 8000 Hz is exactly one frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrvaneCliFailures,
    ::testing::Values(
        FailureCase{"no_command", {}, 2, "no command"},
        FailureCase{"unknown_command", {"paint"}, 2, "unknown command"},
        FailureCase{"no_output", {"render"}, 2, "-o"},
        FailureCase{
            "bad_memory", {"render", "--memory", "5", "-o", "{dir}/earlier.wav"}, 2, "--memory"},
        FailureCase{
            "rate_too_low", {"render", "--rate", "7999", "-o", "{dir}/earlier.wav"}, 2, "--rate"},
        FailureCase{"rate_too_high",
                    {"render", "--rate", "192001", "-o", "{dir}/earlier.wav"},
                    2,
                    "between 8000 and 192000"},
        FailureCase{"play_rate_off_the_list", {"play", "--rate", "44000"}, 2, "one of 8000"},
        FailureCase{
            "bad_format", {"render", "--format", "s32", "-o", "{dir}/earlier.wav"}, 2, "--format"},
        FailureCase{"format_on_play", {"play", "--format", "s24"}, 2, "--format"},
        FailureCase{"precise_with_value",
                    {"render", "--precise=yes", "-o", "{dir}/earlier.wav"},
                    2,
                    "--precise takes no value"},
        FailureCase{"too_long_for_float",
                    {"render", "--rate", "96000", "--duration", "5592,41", "--format", "f32", "-o",
                     "{dir}/earlier.wav"},
                    3,
                    "536870905"},
        FailureCase{"loop_on_render", {"render", "--loop", "-o", "{dir}/earlier.wav"}, 2, "--loop"},
        FailureCase{"unknown_backend", {"devices", "--backend", "jack"}, 2, "--backend"},
        FailureCase{"backend_on_render",
                    {"render", "--backend", "alsa", "-o", "{dir}/earlier.wav"},
                    2,
                    "--backend"},
        FailureCase{"short_preset",
                    {"render", "{dir}/short.orv", "-o", "{dir}/earlier.wav"},
                    3,
                    "Wrong file format"},
        FailureCase{"missing_preset",
                    {"render", "{dir}/none.orv", "-o", "{dir}/earlier.wav"},
                    3,
                    "Cannot open file"},
        FailureCase{"duration_text",
                    {"render", "--duration", "1,5 s", "-o", "{dir}/earlier.wav"},
                    3,
                    "is not a valid floating point value"},
        FailureCase{"negative_duration",
                    {"render", "--duration", "-1", "-o", "{dir}/earlier.wav"},
                    3,
                    "negative"},
        FailureCase{
            "too_long",
            {"render", "--rate", "96000", "--duration", "11184,8106", "-o", "{dir}/earlier.wav"},
            3,
            "1073741814"},
        FailureCase{"zero_duration",
                    {"render", "--duration", "0", "-o", "{dir}/earlier.wav"},
                    4,
                    "Invalid floating point operation"},
        FailureCase{"one_frame",
                    {"render", "{dir}/bank.orv", "--memory", "2", "--rate", "8000", "--duration",
                     "0.000125", "-o", "{dir}/earlier.wav"},
                    4,
                    "Floating point division by zero"},
        FailureCase{"bank_fault",
                    {"render", "{dir}/bank.orv", "--memory", "4", "-o", "{dir}/earlier.wav"},
                    7,
                    "cannot be rendered: Floating point overflow"},
        FailureCase{"missing_folder",
                    {"render", "-o", "{dir}/no/such.wav"},
                    5,
                    "Schreibfehler, kann Datei nicht speichern."},
        FailureCase{"folder_as_target",
                    {"render", "-o", "{dir}"},
                    5,
                    "Schreibfehler, kann Datei nicht speichern."}),
    [](const auto& info) { return std::string(info.param.label); });

// A fixed seed makes a bank with noise render the same file again; another
// seed, other noise; a seed that is no number is refused before anything is
// written.
TEST_F(OrvaneCli, NoiseSeedFromTheEnvironmentRepeatsARender) {
    // Sets the variable in the test process for the tool to inherit. The destructor removes it,
    // also when a test ends early, so that no later run in this process gets a fixed seed.
    struct Seed {
        explicit Seed(const char* value) { setenv("ORVANE_NOISE_SEED", value, 1); }
        ~Seed() { unsetenv("ORVANE_NOISE_SEED"); }
    };
    auto render = [this](const char* seed, const std::string& name) {
        // Has to stay a named local: it lives until Run has returned, whereas an unnamed temporary
        // would unset the variable before the tool starts.
        Seed fixed(seed);
        return Run({"render", "--osc", "white -6dB", "--osc", "pink -6dB", "--duration", "0.2",
                    "-o", (files / name).string()});
    };
    for (const auto& [seed, name] : {std::pair{"42", "a.wav"}, {"42", "b.wav"}, {"43", "c.wav"}})
        ASSERT_EQ(render(seed, name).exitCode, 0) << seed;
    EXPECT_EQ(ReadBytes(files / "a.wav"), ReadBytes(files / "b.wav"));
    EXPECT_NE(ReadBytes(files / "a.wav"), ReadBytes(files / "c.wav"));
    // The last value is 2 to the power of 64, one more than an unsigned 64-bit number can hold, so
    // it must be refused rather than wrapped to 0.
    for (const char* bad : {"", "-1", "12x", "18446744073709551616"}) {
        const ProcessResult r = render(bad, "bad.wav");
        EXPECT_EQ(r.exitCode, 3) << bad;
        EXPECT_NE(r.err.find("ORVANE_NOISE_SEED is not a whole number"), std::string::npos)
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(files / "bad.wav")) << bad;
    }
}

TEST_F(OrvaneCli, HelpAndVersion) {
    const ProcessResult v = Run({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out, std::string(orvane::kVersion) + "\n");
    // The version handed down from the build: numbers and dots, nothing left unfilled.
    EXPECT_TRUE(std::regex_match(v.out, std::regex(R"([0-9]+(\.[0-9]+)+\n)"))) << v.out;
    const ProcessResult h = Run({"--help"});
    EXPECT_EQ(h.exitCode, 0);
    for (const char* word :
         {"render", "play", "devices", "--memory", "--rate", "--duration", "--loop", "--device",
          "--buffers", "--buffer-size", "--backend", "ORVANE_AUDIO_BACKEND", "--precise",
          "--format", "s24", "f32", "192000", "ORVANE_NOISE_SEED"})
        EXPECT_NE(h.out.find(word), std::string::npos) << word;
}

// Ctrl+C while rendering: the unfinished file goes, the earlier one stays.
TEST_F(OrvaneCli, InterruptKeepsTheEarlierFile) {
    const auto out = files / "long.wav";
    WriteBytes(out, {4, 4, 4});
    // 960 million frames, about 3.8 GB, are within the size limit yet far too many to be finished
    // before the signal arrives.
    const pid_t pid = test::StartProcess(
        kCli, {"render", "--rate", "96000", "--duration", "10000", "-o", out.string()},
        logs.Path());
    ASSERT_GT(pid, 0);
    // The new file has no name until it is complete: wait until the tool holds
    // a file of the folder open.
    bool started = false;
    // Each entry here is a link to what the process has open. For a file without a name the link
    // text still begins with its folder, which is why a prefix match finds it.
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int i = 0; i < 1000 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The tool may close a descriptor or end between listing and reading; with an error code
        // that gives an empty result and another try instead of an exception.
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator(fds, ec))
            started = started || std::filesystem::read_symlink(fd, ec).string().rfind(
                                     files.Path().string(), 0) == 0;
    }
    ::kill(pid, SIGINT);
    // Collects the process before the assertion on `started`, so that a failed wait does not leave
    // it unreaped.
    const ProcessResult r = test::FinishProcess(pid, logs.Path());
    ASSERT_TRUE(started);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(out), (std::vector<std::uint8_t>{4, 4, 4}));
    // With the unfinished file gone, the earlier one is the only entry.
    EXPECT_EQ(files.Entries(), std::vector<std::string>{"long.wav"});
}

// On a terminal the render draws its progress bar on stderr.
TEST_F(OrvaneCli, ShowsAProgressBarOnlyOnATerminal) {
    const auto out = files / "bar.wav";
    int master = -1;
    // The child gets the new terminal as stdin, stdout and stderr, which is what makes the tool
    // draw its bar; the parent reads all three through `master`.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    // In the child only. If the tool cannot be started, _exit leaves at once without running the
    // test program's exit handlers a second time, and 127 fails the status check below.
    if (pid == 0) {
        ::execl(kCli.c_str(), kCli.c_str(), "render", "--duration", "3", "-o", out.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    char buf[4096];
    // The terminal has to be drained while the tool runs, since its buffer is small and a full one
    // would block the tool's writes. Ten seconds without output end the loop.
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = ::read(master, buf, sizeof buf);
        // The normal end: on Linux, reading the master fails with EIO once the child has closed
        // its side.
        if (n <= 0)
            break;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(seen.find("100 %"), std::string::npos) << seen;
    EXPECT_NE(seen.find("[#"), std::string::npos) << seen;
    // 3 s at 22050 Hz are 66150 frames, which makes 264644 bytes with the header.
    EXPECT_EQ(std::filesystem::file_size(out), 44u + 4u * 66150u);
}

} // namespace
} // namespace orvane
