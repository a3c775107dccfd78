#pragma once

class QApplication;

namespace orvane {

// Loads the German translation of Qt's own dialogs and buttons ("Ja", "Nein",
// "Abbrechen", the file dialogs) from Qt's translations folder and installs it.
// Returns false, changing nothing, when the translation is not installed.
bool InstallGermanQtTranslation(QApplication& app);

} // namespace orvane
