// Keys that act on the whole main window: Ctrl+X, F1, F5 and Enter.
#include "generator_test_support.h"
#include "ui/help_viewer.h"

#include <QTabBar>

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

} // namespace
} // namespace orvane::testing
