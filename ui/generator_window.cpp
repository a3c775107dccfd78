#include "ui/generator_window.h"

#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/number_text.h"
#include "engine/run_preparation.h"
#include "files/preset_file.h"
#include "resources/interface_texts.h"
#include "settings/settings_dialog.h"
#include "settings/settings_key.h"
#include "ui/about_box.h"
#include "ui/error_guard.h"
#include "ui/help_viewer.h"
#include "ui/menu_shortcut_filter.h"
#include "ui/show_message.h"
#include "ui/wait_dialog.h"
#include "ui/wave_bitmaps.h"
#include "ui_generator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QTabBar>
#include <cmath>

namespace orvane {

namespace {

QString T(const char* text) {
    return QString::fromUtf8(text);
}

std::string DecimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

const QColor kGreen(0, 128, 0);  // the LED while sound is produced
const QColor kMaroon(128, 0, 0); // the LED at rest

// What the output component reports when the start could not fill buffer 0.
constexpr const char* kNoFilledBuffer = "There must be at least one filled buffer";

} // namespace

// Runs a handler inside the general error display.
template <class F> void TGenerator::Handle(F handler) {
    Guarded(this, handler);
}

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
    BuildFileDialogs();

    FAudioOut1 = std::make_unique<TAudioOut>(FWaveOut, this);
    FAudioOut1->SetFrameRate(22050);
    FHelpViewer = new HelpViewer(this);

    qApp->installEventFilter(new MenuShortcutFilter(this));
    // The remove submenu carries F3 as the window definition has it; the item
    // has no action of its own.
    ui->RemoveOscillator1->menuAction()->setShortcut(QKeySequence(Qt::Key_F3));
    // F1 opens the main window's help topic from any control.
    ui->Help2->setShortcutContext(Qt::WindowShortcut);

    ConnectHandlers();
    FormCreate();
}

TGenerator::~TGenerator() {
    // Hide first: the focus changes of a hiding window must not reach handlers
    // of a half-destroyed one. Stop the output before its buffers are released.
    hide();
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
}

void TGenerator::BuildContextMenus() {
    auto makeMenu = [this](const char* name, std::initializer_list<QAction*> actions) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromLatin1(name));
        menu->setToolTipsVisible(true);
        for (QAction* action : actions)
            menu->addAction(action);
        return menu;
    };
    popTabs = makeMenu("popTabs", {ui->Closethistab1});
    popRemove = makeMenu("popRemove", {ui->Osc23, ui->Osc32});
    PopupMenu1 = makeMenu("PopupMenu1", {ui->Store, ui->Rename});
    PopupMenu2 = makeMenu("PopupMenu2", {ui->Store2, ui->Rename1});
    PopupMenu3 = makeMenu("PopupMenu3", {ui->Store3, ui->Rename2});
    PopupMenu4 = makeMenu("PopupMenu4", {ui->Store4, ui->Rename3});

    auto attach = [](QWidget* widget, QMenu* menu) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            widget, &QWidget::customContextMenuRequested, menu,
            [widget, menu](const QPoint& pos) { menu->popup(widget->mapToGlobal(pos)); });
    };
    attach(ui->TabControl1, popTabs);
    attach(TabBar(), popTabs);
    attach(ui->btnRemoveOsc, popRemove);
    attach(ui->Mem1, PopupMenu1);
    attach(ui->Mem2, PopupMenu2);
    attach(ui->Memory3, PopupMenu3);
    attach(ui->Memory4, PopupMenu4);
}

