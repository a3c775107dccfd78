// SPDX-License-Identifier: GPL-3.0-or-later
// "Signal als Wave-Datei speichern" in the window: the CD-format advice, the run
// prepared for one period, the save dialog and the export with its progress
// dialog, each dialog driven as a user would.
#include "engine/run_preparation.h"
#include "files/wave_export.h"
#include "generator_test_support.h"
#include "settings/settings_dialog.h"
#include "tests/ui/dialog_driver.h"
#include "ui/opt_out_message.h"
#include "ui/wait_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QProgressBar>
#include <csignal>
#include <sys/resource.h>

namespace orvane::testing {
namespace {

class WaveExportCommand : public ::testing::Test {
protected:
    WaveExportCommand() { Engine().OscCount = 3; } // the bank of a fresh start
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(program.ShowActive());
        WriteKey("[General]\nCDformat=1\n"); // no advice unless a test asks for it
    }
    void WriteKey(const QByteArray& text) {
        QFile f(Settings().Key().FilePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Every file in the export's folder.
    QStringList Files() { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }

    TfrmSettings& Settings() { return program.start->Settings(); }
    TfrmWait& Wait() { return program.start->Wait(); }
    QString Target(const char* name = "signal.wav") { return out.filePath(name); }
    void SetDuration(const char* text) { program.Find<QLineEdit>("Duration")->setText(text); }
    void SelectRate(const char* rate) {
        Settings().cboFsList->setCurrentText(rate);
        Engine().SampleRate = QString(rate).toInt();
    }
    // Runs the menu command; the save dialog returns `path` (cancelled when
    // empty). Returns the name the dialog proposed.
    QString Export(const QString& path) {
        program.dialogs.AnswerNextFileDialog(path);
        return RunCommand();
    }
    // Runs the menu command with whatever answers are given; returns the name
    // the save dialog proposed when it came.
    QString RunCommand() {
        const auto before = program.dialogs.OfKind(DialogScript::Kind::File).size();
        program.Window().findChild<QAction*>("SaveToneasWave1")->trigger();
        Settle();
        const auto asked = program.dialogs.OfKind(DialogScript::Kind::File);
        saveDialogShown = asked.size() == before + 1;
        if (!saveDialogShown)
            return QString();
        EXPECT_EQ(asked.last().name, QString("SaveDialog1"));
        EXPECT_EQ(asked.last().title, QString::fromUtf8("Signal als Wave-Datei speichern"));
        return asked.last().text;
    }
    // The same through the real save dialog, typed into as a user would.
    QString ExportByHand(const QString& path) {
        RealDialogs real(program.dialogs);
        QString proposed;
        WhenShown<QFileDialog> user(
            [&](QFileDialog* dialog) {
                proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
                AnswerFileDialog(dialog, path);
            },
            "SaveDialog1");
        program.Window().findChild<QAction*>("SaveToneasWave1")->trigger();
        Settle();
        saveDialogShown = user.Runs() == 1;
        return proposed;
    }
    // What the export core writes for the bank as it stands, prepared for seconds.
    QByteArray CoreRendering(double seconds) {
        EngineState copy = Engine();
        PrepareRun(copy, seconds);
        const QString path = program.folder.filePath("core.wav");
        EXPECT_EQ(orvane::WriteWaveData(copy, QFile::encodeName(path).toStdString()),
                  WaveExportResult::Completed);
        return ReadFile(path);
    }
    bool MainWindowEnabled() {
        return program.Find("centralwidget")->isEnabled() &&
               program.Window().menuBar()->isEnabled();
    }

    StartedProgram program;
    QTemporaryDir out;
    bool saveDialogShown = false;
};

// The advice: whether it comes, what the answer does to the rate and the key.
struct Advice {
    const char* name;
    const char* rate;
    const char* storedBefore; // the key's file before, or nullptr for no key
    bool shown;
    QDialogButtonBox::StandardButton answer;
    bool tick;
    std::int32_t rateAfter;
    bool cdFormatStored;
};

void PrintTo(const Advice& c, std::ostream* os) {
    *os << c.name;
}

class WaveExportAdvice : public WaveExportCommand, public ::testing::WithParamInterface<Advice> {};

TEST_P(WaveExportAdvice, ComesUnlessTheRateIsCdOrTheUserDeclinedIt) {
    const Advice a = GetParam();
    const QString keyPath = Settings().Key().FilePath();
    if (a.storedBefore)
        WriteKey(a.storedBefore);
    else
        QFile::remove(keyPath);
    SelectRate(a.rate);
    // A frequency above what 44100 Hz can carry, on the visible tab.
    Engine().OscBank[0].FreqInit = 30000.0f;
    if (a.shown)
        program.dialogs.AnswerNextQuestion(
            a.answer == QDialogButtonBox::Yes ? modal_result::Yes : modal_result::No, a.tick);
    Export(QString()); // the save dialog cancelled
    const auto questions = program.dialogs.OfKind(DialogScript::Kind::Question);
    ASSERT_EQ(questions.size(), a.shown ? 1 : 0);
    if (a.shown) {
        EXPECT_EQ(questions[0].title, QString("Hinweis"));
        EXPECT_TRUE(questions[0].text.startsWith("Wenn sie WAV-Dateien auf CD brennen"));
    }
    EXPECT_TRUE(saveDialogShown);
    EXPECT_EQ(Engine().SampleRate, a.rateAfter);
    EXPECT_EQ(Settings().cboFsList->currentText(), QString::number(a.rateAfter));
    EXPECT_EQ(ReadFile(keyPath).contains("CDformat=1"), a.cdFormatStored);
    if (a.rateAfter == 44100 && a.shown) {
        // Applied as a choice in the list: clamped, the fields refreshed, the
        // settings dialog not shown.
        EXPECT_EQ(Engine().OscBank[0].FreqInit, 22050.0f);
        EXPECT_EQ(program.Find<QLineEdit>("fInit")->text(), QString("22050"));
        EXPECT_FALSE(Settings().isVisible());
    } else {
        EXPECT_EQ(Engine().OscBank[0].FreqInit, 30000.0f);
    }
    EXPECT_TRUE(Files().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveExportAdvice,
                         ::testing::Values(Advice{"NoKeepsTheRate", "22050", nullptr, true,
                                                  QDialogButtonBox::No, false, 22050, false},
                                           Advice{"TickedNoIsKept", "22050", nullptr, true,
                                                  QDialogButtonBox::No, true, 22050, true},
                                           Advice{"YesSwitchesTo44100", "8000", nullptr, true,
                                                  QDialogButtonBox::Yes, false, 44100, false},
                                           Advice{"NotAskedAt44100", "44100", nullptr, false,
                                                  QDialogButtonBox::NoButton, false, 44100, false},
                                           Advice{"NotAskedOnceDeclined", "22050",
                                                  "[General]\nCDformat=0\n", false,
                                                  QDialogButtonBox::NoButton, false, 22050, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveExportCommand, WritesWhatTheCoreRendersUnderTheChosenName) {
    SelectRate("44100");
    SetDuration("0,5");
    const QByteArray expected = CoreRendering(0.5);
    ASSERT_EQ(expected.size(), 44 + 4 * 22050);
    program.Find<QPushButton>("btnON")->click();
    ASSERT_TRUE(program.Window().AudioOut1().Active);

    // The real save dialog, with the name it proposes in its name field.
    const QString proposed = ExportByHand(Target());
    EXPECT_TRUE(saveDialogShown);
    EXPECT_EQ(proposed, QString("Signal 3 Oszillatoren 0,5 Sekunden.wav"));
    EXPECT_FALSE(program.Window().AudioOut1().Active); // stopped at once
    EXPECT_EQ(ReadFile(Target()), expected);
    EXPECT_EQ(Engine().PeriodSamples, 22050);
    // Nothing said after a success; the window usable and in front again.
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
    EXPECT_FALSE(Wait().isVisible());
    EXPECT_TRUE(MainWindowEnabled());
    EXPECT_TRUE(program.Window().isActiveWindow());
}

TEST_F(WaveExportCommand, ShowsProgressWithTheWindowDisabled) {
    SelectRate("22050");
    SetDuration("2");
    std::vector<int> seen;
    bool disabledMeanwhile = true;
    QObject::connect(Wait().ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        seen.push_back(value);
        disabledMeanwhile = disabledMeanwhile && !MainWindowEnabled() && Wait().isVisible();
    });
    EXPECT_EQ(Export(Target()), QString("Signal 3 Oszillatoren 2 Sekunden.wav"));
    // 44100 frames: reports at frames 0, 10000, ... 40000.
    EXPECT_EQ(seen, (std::vector<int>{23, 45, 68, 91}));
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_EQ(ReadFile(Target()).size(), 44 + 4 * 44100);
}

TEST_F(WaveExportCommand, CancelOrEscapeLeavesNoFile) {
    SelectRate("22050");
    SetDuration("3");
    for (const bool escape : {false, true}) {
        auto connection =
            QObject::connect(Wait().ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
                if (value == 0)
                    return;
                if (escape)
                    QTest::keyClick(&Wait(), Qt::Key_Escape);
                else
                    Wait().Button1->click();
            });
        Export(Target());
        QObject::disconnect(connection);
        EXPECT_TRUE(Files().isEmpty()) << escape;
        EXPECT_TRUE(program.dialogs.Messages().isEmpty());
        EXPECT_FALSE(Wait().isVisible());
        EXPECT_TRUE(MainWindowEnabled());
    }
}

TEST_F(WaveExportCommand, TheCloseBoxCancelsTheExportBeforeTheWindowCloses) {
    SelectRate("22050");
    SetDuration("3");
    int closes = 0;
    QObject::connect(Wait().ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0 && closes++ == 0)
            program.Window().close();
    });
    Export(Target());
    EXPECT_EQ(closes, 1); // no progress after the close: the export ended
    EXPECT_FALSE(program.Window().isVisible());
    EXPECT_FALSE(Wait().isVisible());
    EXPECT_TRUE(Files().isEmpty());
}

// Input the export refuses before asking for a name: the error is shown, no
// dialog, no file, the output stopped.
struct Refusal {
    const char* name;
    const char* duration;
    bool logSweepFromZero;
    const char* error; // the message shown
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class WaveExportRefusal : public WaveExportCommand,
                          public ::testing::WithParamInterface<Refusal> {};

TEST_P(WaveExportRefusal, ShowsTheErrorWithoutDialogOrFile) {
    const Refusal r = GetParam();
    SelectRate("44100");
    program.Find<QPushButton>("btnON")->click();
    ASSERT_TRUE(program.Window().AudioOut1().Active);
    SetDuration(r.duration);
    if (r.logSweepFromZero) {
        Engine().OscBank[1].LogSweep = true;
        Engine().OscBank[1].FreqInit = 0.0f;
    }

    RunCommand(); // no answer given: no dialog may come
    EXPECT_FALSE(saveDialogShown);
    EXPECT_EQ(program.dialogs.Messages(), QStringList{QString::fromUtf8(r.error)});
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_TRUE(Files().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, WaveExportRefusal,
    ::testing::Values(Refusal{"NotANumber", "1s", false,
                              "'1s' is not a valid floating point value"},
                      Refusal{"NoFrames", "0", false, "Invalid floating point operation"},
                      Refusal{"Negative", "-1", false,
                              "Eine negative Dauer kann nicht als WAVE-Datei gespeichert "
                              "werden."},
                      Refusal{"TooLongForTheFormat", "30000", false,
                              "Die Dauer ist zu lang für eine WAVE-Datei: sie ergibt "
                              "1323000000 Abtastwerte je Kanal, höchstens 1073741814 sind "
                              "möglich."},
                      Refusal{"LogSweepFromZero", "1", true, "Floating point division by zero"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaveExportCommand, AFailedWriteSaysSoAndLeavesNothing) {
    SelectRate("44100");
    SetDuration("2"); // 352844 bytes, more than the limit below
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    Export(Target());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(program.dialogs.Messages(),
              QStringList{QString::fromUtf8("Schreibfehler, kann Datei nicht speichern.")});
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_FALSE(Wait().isVisible());
    EXPECT_TRUE(MainWindowEnabled());
}

} // namespace
} // namespace orvane::testing
