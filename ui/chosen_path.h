#pragma once

#include <QString>

class QFileDialog;

namespace orvane {

// Shows a file dialog of the window and returns the path chosen in it, or an
// empty text when it was cancelled. While a DialogScript is in force the
// script's next file answer stands in for the user.
QString ChosenPath(QFileDialog* dialog);

} // namespace orvane
