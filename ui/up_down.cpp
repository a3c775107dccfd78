// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

namespace orvane {

namespace {

// Two arrow buttons fill the widget, and a click on either, repeated while it is held, calls Step
// with +1 or -1. Step takes the number from the associated edit, moves it by one within the range
// and writes it back. FPosition carries the value between steps and is the starting point when no
// edit is attached or its text is no integer.
QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus); // like the platform's arrows: the edit keeps the focus
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), FUp(MakeArrow(this, Qt::UpArrow)), FDown(MakeArrow(this, Qt::DownArrow)) {
    setCursor(Qt::PointingHandCursor);
    FUp->setObjectName("up");
    FDown->setObjectName("down");
    connect(FUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDown::Step(int direction) {
    if (FAssociate) {
        // The edit's text is the truth; an unreadable text steps from the last position.
        bool ok = false;
        const int shown = FAssociate->text().trimmed().toInt(&ok);
        if (ok)
            FPosition = shown;
    }
    // The sum is made in 64 bits because adding 1 to INT_MAX as an int would overflow. The clamp
    // needs FMin <= FMax; with 0 to 100, a typed 250 stepped down gives 249, then 100.
    const long long next = static_cast<long long>(FPosition) + direction;
    FPosition = static_cast<int>(std::clamp<long long>(next, FMin, FMax));
    if (FAssociate)
        FAssociate->setText(QString::number(FPosition));
}

void UpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    FUp->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: a height of 21 splits into 10 and 11.
    FDown->setGeometry(0, half, width(), height() - half);
}

} // namespace orvane
