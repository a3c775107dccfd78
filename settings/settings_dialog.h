// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"
#include "settings/settings_host.h"
#include "settings/settings_key.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace Ui {
class TfrmSettings;
}

namespace orvane {

// The compatibility settings dialog. Created once at start, hidden, after the
// main window; shown without a modal loop. Its three lists are the live store of
// the sampling rate, the buffer size and the buffer count for the whole run.
class TfrmSettings : public QDialog {
    Q_OBJECT

public:
    // Creation reads the settings key, restores the output device, sets the
    // engine's SampleRate, fills the bank with the start-up records and copies
    // it into the memory presets (FormCreate).
    TfrmSettings(SettingsHost& host, EngineState& engine, SettingsKey key = SettingsKey(),
                 QWidget* parent = nullptr);
    ~TfrmSettings() override;

    // The controls, named as in the window definition.
    QLabel* Label1;          // "Abtastrate (fs) [Hz]"
    QLabel* Label2;          // "Puffergröße"
    QLabel* Label3;          // "Pufferanzahl"
    QComboBox* BufferSize;   // bytes per buffer
    QComboBox* Buffers;      // number of buffers
    QComboBox* cboFsList;    // sampling rate in Hz
    QPushButton* HelpButton; // help topic 2
    QPushButton* Button1;    // "Close": stores the choices and closes

    // The numbers shown in the lists, read by the transport at every switch-on.
    int SelectedBufferCount() const;
    int SelectedBufferSize() const;

    // Disables the main window and shows the dialog without a modal loop. The
    // caller has already stopped the output.
    void ShowSettings();

    // Selects the rate in cboFsList and applies it as a choice in the list does,
    // without moving the focus (the WAVE export's correction to 44100 Hz).
    // False, with nothing changed, when the list has no such rate.
    bool SelectSampleRate(int rate);

    const SettingsKey& Key() const { return key_; }

    static constexpr int HelpTopic = 2;

protected:
    void done(int result) override;
    // Enter presses the focused button, as everywhere in the program; on a
    // list it presses nothing (the dialog has no default button).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void SelectStoredIndex(QComboBox* list, const char* valueName);
    void ApplySampleRate();
    void ReplaceTexts();

    // Handlers
    void cboFsListChange();
    void Button1Click();
    void HelpButtonClick();
    void FormClose();

    std::unique_ptr<Ui::TfrmSettings> ui_;
    SettingsHost& host_;
    EngineState& engine_;
    SettingsKey key_;
};

} // namespace orvane
