// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the WAVE export.

#include "audio/AudioIO.h"
#include "engine/number_text.h"
#include "engine/run_preparation.h"
#include "files/wave_export.h"
#include "messages/show_message.h"
#include "resources/interface_texts.h"
#include "settings/settings_dialog.h"
#include "ui/chosen_path.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui/opt_out_message.h"
#include "ui/wait_dialog.h"
#include "ui_generator.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QPushButton>

namespace orvane {

namespace {
constexpr int kCdRate = 44100;
} // namespace

// "Signal als Wave-Datei speichern": the CD-format advice, the run prepared for
// one period, the file name asked for, then the file written.
void TGenerator::SaveToneasWave1Click() {
    if (FSettings && FSettings->cboFsList->currentText() != QString::number(kCdRate)) {
        const int answer = OptOutMessageDlg(
            this, T(texts::CdFormatQuestion), T(texts::CdFormatCaption), setting::CDformat,
            QDialogButtonBox::Yes | QDialogButtonBox::No, FSettings->Key());
        if (answer == modal_result::Yes)
            FSettings->SelectSampleRate(kCdRate);
    }

    FAudioOut1->StopAtOnce();

    // Errors of the duration or of the preparation end the command here: no
    // dialog, no file.
    const QString durationText = ui->Duration->text();
    const double seconds = IntlStrToFloat(durationText.toStdString(), DecimalSeparator());
    CheckWaveFrameCount(PeriodFrameCount(seconds, FEngine.SampleRate));
    PrepareRun(FEngine, seconds);

    QFileDialog* dialog = SaveDialog1();
    OfferWaveTypes(dialog);
    dialog->selectFile(
        QString::fromStdString(DefaultWaveFileName(FEngine.OscCount, durationText.toStdString())));
    const QString path = ChosenPath(dialog);
    if (path.isEmpty())
        return;
    const bool newType = TakeChosenWaveType(dialog);
    WriteWaveData(path);
    if (newType)
        StoreWaveType(); // after the export: a choice not kept loses no file
}

// Writes the prepared period to fileName with the progress dialog shown and the
// main window disabled. Cancel (or the window's close box) removes the
// unfinished file; an earlier file of that name stays unless the export
// completes. Nothing is said after a success.
void TGenerator::WriteWaveData(const QString& fileName) {
    FExporting = true;
    if (FWait)
        FWait->Begin();
    try {
        orvane::WriteWaveData(
            FEngine, FilePath(fileName),
            [this](int percent) { return !FWait || FWait->ReportProgress(percent); }, {},
            FWaveType);
    } catch (const WaveWriteError&) {
        ShowMessage(this, T(texts::WriteError));
    } catch (...) {
        EndWaveExport();
        throw;
    }
    EndWaveExport();
}

void TGenerator::EndWaveExport() {
    if (FWait)
        FWait->End();
    FExporting = false;
    raise();
    activateWindow();
    // The close box was pressed during the export: the export is cancelled by
    // now, so the window can close.
    if (FCloseAfterExport) {
        FCloseAfterExport = false;
        close();
    }
}

// The close box during an export cancels it first; the window closes once the
// export has removed its unfinished file.
bool TGenerator::CancelExportBeforeClosing() {
    if (!FExporting)
        return false;
    FCloseAfterExport = true;
    if (FWait)
        FWait->Button1->click();
    return true;
}

} // namespace orvane
