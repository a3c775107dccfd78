// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's construction, start-up, activation, closing and keys.

#include "ui/generator_window.h"

#include "audio/AudioIO.h"
#include "messages/show_message.h"
#include "resources/interface_texts.h"
#include "settings/settings_dialog.h"
#include "settings/settings_key.h"
#include "ui/about_box.h"
#include "ui/generator_shared.h"
#include "ui/help_viewer.h"
#include "ui/menu_shortcut_filter.h"
#include "ui/signal_view.h"
#include "ui/wait_dialog.h"
#include "ui/wave_bitmaps.h"
#include "ui_generator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QTabBar>

namespace orvane {

TGenerator::TGenerator(WaveOutService& waveOut, EngineState& engine, TMemPresets& memories,
                       QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TGenerator>()), FWaveOut(waveOut),
      FEngine(engine), FMemories(memories) {
    ui->setupUi(this);
    // Single fixed border: system menu, minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->centralwidget->setFixedSize(491, 384);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The tab strip of the window definition: three tabs, the first selected.
    QTabBar* tabs = TabBar();
    tabs->addTab(QStringLiteral("Oscillator 1"));
    tabs->addTab(QStringLiteral("Osc 2"));
    tabs->addTab(QStringLiteral("Osc 3"));
    tabs->setCurrentIndex(0);
    FEngine.OscCount = tabs->count(); // the bank has as many oscillators as tabs

    ui->UpDown7->SetAssociate(ui->fInit);
    ui->UpDown8->SetAssociate(ui->fFinal);
    ui->UpDown5->SetAssociate(ui->txtAInit);

    // The memory name editors lie over their buttons in the button-face colour.
    for (QLineEdit* edit : {ui->Mem1Edit, ui->Mem2Edit, ui->Mem3Edit, ui->Mem4Edit}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        edit->setPalette(palette);
    }

    BuildContextMenus();
    BuildPreciseCommand();

    FAudioOut1 = std::make_unique<TAudioOut>(FWaveOut, this);
    FAudioOut1->SetFrameRate(22050);
    FHelpViewer = new HelpViewer(this);

    qApp->installEventFilter(new MenuShortcutFilter(this));
    // The remove submenu carries F3 as the window definition has it; the item
    // has no action of its own.
    ui->RemoveOscillator1->menuAction()->setShortcut(QKeySequence(Qt::Key_F3));
    // F1 opens the main window's help topic from any control.
    ui->Help2->setShortcutContext(Qt::WindowShortcut);
    // A held key is one press: the key's repeats must not switch the tone off
    // and on again (F5 here, Enter in keyPressEvent and on EIN itself, which
    // as the default button takes Enter while it has the focus).
    ui->OnOff1->setAutoRepeat(false);
    ui->btnON->installEventFilter(this);

    ConnectHandlers();
    FormCreate();
}

TGenerator::~TGenerator() {
    // Hide first: the focus changes of a hiding window must not reach handlers
    // of a half-destroyed one. Stop the output before its buffers are released.
    hide();
    // The signal view reads the output component: it goes before it.
    delete FSignalView;
    if (FAudioOut1)
        FAudioOut1->StopAtOnce();
}

QTabBar* TGenerator::TabBar() const {
    return ui->TabControl1->Tabs();
}

void TGenerator::AttachDialogs(TfrmAbout* about, TfrmSettings* settings, TfrmWait* wait) {
    FAbout = about;
    FSettings = settings;
    FWait = wait;
    if (FAbout) {
        FAbout->SetHelpHandler(
            [this](int topic) { Handle([this, topic] { ShowHelpTopic(topic); }); });
        FAbout->SetClosedHandler([this] { SetMainWindowEnabled(true); });
    }
    if (FWait)
        FWait->SetMainWindowEnabledHandler([this](bool enabled) { SetMainWindowEnabled(enabled); });
    RestoreOutputChoices();
}

void TGenerator::ConnectHandlers() {
    connect(ui->btnON, &QPushButton::clicked, this, Handler(&TGenerator::btnONClick));
    connect(ui->btnOFF, &QPushButton::clicked, this, Handler(&TGenerator::btnOFFClick));
    connect(ui->btnPause, &QPushButton::clicked, this, Handler(&TGenerator::btnPauseClick));
    connect(ui->OnOff1, &QAction::triggered, this, Handler(&TGenerator::OnOff1Click));
    connect(ui->SignalView1, &QAction::triggered, this, Handler(&TGenerator::SignalView1Click));
    connect(ui->Exit1, &QAction::triggered, this, Handler(&TGenerator::Exit1Click));
    connect(ui->Help2, &QAction::triggered, this, Handler(&TGenerator::Help2Click));
    connect(ui->About1, &QAction::triggered, this, Handler(&TGenerator::About1Click));
    connect(ui->CompatibilitySettings1, &QAction::triggered, this,
            Handler(&TGenerator::CompatibilitySettings1Click));
    connect(ui->WaveDevice, &QComboBox::currentIndexChanged, this,
            Handler(&TGenerator::WaveDeviceChange));

    ConnectTabHandlers();
    ConnectFieldHandlers();

    FAudioOut1->OnStart = [this](QObject*) { Handle([this] { AudioOut1Start(); }); };
    FAudioOut1->OnStop = [this](QObject*) { Handle([this] { AudioOut1Stop(); }); };
    FAudioOut1->OnFillBuffer = [this](std::uint8_t* buffer, std::int32_t& size) {
        return AudioOut1FillBuffer(buffer, size);
    };
    ConnectFileCommands();
    ConnectMemoryHandlers();
}

void TGenerator::FormCreate() {
    // 1-2: the waveform list with its pictures (English texts of the definition).
    const auto& pictures = WaveBitmaps();
    const char* names[] = {"Sine", "Square", "Triangular", "White Noise", "Pink Noise"};
    for (int i = 0; i < 5; ++i)
        ui->WaveForm->addItem(WaveIcon(i), QString::fromLatin1(names[i]));
    ui->WaveForm->setIconSize(QSize(16, 16));

    // 3
    FHelpFilePath = QCoreApplication::applicationDirPath() + QStringLiteral("/orv_de.chm");

    // 4
    PutInterfaceTexts();

    // 5: one sine icon per initial tab.
    TabImages.clear();
    for (int i = 0; i < TabBar()->count(); ++i) {
        TabImages.append(pictures[0]);
        TabBar()->setTabIcon(i, WaveIcon(0));
    }

    // 6: selected from code, without the waveform handler.
    {
        const QSignalBlocker quiet(ui->WaveForm);
        ui->WaveForm->setCurrentIndex(0);
    }

    // 7
    BuildDeviceList();

    // 8
    for (int k = 1; k <= MemPresetCount; ++k)
        SetMemoryName(FMemories[k - 1],
                      (T(texts::MemoryPrefix) + QString::number(k)).toStdString());

    // The window opens with the focus on EIN, so that Enter plays from the first
    // moment (a focused button takes Enter itself: with the first control of the
    // window focused, Enter would add an oscillator).
    ui->btnON->setFocus();
}

void TGenerator::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Handle([this] { FormActivate(); });
}

