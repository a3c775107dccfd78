// SPDX-License-Identifier: GPL-3.0-or-later
// The main window straight after start: texts, initial states, pictures,
// caption, memories, and the About box's effect on the window.
#include "files/memory_presets.h"
#include "generator_test_support.h"
#include "messages/show_message.h"
#include "orvane_version.h"
#include "ui/about_box.h"
#include "ui/circle_shape.h"
#include "ui/help_viewer.h"
#include "ui/tab_strip.h"
#include "ui/up_down.h"
#include "ui/wave_bitmaps.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstring>

namespace orvane::testing {
namespace {

// The caption after the first activation: the product title and the version.
QString TitleWithVersion() {
    // Built from kVersion, so a new version number changes the expected caption together with the
    // program's; only the product name is spelled out.
    return QStringLiteral("Orvane ") + QString::fromUtf8(kVersion);
}

// Gives the menu as one list in its own order, so a single comparison checks the texts, their
// order and their number. A separator shows as "-", so a lost or added one fails the comparison
// too.
QStringList ActionTexts(const QMenu* menu) {
    QStringList result;
    for (const QAction* action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// The window is not shown in this test: texts, icons and menu items must be in place as soon as
// the program has started.
TEST(GeneratorStartup, TabsAndRemoveMenusReadGermanWithSineIcons) {
    StartedProgram program;
    QTabBar* tabs = program.Window().TabBar();
    // Fatal, because the lines below read tabs 0 to 2 by index.
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Oszillator 1");
    EXPECT_EQ(tabs->tabText(1), "Osz 2");
    EXPECT_EQ(tabs->tabText(2), "Osz 3");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // StrongFocus takes the focus by mouse click as well as by the Tab key; a QTabBar left alone
    // takes it by the Tab key only.
    EXPECT_EQ(tabs->focusPolicy(), Qt::StrongFocus);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(SamePicture(tabs->tabIcon(i), WaveBitmaps()[0])) << "tab " << i;

    auto* removeSub = program.Window().findChild<QMenu*>("RemoveOscillator1");
    ASSERT_NE(removeSub, nullptr);
    EXPECT_EQ(removeSub->title(), "-1 Oszillator");
    // Tab 0 has no item in either list, because the first oscillator cannot be removed. Item i
    // therefore stands for tab i + 1: with three tabs, item 0 is "Osz 2" on tab 1 and item 1 is
    // "Osz 3" on tab 2.
    EXPECT_EQ(ActionTexts(removeSub), QStringList({"Osz 2", "Osz 3"}));
    EXPECT_EQ(ActionTexts(program.Window().popRemove), QStringList({"Osz 2", "Osz 3"}));
    EXPECT_EQ(ActionTexts(program.Window().popTabs), QStringList({"&Close this tab"}));
}

TEST(GeneratorStartup, WaveformListShowsPicturesWithSinusSelected) {
    StartedProgram program;
    auto* list = program.Find<QComboBox>("WaveForm");
    ASSERT_EQ(list->count(), 5);
    // The position in this list is what a record holds as its WaveIndex, and WaveBitmaps() keeps
    // its pictures in the same order. Reordering one without the other shows the wrong picture;
    // reordering both changes what an index in a record means, such as 4 for "Rosa Rauschen".
    const QStringList names = {"Sinus", "Rechteck", "Dreieck", "Weißes Rauschen", "Rosa Rauschen"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->itemText(i), names[i]);
        EXPECT_TRUE(SamePicture(list->itemIcon(i), WaveBitmaps()[i])) << "item " << i;
    }
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->currentText(), "Sinus");
}

TEST(GeneratorStartup, ControlsCarryTheirTextsAndStates) {
    StartedProgram program;
    // One pair of name and text serves the four tables below. The texts go through fromUtf8, as
    // some hold umlauts or the degree sign.
    struct Text {
        const char* name;
        const char* text;
    };
    // Buttons, check boxes, radio buttons and labels (replaced or kept).
    const Text buttons[] = {{"AddOscButton", "+1 Oszillator"},
                            {"btnRemoveOsc", "-1 Oszillator"},
                            {"btnON", "EIN"},
                            {"btnOFF", "AUS"},
                            {"btnPause", "Pause"},
                            {"Mem1", "Speicher 1"},
                            {"Mem2", "Speicher 2"},
                            {"Memory3", "Speicher 3"},
                            {"Memory4", "Speicher 4"},
                            {"RadioIndependent", "Unabhängige Frequenz"},
                            {"RadioAdd", "Wie Ton 1 plus"},
                            {"RadioMultiply", "Wie Ton 1 mal"},
                            {"Logarithmic", "Logarithmisch"},
                            {"Bidirectional", "Bi-direktional"},
                            {"LeftTick", "Links"},
                            {"RightTick", "Rechts"},
                            {"Loop", "Schleife"}};
    // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so one
    // table covers the three kinds.
    for (const Text& t : buttons)
        EXPECT_EQ(program.Find<QAbstractButton>(t.name)->text(), QString::fromUtf8(t.text))
            << t.name;
    // The blanks at the ends of some titles belong to the texts and are compared as well: trimming
    // one in the program fails here.
    const Text groups[] = {{"GroupBox4", " Kanäle "},       {"GroupBox9", "Funktion"},
                           {"GroupBox7", " Amplitude "},    {"GroupBox2", "Periode "},
                           {"GroupBox1", "Memory Presets"}, {"GroupBox8", " Soundkarte "}};
    for (const Text& t : groups)
        EXPECT_EQ(program.Find<QGroupBox>(t.name)->title(), QString::fromUtf8(t.text)) << t.name;
    const Text labels[] = {{"Label1", "Hz"},     {"Label3", "s"},        {"lblPhase", "Phase"},
                           {"Label4", "°     "}, {"Label14", "Initial"}, {"Label16", "Final "}};
    for (const Text& t : labels)
        EXPECT_EQ(program.Find<QLabel>(t.name)->text(), QString::fromUtf8(t.text)) << t.name;
    // Compared as text, so the format counts too: "1000" must come without decimals and without a
    // group separator.
    const Text edits[] = {{"fInit", "1000"}, {"fFinal", "1000"}, {"fSummand", "0"},
                          {"fFactor", "1"},  {"PhaseEdit", "0"}, {"txtAInit", "0"},
                          {"Duration", "1"}};
    for (const Text& t : edits)
        EXPECT_EQ(program.Find<QLineEdit>(t.name)->text(), QString::fromUtf8(t.text)) << t.name;

    // Check states and what is hidden on the first tab.
    EXPECT_TRUE(program.Find<QRadioButton>("RadioIndependent")->isChecked());
    EXPECT_FALSE(program.Find<QRadioButton>("RadioAdd")->isChecked());
    EXPECT_FALSE(program.Find<QRadioButton>("RadioMultiply")->isChecked());
    EXPECT_FALSE(program.Find<QCheckBox>("Logarithmic")->isChecked());
    EXPECT_FALSE(program.Find<QCheckBox>("Bidirectional")->isChecked());
    EXPECT_TRUE(program.Find<QCheckBox>("LeftTick")->isChecked());
    EXPECT_TRUE(program.Find<QCheckBox>("RightTick")->isChecked());
    EXPECT_TRUE(program.Find<QCheckBox>("Loop")->isChecked());
    // isHidden() asks whether the control itself was hidden. isVisible() would be no use here,
    // since the window has not been shown and it would be false for the other controls as well.
    for (const char* hidden : {"RadioAdd", "RadioMultiply", "fSummand", "fFactor", "Label1"})
        EXPECT_TRUE(program.Find(hidden)->isHidden()) << hidden;
    for (const char* editor : {"Mem1Edit", "Mem2Edit", "Mem3Edit", "Mem4Edit"}) {
        EXPECT_TRUE(program.Find(editor)->isHidden()) << editor;
        EXPECT_FALSE(program.Find(editor)->isEnabled()) << editor;
    }

    // Nesting: the oscillator controls lie in the tab strip.
    QWidget* strip = program.Find("TabControl1");
    // isAncestorOf accepts any depth, so a further panel in between would not fail here; the two
    // lines after the loop ask for the direct parent instead.
    for (const char* inside : {"Panel2", "Panel1", "fInit", "GroupBox4", "WaveForm", "txtAInit"})
        EXPECT_TRUE(strip->isAncestorOf(program.Find(inside))) << inside;
    EXPECT_EQ(program.Find("Label1")->parentWidget(), program.Find("Panel2"));
    EXPECT_EQ(program.Find("fInit")->parentWidget(), program.Find("Panel1"));

    // Hints stay English.
    EXPECT_EQ(program.Find("UpDown7")->toolTip(), "Change the Frequency in 100Hz Steps");
    EXPECT_EQ(program.Find("btnON")->toolTip(), "ON/OFF Switch");
    EXPECT_EQ(program.Find("Mem1")->toolTip(),
              "Recall Stored Sweep Settings (Right-click to Store)");
}

TEST(GeneratorStartup, MenusReadGermanWithTheirShortcuts) {
    StartedProgram program;
    struct Item {
        const char* name;
        const char* text;
        const char* shortcut;
    };
    const Item items[] = {{"OpenToneSettings1", "Presets öffnen", "Ctrl+O"},
                          {"SaveToneSettings1", "Presets speichern", "Ctrl+S"},
                          {"SaveToneasWave1", "Signal als Wave-Datei speichern", ""},
                          {"CompatibilitySettings1", "Soundkarteneinstellungen", ""},
                          {"Exit1", "&Beenden", "Ctrl+X"},
                          {"AddOscillator1", "+1 Oszillator", "F2"},
                          {"OnOff1", "EIN/AUS", "F5"},
                          {"Help2", "&Hilfe", "F1"},
                          {"About1", "&Über dieses Programm...", ""},
                          {"Store3", "Speichern", ""},
                          {"Rename2", "Umbenennen", ""}};
    for (const Item& item : items) {
        auto* action = program.Window().findChild<QAction*>(item.name);
        // Fatal, since the lines below dereference the action; the streamed name tells which entry
        // of the table was not found.
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text)) << item.name;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)))
            << item.name;
    }
    // The shortcut of a submenu sits on its menuAction(), so it is reached through the QMenu and
    // not by looking up a QAction as in the table above.
    EXPECT_EQ(program.Window().findChild<QMenu*>("RemoveOscillator1")->menuAction()->shortcut(),
              QKeySequence(Qt::Key_F3));
    EXPECT_EQ(program.Window().findChild<QMenu*>("File1")->title(), "&Datei");
    EXPECT_EQ(program.Window().findChild<QMenu*>("Controls1")->title(), "Steuerung");
    EXPECT_EQ(program.Window().findChild<QMenu*>("Help1")->title(), "&Hilfe");
    EXPECT_EQ(ActionTexts(program.Window().PopupMenu4), QStringList({"Speichern", "Umbenennen"}));
    // The dialog titles follow their menu items.
    EXPECT_EQ(program.Window().SaveDialog1()->windowTitle(), "Signal als Wave-Datei speichern");
    // The numbers do not pair up the preset dialogs: presets are saved with SaveDialog2 but opened
    // with OpenDialog1, while SaveDialog1 belongs to the wave file.
    EXPECT_EQ(program.Window().SaveDialog2()->windowTitle(), "Presets speichern");
    EXPECT_EQ(program.Window().OpenDialog1()->windowTitle(), "Presets öffnen");
}

