// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/dialog_script.h"
#include "settings_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <optional>

namespace orvane::test {
namespace {

// The visible text of the selected entry as a std::string, which compares with plain literals and
// prints readably when a check fails.
std::string Text(const QComboBox* list) {
    return list->currentText().toStdString();
}

// --- Creation --------------------------------------------------------------

TEST_F(SettingsFixture, FirstRunShowsDefaultsAndReadsNothing) {
    auto dlg = MakeDialog();
    EXPECT_EQ(Text(dlg->cboFsList), "22050");
    EXPECT_EQ(Text(dlg->BufferSize), "16384");
    EXPECT_EQ(Text(dlg->Buffers), "4");
    EXPECT_EQ(engine_.SampleRate, 22050);
    // The Selected functions give the number shown in the list, not its index: 4 is the entry at
    // index 2.
    EXPECT_EQ(dlg->SelectedBufferCount(), 4);
    EXPECT_EQ(dlg->SelectedBufferSize(), 16384);
    // No key: the device list is left as the main window built it.
    EXPECT_TRUE(host_.restoredDevices.empty());
    // Reading creates nothing.
    EXPECT_FALSE(QFile::exists(keyPath_));
    EXPECT_FALSE(QDir(dir_.path() + "/Velstra").exists());
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(SettingsFixture, CreationFillsTheBankThenStoresItInTheMemories) {
    for (auto& r : engine_.OscBank) // leftovers that must not survive
        r.FreqInit = 99.f;
    auto dlg = MakeDialog();
    // The fields are read before the bank is stored, because the bank is filled from them.
    EXPECT_EQ(host_.log, (std::vector<std::string>{"fields", "store"}));
    // Records 0 to 24 are byte for byte copies of the host's fields. Record 25 is the spare one
    // and is zeroed, so the 99 written above must be gone from both.
    for (int k = 0; k < 25; ++k)
        EXPECT_EQ(std::memcmp(&host_.bankAtStore[k], &host_.fields, sizeof(TOscillator)), 0)
            << "record " << k;
    const TOscillator zero{};
    EXPECT_EQ(std::memcmp(&host_.bankAtStore[25], &zero, sizeof(TOscillator)), 0);
    EXPECT_EQ(host_.rateAtStore, 22050); // the rate is set before the bank is copied
    // Nothing may touch the bank after it was stored, or the memories and the engine would start
    // out different.
    EXPECT_EQ(std::memcmp(&engine_.OscBank, &host_.bankAtStore, sizeof(TOscBank)), 0);
}

// One key file and what the dialog must make of it. The file holds indexes, while fs, buffers and
// bufferSize are the texts then shown: Fs=3 selects the fourth rate, "44100".
struct StoredCase {
    const char* name;
    const char* file;
    const char* fs;
    const char* buffers;
    const char* bufferSize;
    int device; // passed to RestoreWaveDevice
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter to the existing fixture, so the cases share its key file, host and engine
// with the other tests.
class StoredValues : public SettingsFixture, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredValues, SelectIndexesAndKeepDefaultsWhereUnusable) {
    const StoredCase& c = GetParam();
    // Must come before MakeDialog, since the dialog reads the key while it is being created.
    WriteKeyFile(c.file);
    auto dlg = MakeDialog();
    EXPECT_EQ(Text(dlg->cboFsList), c.fs);
    EXPECT_EQ(Text(dlg->Buffers), c.buffers);
    EXPECT_EQ(Text(dlg->BufferSize), c.bufferSize);
    EXPECT_EQ(engine_.SampleRate, std::stoi(c.fs));
    EXPECT_EQ(dlg->SelectedBufferCount(), std::stoi(c.buffers));
    EXPECT_EQ(dlg->SelectedBufferSize(), std::stoi(c.bufferSize));
    // The key exists: the device is restored once, before the bank is filled.
    EXPECT_EQ(host_.restoredDevices, std::vector<int>{c.device});
    EXPECT_EQ(host_.log, (std::vector<std::string>{"restore", "fields", "store"}));
}

// Fs decides whether the lists are read at all. Without it valid Buffers and BufferSize are
// ignored too (NoFsKeepsAllDefaults). If it is there but unreadable, only the rate keeps its
// default: Fs=x with Buffers=1 and BufferSize=3 gives 22050, 3 and 32768. OutOfRange uses the
// first index past the end (Fs=6, BufferSize=5) and one below zero. The device is not checked
// against a range: 7 is passed on, while a missing or unreadable value becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Key, StoredValues,
    ::testing::Values(
        StoredCase{"StoredIndexes", "[General]\nFs=3\nBuffers=0\nBufferSize=4\n", "44100", "2",
                   "64536", 0},
        StoredCase{"AllLastItems", "[General]\nFs=5\nBuffers=2\nBufferSize=0\nWaveDevice=2\n",
                   "96000", "4", "4096", 2},
        StoredCase{"NoFsKeepsAllDefaults", "[General]\nBuffers=0\nBufferSize=0\nWaveDevice=1\n",
                   "22050", "4", "16384", 1},
        StoredCase{"EmptyKey", "", "22050", "4", "16384", 0},
        StoredCase{"OutOfRange", "[General]\nFs=6\nBuffers=-1\nBufferSize=5\n", "22050", "4",
                   "16384", 0},
        StoredCase{"NotIntegers", "[General]\nFs=abc\nBuffers=1.5\nBufferSize=@Invalid()\n",
                   "22050", "4", "16384", 0},
        StoredCase{"UnreadableFsStillReadsTheOthers", "[General]\nFs=x\nBuffers=1\nBufferSize=3\n",
                   "22050", "3", "32768", 0},
        StoredCase{"MissingBuffersKeepsItsDefault", "[General]\nFs=0\nBufferSize=1\n", "8000", "4",
                   "8192", 0},
        StoredCase{"UnreadableDeviceIsEntryZero", "[General]\nFs=1\nWaveDevice=none\n", "11025",
                   "4", "16384", 0},
        StoredCase{"DeviceOutOfRangePassedOn", "[General]\nWaveDevice=7\n", "22050", "4", "16384",
                   7}),
    [](const auto& info) { return std::string(info.param.name); });

// BlockKeyFile leaves a directory at the path of the key. The key then counts as existing, so
// entry 0 of the device list is restored, unlike on a first run, where nothing is.
TEST_F(SettingsFixture, KeyThatCannotBeReadHasNoValues) {
    BlockKeyFile();
    auto dlg = MakeDialog();
    EXPECT_EQ(Text(dlg->cboFsList), "22050");
    EXPECT_EQ(Text(dlg->Buffers), "4");
    EXPECT_EQ(Text(dlg->BufferSize), "16384");
    EXPECT_EQ(host_.restoredDevices, std::vector<int>{0});
}

TEST_F(SettingsFixture, TextsAreReplacedAndCloseKeepsItsOwn) {
    auto dlg = MakeDialog();
    // The literals hold UTF-8, so fromUtf8 is needed for the umlauts and the ß to compare equal.
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Soundkarteneinstellungen"));
    EXPECT_EQ(dlg->Label1->text(), QString::fromUtf8("Abtastrate (fs) [Hz]"));
    EXPECT_EQ(dlg->Label2->text(), QString::fromUtf8("Puffergröße"));
    EXPECT_EQ(dlg->Label3->text(), QString::fromUtf8("Pufferanzahl"));
    EXPECT_EQ(dlg->HelpButton->text(), QString::fromUtf8("Hilfe"));
    EXPECT_EQ(dlg->Button1->text(), QString::fromUtf8("Close"));
    EXPECT_EQ(dlg->Button1->toolTip(), QString::fromUtf8("Save settings and close"));
}

TEST_F(SettingsFixture, ListsControlNamesAndTabOrder) {
    auto dlg = MakeDialog();
    auto items = [](const QComboBox* list) {
        QStringList all;
        for (int i = 0; i < list->count(); ++i)
            all << list->itemText(i);
        return all.join(',').toStdString();
    };
    // The order of the entries is part of the stored format: the key keeps indexes, so inserting
    // or moving an entry would change what existing keys select.
    EXPECT_EQ(items(dlg->BufferSize), "4096,8192,16384,32768,64536");
    EXPECT_EQ(items(dlg->Buffers), "2,3,4");
    EXPECT_EQ(items(dlg->cboFsList), "8000,11025,22050,44100,48000,96000");
    // findChild searches by object name, so this checks the names given to the widgets at run time
    // and not just the C++ members.
    for (const char* name : {"Label1", "Label2", "Label3", "BufferSize", "Buffers", "cboFsList",
                             "HelpButton", "Button1"})
        EXPECT_NE(dlg->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::Tool));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());