void TGenerator::FormActivate() {
    const QString title = T(texts::ProductTitle) + T(texts::Version);
    setWindowTitle(title);
    SetApplicationTitle(title);
}

void TGenerator::closeEvent(QCloseEvent* event) {
    if (CancelExportBeforeClosing()) {
        event->ignore(); // closed once the export has removed its unfinished file
        return;
    }
    Handle([this] { FormClose(); });
    event->accept();
}

void TGenerator::FormClose() {
    // A tone still playing is stopped before anything is released.
    if (FAudioOut1->Active)
        FAudioOut1->StopAtOnce();
    if (FSignalView)
        FSignalView->close(); // it closes with the main window
    const SettingsKey key = FSettings ? FSettings->Key() : SettingsKey();
    SettingsKey(key).WriteInt(setting::WaveDevice, ui->WaveDevice->currentIndex());
}

namespace {
bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
} // namespace

bool TGenerator::eventFilter(QObject* watched, QEvent* event) {
    // EIN with the focus: the repeats of a held Enter do not press it again.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key) && key->isAutoRepeat())
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TGenerator::keyPressEvent(QKeyEvent* event) {
    // Edits, check boxes and closed lists pass Enter on to the window: it
    // presses the default button. A held Enter presses it once: its repeats
    // are swallowed here.
    const bool enter = IsEnter(event);
    if (enter && event->isAutoRepeat()) {
        event->accept();
        return;
    }
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && ui->centralwidget->isEnabled()) {
        // As on the platform, a button with the focus takes Enter itself.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused && focused != ui->btnON && focused->isEnabled()) {
            focused->click();
            return;
        }
        if (ui->btnON->isDefault() && ui->btnON->isEnabled()) {
            ui->btnON->click();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void TGenerator::SetOnButtonDefault(bool isDefault) {
    ui->btnON->setDefault(isDefault);
}

void TGenerator::SetMainWindowEnabled(bool enabled) {
    // Not the window itself: that would disable the dialogs it owns too.
    ui->centralwidget->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}

} // namespace orvane
