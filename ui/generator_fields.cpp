// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the oscillator parameter fields. Every handler writes into
// the record the fields show, the moment its control changes.

#include "engine/engine_error.h"
#include "engine/number_text.h"
#include "engine/typed_fields.h"
#include "resources/interface_texts.h"
#include "ui/field_events.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui/wave_bitmaps.h"
#include "ui/waveform_list.h"
#include "ui_generator.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTabBar>
#include <cmath>

namespace orvane {

namespace {

// The amplitude text of a silent record (a linear amplitude of 0). It reads as
// that amplitude, so showing it and leaving the field keep the record silent.
const QString kMinusInfinity = QStringLiteral("-\u221E");

// The tab icon of a record whose waveform index is none of the five.
QPixmap UnknownWaveIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16);
}

float ReadSingle(const QLineEdit* field) {
    return TypedNumber(field->text().toStdString(), DecimalSeparator());
}

// Runs store with the field's number; a text that is no number, or none that
// single precision holds, leaves the record and is not reported.
template <class Store> void StoreReadable(const QLineEdit* field, Store store) {
    try {
        store(ReadSingle(field));
    } catch (const ConvertError&) {
    } catch (const MathError&) {
    }
}

} // namespace

void TGenerator::ConnectFieldHandlers() {
    // "Change": every change of the text, typed or written by the program.
    auto onChange = [this](QLineEdit* field, void (TGenerator::*handler)()) {
        connect(field, &QLineEdit::textChanged, this, Handler(handler));
    };
    auto onEvent = [this](QWidget* control, FieldEvent event, void (TGenerator::*handler)()) {
        OnFieldEvent(control, event, Handler(handler));
    };
    // "Click" on a check box: every change of its state, also from the program.
    auto onClick = [this](QCheckBox* box, void (TGenerator::*handler)()) {
        connect(box, &QCheckBox::toggled, this, Handler(handler));
    };
    onChange(ui->fInit, &TGenerator::fInitExit);
    onEvent(ui->fInit, FieldEvent::Exit, &TGenerator::fInitExit);
    onChange(ui->fFinal, &TGenerator::fFinalExit);
    onEvent(ui->fFinal, FieldEvent::Exit, &TGenerator::fFinalExit);
    onChange(ui->fSummand, &TGenerator::fSummandExit);
    onEvent(ui->fSummand, FieldEvent::Exit, &TGenerator::fSummandExit);
    onEvent(ui->fSummand, FieldEvent::Enter, &TGenerator::fSummandEnter);
    onChange(ui->fFactor, &TGenerator::fFactorChange);
    onEvent(ui->fFactor, FieldEvent::Exit, &TGenerator::fFactorChange);
    onEvent(ui->fFactor, FieldEvent::Enter, &TGenerator::fFactorEnter);
    onChange(ui->PhaseEdit, &TGenerator::PhaseEditChange);
    onChange(ui->txtAInit, &TGenerator::txtAInitChange);
    onEvent(ui->txtAInit, FieldEvent::Exit, &TGenerator::txtAInitExit);
    onClick(ui->Logarithmic, &TGenerator::LogarithmicClick);
    onClick(ui->Bidirectional, &TGenerator::BidirectionalClick);
    onClick(ui->LeftTick, &TGenerator::LeftTickClick);
    onClick(ui->RightTick, &TGenerator::RightTickClick);
    for (QRadioButton* mode : {ui->RadioIndependent, ui->RadioAdd, ui->RadioMultiply})
        onEvent(mode, FieldEvent::MouseUp, &TGenerator::RadioIndependentMouseUp);
    // The user's choice only: the program selects an item and then calls the
    // handler itself.
    connect(ui->WaveForm, &QComboBox::activated, this, Handler(&TGenerator::WaveFormChange));
    DrawListItemsBy(ui->WaveForm,
                    [this](QPainter& painter, int index, const QRect& rect, bool selected) {
                        WaveFormDrawItem(painter, index, rect, selected);
                    });
}

TOscillator& TGenerator::ShownRecord() {
    return FEngine.OscBank[FShownTab];
}

QString TGenerator::AmplitudeText(float amplitude) const {
    if (amplitude == 0.0f)
        return kMinusInfinity;
    return QString::fromStdString(
        FormatGeneral(20.0 * std::log10(static_cast<double>(amplitude)), 7, 3, DecimalSeparator()));
}

void TGenerator::ShowModes(const TOscillator& o) {
    // As on the platform: setting a button checks it and unchecks the others,
    // clearing one touches nothing else, so a record without a mode shows none.
    QRadioButton* buttons[] = {ui->RadioIndependent, ui->RadioAdd, ui->RadioMultiply};
    const bool modes[] = {o.ModeIndependent != 0, o.ModeAdd != 0, o.ModeMultiply != 0};
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(false);
    for (int i = 0; i < 3; ++i) {
        if (modes[i]) {
            for (QRadioButton* other : buttons)
                other->setChecked(false);
        }
        buttons[i]->setChecked(modes[i]);
    }
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(true);
}

void TGenerator::fInitExit() {
    ShownRecord().FreqInit = ReadSingle(ui->fInit); // an unreadable text is reported
}

void TGenerator::fFinalExit() {
    ShownRecord().FreqFinal = ReadSingle(ui->fFinal);
}

void TGenerator::fSummandExit() {
    StoreReadable(ui->fSummand, [this](float v) { ShownRecord().FreqSummand = v; });
}

void TGenerator::fFactorChange() {
    StoreReadable(ui->fFactor, [this](float v) { ShownRecord().FreqFactor = v; });
}