    // Tab order: Close, rate, buffer size, buffer count, Help.
    std::vector<QWidget*> chain;
    // The focus chain is a ring through the widgets of the window, including those Tab skips, such
    // as labels. The walk filters by focus policy and ends when it is back at Close.
    QWidget* w = dlg->Button1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != dlg->Button1);
    EXPECT_EQ(chain, (std::vector<QWidget*>{dlg->Button1, dlg->cboFsList, dlg->BufferSize,
                                            dlg->Buffers, dlg->HelpButton}));
}

// --- Choosing a sampling rate --------------------------------------------

class RateChoice : public SettingsFixture {
protected:
    // The bank is changed only after MakeDialog, because creating the dialog fills it. The values
    // lie on both sides of the limits tested: for 11025 Hz, 8000 and 30000 are above 5512, 1000 is
    // below and 5512 is exactly on it.
    void SetUp() override {
        SettingsFixture::SetUp();
        dlg_ = MakeDialog();
        engine_.OscBank[0].FreqInit = 8000.f;
        engine_.OscBank[0].FreqFinal = 1000.f;
        engine_.OscBank[7].FreqFinal = 5512.f;
        engine_.OscBank[25].FreqInit = 30000.f; // the spare record is clamped too
        dlg_->ShowSettings();
        // Qt reports a focus widget only while a window of the application is active, and the
        // focus checks depend on that.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg_.get()));
        // Drops the entries from creation, so a test sees just what its own choice caused.
        host_.log.clear();
    }

