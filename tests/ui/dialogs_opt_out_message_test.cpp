// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/dialog_script.h"
#include "resources/interface_texts.h"
#include "settings/settings_key.h"
#include "tests/ui/dialog_driver.h"
#include "ui/opt_out_message.h"
#include "ui/qt_translation.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using testing::WhenShown;

// Tests a question whose check box lets the user opt out of it, the tick being kept as a value in
// a settings file. The dialog blocks inside Ask, so a test first sets up a WhenShown that plays
// the user, or a DialogScript that answers without a dialog. It then checks the returned result
// and the bytes of the file. A value already present makes the call return None without asking.
const char* const kValue = "CDformat";

QString Question() {
    return QString::fromUtf8(texts::CdFormatQuestion);
}

// Each test gets a new fixture and with it a new temporary folder, so it starts without a settings
// file and writes one itself when it needs values in it.
class OptOutMessage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        keyPath_ = dir_.path() + "/Velstra/Orvane.conf";
        translator_ = InstallGermanQtTranslation(*qApp);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at its assertion, and then there is no translator
        // to remove.
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
    }
    void WriteKeyFile(const QByteArray& body) {
        ASSERT_TRUE(QDir().mkpath(dir_.path() + "/Velstra"));
        QFile f(keyPath_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }
    // The key's file as it stands on disk (QSettings would answer from its cache).
    QByteArray KeyFile() const {
        QFile f(keyPath_);
        // A missing file reads as empty, so looking for a value in it is simply false.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Blocks until the dialog is answered, so whatever answers it must be in place before the
    // call.
    int Ask() {
        return OptOutMessageDlg(nullptr, Question(), QString::fromUtf8(texts::CdFormatCaption),
                                kValue, QDialogButtonBox::Yes | QDialogButtonBox::No,
                                SettingsKey(keyPath_));
    }

    QTemporaryDir dir_;
    QString keyPath_;
    QTranslator* translator_ = nullptr;
};

TEST_F(OptOutMessage, ShowsTheWarningWithItsCheckBoxBelowTheText) {
    OptOutMessageBox box(Question(), QString::fromUtf8(texts::CdFormatCaption),
                         QDialogButtonBox::Yes | QDialogButtonBox::No);
    box.show();
    EXPECT_EQ(box.windowTitle(), QString("Hinweis"));
    EXPECT_EQ(box.Message()->text(), Question());
    EXPECT_EQ(box.height(), 200);
    EXPECT_EQ(box.DoNotShowAgain()->text(), QString("Diese Meldung nicht wieder anzeigen."));
    // The check box covers the rows 110 to 139 (top 110, height 30), so 140 is the first row free
    // for the buttons.
    EXPECT_EQ(box.DoNotShowAgain()->geometry(), QRect(10, 110, 300, 30));
    EXPECT_FALSE(box.DoNotShowAgain()->isChecked());
    // Nothing overlaps: the whole text above the check box, the buttons below it.
    EXPECT_LE(box.Message()->geometry().bottom(), 110);
    EXPECT_GE(box.Buttons()->geometry().top(), 140);
    EXPECT_LE(box.Buttons()->geometry().bottom(), 200);
    ASSERT_EQ(box.Buttons()->buttons().size(), 2);
    EXPECT_EQ(box.Buttons()->button(QDialogButtonBox::Yes)->text().remove('&'), QString("Ja"));
    EXPECT_EQ(box.Buttons()->button(QDialogButtonBox::No)->text().remove('&'), QString("Nein"));
}

// How the user leaves the dialog, and what the call returns and leaves in the key.
struct Answer {
    // Also becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool tick;
    int key; // Qt::Key_Escape, or 0 for a click on `button`
    // Not looked at when key is set; the Escape cases put NoButton here.
    QDialogButtonBox::StandardButton button;
    int result;
    bool stored;
};

void PrintTo(const Answer& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter to the fixture by a second base class, so OptOutMessage itself stays usable
// for the plain TEST_F tests.
class OptOutAnswers : public OptOutMessage, public ::testing::WithParamInterface<Answer> {};

TEST_P(OptOutAnswers, ReturnTheButtonAndKeepATickWhicheverButtonClosed) {
    const Answer a = GetParam();
    // Set up before Ask, as it acts from within the dialog's loop. The tick is set first and the
    // dialog closed after it, in the order a user would do it.
    WhenShown<OptOutMessageBox> user([&a](OptOutMessageBox* box) {
        box->DoNotShowAgain()->setChecked(a.tick);
        if (a.key)
            QTest::keyClick(box, Qt::Key(a.key));
        else
            box->Buttons()->button(a.button)->click();
    });
    EXPECT_EQ(Ask(), a.result);
    EXPECT_EQ(user.Runs(), 1);
    // A tick creates the missing key with the value 1; no tick creates nothing.
    EXPECT_EQ(KeyFile().contains("CDformat=1"), a.stored) << KeyFile().constData();
    // Checks the file itself as well: without a tick not even an empty one may be left behind.
    EXPECT_EQ(QFile::exists(keyPath_), a.stored);
}

// Escape counts as No and still keeps a tick. TickedEscape, for example, ticks the box, sends the
// key, and expects modal_result::No and CDformat=1 in the file.
INSTANTIATE_TEST_SUITE_P(
    Answers, OptOutAnswers,
    ::testing::Values(Answer{"Yes", false, 0, QDialogButtonBox::Yes, modal_result::Yes, false},
                      Answer{"No", false, 0, QDialogButtonBox::No, modal_result::No, false},
                      Answer{"TickedYes", true, 0, QDialogButtonBox::Yes, modal_result::Yes, true},
                      Answer{"TickedNo", true, 0, QDialogButtonBox::No, modal_result::No, true},
                      Answer{"EscapeIsNo", false, Qt::Key_Escape, QDialogButtonBox::NoButton,
                             modal_result::No, false},
                      Answer{"TickedEscape", true, Qt::Key_Escape, QDialogButtonBox::NoButton,
                             modal_result::No, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptOutMessage, AValuePresentWhateverItHoldsShowsNothing) {
    // Only the presence of the value counts, so "0", "false" and an empty value suppress the
    // question just as "1" does.
    for (const QByteArray value : {"1", "0", "false", "abc", ""}) {
        WriteKeyFile("[General]\nFs=3\nCDformat=" + value + "\n");
        // Expected never to act. Should the dialog appear after all, it is rejected, so the test
        // fails instead of hanging.
        WhenShown<OptOutMessageBox> user([](OptOutMessageBox* box) { box->reject(); });
        EXPECT_EQ(Ask(), modal_result::None) << value.constData();
        // WhenShown acts through a queued call, so pending events are run before its count is
        // read.
        QCoreApplication::processEvents();
        EXPECT_EQ(user.Runs(), 0) << value.constData();
    }
}

TEST_F(OptOutMessage, ATickedBoxKeepsTheOtherValuesOfTheKey) {
    WriteKeyFile("[General]\nFs=1\nWaveDevice=2\n");
    // Acts on the first dialog only; the second Ask at the end has nobody to answer it and must
    // return without showing one.
    WhenShown<OptOutMessageBox> user([](OptOutMessageBox* box) {
        box->DoNotShowAgain()->setChecked(true);
        box->Buttons()->button(QDialogButtonBox::No)->click();
    });
    EXPECT_EQ(Ask(), modal_result::No);
    const QByteArray file = KeyFile();
    EXPECT_TRUE(file.contains("Fs=1") && file.contains("WaveDevice=2") &&
                file.contains("CDformat=1"))
        << file.constData();
    // Never asked again.
    EXPECT_EQ(Ask(), modal_result::None);
}

TEST_F(OptOutMessage, AKeyThatCannotBeWrittenIsReportedAndTheAnswerStillCounts) {
    ASSERT_TRUE(QDir().mkpath(keyPath_)); // a folder where the key's file should be
    WhenShown<OptOutMessageBox> user([](OptOutMessageBox* box) {
        box->DoNotShowAgain()->setChecked(true);
        box->Buttons()->button(QDialogButtonBox::Yes)->click();
    });
    QString report;
    // A second watcher beside the first: the report of the failed write comes as a QMessageBox
    // while Ask is still running, and would block it if nobody closed it.
    WhenShown<QMessageBox> reader([&report](QMessageBox* box) {
        report = box->text();
        box->accept();
    });
    // The failed write does not change the result: the user clicked Yes and Yes is returned.
    EXPECT_EQ(Ask(), modal_result::Yes);
    EXPECT_EQ(reader.Runs(), 1);
    // Two lines: what was lost, then why, in German.
    const QStringList lines = report.split(u'\n');
    // Fatal, because both lines are read by index below.
    ASSERT_EQ(lines.size(), 2) << report.toStdString();
    EXPECT_EQ(lines[0], QString::fromUtf8(texts::ChoiceNotKept));
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("Die Einstellungen können nicht in ")))
        << report.toStdString();
    EXPECT_TRUE(lines[1].contains(keyPath_)) << report.toStdString();
}

// A dialog script answers in the user's place: the answer and its tick count
// as a click would, and a question without an answer gets Escape's answer.
TEST_F(OptOutMessage, AScriptAnswersInsteadOfTheDialog) {
    // While the script lives it takes the dialog's place, so no WhenShown is needed here.
    DialogScript script;
    // The second argument is the tick, which is why the next check finds the value in the file.
    script.AnswerNextQuestion(modal_result::Yes, true);
    EXPECT_EQ(Ask(), modal_result::Yes);
    EXPECT_TRUE(KeyFile().contains("CDformat=1"));
    ASSERT_EQ(script.Log().size(), 1);
    EXPECT_EQ(script.Log()[0].kind, DialogScript::Kind::Question);
    EXPECT_EQ(script.Log()[0].title, QString("Hinweis"));
    EXPECT_EQ(script.Log()[0].text, Question());
    EXPECT_EQ(Ask(), modal_result::None); // kept: not asked again
    EXPECT_EQ(script.Log().size(), 1);

    // With the file goes the kept value, so the question is put again. No answer is queued now:
    // the call returns No, the script notes the question as unanswered and no file is written.
    QFile::remove(keyPath_);
    EXPECT_EQ(Ask(), modal_result::No);
    EXPECT_EQ(script.Unanswered(), QStringList{Question()});
    EXPECT_FALSE(QFile::exists(keyPath_));
    EXPECT_EQ(script.AnswersLeft(), 0);
}

} // namespace
} // namespace orvane
