// SPDX-License-Identifier: GPL-3.0-or-later
// The oscillators of `orvane-cli --osc` against the same values typed into the
// window's tabs: the records are the same bytes, and the render of the bank
// the window stored in a memory and saved is the render of the --osc bank.

#include "files/preset_file.h"
#include "generator_test_support.h"
#include "tests/files/temp_folder.h"
#include "tests/tools/run_process.h"
#include "tools/cli_osc_spec.h"

#include <QAction>
#include <QCheckBox>
#include <QTabBar>
#include <cstring>
#include <functional>

namespace orvane::testing {
namespace {

class OscSpecAsTyped : public ::testing::Test {
protected:
    OscSpecAsTyped() { Engine().OscCount = 3; } // the bank of a fresh start
    void SetUp() override { ASSERT_TRUE(program.ShowActive()); }

    void ShowTab(int k) {
        QTabBar* tabs = program.Window().TabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(k).center());
        Settle();
    }
    // Types text over the field's text, then leaves the field.
    void Type(const char* field, const char* text) {
        auto* edit = program.Find<QLineEdit>(field);
        edit->setFocus();
        Settle();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(text));
        program.Find("Duration")->setFocus();
        Settle();
    }
    void Click(const char* box) { QTest::mouseClick(program.Find<QCheckBox>(box), Qt::LeftButton); }
    void Waveform(int index) {
        auto* list = program.Find<QComboBox>("WaveForm");
        list->setFocus();
        for (int i = 0; i < index; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        Settle();
    }
    void Trigger(const char* action) {
        program.Window().findChild<QAction*>(action)->trigger();
        Settle();
    }

    StartedProgram program;
    test::TempFolder files;
};

TEST_F(OscSpecAsTyped, GivesTheRecordsAndTheRenderOfTheWindow) {
    struct Oscillator {
        const char* spec;
        std::function<void()> typeIt; // on the oscillator's tab
    };
    const Oscillator oscillators[] = {
        {"sine 100:10000 log -12dB",
         [&] {
             Type("fInit", "100");
             Type("fFinal", "10000");
             Click("Logarithmic");
             Type("txtAInit", "-12");
         }},
        {"sine x2 -18dB",
         [&] {
             Type("fFactor", "2"); // entering the field chooses its mode
             Type("txtAInit", "-18");
         }},
        {"triangle +5,5 -6dB right phase=45",
         [&] {
             Waveform(2);
             Type("fSummand", "5,5");
             Type("txtAInit", "-6");
             Click("LeftTick");
             Type("PhaseEdit", "45");
         }},
        {"square 440:220 bidi -20dB left",
         [&] {
             Waveform(1);
             Type("fInit", "440");
             Type("fFinal", "220");
             Click("Bidirectional");
             Type("txtAInit", "-20");
             Click("RightTick");
         }},
        {"pink -20dB left",
         [&] {
             Waveform(4);
             Type("txtAInit", "-20");
             Click("RightTick");
         }},
    };
    // Four oscillators into memory 1, all five into memory 2 (noise sounds
    // different in every run, so memory 1 is the one rendered).
    for (int k = 0; k < 5; ++k) {
        if (k < 3)
            ShowTab(k);
        else
            QTest::mouseClick(program.Find<QPushButton>("AddOscButton"), Qt::LeftButton);
        Settle();
        ASSERT_EQ(program.Window().TabBar()->currentIndex(), k);
        oscillators[k].typeIt();
        if (k == 3)
            Trigger("Store");
    }
    Trigger("Store2");
    ASSERT_TRUE(program.dialogs.Messages().isEmpty())
        << program.dialogs.Messages().join('\n').toStdString();

    const TMemoryPreset& stored = MemPresets()[1];
    ASSERT_EQ(stored.OscCount, 5);
    for (int k = 0; k < 5; ++k) {
        const TOscillator fromSpec = cli::OscillatorFromSpec(oscillators[k].spec, k + 1, ".");
        EXPECT_EQ(std::memcmp(&fromSpec, &stored.Oscillators[k], offsetof(TOscillator, Omega)), 0)
            << oscillators[k].spec;
    }

    // Ctrl+S, then the same period rendered from the file and from --osc.
    const QString saved = QString::fromStdString((files / "typed.orv").string());
    program.dialogs.AnswerNextFileDialog(saved);
    Trigger("SaveToneSettings1");
    ASSERT_EQ(program.dialogs.OfKind(DialogScript::Kind::File).size(), 1);
    const std::string cli = ORVANE_CLI_PATH;
    const auto fromFile =
        test::RunProcess(cli,
                         {"render", saved.toStdString(), "--rate", "44100", "--duration", "0,75",
                          "-o", (files / "file.wav").string()},
                         files.Path());
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    std::vector<std::string> args = {"render"};
    for (int k = 0; k < 4; ++k)
        args.insert(args.end(), {"--osc", oscillators[k].spec});
    args.insert(args.end(),
                {"--rate", "44100", "--duration", "0.75", "-o", (files / "osc.wav").string()});
    const auto fromOsc = test::RunProcess(cli, args, files.Path());
    ASSERT_EQ(fromOsc.exitCode, 0) << fromOsc.err;
    const auto expected = test::ReadBytes(files / "file.wav");
    EXPECT_EQ(expected.size(), 44u + 4u * 33075u);
    EXPECT_TRUE(test::ReadBytes(files / "osc.wav") == expected);
}

} // namespace
} // namespace orvane::testing
