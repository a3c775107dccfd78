// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the interface texts that replace the window definition's.

#include "resources/interface_texts.h"
#include "ui/generator_shared.h"
#include "ui/generator_window.h"
#include "ui_generator.h"

#include <QTabBar>

namespace orvane {

// The one place where the interface texts replace the window definition's texts.
void TGenerator::PutInterfaceTexts() {
    // setTabText ignores an index that has no tab, so tabs 1 and 2 get their names here only if
    // they exist at this moment.
    QTabBar* tabs = TabBar();
    tabs->setTabText(0, T(texts::TabFirst));
    tabs->setTabText(1, T(texts::Osc2));
    tabs->setTabText(2, T(texts::Osc3));
    // The tab and both actions of an oscillator take the same text, so a tab and the commands for
    // it cannot differ in name.
    ui->Osc21->setText(T(texts::Osc2));
    ui->Osc23->setText(T(texts::Osc2));
    ui->Osc31->setText(T(texts::Osc3));
    ui->Osc32->setText(T(texts::Osc3));
    ui->RadioIndependent->setText(T(texts::RadioIndependent));
    ui->RadioAdd->setText(T(texts::RadioAdd));
    ui->RadioMultiply->setText(T(texts::RadioMultiply));
    ui->Logarithmic->setText(T(texts::Logarithmic));
    ui->Bidirectional->setText(T(texts::Bidirectional));
    ui->GroupBox4->setTitle(T(texts::Channels));
    ui->LeftTick->setText(T(texts::Left));
    ui->RightTick->setText(T(texts::Right));
    ui->GroupBox9->setTitle(T(texts::WaveFunction));
    // The order must match the list's items, because WaveFormChange stores the item's index as the
    // record's WaveIndex: 0 is sine, 4 is pink noise. WaveFormChange also recognises noise by
    // finding texts::NoiseWord in the item's text, so a noise text without that word would leave
    // the frequency controls visible.
    const char* waves[] = {texts::WaveSine, texts::WaveSquare, texts::WaveTriangular,
                           texts::WaveWhiteNoise, texts::WavePinkNoise};
    for (int i = 0; i < 5; ++i)
        ui->WaveForm->setItemText(i, T(waves[i])); // in place: index and picture stay
    ui->GroupBox2->setTitle(T(texts::Period));
    ui->Loop->setText(T(texts::Loop));
    ui->GroupBox8->setTitle(T(texts::SoundCard));
    ui->AddOscButton->setText(T(texts::AddOscillator));
    ui->AddOscillator1->setText(T(texts::AddOscillator));
    ui->btnRemoveOsc->setText(T(texts::RemoveOscillator));
    ui->RemoveOscillator1->setTitle(T(texts::RemoveOscillator));
    ui->btnON->setText(T(texts::On));
    ui->btnOFF->setText(T(texts::Off));
    // This overwrites the captions the buttons have, including a name set by MemEditExit, so it
    // belongs before any renaming.
    ui->Mem1->setText(T(texts::Memory1));
    ui->Mem2->setText(T(texts::Memory2));
    ui->Memory3->setText(T(texts::Memory3));
    ui->Memory4->setText(T(texts::Memory4));
    // The "&" makes the text's first letter the menu's Alt key: "Help" becomes "&Help", opened
    // with Alt+H. A text that itself began with "&" would show a plain ampersand instead.
    ui->File1->setTitle(QStringLiteral("&") + T(texts::FileMenu));
    ui->OpenToneSettings1->setText(T(texts::OpenPresets));
    ui->SaveToneSettings1->setText(T(texts::SavePresets));
    ui->SaveToneasWave1->setText(T(texts::SaveAsWave));
    ui->CompatibilitySettings1->setText(T(texts::SoundCardSettings));
    ui->Exit1->setText(T(texts::Exit));
    ui->Controls1->setTitle(T(texts::ControlsMenu));
    ui->OnOff1->setText(T(texts::OnOff));
    ui->SignalView1->setText(T(texts::SignalViewMenu));
    ui->Help1->setTitle(QStringLiteral("&") + T(texts::Help));
    ui->Help2->setText(QStringLiteral("&") + T(texts::Help));
    ui->About1->setText(T(texts::About));
    // Four separate actions with one text: ConnectMemoryHandlers ties each to its own memory
    // number.
    for (QAction* store : {ui->Store, ui->Store2, ui->Store3, ui->Store4})
        store->setText(T(texts::Store));
    for (QAction* rename : {ui->Rename, ui->Rename1, ui->Rename2, ui->Rename3})
        rename->setText(T(texts::Rename));
}

} // namespace orvane
