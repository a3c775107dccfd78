// The main window: the oscillator tab strip.

#include "engine/number_text.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

#include <QLocale>
#include <QTabBar>
#include <cmath>

namespace orvane {

void TGenerator::RefreshOscillatorFields() {
    ShowOscillator(TabBar()->currentIndex());
}

// Shows record k in the oscillator fields.
void TGenerator::ShowOscillator(int k) {
    if (k < 0 || k >= BankSize)
        return;
    const TOscillator& o = FEngine.OscBank[k];
    const std::string sep = DecimalSeparator();
    auto general = [&sep](float v) { return QString::fromStdString(FormatGeneral15(v, sep)); };
    ui->fInit->setText(general(o.FreqInit));
    ui->fFinal->setText(general(o.FreqFinal));
    ui->RadioIndependent->setChecked(o.ModeIndependent);
    ui->Logarithmic->setChecked(o.LogSweep);
    ui->Bidirectional->setChecked(o.BiDirectional);
    ui->RadioAdd->setChecked(o.ModeAdd);
    ui->fSummand->setText(general(o.FreqSummand));
    ui->RadioMultiply->setChecked(o.ModeMultiply);
    ui->fFactor->setText(general(o.FreqFactor));
    ui->LeftTick->setChecked(o.LeftOn);
    ui->RightTick->setChecked(o.RightOn);
    ui->PhaseEdit->setText(general(o.PhaseDeg));
    if (o.WaveIndex >= 0 && o.WaveIndex < ui->WaveForm->count())
        ui->WaveForm->setCurrentIndex(o.WaveIndex);
    if (o.AmpInit > 0) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        ui->txtAInit->setText(locale.toString(20.0 * std::log10(double(o.AmpInit)), 'g', 7));
    }
}

} // namespace orvane
