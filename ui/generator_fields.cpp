// The main window: the oscillator parameter fields.

#include "engine/number_text.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

#include <cmath>

namespace orvane {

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
