// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_start.h"

#include "engine/oscillator_bank.h"
#include "files/memory_presets.h"
#include "messages/error_guard.h"
#include "resources/interface_texts.h"
#include "resources/resource_paths.h"
#include "settings/settings_dialog.h"
#include "ui/about_box.h"
#include "ui/command_line.h"
#include "ui/generator_window.h"
#include "ui/program_icon.h"
#include "ui/qt_translation.h"
#include "ui/wait_dialog.h"

#include <QApplication>

namespace orvane {

void ProgramStart::InitialiseApplication(QApplication& app) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QCoreApplication::setOrganizationName(QString::fromUtf8(texts::Maker));
    QCoreApplication::setApplicationName(QString::fromUtf8(texts::Product));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(texts::Version));
    // The icon of every window, and the desktop entry the windows belong to
    // (the task bar of a Wayland desktop finds the icon and name through it).
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QString::fromUtf8(DesktopFileName));
    InstallGermanQtTranslation(app);
}

ProgramStart::ProgramStart(WaveOutService& waveOut, const QStringList& arguments, SettingsKey key) {
    FGenerator = std::make_unique<TGenerator>(waveOut, Engine(), MemPresets());
    FAbout = std::make_unique<TfrmAbout>(FGenerator.get());
    FSettings =
        std::make_unique<TfrmSettings>(*FGenerator, Engine(), std::move(key), FGenerator.get());
    FWait = std::make_unique<TfrmWait>(FGenerator.get());
    FGenerator->AttachDialogs(FAbout.get(), FSettings.get(), FWait.get());

    // Any other first argument, and all further arguments, are ignored.
    if (!arguments.isEmpty() && IsPresetFileArgument(arguments.first())) {
        const QString file = arguments.first();
        Guarded(FGenerator.get(), [&] { FGenerator->LoadSettings(file); });
    }
}

ProgramStart::~ProgramStart() {
    // The window goes first out of sight, so no handler runs while the dialogs go.
    if (FGenerator)
        FGenerator->hide();
    FWait.reset();
    FSettings.reset();
    FAbout.reset();
    FGenerator.reset();
}

void ProgramStart::ShowMainWindow() {
    FGenerator->show();
    FGenerator->activateWindow();
}

} // namespace orvane
