// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

namespace orvane {

// A circle drawn in its rectangle: filled with a brush colour (the LED) or an
// outline only (the LED's highlight). Lets mouse clicks through.
class CircleShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor brushColor READ BrushColor WRITE SetBrushColor)
    Q_PROPERTY(QColor penColor READ PenColor WRITE SetPenColor)
    Q_PROPERTY(bool filled READ Filled WRITE SetFilled)

public:
    explicit CircleShape(QWidget* parent = nullptr);

    QColor BrushColor() const { return FBrush; }
    QColor PenColor() const { return FPen; }
    bool Filled() const { return FFilled; }
    void SetBrushColor(const QColor& color);
    void SetPenColor(const QColor& color);
    void SetFilled(bool filled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FBrush = Qt::white;
    QColor FPen = Qt::black;
    bool FFilled = true;
};

} // namespace orvane
