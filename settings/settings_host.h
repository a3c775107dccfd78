// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

namespace orvane {

// What the settings dialog needs from the main window. The dialog is created
// after the main window and calls these while it is being created and used.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // Selects entry `index` of the output device list and hands the choice to
    // the output (WaveDeviceChange). The dialog passes the stored index, or 0
    // when none is stored or it is not an integer; an index no entry has is the
    // main window's to handle.
    virtual void RestoreWaveDevice(int index) = 0;

    // The record the main window's default field values make.
    virtual TOscillator OscillatorFromFields() const = 0;

    // Copies the bank into all four memory presets.
    virtual void StoreBankInMemories() = 0;

    // Shows the record of the visible tab in the oscillator fields again.
    virtual void RefreshOscillatorFields() = 0;

    // Disables the main window while a dialog without a modal loop is open, and
    // enables it again when the dialog closes. The dialog itself stays usable.
    virtual void SetMainWindowEnabled(bool enabled) = 0;

    // Shows a topic of the application's help file.
    virtual void ShowHelpTopic(int topic) = 0;
};

} // namespace orvane
