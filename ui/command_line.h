// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvane {

// The start-up rule for the command line: the first argument is loaded as a
// preset file when it names an existing file (not a folder) and contains
// ".orv" anywhere, compared case-sensitively, or ends in ".toml" (the preset
// file's text form, in any letter case).
bool IsPresetFileArgument(const QString& argument);

} // namespace orvane
