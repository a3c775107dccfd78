// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace orvane {

// The About box: the program's name and version, a Help button for its help
// topic and an OK button. Created hidden at start and shown without a modal
// loop while the main window is disabled; every close enables the main window
// again through the closed handler.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    static constexpr int HelpTopic = 3;

    // Called with HelpTopic by the Help button and F1.
    void SetHelpHandler(std::function<void(int topic)> handler) { help_ = std::move(handler); }
    // Called at every close (OK, the close box, Escape).
    void SetClosedHandler(std::function<void()> handler) { closed_ = std::move(handler); }

    // Shows the box without a modal loop, in front and with the keyboard focus
    // on OK, as any dialog opens (a tool window is not activated by showing it).
    void ShowAbout();

    QLabel* ProductName;
    QLabel* VersionLabel;
    QLabel* Description;
    QPushButton* HelpButton;
    QPushButton* OKButton;

protected:
    void done(int result) override;

private:
    void HelpButtonClick();

    std::function<void(int)> help_;
    std::function<void()> closed_;
};

} // namespace orvane