TEST(GeneratorStartup, UpDownArrowsStepClampAndKeepTheirRanges) {
    StartedProgram program;
    struct Range {
        const char* updown;
        const char* edit;
        int min, max, position;
    };
    // The positions agree with the texts the edits start with, 1000 and 0. The amplitude starts at
    // the top of its range, so its arrows can only go down at first.
    const Range ranges[] = {{"UpDown7", "fInit", 10, 22050, 1000},
                            {"UpDown8", "fFinal", 10, 22050, 1000},
                            {"UpDown5", "txtAInit", -100, 0, 0}};
    for (const Range& r : ranges) {
        auto* arrows = program.Find<UpDown>(r.updown);
        EXPECT_EQ(arrows->Minimum(), r.min) << r.updown;
        EXPECT_EQ(arrows->Maximum(), r.max) << r.updown;
        EXPECT_EQ(arrows->Position(), r.position) << r.updown;
        // The associate is the edit whose text the arrows read and write; wiring a pair to the
        // wrong edit would leave the ranges right and still fail here.
        EXPECT_EQ(arrows->Associate(), program.Find<QLineEdit>(r.edit)) << r.updown;
        EXPECT_EQ(arrows->cursor().shape(), Qt::PointingHandCursor);
    }
    auto* amplitude = program.Find<QLineEdit>("txtAInit");
    auto* amplitudeArrows = program.Find<UpDown>("UpDown5");
    QTest::mouseClick(amplitudeArrows->UpButton(), Qt::LeftButton);
    EXPECT_EQ(amplitude->text(), "0"); // already at the top
    QTest::mouseClick(amplitudeArrows->DownButton(), Qt::LeftButton);
    EXPECT_EQ(amplitude->text(), "-1");
    // Set behind the arrows' back: the next click must start from the text, not from the -1 the
    // arrows reached before. One step down from -100 would be -101, which the minimum holds at
    // -100.
    amplitude->setText("-100");
    QTest::mouseClick(amplitudeArrows->DownButton(), Qt::LeftButton);
    EXPECT_EQ(amplitude->text(), "-100");

    auto* frequency = program.Find<QLineEdit>("fInit");
    auto* frequencyArrows = program.Find<UpDown>("UpDown7");
    // One below the maximum: the first click reaches 22050, the second must change nothing.
    frequency->setText("22049");
    QTest::mouseClick(frequencyArrows->UpButton(), Qt::LeftButton);
    QTest::mouseClick(frequencyArrows->UpButton(), Qt::LeftButton);
    EXPECT_EQ(frequency->text(), "22050"); // no group separator, held at the top
    frequency->setText("30000");           // typed beyond the range: the arrows bring it back
    // The step comes before the clamp: 30000 - 1 = 29999, which is then cut to 22050. Clamping
    // first and stepping afterwards would give 22049.
    QTest::mouseClick(frequencyArrows->DownButton(), Qt::LeftButton);
    EXPECT_EQ(frequency->text(), "22050");
    frequency->setText("abc"); // unreadable: steps from the last position
    // The last position is the 22050 from the click before, so one step down gives 22049.
    // Inserting a click between these two cases changes the expected number.
    QTest::mouseClick(frequencyArrows->DownButton(), Qt::LeftButton);
    EXPECT_EQ(frequency->text(), "22049");
}

