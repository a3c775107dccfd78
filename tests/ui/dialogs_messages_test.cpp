// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes: lines a user sees as lines, the lower layers' English texts
// in German, and the dialog script that answers in the user's place.
#include "audio/AudioIO.h"
#include "messages/dialog_script.h"
#include "messages/error_guard.h"
#include "messages/show_message.h"
#include "messages/window_language.h"
#include "platform/pulse_connection.h"
#include "platform/wave_out.h"
#include "tests/ui/dialog_driver.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <pulse/def.h>
#include <pulse/error.h>
#include <stdexcept>

namespace orvane {
namespace {

using testing::WhenShown;

// --- The German form of the lower layers' texts ------------------------------

struct Wording {
    const char* name;
    const char* text; // as a lower layer writes it
    const char* shown;
};

void PrintTo(const Wording& c, std::ostream* os) {
    *os << c.name;
}

class WindowLanguage : public ::testing::TestWithParam<Wording> {};

TEST_P(WindowLanguage, ShowsTheGermanForm) {
    EXPECT_EQ(InWindowLanguage(QString::fromUtf8(GetParam().text)),
              QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowLanguage,
    ::testing::Values(
        Wording{"DeviceNoAnswer", "The audio device did not respond.",
                "Das Audiogerät hat nicht geantwortet."},
        Wording{"ServerNoAnswer", "The sound server does not answer.",
                "Der Soundserver antwortet nicht."},
        Wording{"ServerReport", "The sound server reports: Connection refused.",
                "Der Soundserver meldet: Connection refused."},
        Wording{"AlsaReport", "The audio device reports: Input/output error.",
                "Das Audiogerät meldet: Input/output error."},
        Wording{"UnknownCode", "Unknown audio output error 77.",
                "Unbekannter Fehler der Audioausgabe 77."},
        // A file name may hold anything, quotes and full stops included; the
        // reason behind it is put into German too.
        Wording{"ReadOnly", "Cannot write file \"/tmp/a\". b.orv\". The file is read-only.",
                "Die Datei \"/tmp/a\". b.orv\" kann nicht geschrieben werden. Die Datei ist "
                "schreibgeschützt."},
        Wording{"SystemReason", "Cannot open file \"/tmp/x.orv\". No such file or directory",
                "Die Datei \"/tmp/x.orv\" kann nicht geöffnet werden. No such file or directory"},
        // The longer wording wins, whatever the order of the table.
        Wording{"SettingsDenied", "Cannot write the settings to /k/Orvane.conf: access denied.",
                "Die Einstellungen können nicht in /k/Orvane.conf gespeichert werden: Zugriff "
                "verweigert."},
        Wording{"SettingsPlain", "Cannot write the settings to /k/Orvane.conf.",
                "Die Einstellungen können nicht in /k/Orvane.conf gespeichert werden."},
        // Each line on its own.
        Wording{"TwoLines", "Ausgabefehler im Audioadapter: \nThe audio stream is not open.",
                "Ausgabefehler im Audioadapter: \nDer Audiodatenstrom ist nicht geöffnet."},
        // Texts the program shows in English as they are, and German ones.
        Wording{"WrongFileFormat", "Wrong file format", "Wrong file format"},
        Wording{"NoFilledBuffer", "There must be at least one filled buffer",
                "There must be at least one filled buffer"},
        Wording{"AlreadyOpen", "Wave output device is already open",
                "Wave output device is already open"},
        Wording{"NotAValue", "'1s' is not a valid floating point value",
                "'1s' is not a valid floating point value"},
        Wording{"German", "Schreibfehler, kann Datei nicht speichern.",
                "Schreibfehler, kann Datei nicht speichern."},
        Wording{"AlmostAWording", "The sound server reports: nothing", // no full stop
                "The sound server reports: nothing"},
        Wording{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every text a wave-out service can give has a German form: the codes it
// knows, the codes it does not, and the sound server's own.
TEST(WindowLanguageOfWaveOut, EveryResultCodeHasAGermanText) {
    for (WaveResult result = 0; result <= 64; ++result) {
        const QString english = QString::fromStdString(CommonWaveErrorText(result));
        EXPECT_NE(InWindowLanguage(english), english) << result;
    }
    for (WaveResult result : {kServerNoAnswer, WaveResult(-PA_ERR_CONNECTIONREFUSED)}) {
        const QString english = QString::fromStdString(PulseErrorText(result));
        EXPECT_TRUE(InWindowLanguage(english).startsWith(QString::fromUtf8("Der Soundserver ")))
            << english.toStdString();
    }
}

// --- Message boxes --------------------------------------------------------

// A two-line message reads as two lines in the real box: taller by a line
// and narrower than the same words on one line.
TEST(MessageBox, ALineBreakIsSeenAsOne) {
    // Short enough that the box does not wrap it.
    const QString first = QStringLiteral("Ausgabefehler:");
    const QString second = QString::fromUtf8("Kein Gerät.");
    QSize oneLine, twoLines;
    for (QSize* size : {&oneLine, &twoLines}) {
        WhenShown<QMessageBox> user([size](QMessageBox* box) {
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            *size = label ? label->size() : QSize();
            box->button(QMessageBox::Ok)->click();
        });
        ShowMessage(nullptr, first + (size == &oneLine ? u' ' : u'\n') + second);
        ASSERT_EQ(user.Runs(), 1);
    }
    const int lineHeight = QFontMetrics(QApplication::font()).lineSpacing();
    EXPECT_GE(twoLines.height(), oneLine.height() + lineHeight - 2)
        << oneLine.height() << " " << twoLines.height();
    EXPECT_LT(twoLines.width(), oneLine.width()) << oneLine.width() << " " << twoLines.width();
}

// With a script in force nothing is shown: the message and the error display
// are noted as the user would have seen them, German included.
TEST(MessageBox, AScriptNotesWhatWouldHaveBeenShown) {
    DialogScript script;
    ASSERT_EQ(DialogScript::Active(), &script);
    ShowMessage(nullptr, QStringLiteral("Ausgabefehler im Audioadapter: \nThe audio device did "
                                        "not respond."));
    Guarded(nullptr, [] { throw std::runtime_error("Cannot write the settings to /k."); });
    EXPECT_EQ(script.Messages(),
              QStringList({QString::fromUtf8("Ausgabefehler im Audioadapter: \nDas Audiogerät hat "
                                             "nicht geantwortet."),
                           QString::fromUtf8("Die Einstellungen können nicht in /k gespeichert "
                                             "werden.")}));
    EXPECT_EQ(script.Titles(), QStringList({ApplicationTitle(), QString("Orvane")}));
    ASSERT_EQ(script.Log().size(), 2);
    EXPECT_EQ(script.Log()[0].kind, DialogScript::Kind::Message);
    EXPECT_EQ(script.Log()[1].kind, DialogScript::Kind::Error);
    EXPECT_TRUE(script.Unanswered().isEmpty());
    // Real dialogs for a while: the box comes and the script notes nothing.
    {
        script.SetRealDialogs(true);
        WhenShown<QMessageBox> user([](QMessageBox* box) { box->accept(); });
        ShowMessage(nullptr, QStringLiteral("Hinweis"));
        EXPECT_EQ(user.Runs(), 1);
        script.SetRealDialogs(false);
    }
    EXPECT_EQ(script.Log().size(), 2);
    script.Clear();
    EXPECT_TRUE(script.Log().isEmpty());
}

TEST(MessageBox, ScriptsNestAndTheRealDialogsReturn) {
    EXPECT_EQ(DialogScript::Active(), nullptr);
    {
        DialogScript outer;
        {
            DialogScript inner;
            EXPECT_EQ(DialogScript::Active(), &inner);
        }
        EXPECT_EQ(DialogScript::Active(), &outer);
    }
    EXPECT_EQ(DialogScript::Active(), nullptr);
}

} // namespace
} // namespace orvane
