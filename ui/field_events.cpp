// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/field_events.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace orvane {

namespace {

// A window activation or a popup moves the focus only for a while; it comes
// back to the same control.
bool MovesWithinWindow(const QEvent* event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

bool IsEnterKey(const QEvent* event) {
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

class FieldEventWatcher : public QObject {
public:
    FieldEventWatcher(QWidget* control, FieldEvent event, std::function<void()> handler)
        : QObject(control), FEvent(event), FHandler(std::move(handler)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (FEvent) {
        case FieldEvent::Enter:
            if (event->type() == QEvent::FocusIn && MovesWithinWindow(event))
                FHandler();
            return false;
        case FieldEvent::Exit:
            if (event->type() == QEvent::FocusOut && MovesWithinWindow(event))
                FHandler();
            return false;
        case FieldEvent::MouseUp:
            if (event->type() != QEvent::MouseButtonRelease)
                return false;
            // The control handles the release first (a radio button checks
            // itself on it), then the handler sees the result.
            watched->event(event);
            FHandler();
            return true;
        case FieldEvent::EnterKey:
            if (event->type() != QEvent::KeyPress || !IsEnterKey(event))
                return false;
            FHandler();
            return true;
        }
        return false;
    }

private:
    FieldEvent FEvent;
    std::function<void()> FHandler;
};

} // namespace

void OnFieldEvent(QWidget* control, FieldEvent event, std::function<void()> handler) {
    new FieldEventWatcher(control, event, std::move(handler));
}

} // namespace orvane
