#include "ui/opt_out_message.h"

#include "resources/interface_texts.h"
#include "ui/show_message.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace orvane {

namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 200;
constexpr int kMargin = 16;
constexpr int kIconSize = 32;
const QRect kCheckBoxPlace(10, 110, 300, 30);

int ModalResultOf(QDialogButtonBox::StandardButton button) {
    switch (button) {
    case QDialogButtonBox::Ok:
        return modal_result::Ok;
    case QDialogButtonBox::Yes:
        return modal_result::Yes;
    case QDialogButtonBox::No:
        return modal_result::No;
    default:
        return modal_result::Cancel;
    }
}

} // namespace

OptOutMessageBox::OptOutMessageBox(const QString& msg, const QString& caption,
                                   QDialogButtonBox::StandardButtons buttons, QWidget* parent)
    : QDialog(parent), message_(new QLabel(msg, this)),
      doNotShowAgain_(new QCheckBox(QString::fromUtf8(texts::DoNotShowAgain), this)),
      buttons_(new QDialogButtonBox(buttons, Qt::Horizontal, this)) {
    setObjectName(QStringLiteral("OptOutMessageBox"));
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kWidth, kHeight);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(kIconSize));
    icon->setGeometry(kMargin, kMargin, kIconSize, kIconSize);

    // The text to the right of the icon, wrapped; the check box below it.
    const int textLeft = 2 * kMargin + kIconSize;
    const int textWidth = kWidth - textLeft - kMargin;
    message_->setWordWrap(true);
    message_->setGeometry(textLeft, kMargin, textWidth, message_->heightForWidth(textWidth));
    doNotShowAgain_->setGeometry(kCheckBoxPlace);

    buttons_->setCenterButtons(true);
    const QSize hint = buttons_->sizeHint();
    buttons_->setGeometry(0, kHeight - kMargin / 2 - hint.height(), kWidth, hint.height());
    connect(buttons_, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        done(ModalResultOf(buttons_->standardButton(button)));
    });
    if (QPushButton* first = buttons_->button(QDialogButtonBox::Yes)
                                 ? buttons_->button(QDialogButtonBox::Yes)
                                 : buttons_->button(QDialogButtonBox::Ok))
        first->setDefault(true);
}

void OptOutMessageBox::reject() {
    for (auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::No, QDialogButtonBox::Ok}) {
        if (QPushButton* cancel = buttons_->button(button)) {
            cancel->click();
            return;
        }
    }
    done(modal_result::Cancel);
}

int OptOutMessageDlg(QWidget* parent, const QString& msg, const QString& caption,
                     const char* valueName, QDialogButtonBox::StandardButtons buttons,
                     const SettingsKey& key) {
    if (key.Exists(valueName))
        return modal_result::None;

    OptOutMessageBox box(msg, caption, buttons, parent);
    const int result = box.exec();
    if (box.DoNotShowAgain()->isChecked()) {
        try {
            SettingsKey(key).WriteInt(valueName, 1);
        } catch (const SettingsWriteError& error) {
            // Losing "don't ask again" must not cost the user what the dialog
            // was asked for: say so and let the caller go on.
            ShowMessage(parent, QString::fromUtf8(texts::ChoiceNotKept) + QChar(13) +
                                    QString::fromUtf8(error.what()));
        }
    }
    return result;
}

} // namespace orvane
