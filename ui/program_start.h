// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_key.h"

#include <QStringList>
#include <memory>

class QApplication;

namespace orvane {

class TGenerator;
class TfrmAbout;
class TfrmSettings;
class TfrmWait;
class WaveOutService;

// The program's start-up, in order: the main window, the About box, the
// settings dialog (which reads the settings, sets the sampling rate and fills
// the bank and the four memories), the progress dialog, and the preset file
// named on the command line. Owns the four windows for the whole run.
class ProgramStart {
public:
    // arguments: the program's arguments without the program name.
    // key: where the settings live (the user's settings key unless a test says otherwise).
    ProgramStart(WaveOutService& waveOut, const QStringList& arguments,
                 SettingsKey key = SettingsKey());
    ~ProgramStart();

    // Fusion style, German texts for Qt's own dialogs, the application's names,
    // the program icon.
    static void InitialiseApplication(QApplication& app);

    TGenerator& Generator() { return *FGenerator; }
    TfrmAbout& About() { return *FAbout; }
    TfrmSettings& Settings() { return *FSettings; }
    TfrmWait& Wait() { return *FWait; }

    // Shows and activates the main window.
    void ShowMainWindow();

private:
    // Destroyed in reverse order: the dialogs before the main window.
    std::unique_ptr<TGenerator> FGenerator;
    std::unique_ptr<TfrmAbout> FAbout;
    std::unique_ptr<TfrmSettings> FSettings;
    std::unique_ptr<TfrmWait> FWait;
};

} // namespace orvane
