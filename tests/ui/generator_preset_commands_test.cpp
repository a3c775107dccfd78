// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+S and Ctrl+O: the four memories through a preset file, with the file
// dialogs driven as a user would.
#include "files/preset_file.h"
#include "generator_test_support.h"
#include "tests/ui/dialog_driver.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <cerrno>
#include <cstring>

namespace orvane::testing {
namespace {

class PresetCommands : public ::testing::Test {
protected:
    PresetCommands() { Engine().OscCount = 3; } // the bank of a fresh start
    void SetUp() override {
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(program.ShowActive());
    }

    // Triggers the menu item; its file dialog (named dialog) returns path, or is
    // cancelled when path is empty.
    void Run(const char* action, const char* dialog, const QString& path) {
        program.dialogs.AnswerNextFileDialog(path);
        program.Window().findChild<QAction*>(action)->trigger();
        Settle();
        const auto asked = program.dialogs.OfKind(DialogScript::Kind::File);
        ASSERT_FALSE(asked.isEmpty()) << action;
        EXPECT_EQ(asked.last().name, QString::fromLatin1(dialog)) << action;
    }
    void Save(const QString& path) { Run("SaveToneSettings1", "SaveDialog2", path); }
    void Open(const QString& path) { Run("OpenToneSettings1", "OpenDialog1", path); }
    // The same through the real dialog, typed into as a user would.
    void RunByHand(const char* action, const char* dialog, const QString& path) {
        RealDialogs real(program.dialogs);
        WhenShown<QFileDialog> user([&path](QFileDialog* d) { AnswerFileDialog(d, path); }, dialog);
        program.Window().findChild<QAction*>(action)->trigger();
        Settle();
        EXPECT_EQ(user.Runs(), 1) << action;
    }

