// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli with sounds as text: --osc, preset files in their text form,
// standard input and output, convert and show.

#include "tests/files/temp_folder.h"
#include "tests/tools/cli_path.h"
#include "tests/tools/preset_bytes.h"
#include "tests/tools/run_process.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvane {
namespace {

using test::PresetFile;
using test::ProcessResult;
using test::ReadBytes;
using test::RefSine;
using test::TempFolder;
using test::WriteBytes;

using test::kCli;

// Runs the built orvane-cli as a child process and checks its exit code, its messages and the
// bytes of the files it leaves. A test writes its input through the fixture, starts the tool with
// Run (an argument list) or Shell (one command line), and mostly compares outputs with each other
// instead of with stored samples, so two ways of giving the same oscillators must agree byte for
// byte. The tests expect exit code 0 for success, 2 for a refused command line and 3 for a preset
// file with an error in it.
class OrvaneCliText : public ::testing::Test {
protected:
    // Holds only a test's inputs and outputs, because two tests count its entries to show that a
    // refused command wrote nothing.
    TempFolder files;
    // The folder handed to RunProcess, kept apart so that whatever lands there cannot upset those
    // counts.
    TempFolder logs;

    ProcessResult Run(const std::vector<std::string>& args) {
        return test::RunProcess(kCli, args, logs.Path());
    }
    // Through the shell, for pipes and redirections.
    ProcessResult Shell(const std::string& command) {
        return test::RunProcess("/bin/sh", {"-c", command}, logs.Path());
    }
    // Only joins the folder and the text, so it also turns "bad.toml:4:1: ..." into the full start
    // of an expected message.
    std::string Path(const std::string& name) { return (files / name).string(); }

