// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace orvane {

// Up-down arrows attached to an edit that holds free text. Each click reads the
// edit's integer text, steps it by one, clamps it to the range and writes it
// back without group separators. The edit keeps any text the user types (a
// spin box would refuse out-of-range text and misread decimal commas).
class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ Minimum WRITE SetMinimum)
    Q_PROPERTY(int maximum READ Maximum WRITE SetMaximum)
    Q_PROPERTY(int position READ Position WRITE SetPosition)

public:
    explicit UpDown(QWidget* parent = nullptr);

    void SetAssociate(QLineEdit* edit) { FAssociate = edit; }
    QLineEdit* Associate() const { return FAssociate; }

    int Minimum() const { return FMin; }
    int Maximum() const { return FMax; }
    int Position() const { return FPosition; }
    void SetMinimum(int value) { FMin = value; }
    void SetMaximum(int value) { FMax = value; }
    void SetPosition(int value) { FPosition = value; }

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    // One click on the upper (+1) or lower (-1) arrow.
    void Step(int direction);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* FUp;
    QToolButton* FDown;
    QLineEdit* FAssociate = nullptr;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
};

} // namespace orvane
