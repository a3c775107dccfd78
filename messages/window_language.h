// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace orvane {

// The German form of a text that the lower layers (the wave-out services, the
// files, the settings key) write in English and that reaches a message box of
// the window. Each line is looked up on its own; a line the table does not
// know (a German text, a text kept in English on purpose such as "Wrong file
// format", a system's own text) stays as it is. The command-line tool shows
// the English texts.
QString InWindowLanguage(const QString& text);

} // namespace orvane
