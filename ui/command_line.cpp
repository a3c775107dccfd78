// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_line.h"

#include <QFileInfo>

namespace orvane {

// Judges the text before the disk, so an unsuitable name costs no file lookup; a relative path is
// looked up from the current directory.
bool IsPresetFileArgument(const QString& argument) {
    if (argument.isEmpty() || (!argument.contains(QStringLiteral(".orv"), Qt::CaseSensitive) &&
                               !argument.endsWith(QStringLiteral(".toml"), Qt::CaseInsensitive)))
        return false;
    const QFileInfo info(argument);
    return info.exists() && !info.isDir();
}

} // namespace orvane
