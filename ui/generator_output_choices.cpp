// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: how a tone is computed and written. The precise synthesis
// (a checkable command in "Steuerung") and the WAVE file type (the save
// dialog's file types), both kept in the settings key.

#include "resources/interface_texts.h"
#include "settings/settings_dialog.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

namespace orvane {

namespace {

// The save dialog's file types, in the order of kWaveSampleFormats.
QStringList WaveTypeFilters() {
    QStringList filters;
    for (const char* type : {texts::WaveType16, texts::WaveType24, texts::WaveTypeFloat})
        filters << T(type) + QStringLiteral(" (*.wav)");
    return filters;
}

} // namespace

void TGenerator::BuildPreciseCommand() {
    FPreciseSynthesis1 = new QAction(T(texts::PreciseSynthesis), this);
    FPreciseSynthesis1->setObjectName(QStringLiteral("PreciseSynthesis1"));
    FPreciseSynthesis1->setCheckable(true);
    ui->Controls1->addSeparator();
    ui->Controls1->addAction(FPreciseSynthesis1);
    connect(FPreciseSynthesis1, &QAction::triggered, this,
            [this](bool checked) { Handle([this, checked] { PreciseSynthesis1Click(checked); }); });
}

// Takes effect at once, also for a tone that is playing (from its next
// buffer on). A choice that cannot be kept stays in effect for the run.
void TGenerator::PreciseSynthesis1Click(bool checked) {
    FEngine.PreciseSynthesis = checked;
    if (FSettings)
        SettingsKey(FSettings->Key()).WriteInt(setting::Precise, checked ? 1 : 0);
}

// The stored choices; a missing or unknown value keeps the default (the
// single-precision synthesis, 16-bit files).
void TGenerator::RestoreOutputChoices() {
    if (!FSettings)
        return;
    const bool precise = FSettings->Key().ReadInt(setting::Precise).value_or(0) == 1;
    FEngine.PreciseSynthesis = precise;
    FPreciseSynthesis1->setChecked(precise);
    const int type = FSettings->Key().ReadInt(setting::WaveType).value_or(0);
    if (type >= 0 && type < static_cast<int>(std::size(kWaveSampleFormats)))
        FWaveType = kWaveSampleFormats[type];
}

void TGenerator::OfferWaveTypes(QFileDialog* dialog) {
    const QStringList filters = WaveTypeFilters();
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters[static_cast<int>(FWaveType)]);
}

// The file type the user left the dialog with; true when it is another one.
bool TGenerator::TakeChosenWaveType(QFileDialog* dialog) {
    const auto type = WaveTypeFilters().indexOf(dialog->selectedNameFilter());
    if (type < 0 || kWaveSampleFormats[type] == FWaveType)
        return false;
    FWaveType = kWaveSampleFormats[type];
    return true;
}

// Kept for the next export (and the next start).
void TGenerator::StoreWaveType() {
    if (FSettings)
        SettingsKey(FSettings->Key()).WriteInt(setting::WaveType, static_cast<int>(FWaveType));
}

} // namespace orvane
