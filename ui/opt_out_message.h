// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_key.h"

#include <QDialog>
#include <QDialogButtonBox>

class QCheckBox;
class QLabel;

namespace orvane {

// The results of a message dialog, numbered as the platform's modal results.
namespace modal_result {
inline constexpr int None = 0; // the dialog was not shown
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace modal_result

// A warning message with the buttons asked for and the check box "Diese Meldung
// nicht wieder anzeigen." at 10,110 (300 x 30) in a dialog 200 pixels high.
// Escape and the close box press the dialog's cancel button: Cancel when it
// has one, otherwise No, otherwise OK.
class OptOutMessageBox : public QDialog {
    Q_OBJECT

public:
    OptOutMessageBox(const QString& msg, const QString& caption,
                     QDialogButtonBox::StandardButtons buttons, QWidget* parent = nullptr);

    QLabel* Message() const { return message_; }
    QCheckBox* DoNotShowAgain() const { return doNotShowAgain_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

    void reject() override; // presses the cancel button

private:
    QLabel* message_;
    QCheckBox* doNotShowAgain_;
    QDialogButtonBox* buttons_;
};

// Shows msg as an OptOutMessageBox unless valueName exists in the settings key
// (whatever it holds). A ticked check box writes valueName as 1, whichever
// button closed the dialog; the key is created when missing. Should the key
// not take the value, the user is told that the choice could not be kept and
// the result counts all the same. Returns the modal result (modal_result::Yes
// for Yes), or modal_result::None when the dialog was not shown. While a
// DialogScript is in force, its next question answer stands in for the user.
int OptOutMessageDlg(QWidget* parent, const QString& msg, const QString& caption,
                     const char* valueName, QDialogButtonBox::StandardButtons buttons,
                     const SettingsKey& key);

} // namespace orvane
