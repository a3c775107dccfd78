// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wait_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

// Drives a wait dialog through its life: created hidden, shown by Begin, fed through
// ReportProgress, hidden by End. SetUp installs a handler that records each enable or disable call
// for the main window in enabled_, so a test can check their order. Googletest builds a new
// fixture for each test, so neither a cancel request nor a recorded call carries over.
class WaitDialog : public ::testing::Test {
protected:
    void SetUp() override {
        wait_.SetMainWindowEnabledHandler([this](bool on) { enabled_.push_back(on); });
    }
    TfrmWait wait_;
    std::vector<bool> enabled_;
};

TEST_F(WaitDialog, CreatedHiddenWithItsTextsReplaced) {
    EXPECT_FALSE(wait_.isVisible());
    EXPECT_EQ(wait_.windowTitle(), QString("Orvane"));
    EXPECT_EQ(wait_.Label1->text(), QString::fromUtf8("Ton wird erzeugt, bitte warten..."));
    EXPECT_TRUE(wait_.Label1->wordWrap());
    EXPECT_TRUE(wait_.Label1->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_EQ(wait_.Button1->text(), QString::fromUtf8("Abbrechen"));
    EXPECT_EQ(wait_.ProgressBar1->minimum(), 0);
    EXPECT_EQ(wait_.ProgressBar1->maximum(), 100);
    EXPECT_TRUE(wait_.windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(wait_.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(wait_.size(), QSize(372, 108));
    EXPECT_FALSE(wait_.CancelRequested());
}

TEST_F(WaitDialog, BeginAndEndShowWithoutModalLoopAndSwitchTheMainWindow) {
    // A bar left at 70 makes the reset visible: Begin has to bring it back to 0.
    wait_.ProgressBar1->setValue(70);
    wait_.Begin();
    EXPECT_TRUE(wait_.isVisible());
    EXPECT_FALSE(wait_.isModal());
    EXPECT_EQ(wait_.ProgressBar1->value(), 0);
    EXPECT_EQ(enabled_, std::vector<bool>{false});
    wait_.End();
    EXPECT_FALSE(wait_.isVisible());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(enabled_, (std::vector<bool>{false, true}));
}

TEST_F(WaitDialog, ProgressGoesOnUntilCancelIsPressed) {
    wait_.Begin();
    EXPECT_TRUE(wait_.ReportProgress(40));
    EXPECT_EQ(wait_.ProgressBar1->value(), 40);
    QTest::mouseClick(wait_.Button1, Qt::LeftButton);
    EXPECT_TRUE(wait_.CancelRequested());
    EXPECT_TRUE(wait_.isVisible()); // the export decides when to hide it
    // This call reports the cancel by returning false and uses the request up, so the next one,
    // with 60, returns true again.
    EXPECT_FALSE(wait_.ReportProgress(55));
    EXPECT_FALSE(wait_.CancelRequested()); // cleared when acted upon
    EXPECT_TRUE(wait_.ReportProgress(60));
    wait_.End();
}

TEST_F(WaitDialog, EscapePressesCancelAndKeepsTheDialog) {
    wait_.Begin();
    wait_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wait_));
    QTest::keyClick(&wait_, Qt::Key_Escape);
    EXPECT_TRUE(wait_.CancelRequested());
    EXPECT_TRUE(wait_.isVisible());
    // Neither Escape nor close() may hide the dialog, though a plain QDialog would hide on both;
    // it stays until End.
    wait_.close();
    EXPECT_TRUE(wait_.isVisible());
    wait_.End();
}

TEST_F(WaitDialog, ARequestLeftOverDoesNotCancelTheNextExport) {
    // The click comes before Begin, which has to drop the request, or the first ReportProgress
    // would return false.
    wait_.Button1->click();
    wait_.Begin();
    EXPECT_TRUE(wait_.ReportProgress(0));
    wait_.End();
}

TEST_F(WaitDialog, HiddenDialogReportsOnlyTheRequest) {
    EXPECT_TRUE(wait_.ReportProgress(30));
    EXPECT_EQ(wait_.ProgressBar1->value(), 0); // not shown: the bar is not serviced
    wait_.Button1->click();
    EXPECT_FALSE(wait_.ReportProgress(30));
}

} // namespace
} // namespace orvane
