// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help_viewer.h"

#include "resources/interface_texts.h"
#include "resources/resource_paths.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {

namespace {
// Shows compiled-in help pages in a window of its own and keeps one help file path for the whole
// process. The path lives in a function-local static, so it exists from its first use and is empty
// until set. ShowTopic notes topic and path, but picks the page by the topic alone.
QString& HelpFileSetting() {
    static QString path;
    return path;
}
} // namespace

void SetApplicationHelpFile(const QString& path) {
    HelpFileSetting() = path;
}

QString ApplicationHelpFile() {
    return HelpFileSetting();
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QString::fromUtf8(texts::ProductTitle) + QString::fromUtf8(texts::Help));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(640, 560);
}

void HelpViewer::ShowTopic(int topic) {
    topic_ = topic;
    shownHelpFile_ = ApplicationHelpFile();
    const char* page = HelpTopicPage(topic);
    // Only "qrc" is put in front, so the page constants must bring the colon themselves to form a
    // qrc: address.
    browser_->setSource(
        QUrl(QStringLiteral("qrc") + QString::fromUtf8(page ? page : HelpContentsPage)));
    show();
    raise();
    activateWindow();
}

} // namespace orvane
