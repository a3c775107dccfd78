// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;
class QTranslator;

namespace orvane {

// Loads the German translation of Qt's own dialogs and buttons ("Ja", "Nein",
// "Abbrechen", the file dialogs) from Qt's translations folder and installs it.
// Returns the installed translator, owned by the application, or null, changing
// nothing, when the translation is not installed.
QTranslator* InstallGermanQtTranslation(QApplication& app);

} // namespace orvane
