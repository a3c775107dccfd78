// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/error_guard.h"
#include "ui/qt_translation.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <gtest/gtest.h>
#include <stdexcept>

namespace orvane {
namespace {

// Tests how Guarded turns an exception from a handler into a message box, and that Qt's own
// buttons read German once the translation is installed. The box blocks in its own event loop, so
// a test that expects one calls ArmCloser first; the timer then fires inside that loop, copies
// what the box shows into a Shown and closes it.
struct Shown {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

class ErrorDisplay : public ::testing::Test {
protected:
    // Arms a timer that records and closes the next message box.
    void ArmCloser() {
        // A zero timer fires only when an event loop runs, here the loop of the box itself. It
        // fires once, so it serves one box; with no message box open the cast gives null and
        // nothing is recorded.
        QTimer::singleShot(0, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown_ = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
                ++boxes_;
                box->accept();
            }
        });
    }
    Shown shown_;
    int boxes_ = 0;
};

TEST_F(ErrorDisplay, AnErrorAbandonsTheHandlerAndShowsItsText) {
    ArmCloser();
    bool after = false;
    const bool finished = Guarded(nullptr, [&] {
        // The throw leaves the lambda at once, so after can become true only if the handler went
        // on.
        throw std::runtime_error("Invalid floating point operation");
        after = true;
    });
    EXPECT_FALSE(finished);
    EXPECT_FALSE(after);
    EXPECT_EQ(boxes_, 1);
    EXPECT_EQ(shown_.text, QString("Invalid floating point operation"));
    EXPECT_EQ(shown_.title, QString("Orvane"));
    EXPECT_EQ(shown_.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(ErrorDisplay, TextsAreUtf8) {
    ArmCloser();
    Guarded(nullptr, [] { throw std::runtime_error("Schreibfehler: Datei gehört root"); });
    EXPECT_EQ(shown_.text, QString::fromUtf8("Schreibfehler: Datei gehört root"));
}

TEST_F(ErrorDisplay, SomethingThatIsNoStandardErrorIsShownToo) {
    ArmCloser();
    // An int does not derive from std::exception, so it carries no text; the test asks only that
    // the box is not empty.
    EXPECT_FALSE(Guarded(nullptr, [] { throw 42; }));
    EXPECT_EQ(boxes_, 1);
    EXPECT_FALSE(shown_.text.isEmpty());
}

TEST_F(ErrorDisplay, AHandlerThatFinishesShowsNothing) {
    int runs = 0;
    EXPECT_TRUE(Guarded(nullptr, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    QApplication::processEvents(); // let a stray closer run: there is no box to close
    EXPECT_EQ(boxes_, 0);
}

TEST(GermanQtTexts, MessageBoxButtonsReadJaAndNein) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QTranslator* translator = InstallGermanQtTranslation(*app);
    ASSERT_NE(translator, nullptr) << "qtbase_de is part of the packages the project installs";
    // Built after the translator is installed, so that its buttons get the German texts.
    QMessageBox box(QMessageBox::Question, "Hinweis", "?", QMessageBox::Yes | QMessageBox::No);
    // The ampersand only marks the shortcut letter: "&Ja" is compared as "Ja".
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString("Ja"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QString("Nein"));
    // The translator acts on the whole application, so it is taken out again for the tests that
    // follow.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
} // namespace orvane
