// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+S and Ctrl+O with the text form of preset files: the dialogs offer
// both types, a name ending in .toml is written and read as text.
#include "files/preset_formats.h"
#include "files/text_preset.h"
#include "generator_test_support.h"
#include "tests/ui/dialog_driver.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <cstring>

namespace orvane::testing {
namespace {

// Triggers the window's save and open commands and compares three things afterwards: the presets
// behind MemPresets(), the captions of the memory buttons and the files in a temporary folder. Run
// sends a path through the real file dialog, while the error test lets the program's script answer
// instead. MemPresets() hands out the live presets by reference, so each test copies them before
// the load it checks.
class TextPresetCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(program.ShowActive());
    }
    // Triggers the menu item; its real dialog, as a user would, gets the type
    // filter (if any) and path. Returns the types it offered.
    QStringList Run(const char* action, const char* dialog, const QString& path,
                    const QString& filter = QString()) {
        // Real dialogs last only for this call; on return the script answers again.
        RealDialogs real(program.dialogs);
        QStringList offered;
        // Has to exist before trigger(), because the dialog opens and is answered while the
        // command runs.
        WhenShown<QFileDialog> user(
            [&](QFileDialog* d) {
                offered = d->nameFilters();
                if (!filter.isEmpty()) {
                    // selectNameFilter() sends no filterSelected by itself, hence the signal
                    // emitted by hand.
                    d->selectNameFilter(filter);
                    emit d->filterSelected(filter); // as a choice in the dialog's list does
                }
                AnswerFileDialog(d, path);
            },
            dialog);
        program.Window().findChild<QAction*>(action)->trigger();
        Settle();
        EXPECT_EQ(user.Runs(), 1) << action;
        return offered;
    }
    QStringList Captions() {
        QStringList captions;
        // Listed in memory order, which the expected captions rely on.
        for (const char* name : {"Mem1", "Mem2", "Memory3", "Memory4"})
            captions << program.Find<QPushButton>(name)->text();
        return captions;
    }

    StartedProgram program;
    QTemporaryDir out;
};

TEST_F(TextPresetCommands, SaveAsTextAndOpenItAgain) {
    TMemPresets& memories = MemPresets();
    for (int k = 0; k < MemPresetCount; ++k) {
        // Each memory gets different data, so mixed-up slots would show: k = 2 has 3 oscillators,
        // wave index 2 on the last of them and the name "Klänge 3".
        memories[k].OscCount = k + 1;
        memories[k].Oscillators[k].WaveIndex = k;
        SetMemoryName(memories[k], "Klänge " + std::to_string(k + 1));
    }
    const TMemPresets saved = memories;

    // The path has no extension; the chosen type supplies it, so the file read below is
    // klang.toml.
    const QStringList saveTypes = Run("SaveToneSettings1", "SaveDialog2", out.filePath("klang"),
                                      QStringLiteral("Presets als Text (*.toml)"));
    EXPECT_EQ(saveTypes, (QStringList{"ORV presets (*.orv)", "Presets als Text (*.toml)"}));
    const QByteArray text = ReadFile(out.filePath("klang.toml"));
    EXPECT_EQ(text.toStdString(), TextPresetText(saved));

    // With the live names overwritten, the names compared below can only come from the file.
    for (TMemoryPreset& m : memories)
        SetMemoryName(m, "anders");
    const QStringList openTypes =
        Run("OpenToneSettings1", "OpenDialog1", out.filePath("klang.toml"));
    EXPECT_EQ(openTypes, (QStringList{"ORV Presets (*.orv *.toml)", "ORV Presets (*.orv)",
                                      "Presets als Text (*.toml)"}));
    for (int k = 0; k < MemPresetCount; ++k) {
        EXPECT_EQ(memories[k].OscCount, saved[k].OscCount);
        EXPECT_EQ(std::memcmp(&memories[k].Name, &saved[k].Name, sizeof saved[k].Name), 0);
        // Covers the whole bank, also oscillators beyond OscCount, but only the bytes in front of
        // Omega.
        for (int i = 0; i < BankSize; ++i)
            EXPECT_EQ(std::memcmp(&memories[k].Oscillators[i], &saved[k].Oscillators[i],
                                  offsetof(TOscillator, Omega)),
                      0)
                << k << "/" << i;
    }
    EXPECT_EQ(Captions(), (QStringList{"Klänge 1", "Klänge 2", "Klänge 3", "Klänge 4"}));

    // Back to the binary type.
    Run("SaveToneSettings1", "SaveDialog2", out.filePath("binaer"),
        QStringLiteral("ORV presets (*.orv)"));
    EXPECT_EQ(ReadFile(out.filePath("binaer.orv")).size(), 7301)
        << QDir(out.path()).entryList().join(' ').toStdString();
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(TextPresetCommands, AnErrorInTheTextIsShownAndChangesNothing) {
    QFile file(out.filePath("falsch.toml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[[memory]]\n[[memory.oscillator]]\nlautheit = 3\n");
    // Closing flushes the text to disk before the program reads it.
    file.close();
    const TMemPresets before = MemPresets();
    // The answer must be waiting before trigger() asks for it.
    program.dialogs.AnswerNextFileDialog(file.fileName());
    program.Window().findChild<QAction*>("OpenToneSettings1")->trigger();
    Settle();
    EXPECT_EQ(program.dialogs.Messages().join('|').toStdString(),
              QStringList({"Die Presetdatei enthält einen Fehler und wurde nicht geladen:\n" +
                           file.fileName() + ":3:1: memory[1].oscillator[1].lautheit: unknown key"})
                  .join('|')
                  .toStdString());
    EXPECT_EQ(std::memcmp(&MemPresets(), &before, sizeof before), 0);
    EXPECT_EQ(Captions(), (QStringList{"Speicher 1", "Speicher 2", "Speicher 3", "Speicher 4"}));
}

} // namespace
} // namespace orvane::testing
