// SPDX-License-Identifier: GPL-3.0-or-later
// Keys that act on the whole main window: Ctrl+X, F1, F5 and Enter, pressed
// and held.
#include "generator_test_support.h"
#include "ui/help_viewer.h"

#include <QTabBar>
#include <QWindow>

namespace orvane::testing {
namespace {

// Sends a key to whatever has the focus, as the keyboard would.
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
}

TEST(GeneratorShortcuts, CtrlXInAnEditClosesTheProgramInsteadOfCutting) {
    StartedProgram program;
    ASSERT_TRUE(program.ShowActive());
    auto* edit = program.Find<QLineEdit>("fInit");
    edit->setFocus();
    edit->selectAll();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    PressKey(Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(program.Window().isVisible());
    EXPECT_EQ(edit->text(), "1000");
}

TEST(GeneratorShortcuts, F1OpensTopicOneFromAnyControl) {
    for (const char* control : {"Duration", "txtAInit", "WaveDevice", "btnPause"}) {
        StartedProgram program;
        ASSERT_TRUE(program.ShowActive());
        program.Find(control)->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), program.Find(control));
        PressKey(Qt::Key_F1);
        HelpViewer& help = program.Window().Help();
        EXPECT_TRUE(help.isVisible()) << control;
        EXPECT_EQ(help.CurrentTopic(), 1) << control;
        EXPECT_EQ(help.ShownHelpFile(), program.Window().HelpFilePath()) << control;
        EXPECT_TRUE(program.Window().HelpFilePath().endsWith("/orv_de.chm"));
        help.close();
    }
}

TEST(GeneratorShortcuts, F5SwitchesTheOutputOnAndOff) {
    StartedProgram program;
    ASSERT_TRUE(program.ShowActive());
    program.Find("Duration")->setFocus();
    PressKey(Qt::Key_F5);
    Settle();
    EXPECT_TRUE(program.Window().AudioOut1().Active);
    EXPECT_EQ(program.fake.OpenStreams(), 1);
    PressKey(Qt::Key_F5);
    Settle();
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_EQ(program.fake.OpenStreams(), 0);
}

TEST(GeneratorShortcuts, EnterPressesOnUnlessTheDefaultIsSwitchedOff) {
    StartedProgram program;
    ASSERT_TRUE(program.ShowActive());
    program.Window().SetOnButtonDefault(false); // as while a memory name is edited
    program.Find("Duration")->setFocus();
    PressKey(Qt::Key_Return);
    Settle();
    EXPECT_FALSE(program.Window().AudioOut1().Active);

    program.Window().SetOnButtonDefault(true);
    program.Find("Duration")->setFocus();
    PressKey(Qt::Key_Return);
    Settle();
    EXPECT_TRUE(program.Window().AudioOut1().Active);
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnOFF"));

    // Enter again: the focused OFF button takes it and stops the sound.
    PressKey(Qt::Key_Return);
    Settle();
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnON"));
}

// Enter presses EIN from the first moment: before anything was clicked or
// focused, it must neither be lost nor press another button.
TEST(GeneratorShortcuts, EnterRightAfterTheStartPressesOn) {
    StartedProgram program;
    ASSERT_TRUE(program.ShowActive());
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow(); // where the keyboard's keys go
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(program.Window().AudioOut1().Active);
    EXPECT_EQ(program.Window().TabBar()->count(), 3) << "Enter added an oscillator";
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnOFF"));
}

// Holds a key down as the keyboard does: one press, then the repeats that
// follow after the repeat delay (each a release and a press marked as repeated,
// as X11 sends them), then the release. Goes the whole way of a real key, menu
// shortcuts included.
void HoldKey(QWidget* window, Qt::Key key, int repeats) {
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const QString text = key == Qt::Key_F5 ? QString() : QStringLiteral("\r");
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text, false);
    for (int i = 0; i < repeats; ++i) {
        qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text, true);
        qt_handleKeyEvent(handle, QEvent::KeyPress, key, modifiers, text, true);
    }
    qt_handleKeyEvent(handle, QEvent::KeyRelease, key, modifiers, text, false);
    Settle();
}

struct HeldKey {
    const char* name;
    Qt::Key key;
    const char* focus; // the control that has the focus when the key goes down
};

void PrintTo(const HeldKey& c, std::ostream* os) {
    *os << c.name;
}

class HeldTransportKey : public ::testing::TestWithParam<HeldKey> {};

// A held key is one press: held for a second (about 25 repeats), it switches
// the tone on once, and held again, off once.
TEST_P(HeldTransportKey, SwitchesOnceHoweverLongItIsHeld) {
    const HeldKey c = GetParam();
    StartedProgram program;
    ASSERT_TRUE(program.ShowActive());
    program.Find(c.focus)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), program.Find(c.focus));

    HoldKey(&program.Window(), c.key, 25);
    EXPECT_TRUE(program.Window().AudioOut1().Active);
    EXPECT_EQ(program.fake.CallCount(FakeWaveOut::Call::Open), 1);
    EXPECT_EQ(program.fake.CallCount(FakeWaveOut::Call::Reset), 0);
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnOFF"));

    HoldKey(&program.Window(), c.key, 25);
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_EQ(program.fake.CallCount(FakeWaveOut::Call::Open), 1);
    EXPECT_EQ(program.fake.OpenStreams(), 0);
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnON"));
}

INSTANTIATE_TEST_SUITE_P(Keys, HeldTransportKey,
                         ::testing::Values(HeldKey{"ReturnOnOn", Qt::Key_Return, "btnON"},
                                           HeldKey{"ReturnInAnEdit", Qt::Key_Return, "Duration"},
                                           HeldKey{"KeypadEnterOnOn", Qt::Key_Enter, "btnON"},
                                           HeldKey{"F5OnOn", Qt::Key_F5, "btnON"},
                                           HeldKey{"F5InAnEdit", Qt::Key_F5, "Duration"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::testing
