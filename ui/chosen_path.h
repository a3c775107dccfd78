// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QString>

namespace orvane {

// Shows a file dialog of the window and returns the path chosen in it, or an
// empty text when it was cancelled. While a DialogScript is in force the
// script's next file answer stands in for the user.
QString ChosenPath(QFileDialog* dialog);

// A file dialog of a window (Qt's own, not the desktop's, so that it behaves
// the same everywhere) with an interface text (UTF-8) as the title.
QFileDialog* MakeFileDialog(QWidget* owner, const char* name, const char* title, const char* filter,
                            const char* suffix, QFileDialog::AcceptMode mode);

} // namespace orvane
