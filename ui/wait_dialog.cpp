// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/wait_dialog.h"

#include "resources/interface_texts.h"
#include "ui_wait.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace orvane {

// Shows the progress of a long job that runs between Begin and End and calls ReportProgress as it
// goes. The job keeps control throughout: the dialog handles input only while ReportProgress runs
// the event loop. A click on Button1 just sets cancelRequested_, which the next check in
// ReportProgress turns into a false result.
TfrmWait::TfrmWait(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmWait>()) {
    ui_->setupUi(this);
    Label1 = ui_->Label1;
    ProgressBar1 = ui_->ProgressBar1;
    Button1 = ui_->Button1;

    // A tool window without any title-bar buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());

    Label1->setText(QString::fromUtf8(texts::Generating));
    Button1->setText(QString::fromUtf8(texts::Cancel));

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TfrmWait::~TfrmWait() = default;

void TfrmWait::Button1Click() {
    cancelRequested_ = true;
}

// QDialog::reject is not called, so the dialog stays visible until End hides it.
void TfrmWait::reject() {
    Button1->click();
}

void TfrmWait::showEvent(QShowEvent* event) {
    // Centred on the screen.
    if (QScreen* screen = this->screen()) {
        // The frame rectangle includes the title bar, so the whole window is centred and not just
        // its contents.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void TfrmWait::Begin() {
    // A request left from an earlier export must not cancel this one at once.
    cancelRequested_ = false;
    ProgressBar1->setValue(0);
    if (mainWindowEnabled_)
        mainWindowEnabled_(false);
    show();
    raise();
    repaint();
    // User input stays queued here; a click made this early is handled by the first
    // ReportProgress.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmWait::End() {
    hide();
    if (mainWindowEnabled_)
        mainWindowEnabled_(true);
}

bool TfrmWait::ReportProgress(int percent) {
    if (isVisible()) {
        ProgressBar1->setValue(percent);
        QApplication::processEvents();
    }
    // Tested after the events have run, so a click handled in this very call already stops the
    // job.
    if (cancelRequested_) {
        cancelRequested_ = false;
        return false;
    }
    return true;
}

} // namespace orvane
