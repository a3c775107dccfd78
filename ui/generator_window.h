#pragma once

#include "engine/oscillator_bank.h"
#include "files/memory_presets.h"
#include "settings/settings_host.h"
#include "ui/error_guard.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <cstdint>
#include <memory>

class QFileDialog;
class QMenu;
class QTabBar;

namespace Ui {
class TGenerator;
}

namespace orvane {

class TAudioOut;
class TfrmAbout;
class TfrmSettings;
class TfrmWait;
class HelpViewer;
class WaveOutService;

// The main window: the oscillator bank's controls, the memory presets, the
// output device and the transport (ON, OFF, Pause, LED).
class TGenerator : public QMainWindow, public SettingsHost {
    Q_OBJECT

public:
    // Builds the window from its definition and runs FormCreate (pictures,
    // interface texts, device list, memory names). The output streams through
    // waveOut.
    TGenerator(WaveOutService& waveOut, EngineState& engine, TMemPresets& memories,
               QWidget* parent = nullptr);
    ~TGenerator() override;

    // The dialogs created after the window (program start).
    void AttachDialogs(TfrmAbout* about, TfrmSettings* settings, TfrmWait* wait);

    TAudioOut& AudioOut1() { return *FAudioOut1; }
    QTabBar* TabBar() const;
    const QString& HelpFilePath() const { return FHelpFilePath; }
    HelpViewer& Help() { return *FHelpViewer; }

    // Context menus and file dialogs owned by the window.
    QMenu* popTabs = nullptr;
    QMenu* popRemove = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QMenu* PopupMenu4 = nullptr;
    QFileDialog* SaveDialog2 = nullptr; // preset save
    QFileDialog* OpenDialog1 = nullptr; // preset open
    QFileDialog* SaveDialog1 = nullptr; // WAVE save

    // The five waveform pictures of the tabs, one per tab.
    QList<QPixmap> TabImages;

    // True while a buffer is being filled.
    bool FillBusy = false;

    // Reads a preset file into the four memories and names the memory buttons.
    void LoadSettings(const QString& fileName);

    // SettingsHost
    void RestoreWaveDevice(int index) override;
    TOscillator OscillatorFromFields() const override;
    void StoreBankInMemories() override;
    void RefreshOscillatorFields() override;
    void SetMainWindowEnabled(bool enabled) override;
    void ShowHelpTopic(int topic) override;

    // Handlers
    void btnONClick();
    void btnOFFClick();
    void btnPauseClick();
    void OnOff1Click();
    void AudioOut1Start();
    void AudioOut1Stop();
    bool AudioOut1FillBuffer(std::uint8_t* buffer, std::int32_t& size);
    void WaveDeviceChange();
    void Exit1Click();
    void Help2Click();
    void About1Click();
    void CompatibilitySettings1Click();

    // Enter presses btnON while it is the default button; a memory name editor
    // switches this off while it is visible.
    void SetOnButtonDefault(bool isDefault);

protected:
    void changeEvent(QEvent* event) override;     // FormActivate
    void closeEvent(QCloseEvent* event) override; // FormClose
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormClose();
    void BuildContextMenus();
    void BuildFileDialogs();
    void ConnectHandlers();
    void PutInterfaceTexts();
    void BuildDeviceList();
    void ShowOscillator(int k);
    void SetLedColor(const QColor& color);
    // Runs a handler inside the general error display.
    template <class F> void Handle(F handler) { Guarded(this, handler); }

    std::unique_ptr<Ui::TGenerator> ui;
    WaveOutService& FWaveOut;
    EngineState& FEngine;
    TMemPresets& FMemories;
    std::unique_ptr<TAudioOut> FAudioOut1;
    TfrmAbout* FAbout = nullptr;
    TfrmSettings* FSettings = nullptr;
    TfrmWait* FWait = nullptr;
    QString FHelpFilePath;
    bool FActivated = false;
    HelpViewer* FHelpViewer = nullptr;
    bool FFillReported = false;  // the fill already told the user why it gave up
    bool FStreamStarted = false; // the latest start succeeded; its stop reports write failures
};

} // namespace orvane
