// The main window: the four memory presets.

#include "files/memory_presets.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

#include <QLineEdit>
#include <QPushButton>

namespace orvane {

void TGenerator::StoreBankInMemories() {
    for (int k = 1; k <= MemPresetCount; ++k)
        orvane::MemStore(FMemories, k, FEngine);
}

QPushButton* TGenerator::MemoryButton(int k) const {
    QPushButton* buttons[] = {ui->Mem1, ui->Mem2, ui->Memory3, ui->Memory4};
    return buttons[k - 1];
}

QLineEdit* TGenerator::MemoryNameEditor(int k) const {
    QLineEdit* editors[] = {ui->Mem1Edit, ui->Mem2Edit, ui->Mem3Edit, ui->Mem4Edit};
    return editors[k - 1];
}

} // namespace orvane
