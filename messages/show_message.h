// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace orvane {

// A message to the user: a modal box with the text and an OK button, captioned
// with the application's title. Over its parent's window when that is shown,
// else in the middle of the screen (a message at start-up comes before the
// main window). Lines are joined with "\n"; each line a lower layer wrote in
// English is shown in its German form (InWindowLanguage).
void ShowMessage(QWidget* parent, const QString& text);

// The application's general error display: an error's text in a box with an
// icon and an OK button, captioned with the program's name. Its text too is
// shown in the window's language.
void ShowErrorMessage(QWidget* parent, const QString& text);

// The caption of the error display: the program's name.
QString ErrorDisplayTitle();

// The application's title: the product name until the main window sets the
// title with the version. Kept here rather than as Qt's application display
// name, which Qt would append to every window's caption.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

} // namespace orvane
