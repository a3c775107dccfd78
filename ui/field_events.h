// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace orvane {

// The control events the window's handlers name that Qt has no signal for.
// The focus moving to a message box, a menu or another program is not the
// user leaving or entering a field: those events are not reported, so a box
// that an edit's handler shows does not run the handler again.
enum class FieldEvent {
    Enter,    // the focus arrives from another control of the window
    Exit,     // the focus leaves for another control of the window (or nowhere)
    MouseUp,  // a mouse button was released over the control, after it took the click
    EnterKey, // Enter was pressed in the control; the key goes no further, so it
              // presses no default button
};

// Calls `handler` whenever `event` happens to `control`. The watcher lives as
// long as the control.
void OnFieldEvent(QWidget* control, FieldEvent event, std::function<void()> handler);

} // namespace orvane
