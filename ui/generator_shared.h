// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers shared by the main window's source files.

#include <QFile>
#include <QLocale>
#include <QString>
#include <filesystem>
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

// A file name as the file functions take it: in the file system's encoding.
inline std::filesystem::path FilePath(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace orvane
