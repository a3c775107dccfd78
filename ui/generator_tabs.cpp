// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the oscillator tab strip, adding and removing oscillators.

#include "engine/number_text.h"
#include "resources/interface_texts.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui/wave_bitmaps.h"
#include "ui_generator.h"

#include <QMenu>
#include <QTabBar>
#include <cmath>

namespace orvane {

namespace {

QString OscCaption(int number) {
    return T(texts::OscPrefix) + QString::number(number);
}

} // namespace

void TGenerator::ConnectTabHandlers() {
    connect(TabBar(), &QTabBar::currentChanged, this, [this] {
        if (!FSelectingTab)
            Handle([this] { TabControl1Change(); });
    });
    connect(ui->AddOscButton, &QPushButton::clicked, this, Handler(&TGenerator::AddOscButtonClick));
    connect(ui->AddOscillator1, &QAction::triggered, this, Handler(&TGenerator::AddOscButtonClick));
    connect(ui->btnRemoveOsc, &QPushButton::clicked, this, Handler(&TGenerator::btnRemoveOscClick));
    for (QAction* item : {ui->Osc21, ui->Osc31, ui->Osc23, ui->Osc32, ui->Closethistab1})
        connect(item, &QAction::triggered, this,
                [this, item] { Handle([this, item] { RemoveClick(item); }); });
}

void TGenerator::RefreshOscillatorFields() {
    TabControl1Change();
}

void TGenerator::SelectTab(int k) {
    const bool selecting = FSelectingTab;
    FSelectingTab = true;
    TabBar()->setCurrentIndex(k);
    FSelectingTab = selecting;
}

void TGenerator::ShowTab(int k) {
    SelectTab(k);
    TabControl1Change();
}

void TGenerator::TabControl1Change() {
    const int k = TabBar()->currentIndex();
    if (k < 0 || k >= BankSize)
        return;
    // 1: the focus move lets a field being edited write into the record it
    // shows before the fields switch to record k.
    if (ui->centralwidget->isEnabled() && ui->btnON->isEnabled())
        ui->btnON->setFocus();
    FShownTab = k;

    // 2: the first oscillator has only its own frequency.
    for (QWidget* control : DependentModeControls())
        control->setVisible(k != 0);

    // 3: each write runs its control's handler, which stores the value back.
    const std::string sep = DecimalSeparator();
    auto general = [&sep](float v) { return QString::fromStdString(FormatGeneral15(v, sep)); };
    const TOscillator o = FEngine.OscBank[k]; // the handlers write the record meanwhile
    ui->fInit->setText(general(o.FreqInit));
    ui->fFinal->setText(general(o.FreqFinal));
    ShowModes(o);
    ui->Logarithmic->setChecked(o.LogSweep);
    ui->Bidirectional->setChecked(o.BiDirectional);
    ui->fSummand->setText(general(o.FreqSummand));
    ui->fFactor->setText(general(o.FreqFactor));
    ui->LeftTick->setChecked(o.LeftOn);
    ui->RightTick->setChecked(o.RightOn);
    ui->PhaseEdit->setText(general(o.PhaseDeg));
    const bool known = o.WaveIndex >= 0 && o.WaveIndex < ui->WaveForm->count();
    ui->WaveForm->setCurrentIndex(known ? o.WaveIndex : -1);
    WaveFormChange();
    ui->txtAInit->setText(AmplitudeText(o.AmpInit));
}

void TGenerator::AddOscButtonClick() {
    if (FEngine.OscCount >= MaxOsc)
        return;
    ++FEngine.OscCount;
    SetTabCount(FEngine.OscCount);
    RebuildRemoveMenus();
    ShowTab(FEngine.OscCount - 1);
}

void TGenerator::btnRemoveOscClick() {
    // At the middle of the button, in screen coordinates.
    QPushButton* button = ui->btnRemoveOsc;
    popRemove->popup(button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2)));
}

void TGenerator::RemoveClick(QAction* sender) {
    ShowTab(0);
    const int count = FEngine.OscCount;
    if (count <= 1)
        return; // the first oscillator stays
    // An item of either remove menu stands for the oscillator of its position
    // (item 0 for oscillator 2): the records after it move down one place,
    // the first record past the live ones included. Any other sender ("&Close
    // this tab") moves nothing, so the last oscillator goes.
    int number = 0;
    for (QMenu* menu : {ui->RemoveOscillator1, popRemove}) {
        const int position = static_cast<int>(menu->actions().indexOf(sender));
        if (position >= 0)
            number = position + 2;
    }
    if (number > count)
        return;
    if (number >= 2) {
        for (int i = number - 1; i <= count - 1; ++i)
            FEngine.OscBank[i] = FEngine.OscBank[i + 1];
    }
    FEngine.OscCount = count - 1;
    RebuildRemoveMenus();
    SetTabCount(FEngine.OscCount);
    ShowEveryTab();
}

void TGenerator::SetTabCount(int count) {
    QTabBar* tabs = TabBar();
    const bool selecting = FSelectingTab;
    FSelectingTab = true; // deleting the selected tab selects another: not the user's choice
    while (tabs->count() > count) {
        tabs->removeTab(tabs->count() - 1);
        TabImages.removeLast();
    }
    while (tabs->count() < count) {
        const int k = tabs->addTab(OscCaption(tabs->count() + 1));
        TabImages.append(WaveBitmaps()[0]);
        tabs->setTabIcon(k, WaveIcon(0));
    }
    FSelectingTab = selecting;
}

void TGenerator::ShowEveryTab() {
    for (int i = 0; i < TabBar()->count(); ++i)
        ShowTab(i); // puts the picture of oscillator i's waveform on tab i
}

void TGenerator::RebuildRemoveMenus() {
    for (QMenu* menu : {ui->RemoveOscillator1, popRemove}) {
        QList<QAction*> items = menu->actions();
        const int wanted = std::max(FEngine.OscCount - 1, 0);
        for (int j = static_cast<int>(items.size()) - 1; j >= wanted; --j) {
            menu->removeAction(items[j]);
            items[j]->deleteLater(); // it may be the sender of the running handler
        }
        for (int j = static_cast<int>(items.size()); j < wanted; ++j) {
            QAction* item = menu->addAction(OscCaption(j + 2));
            connect(item, &QAction::triggered, this,
                    [this, item] { Handle([this, item] { RemoveClick(item); }); });
        }
    }
}

} // namespace orvane