    void WriteText(const std::string& name, const std::string& text) {
        WriteBytes(files / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // PresetFile reads exactly four memories, so four must be given. The second one carries what
    // later checks look for: a sweep from 300 to 2500 Hz at half amplitude, and a steady 1200 Hz
    // with the left channel off. The call adds bank.orv to the folder, so a check for an empty
    // folder has to come before it.
    std::string WritePreset() {
        WriteBytes(files / "bank.orv", PresetFile({
                                           {{RefSine{1000, 1000}}, "eins"},
                                           {{RefSine{300, 2500, 30, 0.5f, true, true},
                                             RefSine{1200, 1200, 0, 1.0f, false, true}},
                                            "zwei"},
                                           {{RefSine{}}, "drei"},
                                           {{RefSine{50, 60}}, "vier"},
                                       }));
        return Path("bank.orv");
    }
};

TEST_F(OrvaneCliText, TheOscillatorsOfTheCommandLineRenderToAFileOrToStandardOutput) {
    const std::vector<std::string> bank = {"--osc", "sine 100:10000 log -12dB",
                                           "--osc", "sine x2 -18dB",
                                           "--osc", "triangle 440 -20dB left"};
    std::vector<std::string> toFile = {"render"};
    toFile.insert(toFile.end(), bank.begin(), bank.end());
    toFile.insert(toFile.end(), {"--duration", "0,5", "-o", Path("file.wav")});
    ASSERT_EQ(Run(toFile).exitCode, 0);
    const auto written = ReadBytes(files / "file.wav");
    // Half a second gives 11025 frames (22050 a second) of 4 bytes after a 44-byte header, 44144
    // bytes in all. Stopping here on a mismatch keeps the comparison below from passing on two
    // equally short results.
    ASSERT_EQ(written.size(), 44u + 4u * 11025u);

    std::string piped = kCli + " render";
    // A SPEC contains spaces; the quotes keep it one argument in the shell, as it already is in
    // the list given to Run.
    for (const std::string& word : bank)
        piped += " '" + word + "'";
    piped += " --duration 0,5 -o - > " + Path("piped.wav");
    const ProcessResult r = Shell(piped);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Equality covers the header too, and shows that no message was mixed into standard output.
    EXPECT_EQ(ReadBytes(files / "piped.wav"), written);
}

TEST_F(OrvaneCliText, ABadOscillatorIsRefusedWithItsWordAndNothingIsWritten) {
    // Oscillators are numbered from 1 and the whole SPEC is quoted before the reason. The last
    // case has no number because the list as a whole is refused: 26 is one more than the limit.
    const struct {
        std::vector<std::string> oscs;
        const char* message;
    } cases[] = {
        {{"x 1000"}, "--osc 1 \"x 1000\": 'x' is not a waveform"},
        {{"sine 1000", "sine 100:"},
         "--osc 2 \"sine 100:\": '100:': a sweep needs two frequencies"},
        {{"sine +5"}, "--osc 1 \"sine +5\": the first oscillator cannot be tied"},
        {std::vector<std::string>(26, "sine 1000"),
         "at most 25 oscillators can be given with --osc"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"render"};
        for (const std::string& spec : c.oscs)
            args.insert(args.end(), {"--osc", spec});
        args.insert(args.end(), {"-o", Path("out.wav")});
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_EQ(r.err, std::string("orvane-cli: ") + c.message + "\n");
        EXPECT_TRUE(files.Entries().empty()) << c.message;
    }
    const ProcessResult both = Run({"render", WritePreset(), "--osc", "sine", "-o", Path("o.wav")});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("--osc and a preset file"), std::string::npos) << both.err;
    // A SPEC list is a single bank, so there is no memory to choose and the option is refused, not
    // ignored.
    const ProcessResult memory = Run({"render", "--osc", "sine", "--memory", "2", "-o", "o.wav"});
    EXPECT_EQ(memory.exitCode, 2);
    EXPECT_NE(memory.err.find("--memory"), std::string::npos) << memory.err;
}

// .orv -> .toml -> .orv -> .toml: the texts are the same and both preset files
// render the same; a preset file read from standard input, in either form, too.
TEST_F(OrvaneCliText, ConvertGoesBothWaysAndStandardInputReadsEitherForm) {
    const std::string orv = WritePreset();
    ASSERT_EQ(Run({"convert", orv, Path("a.toml")}).exitCode, 0);
    ASSERT_EQ(Run({"convert", Path("a.toml"), Path("b.orv")}).exitCode, 0);
    // The capitals are deliberate: the ending selects the text form whatever its case.
    ASSERT_EQ(Run({"convert", Path("b.orv"), Path("b.TOML")}).exitCode, 0);
    EXPECT_EQ(test::ReadText(files / "a.toml"), test::ReadText(files / "b.TOML"));
    EXPECT_NE(test::ReadText(files / "a.toml").find("name = \"zwei\""), std::string::npos);
    // The layout is 21 bytes of heading and four blocks of 1820: 21 + 4 * 1820 = 7301.
    EXPECT_EQ(ReadBytes(files / "b.orv").size(), 7301u);

    // source is pasted into the command as shell text, so it can be a path or "- < path"; the
    // shell takes the redirection out and the options after it still reach the tool. A failed run
    // is reported with EXPECT because ASSERT cannot be used in a lambda that returns a value.
    auto render = [&](const std::string& source, const std::string& out) {
        const ProcessResult r =
            Shell(kCli + " render " + source + " --memory 2 --duration 0,25 -o " + Path(out));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadBytes(files / out);
    };
    const auto expected = render(orv, "orv.wav");
    // A quarter of a second is 5512.5 frames, and the half frame is dropped.
    ASSERT_EQ(expected.size(), 44u + 4u * 5512u);
    EXPECT_EQ(render(Path("b.orv"), "b.wav"), expected);
    EXPECT_EQ(render(Path("a.toml"), "toml.wav"), expected);
    EXPECT_EQ(render("- < " + Path("a.toml"), "stdin-toml.wav"), expected);
    EXPECT_EQ(render("- < " + orv, "stdin-orv.wav"), expected);
}

TEST_F(OrvaneCliText, AnErrorInATextFileNamesItsPlaceAndKeyAndWritesNothing) {
    // Positions are line:column, both from 1. An unknown key is placed at the key, a bad value at
    // the value: in waveform = "saw" the opening quote is column 12. The doubled backslash in the
    // last case leaves the escape for the TOML reader to decode, while the message shows the
    // decoded character.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"[[memory]]\nname = \"a\"\n[[memory.oscillator]]\nfreq = 3\n",
         "bad.toml:4:1: memory[1].oscillator[1].freq: unknown key"},
        {"[[memory]]\n[[memory.oscillator]]\nwaveform = \"saw\"\n",
         "bad.toml:3:12: memory[1].oscillator[1].waveform: 'saw' is not a waveform (sine, square, "
         "triangle, white, pink)"},
        {"[[memory]]\n[[memory.oscillator]]\nfreq_init = \n",
         "bad.toml:3:13: freq_init: Error while parsing key-value pair: expected value"},
        {"[[memory]]\nname = \"a\\u2192b\"\n[[memory.oscillator]]\n",
         "bad.toml:2:8: memory[1].name: the character '\u2192' has no place in the preset file's "
         "code page (Windows-1252)"},
    };
    for (const auto& c : cases) {
        WriteText("bad.toml", c.text);
        const ProcessResult r = Run({"convert", Path("bad.toml"), Path("out.orv")});
        EXPECT_EQ(r.exitCode, 3) << c.text;
        EXPECT_EQ(r.err.find("orvane-cli: " + Path(c.message)), 0u) << r.err;
        // The one entry is bad.toml, which each round overwrites. From the second round on, the
        // count also covers the render of the round before.
        EXPECT_EQ(files.Entries().size(), 1u) << "nothing written";
        const ProcessResult render = Run({"render", Path("bad.toml"), "-o", Path("out.wav")});
        EXPECT_EQ(render.exitCode, 3);
        // Both commands must report a bad file in the same words, whatever they were going to do
        // with it.
        EXPECT_EQ(render.err, r.err);
    }
    // bad.toml still holds the last faulty text, so code 2 instead of 3 shows that the output's
    // ending is judged ahead of the file's content.
    const ProcessResult r = Run({"convert", Path("bad.toml"), Path("out.txt")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("must end in .orv"), std::string::npos) << r.err;
}

TEST_F(OrvaneCliText, ShowPrintsATableOrJson) {
    const std::string orv = WritePreset();
    const ProcessResult table = Run({"show", orv});
    // In the table below, half amplitude is 20 * log10(0.5) = -6.0206 dB, equal start and end
    // frequencies print as one number, and 23 spare records are the 25 possible less the 2 in use.
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // The records past the count are all zero in this file, not start-up ones.
    EXPECT_NE(table.out.find("Memory 2: \"zwei\", 2 oscillators (and 23 changed spare records)\n"
                             "   #  waveform  frequency    amplitude   channels  phase\n"
                             "   1  sine      300:2500 Hz  -6.0206 dB  both      30\n"
                             "   2  sine      1200 Hz      0 dB        right     0\n"),
              std::string::npos)
        << table.out;
    const ProcessResult json = Run({"show", "--json", orv});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out.find("{\"memories\":["), 0u) << json.out;
    EXPECT_NE(json.out.find("{\"memory\":2,\"name\":\"zwei\",\"oscillators\":[\n {\"waveform\":"
                            "\"sine\",\"freq_init\":300,\"freq_final\":2500,"),
              std::string::npos)
        << json.out;
}

