#include "ui/show_message.h"

#include "resources/interface_texts.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace orvane {

void ShowMessage(QWidget* parent, const QString& text) {
    QString title = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        title = QString::fromUtf8(texts::Product);
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("Message"));
    box.exec();
}

} // namespace orvane
