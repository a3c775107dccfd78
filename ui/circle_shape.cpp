// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/circle_shape.h"

#include <QPainter>

namespace orvane {

// Draws one smooth ellipse in the widget's rectangle. The setters only store a value and call
// update(), so a change shows at the next paint event.
CircleShape::CircleShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircleShape::SetBrushColor(const QColor& color) {
    FBrush = color;
    update();
}

void CircleShape::SetPenColor(const QColor& color) {
    FPen = color;
    update();
}

void CircleShape::SetFilled(bool filled) {
    FFilled = filled;
    update();
}

void CircleShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(FPen, 1));
    painter.setBrush(FFilled ? QBrush(FBrush) : Qt::NoBrush);
    // Half the 1 px pen on each side: a 20 px width gives an ellipse from 0.5 to 19.5, so its
    // stroke stays within 0 to 20.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace orvane