TEST(GeneratorStartup, WindowIsFixedWithoutMaximiseAndLedMaroon) {
    StartedProgram program;
    TGenerator& window = program.Window();
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    ASSERT_TRUE(program.ShowActive());
    // Equal minimum and maximum sizes are how Qt expresses a fixed size, so the user cannot drag
    // the border.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    // The size is that of the area below the menu bar, so the height of the menu bar, which
    // depends on style and font, does not enter.
    EXPECT_EQ(window.centralWidget()->size(), QSize(491, 384));
    auto* led = program.Find<CircleShape>("LED");
    EXPECT_EQ(led->BrushColor(), QColor(128, 0, 0));
    EXPECT_TRUE(led->Filled());
    EXPECT_FALSE(program.Find<CircleShape>("Shape1")->Filled());
    // The default flag is what SetOnButtonDefault switches: while it is set, Enter in an edit
    // presses btnON.
    EXPECT_TRUE(program.Find<QPushButton>("btnON")->isDefault());
}

TEST(GeneratorStartup, CaptionShowsTheVersionFromTheFirstActivation) {
    StartedProgram program;
    // Must come before ShowActive(): the version is added by the first activation, and until then
    // the caption is the bare product name.
    EXPECT_EQ(program.Window().windowTitle(), "Orvane");
    ASSERT_TRUE(program.ShowActive());
    EXPECT_EQ(program.Window().windowTitle(), TitleWithVersion());
    EXPECT_EQ(ApplicationTitle(), TitleWithVersion());
    // Qt appends a display name to every window's caption ("Soundkarteneinstellungen
    // — Orvane" and the version): the program sets none, so every caption is the window's own.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

// Qt's file dialogs write their settings (QtProject.conf) when they go: a run
// that opened none writes nothing; one that did, writes them.
TEST(GeneratorStartup, NoFileDialogSettingsWithoutAFileDialog) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The path is global to the process and affects only QSettings objects created later, so it is
    // set before the program starts. From here on Qt's settings land in the temporary directory
    // and not in the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    const QString written = config.filePath(QStringLiteral("QtProject.conf"));
    {
        // The inner block ends the program before the file is looked for, because the dialogs
        // write their settings only when they are destroyed. This run comes first: the file
        // written by the second run would stay and spoil the check.
        StartedProgram program;
        ASSERT_TRUE(program.ShowActive());
    }
    EXPECT_FALSE(QFile::exists(written));
    {
        StartedProgram program;
        ASSERT_TRUE(program.ShowActive());
        // The first call creates the dialog, the second must return the same one. The calls are
        // also what makes this a run with a file dialog, although it is never shown.
        EXPECT_EQ(program.Window().SaveDialog1(), program.Window().SaveDialog1()) << "created once";
    }
    EXPECT_TRUE(QFile::exists(written));
    // Puts the usual place back for the tests that follow in the same process; the temporary
    // directory is deleted at the end of this one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

TEST(GeneratorStartup, MemoriesAreNamedAndHoldTheStartupBank) {
    StartedProgram program;
    const TOscillator startup = StartupOscillator();
    // k counts from 1 as in the visible names, the array from 0: "Speicher 1" is MemPresets()[0].
    for (int k = 1; k <= MemPresetCount; ++k) {
        const TMemoryPreset& memory = MemPresets()[k - 1];
        EXPECT_EQ(MemoryName(memory), "Speicher " + std::to_string(k));
        EXPECT_EQ(memory.OscCount, 3);
        // Goes through the MaxOsc records and not just the three in use, since records past the
        // count become visible when oscillators are added. The comparison is byte for byte, so
        // fields without a control are covered too.
        for (int i = 0; i < MaxOsc; ++i)
            EXPECT_EQ(std::memcmp(&memory.Oscillators[i], &startup, sizeof startup), 0)
                << k << " " << i;
    }
    EXPECT_EQ(Engine().SampleRate, 22050);
}

TEST(GeneratorStartup, AboutBoxDisablesTheWindowUntilItCloses) {
    StartedProgram program;
    ASSERT_TRUE(program.ShowActive());
    TGenerator& window = program.Window();
    // trigger() returns while the box is still open, so the box does not block in a loop of its
    // own. The window is held back by disabling its central widget and its menu bar, and both must
    // be enabled again afterwards.
    window.findChild<QAction*>("About1")->trigger();
    TfrmAbout& about = program.start->About();
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(about.isEnabled());
    EXPECT_FALSE(window.centralWidget()->isEnabled());
    EXPECT_FALSE(window.menuBar()->isEnabled());
    // No Settle() follows: the window has to be usable as soon as close() returns, not only after
    // the next round of events.
    about.close();
    EXPECT_TRUE(window.centralWidget()->isEnabled());
    EXPECT_TRUE(window.menuBar()->isEnabled());
    // Activates the window a second time. The caption must come out the same as after the first
    // activation, with the version in it once.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle(), TitleWithVersion());
}

// The About box opens with the keyboard focus on OK, like any dialog: Enter
// and Escape close it, F1 shows its help topic, without a click first.
TEST(GeneratorStartup, AboutBoxTakesTheKeyboardWhenItOpens) {
    // A fresh program for each key, since Enter and Escape close the box and F1 opens the help;
    // none may start from what the key before left.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_F1}) {
        SCOPED_TRACE(key);
        StartedProgram program;
        ASSERT_TRUE(program.ShowActive());
        program.Window().findChild<QAction*>("About1")->trigger();
        TfrmAbout& about = program.start->About();
        // (A tool window counts as active while its parent is: ask who has the keyboard.)
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &about; }));
        // Fatal, because the key is sent to the focused widget: with the focus elsewhere, the
        // click below would test another control or dereference null.
        ASSERT_EQ(QApplication::focusWidget(), about.OKButton);
        QTest::keyClick(QApplication::focusWidget(), key);
        Settle();
        // F1 is the one key of the three that leaves the box open. The topic must be the box's own
        // HelpTopic, so the box passes its own number to the help viewer it shares with the main
        // window.
        if (key == Qt::Key_F1) {
            EXPECT_TRUE(program.Window().Help().isVisible());
            EXPECT_EQ(program.Window().Help().CurrentTopic(), TfrmAbout::HelpTopic);
            EXPECT_TRUE(about.isVisible());
        } else {
            EXPECT_FALSE(about.isVisible());
            EXPECT_TRUE(program.Window().centralWidget()->isEnabled());
        }
    }
}

} // namespace
} // namespace orvane::testing
