// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the four memory presets.

#include "files/memory_presets.h"
#include "ui/field_events.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

#include <QAction>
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

// Each memory: its button recalls, its menu stores and renames, its name
// editor ends the renaming on Enter or when it loses the focus.
void TGenerator::ConnectMemoryHandlers() {
    QAction* stores[] = {ui->Store, ui->Store2, ui->Store3, ui->Store4};
    QAction* renames[] = {ui->Rename, ui->Rename1, ui->Rename2, ui->Rename3};
    for (int k = 1; k <= MemPresetCount; ++k) {
        connect(MemoryButton(k), &QPushButton::clicked, this,
                [this, k] { Handle([this, k] { MemRecall(k); }); });
        connect(stores[k - 1], &QAction::triggered, this,
                [this, k] { Handle([this, k] { MemStore(k); }); });
        connect(renames[k - 1], &QAction::triggered, this,
                [this, k] { Handle([this, k] { RenameClick(k); }); });
        for (FieldEvent end : {FieldEvent::EnterKey, FieldEvent::Exit})
            OnFieldEvent(MemoryNameEditor(k), end,
                         [this, k] { Handle([this, k] { MemEditExit(k); }); });
    }
}

// All 26 records, run-time fields included, and the count; the name stays and
// a running output goes on.
void TGenerator::MemStore(int k) {
    orvane::MemStore(FMemories, k, FEngine);
}

// The bank and the count from memory k (a count outside 1..25 is refused
// before anything changes), then the tabs brought to the count, every tab
// shown once and the remove menus rebuilt; the window ends on the last tab. A
// running output goes on at once with the recalled records.
void TGenerator::MemRecall(int k) {
    orvane::MemRecall(FMemories, k, FEngine);
    SetTabCount(FEngine.OscCount); // a selected tab beyond the count moves to the last
    ShowEveryTab();
    RebuildRemoveMenus();
}

// The button's caption makes way for an empty editor over its face; Enter in
// the editor must not switch the sound on meanwhile.
void TGenerator::RenameClick(int k) {
    SetOnButtonDefault(false);
    MemoryButton(k)->setText(QString());
    QLineEdit* editor = MemoryNameEditor(k);
    editor->clear();
    editor->show();
    editor->setEnabled(true);
    editor->setFocus();
}

// The editor's text becomes the caption, whole, and the name, in the 8-bit
// code page cut to 255 bytes. Ending a second time (Enter, then the loss of
// focus as the editor hides) finds the editor put away and changes nothing.
void TGenerator::MemEditExit(int k) {
    QLineEdit* editor = MemoryNameEditor(k);
    if (!editor->isEnabled())
        return;
    MemoryButton(k)->setText(editor->text());
    SetMemoryName(FMemories[k - 1], editor->text().toStdString());
    SetOnButtonDefault(true);
    editor->setEnabled(false);
    editor->hide();
}

} // namespace orvane
