// The main window: the preset file commands.

#include "files/preset_file.h"
#include "resources/interface_texts.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui/show_message.h"
#include "ui_generator.h"

namespace orvane {

void TGenerator::LoadSettings(const QString& fileName) {
    try {
        LoadPresetFile(fileName.toStdString(), FMemories);
    } catch (const WrongFileFormat&) {
        ShowMessage(this, T(texts::WrongFileFormat));
        return;
    }
    QPushButton* buttons[] = {ui->Mem1, ui->Mem2, ui->Memory3, ui->Memory4};
    for (int k = 0; k < MemPresetCount; ++k)
        buttons[k]->setText(QString::fromStdString(MemoryName(FMemories[k])));
}

} // namespace orvane
