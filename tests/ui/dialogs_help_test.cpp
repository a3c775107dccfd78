// SPDX-License-Identifier: GPL-3.0-or-later
#include "orvane_version.h"
#include "ui/help_viewer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>
#include <ostream>

namespace orvane {
namespace {

// Tests the help viewer and the pages in the resources: which page a topic number opens, that one
// viewer can be hidden and shown again with another topic, and that the links between the pages
// lead somewhere. The topic cases run as parameters of one test, while the link test reads the
// pages' HTML directly and needs no viewer.
QString PageText(const HelpViewer& viewer) {
    return viewer.Browser()->toPlainText();
}

// One topic number, the address of the page it must open and a piece of text the page must show.
struct TopicCase {
    int topic;
    const char* page;
    const char* mustContain;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TopicCase& c, std::ostream* os) {
    *os << "topic " << c.topic << ": " << c.mustContain;
}

class HelpTopics : public ::testing::TestWithParam<TopicCase> {};

TEST_P(HelpTopics, ShowsTheTopicsPage) {
    const TopicCase& c = GetParam();
    HelpViewer viewer;
    viewer.ShowTopic(c.topic);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.CurrentTopic(), c.topic);
    EXPECT_EQ(viewer.Browser()->source().toString(), QString::fromUtf8(c.page));
    EXPECT_TRUE(PageText(viewer).contains(QString::fromUtf8(c.mustContain)))
        << PageText(viewer).left(200).toStdString();
}

// Topics 0 and 42 have no page of their own and both open the index. Topic 1 comes twice, with two
// texts to look for on the same page.
INSTANTIATE_TEST_SUITE_P(
    Help, HelpTopics,
    ::testing::Values(TopicCase{1, "qrc:/help/main_window.html", "Performanceproblem"},
                      TopicCase{1, "qrc:/help/main_window.html", "Strg+X"},
                      TopicCase{2, "qrc:/help/settings.html", "Abtastrate (fs) [Hz]"},
                      TopicCase{3, "qrc:/help/about.html", kVersion},
                      TopicCase{0, "qrc:/help/index.html", "Soundkarteneinstellungen"},
                      TopicCase{42, "qrc:/help/index.html", "Hauptfenster"}),
    [](const auto& info) {
        // The index keeps the names apart: the two cases of topic 1 become Topic1_0 and Topic1_1,
        // where Topic1 twice would be refused as a duplicate.
        return "Topic" + std::to_string(info.param.topic) + "_" + std::to_string(info.index);
    });

TEST(HelpViewerWindow, RemembersTheApplicationsHelpFileAndReusesItsWindow) {
    SetApplicationHelpFile("/opt/orvane/orv_de.chm");
    EXPECT_EQ(ApplicationHelpFile(), QString("/opt/orvane/orv_de.chm"));
    HelpViewer viewer;
    viewer.ShowTopic(2);
    EXPECT_EQ(viewer.ShownHelpFile(), QString("/opt/orvane/orv_de.chm"));
    viewer.hide();
    viewer.ShowTopic(1);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.CurrentTopic(), 1);
    EXPECT_TRUE(viewer.isWindow());
    // The help file is kept for the whole application and would otherwise reach later tests.
    SetApplicationHelpFile(QString());
}

// Every link between the help pages leads to a page that is there.
TEST(HelpPages, EveryLinkResolves) {
    // Group 1 is the page and group 2 the anchor with its #: "a.html#b" gives "a.html" and "#b". A
    // link of "#b" alone leaves group 1 empty and means the page it stands on.
    const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#[^\"]*)?\""));
    int links = 0;
    for (const char* page : {"index.html", "main_window.html", "settings.html", "about.html"}) {
        QFile f(QStringLiteral(":/help/") + page);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page;
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(1).isEmpty() ? QString(page) : m.captured(1);
            EXPECT_TRUE(QFile::exists(":/help/" + target))
                << page << " -> " << target.toStdString();
            if (!m.captured(2).isEmpty()) {
                QFile t(":/help/" + target);
                ASSERT_TRUE(t.open(QIODevice::ReadOnly));
                // Drops the #, since the id attribute is written without it.
                const QString anchor = m.captured(2).mid(1);
                EXPECT_TRUE(QString::fromUtf8(t.readAll()).contains("id=\"" + anchor + "\""))
                    << page << " -> " << m.captured(0).toStdString();
            }
            ++links;
        }
    }
    // Without a lower bound the test would also pass if the expression matched no link at all.
    EXPECT_GT(links, 5);
}

} // namespace
} // namespace orvane
