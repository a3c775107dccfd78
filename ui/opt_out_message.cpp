// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/opt_out_message.h"

#include "messages/dialog_script.h"
#include "messages/show_message.h"
#include "resources/interface_texts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace orvane {

namespace {

// Asks a question with a "do not show again" box and turns the pressed button into a modal result.
// OptOutMessageDlg first looks for the value in the settings, then takes the answer from an active
// DialogScript or from the box, and last stores the opt-out. Script and box share the same rule
// for Escape, so both give the same result for an unanswered question.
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

// The button that Escape and the close box press: Cancel when the dialog has
// one, otherwise No, otherwise OK.
QDialogButtonBox::StandardButton CancelButton(QDialogButtonBox::StandardButtons buttons) {
    // The order of this list is the rule: Yes and No without Cancel give No, and OK alone gives
    // OK.
    for (auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::No, QDialogButtonBox::Ok})
        if (buttons.testFlag(button))
            return button;
    // Reached when the set has none of the three, for example Yes alone; both callers then fall
    // back to the result Cancel.
    return QDialogButtonBox::NoButton;
}

int CancelResult(QDialogButtonBox::StandardButtons buttons) {
    const auto button = CancelButton(buttons);
    return button == QDialogButtonBox::NoButton ? modal_result::Cancel : ModalResultOf(button);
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
    // 450 - 64 - 16 = 370 pixels, with 64 = 2 * 16 + 32 for the margins around the icon and the
    // icon itself.
    const int textWidth = kWidth - textLeft - kMargin;
    message_->setWordWrap(true);
    message_->setGeometry(textLeft, kMargin, textWidth, message_->heightForWidth(textWidth));
    doNotShowAgain_->setGeometry(kCheckBoxPlace);

    buttons_->setCenterButtons(true);
    const QSize hint = buttons_->sizeHint();
    buttons_->setGeometry(0, kHeight - kMargin / 2 - hint.height(), kWidth, hint.height());
    // Every button ends the dialog here through done() with its own result, so exec() returns
    // modal_result numbers and not QDialog's accepted or rejected codes.
    connect(buttons_, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        done(ModalResultOf(buttons_->standardButton(button)));
    });
    if (QPushButton* first = buttons_->button(QDialogButtonBox::Yes)
                                 ? buttons_->button(QDialogButtonBox::Yes)
                                 : buttons_->button(QDialogButtonBox::Ok))
        first->setDefault(true);
}

// Escape and the close box arrive here. QDialog's own reject() would end with 0, which is
// modal_result::None and means "not shown" to the caller. The click runs the clicked handler,
// which calls done() and not reject(), so this does not call itself.
void OptOutMessageBox::reject() {
    if (QPushButton* cancel = buttons_->button(CancelButton(buttons_->standardButtons()))) {
        cancel->click();
        return;
    }
    done(modal_result::Cancel);
}

int OptOutMessageDlg(QWidget* parent, const QString& msg, const QString& caption,
                     const char* valueName, QDialogButtonBox::StandardButtons buttons,
                     const SettingsKey& key) {
    if (key.Exists(valueName))
        return modal_result::None;

    int result = modal_result::None;
    bool doNotShowAgain = false;
    if (DialogScript* script = DialogScript::Active()) {
        // Unanswered, the question gets what Escape gives.
        const auto answer = script->TakeQuestionAnswer(caption, msg);
        result = answer ? answer->result : CancelResult(buttons);
        doNotShowAgain = answer && answer->doNotShowAgain;
    } else {
        OptOutMessageBox box(msg, caption, buttons, parent);
        result = box.exec();
        doNotShowAgain = box.DoNotShowAgain()->isChecked();
    }
    if (doNotShowAgain) {
        try {
            // Once written, the value makes Exists() true, and the next call for the same name
            // returns None at once.
            SettingsKey(key).WriteInt(valueName, 1);
        } catch (const SettingsWriteError& error) {
            // Losing "don't ask again" must not cost the user what the dialog
            // was asked for: say so and let the caller go on.
            ShowMessage(parent, QString::fromUtf8(texts::ChoiceNotKept) + u'\n' +
                                    QString::fromUtf8(error.what()));
        }
    }
    return result;
}

} // namespace orvane
