// SPDX-License-Identifier: GPL-3.0-or-later
// The window's look: every German text fits its control. With
// ORVANE_SCREENSHOT set, the window is also saved there as a picture.
#include "generator_test_support.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>

namespace orvane::testing {
namespace {

TEST(GeneratorLook, GermanTextsFitTheirControls) {
    // Named as the system's sound output lists its first device.
    StartedProgram program(1, {}, QString(), {"Default output"});
    ASSERT_TRUE(program.ShowActive());
    TGenerator& window = program.Window();
    // Only the window's own controls (not those of the dialogs it owns).
    auto own = [&window](QWidget* widget) { return widget->window() == &window; };
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty() || !own(button))
            continue;
        const std::string name = button->objectName().toStdString();
        if (qobject_cast<QPushButton*>(button)) {
            // The style's minimum button width is no concern; the text is.
            const int text = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_LE(text + 8, button->width()) << name;
        } else {
            EXPECT_LE(button->sizeHint().width(), button->width()) << name;
            EXPECT_LE(button->sizeHint().height(), button->height() + 2) << name;
        }
    }
    for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
        const int title = group->fontMetrics().horizontalAdvance(group->title());
        EXPECT_LT(title + 16, group->width()) << group->objectName().toStdString();
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!own(label))
            continue;
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
    }
    auto* list = program.Find<QComboBox>("WaveForm");
    for (int i = 0; i < list->count(); ++i) {
        const int needed = list->fontMetrics().horizontalAdvance(list->itemText(i)) + 16 + 30;
        EXPECT_LE(needed, list->width()) << list->itemText(i).toStdString();
    }
    // The menus fit the window's width.
    EXPECT_LE(window.menuBar()->sizeHint().width(), window.width());

    const QByteArray target = qgetenv("ORVANE_SCREENSHOT");
    if (!target.isEmpty()) {
        QTest::qWait(50);
        EXPECT_TRUE(window.grab().save(QString::fromLocal8Bit(target)));
    }
}

} // namespace
} // namespace orvane::testing