    // The user picks a rate from the open list.
    void Choose(const char* rate) {
        const int index = dlg_->cboFsList->findText(rate);
        ASSERT_GE(index, 0);
        // Starts the focus away from Close, so finding it there later proves that the choice moved
        // it.
        dlg_->HelpButton->setFocus();
        // setCurrentIndex does not emit activated, which Qt keeps for choices by the user; it is
        // therefore emitted by hand.
        dlg_->cboFsList->setCurrentIndex(index);
        emit dlg_->cboFsList->activated(index);
    }

    std::unique_ptr<TfrmSettings> dlg_;
};

TEST_F(RateChoice, ClampsEveryRecordRefreshesTheFieldsAndFocusesClose) {
    Choose("11025");
    EXPECT_EQ(engine_.SampleRate, 11025);
    EXPECT_EQ(engine_.OscBank[0].FreqInit, 5512.f); // 11025 div 2
    EXPECT_EQ(engine_.OscBank[0].FreqFinal, 1000.f);
    EXPECT_EQ(engine_.OscBank[7].FreqFinal, 5512.f);
    EXPECT_EQ(engine_.OscBank[25].FreqInit, 5512.f);
    // SetUp leaves this record alone, so it still holds the value it got from the host's fields at
    // creation.
    EXPECT_EQ(engine_.OscBank[24].FreqInit, 1234.5f); // below the limit: kept
    EXPECT_EQ(host_.log, std::vector<std::string>{"refresh"});
    EXPECT_EQ(QApplication::focusWidget(), dlg_->Button1);
}

TEST_F(RateChoice, RaisingTheRateAgainRestoresNothing) {
    // At 8000 the limit is 4000, which cuts both 8000 and 5512 down to 4000. The later limit of
    // 48000 cannot bring the old values back, as they are not kept anywhere.
    Choose("8000");
    Choose("96000");
    EXPECT_EQ(engine_.SampleRate, 96000);
    EXPECT_EQ(engine_.OscBank[0].FreqInit, 4000.f);
    EXPECT_EQ(engine_.OscBank[7].FreqFinal, 4000.f);
    EXPECT_EQ(host_.refreshes, 2);
}

TEST_F(RateChoice, KeyboardChoiceIsAChange) {
    dlg_->cboFsList->setFocus();
    // Up in the closed list moves from index 2 to 1 and counts as a choice by the user, with no
    // activated emitted by hand.
    QTest::keyClick(dlg_->cboFsList, Qt::Key_Up); // 22050 -> 11025
    EXPECT_EQ(Text(dlg_->cboFsList), "11025");
    EXPECT_EQ(engine_.SampleRate, 11025);
    EXPECT_EQ(engine_.OscBank[0].FreqInit, 5512.f);
    EXPECT_EQ(QApplication::focusWidget(), dlg_->Button1);
}

