// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application's general error display. Every handler runs inside Guarded:
// an error raised in it abandons the handler and its text is shown in a message
// box with OK. No exception ever leaves a handler into Qt's event loop.
// Header-only so that the dialogs of every subsystem can use it; the boxes
// themselves come from the message library (orvane_messages).

#include "messages/show_message.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <exception>
#include <utility>

namespace orvane {

// The text shown for an error that carries none of its own.
inline QString UnknownErrorText() {
    return QStringLiteral("Unbekannter Fehler");
}

// Runs f. An exception it raises is shown and swallowed. Returns true when f
// finished normally, false when it was abandoned.
template <class F> bool Guarded(QWidget* parent, F&& f) noexcept {
    try {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const std::exception& e) {
            ShowErrorMessage(parent, QString::fromUtf8(e.what()));
        } catch (...) {
            ShowErrorMessage(parent, UnknownErrorText());
        }
    } catch (...) {
        // Showing the message failed too (out of memory): nothing more to do.
    }
    return false;
}

// A shortcut anywhere in `window` (F1 for its help, say) whose handler runs
// inside the guard.
template <class F>
QAction* AddGuardedShortcut(QWidget* window, const QKeySequence& key, F handler) {
    auto* action = new QAction(window);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, window,
                     [window, handler] { Guarded(window, handler); });
    return action;
}

// The application object of the program. Its notify is the safety net behind
// the per-handler guards: an exception that still escapes an event handler is
// shown like any other error instead of unwinding through the event loop.
class OrvaneApplication : public QApplication {
public:
    OrvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        const bool finished =
            Guarded(activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
        return finished && handled;
    }
};

} // namespace orvane
