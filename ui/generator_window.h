// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"
#include "files/memory_presets.h"
#include "files/wave_format.h"
#include "messages/error_guard.h"
#include "settings/settings_host.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <cstdint>
#include <memory>

class QAction;
class QFileDialog;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QTabBar;

namespace Ui {
class TGenerator;
}

namespace orvane {

class TAudioOut;
class TfrmAbout;
class TfrmSettings;
class TfrmWait;
class TSignalView;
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

    // Context menus owned by the window.
    QMenu* popTabs = nullptr;
    QMenu* popRemove = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QMenu* PopupMenu4 = nullptr;

    // The file dialogs owned by the window, each created when first asked
    // for: a file dialog writes Qt's file dialog settings (QtProject.conf)
    // when it goes, and only a dialog the user opened may cause that.
    QFileDialog* SaveDialog2(); // preset save
    QFileDialog* OpenDialog1(); // preset open
    QFileDialog* SaveDialog1(); // WAVE save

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
    void SignalView1Click(); // opens the signal view (F6)
    // The signal view, once it has been opened.
    TSignalView* SignalView() const { return FSignalView; }

    // The oscillator tabs. TabControl1Change shows the selected tab's record
    // in the fields; it runs when the user selects a tab and after every
    // change of the selected tab from code (ShowTab).
    void TabControl1Change();
    void AddOscButtonClick();
    void btnRemoveOscClick();
    // A remove item (it stands for the oscillator of its position) or
    // "&Close this tab" (it removes the last oscillator).
    void RemoveClick(QAction* sender);

    // Tab work shared with the memory recall. SetTabCount brings the strip to
    // count tabs (appending "Osz n" tabs with a sine icon, deleting the last
    // ones) without showing any; ShowTab selects tab k and runs
    // TabControl1Change; ShowEveryTab shows each tab in turn, which puts every
    // oscillator's waveform picture on its tab and ends on the last tab;
    // RebuildRemoveMenus gives both remove menus one item per oscillator from
    // 2 to OscCount.
    void SetTabCount(int count);
    void ShowTab(int k);
    void ShowEveryTab();
    void RebuildRemoveMenus();

    // The parameter fields: each writes into the record the fields show.
    void fInitExit();
    void fFinalExit();
    void fSummandExit();
    void fSummandEnter();
    void fFactorChange();
    void fFactorEnter();
    void PhaseEditChange();
    void txtAInitChange();
    void txtAInitExit();
    void LogarithmicClick();
    void BidirectionalClick();
    void LeftTickClick();
    void RightTickClick();
    void RadioIndependentMouseUp();
    void WaveFormChange();
    void WaveFormDrawItem(QPainter& painter, int index, const QRect& rect, bool selected);

    // Preset files (Ctrl+S, Ctrl+O) and the WAVE export.
    void SaveToneSettings1Click();
    void OpenToneSettings1Click();
    void SaveToneasWave1Click();
    // Writes the prepared period to fileName with the progress dialog shown,
    // in the file type last chosen in the save dialog.
    void WriteWaveData(const QString& fileName);
    // "Genaue Synthese (64 Bit)": the precise synthesis on or off, kept.
    void PreciseSynthesis1Click(bool checked);

    // Memory presets k = 1..4: Store, a click on the button, Rename and its end
    // (Enter in the name editor, or the editor losing the focus).
    void MemStore(int k);
    void MemRecall(int k);
    void RenameClick(int k);
    void MemEditExit(int k);

    // Enter presses btnON while it is the default button; a memory name editor
    // switches this off while it is visible.
    void SetOnButtonDefault(bool isDefault);

protected:
    void changeEvent(QEvent* event) override;     // FormActivate
    void closeEvent(QCloseEvent* event) override; // FormClose
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // EIN's held Enter

private:
    void FormCreate();
    void FormActivate();
    void FormClose();
    void BuildContextMenus();
    void ConnectHandlers();
    void PutInterfaceTexts();
    void BuildDeviceList();
    void ConnectTabHandlers();
    void ConnectFieldHandlers();
    void SelectTab(int k);
    TOscillator& ShownRecord();
    QString AmplitudeText(float amplitude) const;
    void ShowModes(const TOscillator& o);
    void StoreModes();
    QList<QWidget*> FrequencyControls() const;
    QList<QWidget*> DependentModeControls() const;
    void SetLedColor(const QColor& color);
    void ShowPauseState();
    void ConnectFileCommands();
    void ConnectMemoryHandlers();
    QPushButton* MemoryButton(int k) const;
    QLineEdit* MemoryNameEditor(int k) const;
    void EndWaveExport();
    void BuildPreciseCommand();
    void RestoreOutputChoices();
    void OfferWaveTypes(QFileDialog* dialog);
    bool TakeChosenWaveType(QFileDialog* dialog);
    void StoreWaveType();
    bool CancelExportBeforeClosing();
    // Runs a handler inside the general error display.
    template <class F> void Handle(F handler) { Guarded(this, handler); }
    // A slot that runs the member handler inside the general error display.
    auto Handler(void (TGenerator::*handler)()) {
        return [this, handler] { Handle([this, handler] { (this->*handler)(); }); };
    }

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
    QFileDialog* FSaveDialog2 = nullptr;
    QFileDialog* FOpenDialog1 = nullptr;
    QFileDialog* FSaveDialog1 = nullptr;
    HelpViewer* FHelpViewer = nullptr;
    TSignalView* FSignalView = nullptr;
    int FShownTab = 0;              // the tab whose record the fields show and write
    bool FSelectingTab = false;     // the selected tab changes from code: no TabControl1Change
    bool FFillReported = false;     // the fill already told the user why it gave up
    bool FStreamStarted = false;    // the latest start succeeded; its stop reports write failures
    bool FExporting = false;        // a WAVE export is being written
    bool FCloseAfterExport = false; // the close box was pressed during the export
    QAction* FPreciseSynthesis1 = nullptr; // "Genaue Synthese (64 Bit)" in "Steuerung"
    WaveSampleFormat FWaveType = WaveSampleFormat::Pcm16; // the save dialog's file type
};

} // namespace orvane