TEST_F(RateChoice, SelectionByTheProgramIsNoChange) {
    // Only the list moves. The engine, the bank and the host's fields follow a user's choice or
    // SelectSampleRate, not a changed index.
    dlg_->cboFsList->setCurrentIndex(0);
    EXPECT_EQ(engine_.SampleRate, 22050);
    EXPECT_EQ(engine_.OscBank[0].FreqInit, 8000.f);
    EXPECT_EQ(host_.refreshes, 0);
}

TEST_F(RateChoice, SelectSampleRateAppliesWithoutMovingTheFocus) {
    dlg_->HelpButton->setFocus();
    // Does the same work as a choice by the user: the limit is 44100 / 2 = 22050, so the 30000 in
    // the spare record is cut. Only the move of the focus is left out.
    EXPECT_TRUE(dlg_->SelectSampleRate(44100));
    EXPECT_EQ(Text(dlg_->cboFsList), "44100");
    EXPECT_EQ(engine_.SampleRate, 44100);
    EXPECT_EQ(engine_.OscBank[25].FreqInit, 22050.f);
    EXPECT_EQ(host_.refreshes, 1);
    EXPECT_EQ(QApplication::focusWidget(), dlg_->HelpButton);

    // A rate that is not in the list is refused before anything changes: the selection, the engine
    // and the refresh count stay as they were.
    EXPECT_FALSE(dlg_->SelectSampleRate(12345));
    EXPECT_EQ(Text(dlg_->cboFsList), "44100");
    EXPECT_EQ(engine_.SampleRate, 44100);
    EXPECT_EQ(host_.refreshes, 1);
}

// --- Showing, closing and storing ------------------------------------------

TEST_F(SettingsFixture, ShowingDisablesTheMainWindowAndCloseWritesAllThreeIndexes) {
    // Starts with values the dialog does not write itself, to show that closing updates the key
    // rather than replacing it.
    WriteKeyFile("[General]\nWaveDevice=1\nCDformat=1\n");
    auto dlg = MakeDialog();
    dlg->ShowSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // The dialog is not modal; it locks the main window through the host instead, so each way of
    // closing has to unlock it again.
    EXPECT_EQ(host_.enabledCalls, std::vector<bool>{false});
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(QApplication::focusWidget(), dlg->Button1); // first in the tab order

    QTest::mouseClick(dlg->Button1, Qt::LeftButton); // nothing changed: written all the same
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host_.enabledCalls, (std::vector<bool>{false, true}));
    // The defaults 22050, 4 and 16384 all happen to sit at index 2 of their lists.
    EXPECT_EQ(StoredText("Fs"), "2");
    EXPECT_EQ(StoredText("Buffers"), "2");
    EXPECT_EQ(StoredText("BufferSize"), "2");
    EXPECT_EQ(StoredText("WaveDevice"), "1"); // other values stay
    EXPECT_EQ(StoredText("CDformat"), "1");
}

TEST_F(SettingsFixture, CloseCreatesTheKeyAndANewRunReadsItBack) {
    {
        auto dlg = MakeDialog();
        dlg->ShowSettings();
        // No activated is emitted here, so the engine does not follow. Close stores what the lists
        // show: 48000 at index 4, 3 at index 1 and 4096 at index 0.
        dlg->cboFsList->setCurrentIndex(4);
        dlg->Buffers->setCurrentIndex(1);
        dlg->BufferSize->setCurrentIndex(0);
        dlg->Button1->click();
        EXPECT_EQ(StoredText("Fs"), "4");
        EXPECT_EQ(StoredText("Buffers"), "1");
        EXPECT_EQ(StoredText("BufferSize"), "0");
    }
    // A new engine, host and dialog stand for the next run; the key file is all they share with
    // the first one.
    EngineState next;
    FakeHost nextHost(next);
    TfrmSettings again(nextHost, next, SettingsKey(keyPath_));
    EXPECT_EQ(Text(again.cboFsList), "48000");
    EXPECT_EQ(Text(again.Buffers), "3");
    EXPECT_EQ(Text(again.BufferSize), "4096");
    EXPECT_EQ(next.SampleRate, 48000);
}