    // A file of that name saved before, holding "earlier".
    static void WriteEarlierFile(const QString& path) {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    QStringList Captions() {
        QStringList captions;
        for (const char* name : {"Mem1", "Mem2", "Memory3", "Memory4"})
            captions << program.Find<QPushButton>(name)->text();
        return captions;
    }
    static QByteArray Bytes(const TMemPresets& m) {
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }
    void StartPlaying() {
        program.Find<QPushButton>("btnON")->click();
        ASSERT_TRUE(program.Window().AudioOut1().Active);
    }

    StartedProgram program;
    QTemporaryDir out;
};

TEST_F(PresetCommands, SaveChangeOpenRestoresTheMemoriesAndNamesTheButtons) {
    TMemPresets& memories = MemPresets();
    // Four memories unlike each other; memory 3 without a name.
    for (int k = 0; k < MemPresetCount; ++k) {
        memories[k].OscCount = k + 2;
        memories[k].Oscillators[k].FreqInit = 100.0f * (k + 1);
        memories[k].Oscillators[25].Phase = 0.5f * k; // run-time field of the spare
        SetMemoryName(memories[k], k == 2 ? "" : "Klang " + std::to_string(k + 1));
    }
    const QByteArray saved = Bytes(memories);
    StartPlaying();
    // The real dialogs: the extension comes with the dialog.
    RunByHand("SaveToneSettings1", "SaveDialog2", out.filePath("klang"));
    EXPECT_FALSE(program.Window().AudioOut1().Active); // stopped at once
    const QByteArray file = ReadFile(out.filePath("klang.orv"));
    ASSERT_EQ(file.size(), 7301);
    EXPECT_EQ(file.mid(0, 21), QByteArray("\x14ORV Preset File V1.0"));
    EXPECT_EQ(file.mid(21), saved);

    // Change everything, the oscillators being edited included.
    for (TMemoryPreset& m : memories) {
        m.Oscillators[0].FreqInit = 5.0f;
        m.OscCount = 1;
        SetMemoryName(m, "anders");
    }
    const TOscBank bank = Engine().OscBank;
    const std::int32_t count = Engine().OscCount;
    StartPlaying();
    RunByHand("OpenToneSettings1", "OpenDialog1", out.filePath("klang.orv"));
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_EQ(Bytes(memories), saved);
    EXPECT_EQ(Captions(), (QStringList{"Klang 1", "Klang 2", "", "Klang 4"}));
    // The oscillators wait for a recall.
    EXPECT_EQ(std::memcmp(&Engine().OscBank, &bank, sizeof bank), 0);
    EXPECT_EQ(Engine().OscCount, count);
    EXPECT_EQ(program.Window().TabBar()->count(), 3);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(PresetCommands, SavingReplacesAnEarlierFileWithoutAsking) {
    const QString path = out.filePath("alt.orv");
    ASSERT_NO_FATAL_FAILURE(WriteEarlierFile(path));
    Save(path);
    EXPECT_EQ(ReadFile(path).mid(21), Bytes(MemPresets()));
    EXPECT_TRUE(program.dialogs.Messages().isEmpty()); // no question, no message
}

TEST_F(PresetCommands, CancelledDialogsChangeNothing) {
    const QByteArray before = Bytes(MemPresets());
    Save(QString());
    Open(QString());
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    EXPECT_EQ(Bytes(MemPresets()), before);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

// A preset file that may not be changed keeps its bytes, and the user reads
// why in German on the window.
TEST_F(PresetCommands, AReadOnlyFileIsKeptAndTheReasonIsGerman) {
    const QString path = out.filePath("fest.orv");
    ASSERT_NO_FATAL_FAILURE(WriteEarlierFile(path));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    Save(path);
    EXPECT_EQ(program.dialogs.Messages(),
              QStringList{QString::fromUtf8("Die Datei \"%1\" kann nicht geschrieben werden. Die "
                                            "Datei ist schreibgeschützt.")
                              .arg(path)});
    EXPECT_EQ(ReadFile(path), QByteArray("earlier"));
}

// Files that are no preset file: refused, the memories and captions unchanged.
struct Foreign {
    const char* name;
    QByteArray content;
};

void PrintTo(const Foreign& c, std::ostream* os) {
    *os << c.name;
}

class PresetRefusal : public PresetCommands, public ::testing::WithParamInterface<Foreign> {};

TEST_P(PresetRefusal, SaysWrongFileFormatAndChangesNothing) {
    const QString path = out.filePath("fremd.orv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().content);
    f.close();
    const QByteArray before = Bytes(MemPresets());
    const QStringList captions = Captions();
    Open(path);
    EXPECT_EQ(program.dialogs.Messages(), QStringList{"Wrong file format"});
    EXPECT_EQ(Bytes(MemPresets()), before);
    EXPECT_EQ(Captions(), captions);
}

QByteArray PresetWithHeader(const QByteArray& header, int size = 7301) {
    QByteArray bytes = header;
    bytes.append(QByteArray(reinterpret_cast<const char*>(&MemPresets()), sizeof(TMemPresets)));
    return bytes.left(size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PresetRefusal,
    ::testing::Values(Foreign{"Empty", QByteArray()},
                      Foreign{"Text", QByteArray("ORV Preset File V1.0 but typed by hand\n")},
                      Foreign{"LetterCase", PresetWithHeader("\x14ORV preset file V1.0")},
                      Foreign{"LengthByte", PresetWithHeader("\x13ORV Preset File V1.0")},
                      Foreign{"Short", PresetWithHeader("\x14ORV Preset File V1.0", 7300)}),
    [](const auto& info) { return std::string(info.param.name); });

// Paths that cannot be used: the reason is shown and nothing changes.
TEST_F(PresetCommands, PathsThatCannotBeUsedShowTheReason) {
    const QByteArray before = Bytes(MemPresets());
    const QString missing = out.filePath("fehlt/da.orv");
    for (const bool save : {true, false}) {
        QString reason;
        try {
            if (save)
                SavePresetFile(QFile::encodeName(missing).toStdString(), MemPresets());
            else
                LoadPresetFile(QFile::encodeName(missing).toStdString(), MemPresets());
        } catch (const FileError& e) {
            reason = QString::fromUtf8(e.what());
        }
        ASSERT_FALSE(reason.isEmpty());
        program.dialogs.Clear();
        save ? Save(missing) : Open(missing);
        // The file layer's English reason, in German: the path and the
        // system's reason kept.
        const QString german =
            QString::fromUtf8(save ? "Die Datei \"%1\" kann nicht angelegt werden. %2"
                                   : "Die Datei \"%1\" kann nicht geöffnet werden. %2")
                .arg(QFile::decodeName(QFile::encodeName(missing)),
                     QString::fromUtf8(std::strerror(ENOENT)));
        EXPECT_EQ(program.dialogs.Messages(), QStringList{german}) << reason.toStdString();
    }
    EXPECT_EQ(Bytes(MemPresets()), before);
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

} // namespace
} // namespace orvane::testing
