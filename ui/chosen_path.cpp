// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chosen_path.h"

#include "messages/dialog_script.h"

#include <QFileDialog>
#include <QFileInfo>

namespace orvane {

// Gets a path from a file dialog and returns an empty string when none was chosen. If a
// DialogScript is active, it answers in place of the user and the dialog is never run.
// MakeFileDialog sets up the dialog, including the object name and title that identify it to the
// script.
QString ChosenPath(QFileDialog* dialog) {
    if (DialogScript* script = DialogScript::Active()) {
        // The name the dialog would propose, as its name field would show it.
        const QString proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        return script->TakeFilePath(dialog->objectName(), dialog->windowTitle(), proposed)
            .value_or(QString());
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}

QFileDialog* MakeFileDialog(QWidget* owner, const char* name, const char* title, const char* filter,
                            const char* suffix, QFileDialog::AcceptMode mode) {
    auto* dialog =
        new QFileDialog(owner, QString::fromUtf8(title), QString(), QString::fromUtf8(filter));
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    // Qt appends this suffix to a typed name that has none.
    dialog->setDefaultSuffix(QString::fromLatin1(suffix));
    return dialog;
}

} // namespace orvane
