// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_dialog.h"

#include "engine/rate_clamp.h"
#include "messages/error_guard.h"
#include "resources/interface_texts.h"
#include "ui_settings.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

namespace orvane {

namespace {
// Item 2 of every list: 22050 Hz, 16384 bytes, 4 buffers.
constexpr int DefaultItem = 2;
} // namespace

TfrmSettings::TfrmSettings(SettingsHost& host, EngineState& engine, SettingsKey key,
                           QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmSettings>()), host_(host), engine_(engine),
      key_(std::move(key)) {
    ui_->setupUi(this);
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    BufferSize = ui_->BufferSize;
    Buffers = ui_->Buffers;
    cboFsList = ui_->cboFsList;
    HelpButton = ui_->HelpButton;
    Button1 = ui_->Button1;

    // A tool window of fixed size with a close box and nothing else.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // The first control in the tab order has the focus when the dialog opens.
    Button1->setFocus();

    // F1 anywhere in the dialog shows its help topic.
    AddGuardedShortcut(this, QKeySequence(Qt::Key_F1), [this] { HelpButtonClick(); });

    // Only the user's choice is a change; selections made by the program are not.
    connect(cboFsList, &QComboBox::activated, this,
            [this] { Guarded(this, [this] { cboFsListChange(); }); });
    connect(Button1, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { Button1Click(); }); });
    connect(HelpButton, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { HelpButtonClick(); }); });

    FormCreate();
}

TfrmSettings::~TfrmSettings() = default;

void TfrmSettings::FormCreate() {
    cboFsList->setCurrentIndex(DefaultItem);
    Buffers->setCurrentIndex(DefaultItem);
    BufferSize->setCurrentIndex(DefaultItem);

    if (key_.Exists()) {
        // The buffer choices count only together with a stored rate.
        if (key_.Exists(setting::Fs)) {
            SelectStoredIndex(cboFsList, setting::Fs);
            SelectStoredIndex(Buffers, setting::Buffers);
            SelectStoredIndex(BufferSize, setting::BufferSize);
        }
        host_.RestoreWaveDevice(key_.ReadInt(setting::WaveDevice).value_or(0));
    }

    engine_.SampleRate = cboFsList->currentText().toInt();

    ReplaceTexts();

    const TOscillator startup = host_.OscillatorFromFields();
    for (int k = 0; k < MaxOsc; ++k)
        engine_.OscBank[k] = startup;
    engine_.OscBank[MaxOsc] = TOscillator{};
    host_.StoreBankInMemories();
}

// A stored index that is missing, not an integer or outside the list keeps the
// list's default item: a list without a selection has no number to give.
void TfrmSettings::SelectStoredIndex(QComboBox* list, const char* valueName) {
    const std::optional<int> index = key_.ReadInt(valueName);
    if (index && *index >= 0 && *index < list->count())
        list->setCurrentIndex(*index);
}

void TfrmSettings::ReplaceTexts() {
    setWindowTitle(QString::fromUtf8(texts::SettingsCaption));
    Label1->setText(QString::fromUtf8(texts::SampleRateLabel));
    Label2->setText(QString::fromUtf8(texts::BufferSizeLabel));
    Label3->setText(QString::fromUtf8(texts::BufferCountLabel));
    HelpButton->setText(QString::fromUtf8(texts::SettingsHelp));
}

int TfrmSettings::SelectedBufferCount() const {
    return Buffers->currentText().toInt();
}

int TfrmSettings::SelectedBufferSize() const {
    return BufferSize->currentText().toInt();
}

void TfrmSettings::ShowSettings() {
    host_.SetMainWindowEnabled(false);
    show();
    raise();
    activateWindow();
}

bool TfrmSettings::SelectSampleRate(int rate) {
    const int index = cboFsList->findText(QString::number(rate));
    if (index < 0)
        return false;
    cboFsList->setCurrentIndex(index);
    ApplySampleRate();
    return true;
}

// The sampling rate takes effect at once: it limits the frequencies of all 26
// records, and the fields show the visible record again.
void TfrmSettings::ApplySampleRate() {
    engine_.SampleRate = cboFsList->currentText().toInt();
    ClampBankToSampleRate(engine_.OscBank, engine_.SampleRate);
    host_.RefreshOscillatorFields();
}

void TfrmSettings::cboFsListChange() {
    ApplySampleRate();
    Button1->setFocus();
}

// Stores the three item indexes, changed or not. A failed write raises: the
// error display shows it and the dialog stays open with the choices in effect.
void TfrmSettings::Button1Click() {
    key_.WriteInts({{setting::Fs, cboFsList->currentIndex()},
                    {setting::Buffers, Buffers->currentIndex()},
                    {setting::BufferSize, BufferSize->currentIndex()}});
    close();
}

void TfrmSettings::HelpButtonClick() {
    host_.ShowHelpTopic(HelpTopic);
}

void TfrmSettings::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->isEnabled())
            button->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Every way of closing (the Close button, the close box, Escape) ends here.
void TfrmSettings::done(int result) {
    QDialog::done(result);
    Guarded(this, [this] { FormClose(); });
}

void TfrmSettings::FormClose() {
    host_.SetMainWindowEnabled(true);
}

} // namespace orvane