// --precise holds for a bank given by --osc as for one from a preset file: a
// long sweep differs from the single-precision one and equals the same bank's
// precise render from its text form.
TEST_F(OrvaneCliText, ThePreciseSynthesisAppliesToOscillatorsOfTheCommandLine) {
    // Gives just the values that "sine 100:1000" sets; the keys left out must get the same
    // defaults as a SPEC for the last comparison to hold.
    WriteText("sweep.toml", "[[memory]]\nname = \"Sweep\"\n[[memory.oscillator]]\n"
                            "waveform = \"sine\"\nfreq_init = 100.0\nfreq_final = 1000.0\n");
    const std::vector<std::string> period = {"--rate", "8000", "--duration", "20"};
    // args is taken by value because the command, the common options and the output are added
    // around it.
    const auto render = [&](std::vector<std::string> args, const std::string& out) {
        args.insert(args.begin(), "render");
        args.insert(args.end(), period.begin(), period.end());
        args.insert(args.end(), {"-o", Path(out)});
        const ProcessResult r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return ReadBytes(files / out);
    };
    const auto plain = render({"--osc", "sine 100:1000"}, "plain.wav");
    const auto precise = render({"--osc", "sine 100:1000", "--precise"}, "precise.wav");
    const auto fromFile = render({Path("sweep.toml"), "--precise"}, "file.wav");
    // With equal lengths established, the difference checked next can only lie in the content.
    ASSERT_EQ(precise.size(), plain.size());
    EXPECT_NE(precise, plain);
    EXPECT_EQ(precise, fromFile);
}

} // namespace
} // namespace orvane
