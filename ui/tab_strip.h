// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QTabBar;

namespace orvane {

// A strip of tabs over one shared pane: the controls lie directly in this
// widget below the tabs and always show the selected tab's oscillator.
// Disabling the strip disables every control on it.
class TabStrip : public QWidget {
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

    QTabBar* Tabs() const { return FTabs; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* FTabs;
};

} // namespace orvane
