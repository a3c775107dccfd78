// SPDX-License-Identifier: GPL-3.0-or-later
// The preset file named on the command line at start.
#include "files/preset_file.h"
#include "files/preset_formats.h"
#include "generator_test_support.h"
#include "tests/ui/dialog_driver.h"
#include "ui/command_line.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <cstdlib>

namespace orvane::testing {
namespace {

// A preset file whose first memory is named "Geladen", in the form its name
// chooses (.toml: the text form).
void WritePresetFile(const QString& path) {
    TMemPresets presets{};
    EngineState state;
    FillStartupBank(state.OscBank);
    InitStartupMemPresets(presets, state);
    SetMemoryName(presets[0], "Geladen");
    SavePresets(path.toStdString(), presets);
}

struct CommandLineCase {
    const char* name; // what the first argument is called in the folder
    const char* kind; // "preset", "broken", "folder" or "missing"
    bool loaded;      // memory 1 comes from the file
    bool wrongFormat; // "Wrong file format" is shown
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, LoadsOnlyAnExistingFileContainingDotOrv) {
    const CommandLineCase& c = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(c.name));
    const QString kind = QString::fromLatin1(c.kind);
    if (kind == "preset") {
        WritePresetFile(path);
    } else if (kind == "broken") {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(7301, 'x'));
    } else if (kind == "folder") {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QString::fromLatin1(c.name)));
    }
    EXPECT_EQ(IsPresetFileArgument(path), c.loaded || c.wrongFormat);

    StartedProgram program(2, {path, QStringLiteral("further.orv")});
    EXPECT_EQ(program.Find<QPushButton>("Mem1")->text(), c.loaded ? "Geladen" : "Speicher 1");
    EXPECT_EQ(MemoryName(MemPresets()[0]), c.loaded ? "Geladen" : "Speicher 1");
    EXPECT_EQ(program.dialogs.Messages(),
              c.wrongFormat ? QStringList({"Wrong file format"}) : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Rule, CommandLine,
    ::testing::Values(CommandLineCase{"presets.orv", "preset", true, false},
                      CommandLineCase{"presets.ORV", "preset", false, false},
                      CommandLineCase{"presets.orv.bak", "preset", true, false},
                      CommandLineCase{"presets.txt", "preset", false, false},
                      CommandLineCase{"presets.toml", "preset", true, false},
                      CommandLineCase{"presets.Toml", "preset", true, false},
                      CommandLineCase{"presets.toml.bak", "preset", false, false},
                      CommandLineCase{"folder.orv", "folder", false, false},
                      CommandLineCase{"missing.orv", "missing", false, false},
                      CommandLineCase{"broken.orv", "broken", false, true}),
    [](const auto& info) {
        QString name = QString::fromLatin1(info.param.name);
        return name.replace('.', '_').toStdString();
    });

// A text preset file with an error: the window says where and loads nothing.
TEST(CommandLine, AnErrorInATextPresetFileAtStartIsShownWithItsPlace) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("broken.toml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[[memory]]\nname = \"Geladen\"\n[[memory.oscillator]]\nwaveform = \"saw\"\n");
    file.close();
    StartedProgram program(2, {path});
    EXPECT_EQ(program.Find<QPushButton>("Mem1")->text(), "Speicher 1");
    EXPECT_EQ(
        program.dialogs.Messages(),
        QStringList({"Die Presetdatei enthält einen Fehler und wurde nicht geladen:\n" + path +
                     ":4:12: memory[1].oscillator[1].waveform: 'saw' is not a waveform "
                     "(sine, square, triangle, white, pink)"}));
}

// The start-up message comes before the main window is shown: it stands in
// the middle of the screen, captioned with the program's name alone. (The real
// message box, driven as a user would.)
TEST(CommandLine, WrongFileFormatAtStartIsCentredOnTheScreen) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("broken.orv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a preset");
    file.close();
    QString text, title;
    QPoint off(9999, 9999);
    WhenShown<QMessageBox> user([&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        off = box->frameGeometry().center() - box->screen()->availableGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    FakeWaveOut fake(2);
    ProgramStart start(fake, {path}, SettingsKey(folder.filePath(QStringLiteral("Orvane.conf"))));
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(text, QString("Wrong file format"));
    EXPECT_EQ(title, QString("Orvane"));
    EXPECT_LE(std::abs(off.x()), 2) << off.x();
    EXPECT_LE(std::abs(off.y()), 2) << off.y();
    start.Generator().close();
}

TEST(CommandLine, NoArgumentStartsWithDefaults) {
    StartedProgram program(2, {});
    EXPECT_EQ(program.Find<QPushButton>("Memory4")->text(), "Speicher 4");
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

} // namespace
} // namespace orvane::testing
