#include "ui/show_message.h"

#include "resources/interface_texts.h"

#include <QMessageBox>

namespace orvane {

namespace {
QString& TitleSetting() {
    static QString title = QString::fromUtf8(texts::Product);
    return title;
}
} // namespace

QString ApplicationTitle() {
    return TitleSetting();
}

void SetApplicationTitle(const QString& title) {
    TitleSetting() = title;
}

void ShowMessage(QWidget* parent, const QString& text) {
    // A box over a window that is not shown yet would be placed by that
    // window's unset position, in a corner of the screen.
    QWidget* over = parent && parent->window()->isVisible() ? parent : nullptr;
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, over);
    box.setObjectName(QStringLiteral("Message"));
    box.exec();
}

} // namespace orvane
