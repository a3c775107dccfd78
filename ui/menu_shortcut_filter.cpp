// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/menu_shortcut_filter.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace orvane {

MenuShortcutFilter::MenuShortcutFilter(QWidget* window) : QObject(window), FWindow(window) {}

bool MenuShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != FWindow)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    // The window's own commands (not those of the dialogs it owns).
    for (const QAction* action : FWindow->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (action->isEnabled() && action->shortcut() == pressed) {
            // Not accepted and not delivered: the shortcut map gets the key.
            event->ignore();
            return true;
        }
    }
    return false;
}

} // namespace orvane