void TGenerator::PhaseEditChange() {
    StoreReadable(ui->PhaseEdit, [this](float v) { ShownRecord().PhaseDeg = v; });
}

void TGenerator::txtAInitChange() {
    if (ui->txtAInit->text() == kMinusInfinity) {
        ShownRecord().AmpInit = 0.0f;
        return;
    }
    try {
        const double dB = IntlStrToFloat(ui->txtAInit->text().toStdString(), DecimalSeparator());
        ShownRecord().AmpInit = AmplitudeFromDb(dB);
    } catch (const ConvertError&) {
    } catch (const MathError&) {
    }
}

void TGenerator::txtAInitExit() {
    if (ui->txtAInit->text() == kMinusInfinity)
        return; // silent stays silent
    ui->txtAInit->setText(QString::fromStdString(
        AmplitudeTextOnExit(ui->txtAInit->text().toStdString(), DecimalSeparator())));
}

void TGenerator::StoreModes() {
    TOscillator& o = ShownRecord();
    o.ModeIndependent = ui->RadioIndependent->isChecked();
    o.ModeAdd = ui->RadioAdd->isChecked();
    o.ModeMultiply = ui->RadioMultiply->isChecked();
}

void TGenerator::fSummandEnter() {
    ui->RadioAdd->setChecked(true);
    StoreModes();
}

void TGenerator::fFactorEnter() {
    ui->RadioMultiply->setChecked(true);
    StoreModes();
}

void TGenerator::RadioIndependentMouseUp() {
    StoreModes();
}

void TGenerator::LogarithmicClick() {
    ShownRecord().LogSweep = ui->Logarithmic->isChecked();
}

void TGenerator::BidirectionalClick() {
    ShownRecord().BiDirectional = ui->Bidirectional->isChecked();
}

void TGenerator::LeftTickClick() {
    ShownRecord().LeftOn = ui->LeftTick->isChecked();
}

void TGenerator::RightTickClick() {
    ShownRecord().RightOn = ui->RightTick->isChecked();
}

void TGenerator::WaveFormChange() {
    const int k = FShownTab;
    TOscillator& o = ShownRecord();
    const int index = ui->WaveForm->currentIndex();
    if (index >= 0)
        o.WaveIndex = index; // no selection: the record's unknown index stays
    if (k < TabImages.size()) {
        const bool known = o.WaveIndex >= 0 && o.WaveIndex < static_cast<int>(WaveBitmaps().size());
        TabImages[k] = known ? WaveBitmaps()[o.WaveIndex] : UnknownWaveIcon();
        TabBar()->setTabIcon(k, known ? WaveIcon(o.WaveIndex) : QIcon(TabImages[k]));
    }

    const bool noise = ui->WaveForm->currentText().contains(T(texts::NoiseWord));
    for (QWidget* control : FrequencyControls())
        control->setVisible(!noise);
    for (QWidget* control : DependentModeControls())
        control->setVisible(!noise && k != 0);
}

void TGenerator::WaveFormDrawItem(QPainter& painter, int index, const QRect& rect, bool selected) {
    const QPalette& palette = ui->WaveForm->palette();
    painter.setFont(ui->WaveForm->font());
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QIcon icon = ui->WaveForm->itemIcon(index);
    const QPixmap picture = icon.isNull() ? QPixmap() : icon.pixmap(QSize(16, 16));
    DrawWaveItem(painter, rect, icon.isNull() ? nullptr : &picture, ui->WaveForm->itemText(index),
                 selected ? palette.highlight() : palette.base());
}

// The independent frequency area: what noise hides and every tab shows.
QList<QWidget*> TGenerator::FrequencyControls() const {
    return {ui->Panel2,      ui->RadioIndependent, ui->Label14, ui->Label16, ui->fInit, ui->fFinal,
            ui->Logarithmic, ui->Bidirectional,    ui->UpDown7, ui->UpDown8, ui->Panel1};
}

// The modes that follow oscillator 1: never on the first tab.
QList<QWidget*> TGenerator::DependentModeControls() const {
    return {ui->RadioAdd, ui->RadioMultiply, ui->fSummand, ui->fFactor, ui->Label1};
}

TOscillator TGenerator::OscillatorFromFields() const {
    const std::string sep = DecimalSeparator();
    auto number = [&sep](const QLineEdit* edit) {
        return IntlStrToFloat(edit->text().toStdString(), sep);
    };
    TOscillator o{};
    o.FreqInit = static_cast<float>(number(ui->fInit));
    o.FreqFinal = static_cast<float>(number(ui->fFinal));
    o.LogSweep = ui->Logarithmic->isChecked();
    o.BiDirectional = ui->Bidirectional->isChecked();
    o.ModeIndependent = ui->RadioIndependent->isChecked();
    o.ModeAdd = ui->RadioAdd->isChecked();
    o.ModeMultiply = ui->RadioMultiply->isChecked();
    o.FreqSummand = static_cast<float>(number(ui->fSummand));
    o.FreqFactor = static_cast<float>(number(ui->fFactor));
    o.Reserved = 0;
    o.LeftOn = ui->LeftTick->isChecked();
    o.RightOn = ui->RightTick->isChecked();
    o.PhaseDeg = static_cast<float>(number(ui->PhaseEdit));
    o.WaveIndex = ui->WaveForm->currentIndex();
    const double amplitude = std::pow(10.0, number(ui->txtAInit) / 20.0);
    o.AmpInit = static_cast<float>(amplitude);
    o.AmpFinal = static_cast<float>(amplitude);
    return o;
}

} // namespace orvane
