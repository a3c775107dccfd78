// SPDX-License-Identifier: GPL-3.0-or-later
// "Genaue Synthese (64 Bit)" in "Steuerung" and the WAVE file types of the
// save dialog: off and 16 bits at first, in effect at once, kept in the
// settings key for the next start.
#include "generator_test_support.h"
#include "settings/settings_dialog.h"
#include "tests/ui/dialog_driver.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QSettings>

namespace orvane::testing {
namespace {

// Checks that a choice of output quality takes effect at once and survives a restart. Each test
// starts its own programs on one settings file in a temporary folder; two programs in consecutive
// scopes stand for two runs, the second reading what the first stored. The precise synthesis flag
// also lives in the engine, which outlasts a program, so it has to be reset between runs or the
// engine would remember what only the file should. Exported WAVE files are judged by their size
// and a few header bytes.
class OutputChoices : public ::testing::Test {
protected:
    void SetUp() override {
        Engine().OscCount = 3;
        Engine().PreciseSynthesis = false;
        ASSERT_TRUE(out.isValid());
        keyPath = out.filePath("Orvane.conf");
        WriteKey("[General]\nCDformat=1\n"); // no CD-format advice
    }
    // GoogleTest runs this even after a fatal failure in the test body, so the flag does not leak
    // into later tests.
    void TearDown() override { Engine().PreciseSynthesis = false; }

    void WriteKey(const QByteArray& text) {
        // The file is closed when f goes out of scope, so the text is written before a program
        // starts on it.
        QFile f(keyPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QVariant Stored(const char* name) {
        // A missing name gives an invalid QVariant, whose toInt() is 0, the same as a stored 0.
        return QSettings(keyPath, QSettings::IniFormat).value(QString::fromLatin1(name));
    }
    static QAction* PreciseCommand(StartedProgram& program) {
        return program.Find<QAction>("PreciseSynthesis1");
    }
    // Exports with the save dialog answered with path in the file type
    // `chooseType` (when given); returns the file type the dialog offered first.
    QString Export(StartedProgram& program, const QString& path, const QString& chooseType = {}) {
        RealDialogs real(program.dialogs); // the file types are chosen in the real dialog
        QString offered;
        // Set up before the action is triggered, since the dialog is answered while it is open.
        WhenShown<QFileDialog> user(
            [&](QFileDialog* dialog) {
                // Read before a type is selected below; afterwards it would give the test's own
                // choice instead of the program's.
                offered = dialog->selectedNameFilter();
                EXPECT_EQ(dialog->nameFilters(),
                          QStringList({"WAVE 16 Bit (*.wav)", "WAVE 24 Bit (*.wav)",
                                       "WAVE 32 Bit Gleitkomma (*.wav)"}));
                if (!chooseType.isEmpty())
                    dialog->selectNameFilter(chooseType);
                AnswerFileDialog(dialog, path);
            },
            "SaveDialog1");
        // A tenth of a second, typed with the German decimal comma, keeps the exported files
        // small.
        program.Find<QLineEdit>("Duration")->setText("0,1");
        program.Window().findChild<QAction*>("SaveToneasWave1")->trigger();
        Settle();
        EXPECT_EQ(user.Runs(), 1);
        return offered;
    }

    QTemporaryDir out;
    QString keyPath;
};

TEST_F(OutputChoices, PreciseSynthesisIsOffAtFirstAndKeptOnceChosen) {
    {
        StartedProgram program(2, {}, keyPath);
        ASSERT_TRUE(program.ShowActive());
        QAction* precise = PreciseCommand(program);
        ASSERT_NE(precise, nullptr);
        EXPECT_EQ(precise->text(), QString("Genaue Synthese (64 Bit)"));
        EXPECT_TRUE(program.Find<QMenu>("Controls1")->actions().contains(precise));
        EXPECT_TRUE(precise->isCheckable());
        EXPECT_FALSE(precise->isChecked());
        EXPECT_FALSE(Engine().PreciseSynthesis);

        precise->trigger();
        EXPECT_TRUE(precise->isChecked());
        EXPECT_TRUE(Engine().PreciseSynthesis);
        EXPECT_EQ(Stored("Precise").toInt(), 1);
    }
    // With the flag cleared, the second program can only get its true from the settings file.
    Engine().PreciseSynthesis = false; // as at a new start of the program
    {
        // The window is not shown here: the tick and the engine's flag are expected as soon as the
        // program has been constructed.
        StartedProgram program(2, {}, keyPath);
        EXPECT_TRUE(PreciseCommand(program)->isChecked());
        EXPECT_TRUE(Engine().PreciseSynthesis);
        PreciseCommand(program)->trigger();
        EXPECT_FALSE(Engine().PreciseSynthesis);
        EXPECT_EQ(Stored("Precise").toInt(), 0);
    }
}

TEST_F(OutputChoices, AChoiceThatCannotBeKeptStaysInEffectWithAMessage) {
    StartedProgram program(2, {}, keyPath);
    ASSERT_TRUE(program.ShowActive());
    // Done only after the start, so the program has read a usable file. The folder then put at the
    // same path makes the next write fail.
    ASSERT_TRUE(QFile::remove(keyPath));
    ASSERT_TRUE(QDir().mkpath(keyPath)); // a folder where the key's file belongs
    PreciseCommand(program)->trigger();
    Settle();
    EXPECT_TRUE(Engine().PreciseSynthesis);
    const QStringList messages = program.dialogs.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Die Einstellungen können nicht in " + keyPath))
        << messages[0].toStdString();
}

TEST_F(OutputChoices, TheSaveDialogsFileTypeChoosesTheSamplesAndIsKept) {
    const QString first = out.filePath("a.wav"), second = out.filePath("b.wav");
    {
        StartedProgram program(2, {}, keyPath);
        ASSERT_TRUE(program.ShowActive());
        EXPECT_EQ(Export(program, first, "WAVE 24 Bit (*.wav)"), QString("WAVE 16 Bit (*.wav)"));
        const QByteArray bytes = ReadFile(first);
        const int frames = 2205; // 0.1 s at 22050 Hz
        // 68 header bytes, then 2 channels of 3 bytes for each frame: 68 + 6 * 2205 = 13298.
        ASSERT_EQ(bytes.size(), 68 + 6 * frames);
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[20]), 0xFE); // WAVE_FORMAT_EXTENSIBLE
        // Offset 34 holds the bits per sample, offset 20 above the low byte of the format tag.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[34]), 24);
        // The stored number is the position in the dialog's list of types, counted from 0: 1 is 24
        // bits, 2 is 32-bit float.
        EXPECT_EQ(Stored("WaveType").toInt(), 1);
    }
    {
        StartedProgram program(2, {}, keyPath);
        ASSERT_TRUE(program.ShowActive());
        // The type offered first is the one chosen in the previous run, not the 16 bits of a first
        // start.
        EXPECT_EQ(Export(program, second, "WAVE 32 Bit Gleitkomma (*.wav)"),
                  QString("WAVE 24 Bit (*.wav)"));
        const QByteArray bytes = ReadFile(second);
        // Float samples take 4 bytes in each of 2 channels, so 58 + 8 * 2205 = 17698.
        ASSERT_EQ(bytes.size(), 58 + 8 * 2205);
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[20]), 3); // IEEE float
        EXPECT_EQ(Stored("WaveType").toInt(), 2);
    }
}

} // namespace
} // namespace orvane::testing
