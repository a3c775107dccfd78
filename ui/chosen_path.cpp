#include "ui/chosen_path.h"

#include "ui/dialog_script.h"

#include <QFileDialog>
#include <QFileInfo>

namespace orvane {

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

} // namespace orvane
