// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace orvane {

// The application's help file: every command that can lead to help first makes
// the program's help file path the application's help file.
void SetApplicationHelpFile(const QString& path);
QString ApplicationHelpFile();

// The help window of the program. Shows the compiled-in German help at a
// numbered topic: 1 the main window, 2 the settings dialog, 3 the About box.
// A window of its own, usable while the main window is disabled.
class HelpViewer : public QWidget {
    Q_OBJECT

public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Opens the window (or brings it to the front) at the topic's page. A topic
    // the help does not have shows the contents page.
    void ShowTopic(int topic);

    // The topic asked for last (0 before the first), and the application's help
    // file at that time.
    int CurrentTopic() const { return topic_; }
    const QString& ShownHelpFile() const { return shownHelpFile_; }

    QTextBrowser* Browser() const { return browser_; }

private:
    QTextBrowser* browser_;
    int topic_ = 0;
    QString shownHelpFile_;
};

} // namespace orvane
