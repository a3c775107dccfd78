// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TfrmWait;
}

namespace orvane {

// The progress dialog of the WAVE export. Created hidden at start, shown
// without a modal loop while the main window is disabled. Its Cancel button
// (also Escape) only raises a request that the export polls.
class TfrmWait : public QDialog {
    Q_OBJECT

public:
    explicit TfrmWait(QWidget* parent = nullptr);
    ~TfrmWait() override;

    QLabel* Label1;
    QProgressBar* ProgressBar1;
    QPushButton* Button1; // cancel

    // Disables (false) and enables (true) the main window.
    void SetMainWindowEnabledHandler(std::function<void(bool)> handler) {
        mainWindowEnabled_ = std::move(handler);
    }

    // Progress at 0, main window disabled, the dialog shown and painted.
    void Begin();
    // The dialog hidden and the main window enabled again.
    void End();

    // The export's progress report: while the dialog is shown, sets the bar and
    // lets pending events run (repaints, a click on Cancel). Returns false, and
    // clears the request, when Cancel was pressed; true to go on.
    bool ReportProgress(int percent);

    bool CancelRequested() const { return cancelRequested_; }
    void ClearCancelRequest() { cancelRequested_ = false; }

protected:
    void reject() override; // Escape and closing the window press Cancel instead
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();

    std::unique_ptr<Ui::TfrmWait> ui_;
    std::function<void(bool)> mainWindowEnabled_;
    bool cancelRequested_ = false;
};

} // namespace orvane