void TGenerator::BuildFileDialogs() {
    auto makeDialog = [this](const char* name, const char* title, const char* filter,
                             const char* suffix, QFileDialog::AcceptMode mode) {
        auto* dialog = new QFileDialog(this, QString::fromLatin1(title), QString(),
                                       QString::fromLatin1(filter));
        dialog->setObjectName(QString::fromLatin1(name));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
        dialog->setDefaultSuffix(QString::fromLatin1(suffix));
        return dialog;
    };
    SaveDialog2 = makeDialog("SaveDialog2", "Save ORV presets", "ORV presets (*.orv)", "orv",
                             QFileDialog::AcceptSave);
    SaveDialog2->setOption(QFileDialog::DontConfirmOverwrite); // preset save: no question
    OpenDialog1 = makeDialog("OpenDialog1", "Open preset file", "ORV Presets (*.orv)", "orv",
                             QFileDialog::AcceptOpen);
    SaveDialog1 = makeDialog("SaveDialog1", "Save wave file", "WAVE file (*.wav)", "wav",
                             QFileDialog::AcceptSave);
}

void TGenerator::ConnectHandlers() {
    connect(ui->btnON, &QPushButton::clicked, this, [this] { Handle([this] { btnONClick(); }); });
    connect(ui->btnOFF, &QPushButton::clicked, this, [this] { Handle([this] { btnOFFClick(); }); });
    connect(ui->btnPause, &QPushButton::clicked, this,
            [this] { Handle([this] { btnPauseClick(); }); });
    connect(ui->OnOff1, &QAction::triggered, this, [this] { Handle([this] { OnOff1Click(); }); });
    connect(ui->Exit1, &QAction::triggered, this, [this] { Handle([this] { Exit1Click(); }); });
    connect(ui->Help2, &QAction::triggered, this, [this] { Handle([this] { Help2Click(); }); });
    connect(ui->About1, &QAction::triggered, this, [this] { Handle([this] { About1Click(); }); });
    connect(ui->CompatibilitySettings1, &QAction::triggered, this,
            [this] { Handle([this] { CompatibilitySettings1Click(); }); });
    connect(ui->WaveDevice, &QComboBox::currentIndexChanged, this,
            [this] { Handle([this] { WaveDeviceChange(); }); });

    FAudioOut1->OnStart = [this](QObject*) { Handle([this] { AudioOut1Start(); }); };
    FAudioOut1->OnStop = [this](QObject*) { Handle([this] { AudioOut1Stop(); }); };
    FAudioOut1->OnFillBuffer = [this](std::uint8_t* buffer, std::int32_t& size) {
        return AudioOut1FillBuffer(buffer, size);
    };
}

// ---------------------------------------------------------------------------
// FormCreate, FormActivate, FormClose

void TGenerator::FormCreate() {
    // 1-2: the waveform list with its pictures (English texts of the definition).
    const auto& pictures = WaveBitmaps();
    const char* names[] = {"Sine", "Square", "Triangular", "White Noise", "Pink Noise"};
    for (int i = 0; i < 5; ++i)
        ui->WaveForm->addItem(QIcon(pictures[i]), QString::fromLatin1(names[i]));
    ui->WaveForm->setIconSize(QSize(16, 16));

    // 3
    FHelpFilePath = QCoreApplication::applicationDirPath() + QStringLiteral("/orv_de.chm");

    // 4
    PutInterfaceTexts();

    // 5: one sine icon per initial tab.
    TabImages.clear();
    for (int i = 0; i < TabBar()->count(); ++i) {
        TabImages.append(pictures[0]);
        TabBar()->setTabIcon(i, QIcon(pictures[0]));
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
}

// The one place where the interface texts replace the window definition's texts.
void TGenerator::PutInterfaceTexts() {
    QTabBar* tabs = TabBar();
    tabs->setTabText(0, T(texts::TabFirst));
    tabs->setTabText(1, T(texts::Osc2));
    tabs->setTabText(2, T(texts::Osc3));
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
    ui->Mem1->setText(T(texts::Memory1));
    ui->Mem2->setText(T(texts::Memory2));
    ui->Memory3->setText(T(texts::Memory3));
    ui->Memory4->setText(T(texts::Memory4));
    ui->File1->setTitle(QStringLiteral("&") + T(texts::FileMenu));
    ui->OpenToneSettings1->setText(T(texts::OpenPresets));
    OpenDialog1->setWindowTitle(T(texts::OpenPresets));
    ui->SaveToneSettings1->setText(T(texts::SavePresets));
    SaveDialog2->setWindowTitle(T(texts::SavePresets));
    ui->SaveToneasWave1->setText(T(texts::SaveAsWave));
    SaveDialog1->setWindowTitle(T(texts::SaveAsWave));
    ui->CompatibilitySettings1->setText(T(texts::SoundCardSettings));
    ui->Exit1->setText(T(texts::Exit));
    ui->Controls1->setTitle(T(texts::ControlsMenu));
    ui->OnOff1->setText(T(texts::OnOff));
    ui->Help1->setTitle(QStringLiteral("&") + T(texts::Help));
    ui->Help2->setText(QStringLiteral("&") + T(texts::Help));
    ui->About1->setText(T(texts::About));
    for (QAction* store : {ui->Store, ui->Store2, ui->Store3, ui->Store4})
        store->setText(T(texts::Store));
    for (QAction* rename : {ui->Rename, ui->Rename1, ui->Rename2, ui->Rename3})
        rename->setText(T(texts::Rename));
}

void TGenerator::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Handle([this] { FormActivate(); });
}

