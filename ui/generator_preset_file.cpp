// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the file commands of the File menu and the preset files.

#include "audio/AudioIO.h"
#include "files/preset_file.h"
#include "files/preset_formats.h"
#include "files/text_preset.h"
#include "messages/show_message.h"
#include "resources/interface_texts.h"
#include "ui/chosen_path.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

namespace orvane {

void TGenerator::ConnectFileCommands() {
    connect(ui->SaveToneSettings1, &QAction::triggered, this,
            Handler(&TGenerator::SaveToneSettings1Click));
    connect(ui->OpenToneSettings1, &QAction::triggered, this,
            Handler(&TGenerator::OpenToneSettings1Click));
    connect(ui->SaveToneasWave1, &QAction::triggered, this,
            Handler(&TGenerator::SaveToneasWave1Click));
}

// Ctrl+S: the four memories into a preset file, written whole or not at all (a
// failed save keeps an earlier file of that name); a name ending in .toml
// gets the text form. A file that cannot be written raises FileError with its
// reason.
void TGenerator::SaveToneSettings1Click() {
    FAudioOut1->StopAtOnce();
    const QString path = ChosenPath(SaveDialog2());
    if (!path.isEmpty())
        SavePresets(FilePath(path), FMemories);
}

// Ctrl+O: a preset file into the four memories.
void TGenerator::OpenToneSettings1Click() {
    FAudioOut1->StopAtOnce();
    const QString path = ChosenPath(OpenDialog1());
    if (!path.isEmpty())
        LoadSettings(path);
}

// The oscillators being edited or played stay as they are until a memory is
// recalled. A preset file in its text form (.toml) is read as well. A file that
// cannot be opened raises FileError with its reason.
void TGenerator::LoadSettings(const QString& fileName) {
    try {
        LoadPresets(FilePath(fileName), FMemories);
    } catch (const WrongFileFormat&) {
        ShowMessage(this, T(texts::WrongFileFormat));
        return;
    } catch (const TextPresetError& e) {
        // Where the text is wrong, as FILE:LINE:COLUMN: KEY: what is wrong.
        ShowMessage(this, QStringLiteral("Die Presetdatei enthält einen Fehler und wurde nicht "
                                         "geladen:\n") +
                              QString::fromStdString(e.what()));
        return;
    }
    for (int k = 1; k <= MemPresetCount; ++k)
        MemoryButton(k)->setText(QString::fromStdString(MemoryName(FMemories[k - 1])));
}

} // namespace orvane