TEST_F(SettingsFixture, CloseBoxStoresNothingButTheChoiceStaysInEffect) {
    auto dlg = MakeDialog();
    dlg->ShowSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // A chosen rate reaches the engine at once, not on Close. The close box therefore skips the
    // storing but undoes nothing, and the buffer count is still read from the hidden dialog's
    // list.
    dlg->cboFsList->setCurrentIndex(3);
    emit dlg->cboFsList->activated(3);
    dlg->Buffers->setCurrentIndex(0);
    EXPECT_TRUE(dlg->close()); // the title bar's close box
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host_.enabledCalls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(QFile::exists(keyPath_));
    EXPECT_EQ(engine_.SampleRate, 44100);
    EXPECT_EQ(dlg->SelectedBufferCount(), 2);
}

TEST_F(SettingsFixture, EscapeClosesLikeTheCloseBox) {
    auto dlg = MakeDialog();
    dlg->ShowSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    // The key goes to the widget that has the focus, as from a real keyboard, and has to find its
    // way from there to the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(host_.enabledCalls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(QFile::exists(keyPath_));
}

TEST_F(SettingsFixture, ShownAgainAfterClosing) {
    auto dlg = MakeDialog();
    // Closing only hides the dialog, so the same object can be shown again. Each round must add
    // one disable and one enable, or the main window would end up locked.
    for (int round = 0; round < 2; ++round) {
        dlg->ShowSettings();
        EXPECT_TRUE(dlg->isVisible());
        dlg->close();
        EXPECT_FALSE(dlg->isVisible());
    }
    EXPECT_EQ(host_.enabledCalls, (std::vector<bool>{false, true, false, true}));
}

TEST_F(SettingsFixture, WriteFailureIsShownAndTheDialogStaysOpen) {
    auto dlg = MakeDialog();
    dlg->ShowSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->cboFsList->setCurrentIndex(0);
    emit dlg->cboFsList->activated(0);
    // Blocked only after the dialog was created, so that reading went normally and just the
    // storing fails.
    BlockKeyFile();

    // Must exist before the click, as the message appears while the click is being handled.
    DialogScript dialogs;
    dlg->Button1->click();

    // The error display, in German, naming the file.
    ASSERT_EQ(dialogs.Messages().size(), 1);
    const QString shown = dialogs.Messages()[0];
    EXPECT_EQ(dialogs.Log()[0].kind, DialogScript::Kind::Error);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Die Einstellungen können nicht in ")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(keyPath_)) << shown.toStdString();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(host_.enabledCalls, std::vector<bool>{false}); // the main window stays disabled
    // The failed storing does not take back the choice: engine and list keep 8000, so the user can
    // try again or leave by the close box.
    EXPECT_EQ(engine_.SampleRate, 8000);
    EXPECT_EQ(Text(dlg->cboFsList), "8000");
    // The directory in the way must still be there; storing may not remove it to make room for the
    // file.
    EXPECT_TRUE(QFileInfo(keyPath_).isDir());
}

// --- Help --------------------------------------------------------------

// Enter presses the focused button, as on every other button: Close stores
// and closes, Hilfe shows the help. In a list Enter presses nothing.
TEST_F(SettingsFixture, EnterPressesTheFocusedButton) {
    auto dlg = MakeDialog();
    dlg->ShowSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->cboFsList->setFocus();
    // Qt dialogs can let Enter in another field press a default button. Here it must press none:
    // the dialog stays open and no help appears.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(host_.helpTopics.empty());
    dlg->HelpButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(host_.helpTopics, std::vector<int>{2});
    EXPECT_TRUE(dlg->isVisible());
    dlg->Button1->setFocus();
    // Checked first because the next key goes to whatever has the focus; on another widget it
    // would test something else.
    ASSERT_EQ(QApplication::focusWidget(), dlg->Button1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(StoredText("Fs"), "2") << "Close stored the choices";
    EXPECT_EQ(host_.enabledCalls, (std::vector<bool>{false, true}));
}

TEST_F(SettingsFixture, HelpButtonAndF1ShowTopicTwo) {
    auto dlg = MakeDialog();
    dlg->ShowSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QTest::mouseClick(dlg->HelpButton, Qt::LeftButton);
    // F1 is pressed in a list, not on the Help button, to show that it works from another control.
    // Both ways ask the host for topic 2, hence two entries, and neither closes the dialog.
    dlg->cboFsList->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(host_.helpTopics, (std::vector<int>{2, 2}));
    EXPECT_TRUE(dlg->isVisible());
}

} // namespace
} // namespace orvane::test
