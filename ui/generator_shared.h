#pragma once

// Small helpers shared by the main window's source files.

#include <QLocale>
#include <QString>
#include <string>

namespace orvane {

// An interface text (UTF-8) as a QString.
inline QString T(const char* text) {
    return QString::fromUtf8(text);
}

// The locale's decimal separator, as the number conversions take it.
inline std::string DecimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

} // namespace orvane
