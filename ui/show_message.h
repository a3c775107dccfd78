#pragma once

#include <QString>

class QWidget;

namespace orvane {

// A message to the user: a modal box with the text and an OK button, captioned
// with the application's title.
void ShowMessage(QWidget* parent, const QString& text);

} // namespace orvane
