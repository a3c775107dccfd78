// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/show_message.h"

#include "messages/dialog_script.h"
#include "messages/window_language.h"
#include "resources/interface_texts.h"

#include <QMessageBox>

namespace orvane {

namespace {
QString& TitleSetting() {
    static QString title = QString::fromUtf8(texts::Product);
    return title;
}

// An OK box, or its note in the dialog script when one is in force.
void ShowOkBox(DialogScript::Kind kind, QMessageBox::Icon icon, const char* name, QWidget* parent,
               const QString& title, const QString& text) {
    const QString shown = InWindowLanguage(text);
    if (DialogScript* script = DialogScript::Active()) {
        script->NoteMessage(kind, title, shown, parent != nullptr);
        return;
    }
    QMessageBox box(icon, title, shown, QMessageBox::Ok, parent);
    box.setObjectName(QString::fromLatin1(name));
    box.exec();
}
} // namespace

QString ApplicationTitle() {
    return TitleSetting();
}

void SetApplicationTitle(const QString& title) {
    TitleSetting() = title;
}

QString ErrorDisplayTitle() {
    return QString::fromUtf8(texts::Product);
}

void ShowMessage(QWidget* parent, const QString& text) {
    // A box over a window that is not shown yet would be placed by that
    // window's unset position, in a corner of the screen.
    QWidget* over = parent && parent->window()->isVisible() ? parent : nullptr;
    ShowOkBox(DialogScript::Kind::Message, QMessageBox::NoIcon, "Message", over, ApplicationTitle(),
              text);
}

void ShowErrorMessage(QWidget* parent, const QString& text) {
    ShowOkBox(DialogScript::Kind::Error, QMessageBox::Critical, "ErrorDisplay", parent,
              ErrorDisplayTitle(), text);
}

} // namespace orvane