void TGenerator::FormActivate() {
    const QString title = T(texts::ProductTitle) + T(texts::Version);
    setWindowTitle(title);
    QGuiApplication::setApplicationDisplayName(title);
}

void TGenerator::closeEvent(QCloseEvent* event) {
    Handle([this] { FormClose(); });
    event->accept();
}

void TGenerator::FormClose() {
    // A tone still playing is stopped before anything is released.
    if (FAudioOut1->Active)
        FAudioOut1->StopAtOnce();
    const SettingsKey key = FSettings ? FSettings->Key() : SettingsKey();
    SettingsKey(key).WriteInt(setting::WaveDevice, ui->WaveDevice->currentIndex());
}

void TGenerator::Exit1Click() {
    close();
}

void TGenerator::Help2Click() {
    ShowHelpTopic(1);
}

void TGenerator::About1Click() {
    SetApplicationHelpFile(FHelpFilePath);
    SetMainWindowEnabled(false);
    if (FAbout)
        FAbout->show();
}

void TGenerator::CompatibilitySettings1Click() {
    SetApplicationHelpFile(FHelpFilePath);
    FAudioOut1->StopAtOnce();
    if (FSettings)
        FSettings->ShowSettings(); // disables the main window itself
}

void TGenerator::keyPressEvent(QKeyEvent* event) {
    // Edits, check boxes and closed lists pass Enter on to the window: it
    // presses the default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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

// ---------------------------------------------------------------------------
// Transport

void TGenerator::btnONClick() {
    if (FAudioOut1->Active) {
        ui->btnOFF->setFocus();
        return;
    }
    const double seconds = IntlStrToFloat(ui->Duration->text().toStdString(), DecimalSeparator());
    PrepareRun(FEngine, seconds);

    FAudioOut1->SetStereo(true);
    FAudioOut1->SetFrameRate(FEngine.SampleRate);
    if (FSettings) {
        FAudioOut1->SetNumBuffers(FSettings->SelectedBufferCount());
        FAudioOut1->SetBufferSize(FSettings->SelectedBufferSize());
    }
    FFillReported = false;
    FAudioOut1->ErrorMessage.clear(); // what is left after a start is this stream's
    FStreamStarted = FAudioOut1->Start();
    // A fill that gave up on an error has already shown its own text.
    if (!FStreamStarted && !FFillReported) {
        const QString& error = FAudioOut1->ErrorMessage;
        ShowMessage(this, error == QLatin1String(kNoFilledBuffer)
                              ? T(texts::SignalTooShort)
                              : T(texts::OutputError) + QChar(13) + error);
    }
    ui->btnOFF->setFocus();
}

void TGenerator::btnOFFClick() {
    FAudioOut1->StopAtOnce();
    ui->btnON->setFocus();
}

void TGenerator::btnPauseClick() {
    FAudioOut1->SetPaused(!FAudioOut1->Paused());
    QFont font = ui->btnPause->font();
    font.setBold(FAudioOut1->Paused());
    ui->btnPause->setFont(font);
}

void TGenerator::OnOff1Click() {
    if (FAudioOut1->Active)
        btnOFFClick();
    else
        btnONClick();
}

void TGenerator::SetLedColor(const QColor& color) {
    ui->LED->SetBrushColor(color);
    ui->LED->SetPenColor(Qt::black);
}

void TGenerator::AudioOut1Start() {
    ui->AddOscButton->setEnabled(false);
    ui->TabControl1->setEnabled(false);
    SetLedColor(kGreen);
}

void TGenerator::AudioOut1Stop() {
    ui->AddOscButton->setEnabled(true);
    ui->TabControl1->setEnabled(true);
    SetLedColor(kMaroon);
    if (ui->btnON->isEnabled())
        ui->btnON->setFocus();
    // A write that failed while streaming ended the stream: say why. (The
    // messages of a failed start were shown by the start.)
    const bool wasStreaming = FStreamStarted;
    FStreamStarted = false;
    if (wasStreaming && !FAudioOut1->ErrorMessage.isEmpty())
        ShowMessage(this, T(texts::OutputError) + QChar(13) + FAudioOut1->ErrorMessage);
}

bool TGenerator::AudioOut1FillBuffer(std::uint8_t* buffer, std::int32_t& size) {
    const bool loopOn = ui->Loop->isChecked();
    if (FillBusy) {
        FAudioOut1->StopAtOnce();
        ShowMessage(this, T(texts::PerformanceProblem));
        FillBusy = false;
        return false;
    }
    FillBusy = true;
    try {
        FillFrames(FEngine, buffer, size, loopOn);
        const bool result = FillResult(FEngine, ui->Loop->isChecked(), FAudioOut1->NumBuffers(),
                                       FAudioOut1->BufferSize());
        FillBusy = false;
        return result;
    } catch (const std::exception& error) {
        // An error in the synthesis abandons the fill: stop at once, say what
        // went wrong and clear the flag, so the next fill is not taken for a
        // performance problem.
        FAudioOut1->StopAtOnce();
        FillBusy = false;
        FFillReported = true;
        ShowErrorMessage(this, QString::fromUtf8(error.what()));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Output devices

void TGenerator::BuildDeviceList() {
    QStringList names;
    const std::uint32_t count = FWaveOut.DeviceCount();
    for (std::uint32_t id = 0; id < count; ++id) {
        std::string name;
        FWaveOut.DeviceName(id, name); // every device gets an entry, so entry i stays id i
        names.append(QString::fromStdString(name));
    }
    {
        const QSignalBlocker quiet(ui->WaveDevice);
        ui->WaveDevice->clear();
        ui->WaveDevice->addItems(names);
        ui->WaveDevice->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    WaveDeviceChange();
    if (FWaveOut.DeviceCount() == 0) {
        ShowMessage(this, T(texts::NoSoundCard));
        ui->btnON->setEnabled(false);
        ui->OnOff1->setEnabled(false);
    }
}

void TGenerator::WaveDeviceChange() {
    const int index = ui->WaveDevice->currentIndex();
    FAudioOut1->SetWaveDevice(index < 0 ? kWaveMapper : static_cast<std::uint32_t>(index));
}

void TGenerator::RestoreWaveDevice(int index) {
    {
        // An index no entry has leaves none selected: the platform's default device.
        const QSignalBlocker quiet(ui->WaveDevice);
        ui->WaveDevice->setCurrentIndex(index >= 0 && index < ui->WaveDevice->count() ? index : -1);
    }
    WaveDeviceChange();
}

// ---------------------------------------------------------------------------
// What the settings dialog needs

TOscillator TGenerator::OscillatorFromFields() const {
    const std::string sep = DecimalSeparator();
    auto number = [&sep](const QLineEdit* edit) {
        return IntlStrToFloat(edit->text().toStdString(), sep);
    };
    TOscillator o{};
    o.FreqInit = static_cast<float>(number(ui->fInit));
    o.FreqFinal = static_cast<float>(number(ui->fFinal));
    o.LogSweep = ui->Logarithmic->isChecked();
    o.BiDirectional = ui->Bidirectional->isChecked();
    o.ModeIndependent = ui->RadioIndependent->isChecked();
    o.ModeAdd = ui->RadioAdd->isChecked();
    o.ModeMultiply = ui->RadioMultiply->isChecked();
    o.FreqSummand = static_cast<float>(number(ui->fSummand));
    o.FreqFactor = static_cast<float>(number(ui->fFactor));
    o.Reserved = 0;
    o.LeftOn = ui->LeftTick->isChecked();
    o.RightOn = ui->RightTick->isChecked();
    o.PhaseDeg = static_cast<float>(number(ui->PhaseEdit));
    o.WaveIndex = ui->WaveForm->currentIndex();
    const double amplitude = std::pow(10.0, number(ui->txtAInit) / 20.0);
    o.AmpInit = static_cast<float>(amplitude);
    o.AmpFinal = static_cast<float>(amplitude);
    return o;
}

void TGenerator::StoreBankInMemories() {
    for (int k = 1; k <= MemPresetCount; ++k)
        MemStore(FMemories, k, FEngine);
}

void TGenerator::RefreshOscillatorFields() {
    ShowOscillator(TabBar()->currentIndex());
}

// Shows record k in the oscillator fields.
void TGenerator::ShowOscillator(int k) {
    if (k < 0 || k >= BankSize)
        return;
    const TOscillator& o = FEngine.OscBank[k];
    const std::string sep = DecimalSeparator();
    auto general = [&sep](float v) { return QString::fromStdString(FormatGeneral15(v, sep)); };
    ui->fInit->setText(general(o.FreqInit));
    ui->fFinal->setText(general(o.FreqFinal));
    ui->RadioIndependent->setChecked(o.ModeIndependent);
    ui->Logarithmic->setChecked(o.LogSweep);
    ui->Bidirectional->setChecked(o.BiDirectional);
    ui->RadioAdd->setChecked(o.ModeAdd);
    ui->fSummand->setText(general(o.FreqSummand));
    ui->RadioMultiply->setChecked(o.ModeMultiply);
    ui->fFactor->setText(general(o.FreqFactor));
    ui->LeftTick->setChecked(o.LeftOn);
    ui->RightTick->setChecked(o.RightOn);
    ui->PhaseEdit->setText(general(o.PhaseDeg));
    if (o.WaveIndex >= 0 && o.WaveIndex < ui->WaveForm->count())
        ui->WaveForm->setCurrentIndex(o.WaveIndex);
    if (o.AmpInit > 0) {
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        ui->txtAInit->setText(locale.toString(20.0 * std::log10(double(o.AmpInit)), 'g', 7));
    }
}

void TGenerator::SetMainWindowEnabled(bool enabled) {
    // Not the window itself: that would disable the dialogs it owns too.
    ui->centralwidget->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}

void TGenerator::ShowHelpTopic(int topic) {
    SetApplicationHelpFile(FHelpFilePath);
    FHelpViewer->ShowTopic(topic);
}

// ---------------------------------------------------------------------------
// Preset file

void TGenerator::LoadSettings(const QString& fileName) {
    try {
        LoadPresetFile(fileName.toStdString(), FMemories);
    } catch (const WrongFileFormat&) {
        ShowMessage(this, T(texts::WrongFileFormat));
        return;
    }
    QPushButton* buttons[] = {ui->Mem1, ui->Mem2, ui->Memory3, ui->Memory4};
    for (int k = 0; k < MemPresetCount; ++k)
        buttons[k]->setText(QString::fromStdString(MemoryName(FMemories[k])));
}

} // namespace orvane
