// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

namespace orvane {

// Lets the menu shortcuts of a window win over a focused edit: an edit accepts
// the shortcut-override event for keys such as Ctrl+X and would cut instead of
// leaving the program. Installed on the application; acts only for widgets of
// the given window.
class MenuShortcutFilter : public QObject {
    Q_OBJECT

public:
    explicit MenuShortcutFilter(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FWindow;
};

} // namespace orvane
