// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's transport: ON, OFF, Pause, the LED and the buffer fill.

#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/number_text.h"
#include "engine/run_preparation.h"
#include "messages/error_guard.h"
#include "messages/show_message.h"
#include "resources/interface_texts.h"
#include "settings/settings_dialog.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

namespace orvane {

namespace {

const QColor kGreen(0, 128, 0);  // the LED while sound is produced
const QColor kMaroon(128, 0, 0); // the LED at rest

// What the output component reports when the start could not fill buffer 0.
constexpr const char* kNoFilledBuffer = "There must be at least one filled buffer";

} // namespace

void TGenerator::btnONClick() {
    if (FAudioOut1->Active) {
        ui->btnOFF->setFocus();
        return;
    }
    const double seconds = IntlStrToFloat(ui->Duration->text().toStdString(), DecimalSeparator());
    PrepareRun(FEngine, seconds);

    FAudioOut1->SetStereo(true);
    FAudioOut1->SetFrameRate(FEngine.SampleRate);
    if (FSettings) {
        FAudioOut1->SetNumBuffers(FSettings->SelectedBufferCount());
        FAudioOut1->SetBufferSize(FSettings->SelectedBufferSize());
    }
    FFillReported = false;
    FAudioOut1->ErrorMessage.clear(); // what is left after a start is this stream's
    FStreamStarted = FAudioOut1->Start();
    // A fill that gave up on an error has already shown its own text.
    if (!FStreamStarted && !FFillReported) {
        const QString& error = FAudioOut1->ErrorMessage;
        ShowMessage(this, error == QLatin1String(kNoFilledBuffer)
                              ? T(texts::SignalTooShort)
                              : T(texts::OutputError) + u'\n' + error);
    }
    ui->btnOFF->setFocus();
}

void TGenerator::btnOFFClick() {
    FAudioOut1->StopAtOnce();
    ui->btnON->setFocus();
}

void TGenerator::btnPauseClick() {
    FAudioOut1->SetPaused(!FAudioOut1->Paused());
    ShowPauseState();
}

// The Pause button is bold exactly while the output is paused.
void TGenerator::ShowPauseState() {
    QFont font = ui->btnPause->font();
    font.setBold(FAudioOut1->Paused());
    ui->btnPause->setFont(font);
}

void TGenerator::OnOff1Click() {
    if (FAudioOut1->Active)
        btnOFFClick();
    else
        btnONClick();
}

void TGenerator::SetLedColor(const QColor& color) {
    ui->LED->SetBrushColor(color);
    ui->LED->SetPenColor(Qt::black);
}

void TGenerator::AudioOut1Start() {
    ui->AddOscButton->setEnabled(false);
    ui->TabControl1->setEnabled(false);
    SetLedColor(kGreen);
}

void TGenerator::AudioOut1Stop() {
    ui->AddOscButton->setEnabled(true);
    ui->TabControl1->setEnabled(true);
    SetLedColor(kMaroon);
    // A stream that ends is no longer paused: the next one starts playing.
    ShowPauseState();
    if (ui->btnON->isEnabled())
        ui->btnON->setFocus();
    // A write that failed while streaming ended the stream: say why. (The
    // messages of a failed start were shown by the start.)
    const bool wasStreaming = FStreamStarted;
    FStreamStarted = false;
    if (wasStreaming && !FAudioOut1->ErrorMessage.isEmpty())
        ShowMessage(this, T(texts::OutputError) + u'\n' + FAudioOut1->ErrorMessage);
}

bool TGenerator::AudioOut1FillBuffer(std::uint8_t* buffer, std::int32_t& size) {
    const bool loopOn = ui->Loop->isChecked();
    if (FillBusy) {
        FAudioOut1->StopAtOnce();
        ShowMessage(this, T(texts::PerformanceProblem));
        FillBusy = false;
        return false;
    }
    FillBusy = true;
    try {
        FillFrames(FEngine, buffer, size, loopOn);
        const bool result = FillResult(FEngine, ui->Loop->isChecked(), FAudioOut1->NumBuffers(),
                                       FAudioOut1->BufferSize());
        FillBusy = false;
        return result;
    } catch (const std::exception& error) {
        // An error in the synthesis abandons the fill: stop at once, say what
        // went wrong and clear the flag, so the next fill is not taken for a
        // performance problem.
        FAudioOut1->StopAtOnce();
        FillBusy = false;
        FFillReported = true;
        ShowErrorMessage(this, QString::fromUtf8(error.what()));
        return false;
    }
}

} // namespace orvane
