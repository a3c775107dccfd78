// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the list of output devices.

#include "audio/AudioIO.h"
#include "messages/show_message.h"
#include "resources/interface_texts.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

namespace orvane {

void TGenerator::BuildDeviceList() {
    QStringList names;
    const std::uint32_t count = FWaveOut.DeviceCount();
    for (std::uint32_t id = 0; id < count; ++id) {
        std::string name;
        FWaveOut.DeviceName(id, name); // every device gets an entry, so entry i stays id i
        names.append(QString::fromStdString(name));
    }
    {
        const QSignalBlocker quiet(ui->WaveDevice);
        ui->WaveDevice->clear();
        ui->WaveDevice->addItems(names);
        ui->WaveDevice->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    WaveDeviceChange();
    if (FWaveOut.DeviceCount() == 0) {
        ShowMessage(this, T(texts::NoSoundCard));
        ui->btnON->setEnabled(false);
        ui->OnOff1->setEnabled(false);
    }
}

void TGenerator::WaveDeviceChange() {
    const int index = ui->WaveDevice->currentIndex();
    FAudioOut1->SetWaveDevice(index < 0 ? kWaveMapper : static_cast<std::uint32_t>(index));
}

void TGenerator::RestoreWaveDevice(int index) {
    {
        // An index no entry has leaves none selected: the platform's default device.
        const QSignalBlocker quiet(ui->WaveDevice);
        ui->WaveDevice->setCurrentIndex(index >= 0 && index < ui->WaveDevice->count() ? index : -1);
    }
    WaveDeviceChange();
}

} // namespace orvane
