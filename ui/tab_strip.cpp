// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/tab_strip.h"

#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

namespace orvane {

TabStrip::TabStrip(QWidget* parent) : QWidget(parent), FTabs(new QTabBar(this)) {
    FTabs->setObjectName("TabControl1Tabs");
    // A click must take the focus, so an edit's exit handler runs before the
    // selected tab changes and writes into the record it belongs to.
    FTabs->setFocusPolicy(Qt::StrongFocus);
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    FTabs->setIconSize(QSize(16, 16));
    FTabs->setUsesScrollButtons(true);
}

void TabStrip::resizeEvent(QResizeEvent*) {
    FTabs->setGeometry(2, 0, width() - 4, FTabs->sizeHint().height());
}

void TabStrip::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame frame;
    frame.initFrom(this);
    const int top = FTabs->sizeHint().height() - 1;
    frame.rect = QRect(0, top, width(), height() - top);
    frame.shape = QTabBar::RoundedNorth;
    frame.tabBarSize = FTabs->sizeHint();
    frame.tabBarRect = FTabs->geometry();
    frame.selectedTabRect = FTabs->tabRect(FTabs->currentIndex()).translated(FTabs->pos());
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, frame);
}

} // namespace orvane
