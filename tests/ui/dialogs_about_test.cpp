// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvane_version.h"
#include "ui/about_box.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

// Tests the about box as a real window: the fixture's two handlers only record help topics and
// count closes, and the tests click, press keys and compare the records. Show has to come before
// any key press, because keys go to the focus widget and there is one only once the window is
// active.
class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        about_.SetHelpHandler([this](int topic) { topics_.push_back(topic); });
        about_.SetClosedHandler([this] { ++closes_; });
    }

    void Show() {
        about_.show();
        about_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&about_));
    }

    TfrmAbout about_;
    std::vector<int> topics_;
    int closes_ = 0;
};

TEST_F(AboutBox, CreatedHiddenShowsNameAndVersion) {
    EXPECT_FALSE(about_.isVisible());
    EXPECT_EQ(about_.ProductName->text(), QString::fromUtf8("Orvane"));
    EXPECT_TRUE(about_.VersionLabel->text().contains(QString::fromUtf8(kVersion)));
    EXPECT_EQ(about_.HelpButton->text(), QString::fromUtf8("Hilfe"));
    EXPECT_TRUE(about_.windowFlags().testFlag(Qt::Tool));
    // SetFixedSize ties the window to its layout's size hint, so the user cannot resize it.
    EXPECT_EQ(about_.layout()->sizeConstraint(), QLayout::SetFixedSize);
}

TEST_F(AboutBox, ShownWithoutModalLoop) {
    Show();
    EXPECT_FALSE(about_.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    about_.close();
}

TEST_F(AboutBox, HelpButtonAndF1ShowTopicThree) {
    Show();
    QTest::mouseClick(about_.HelpButton, Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // One entry from the click and one from F1; a topic reported twice for one action would make
    // the list longer.
    EXPECT_EQ(topics_, (std::vector<int>{3, 3}));
    EXPECT_TRUE(about_.isVisible());
    EXPECT_EQ(closes_, 0);
    about_.close();
}

TEST_F(AboutBox, EveryCloseCallsTheClosedHandler) {
    Show();
    QTest::mouseClick(about_.OKButton, Qt::LeftButton);
    EXPECT_FALSE(about_.isVisible());
    // The count runs on through the test: 1 after OK, 2 after close(), 3 after Escape, so each way
    // of closing calls the handler exactly once.
    EXPECT_EQ(closes_, 1);

    Show();
    about_.close(); // the close box
    EXPECT_EQ(closes_, 2);

    Show();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(about_.isVisible());
    EXPECT_EQ(closes_, 3);
}

} // namespace
} // namespace orvane
