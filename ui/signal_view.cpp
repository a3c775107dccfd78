// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/signal_view.h"

#include "audio/AudioIO.h"
#include "audio/played_frames_tap.h"
#include "engine/analysis/level_meter.h"
#include "engine/engine_error.h"
#include "engine/period_render.h"
#include "engine/run_preparation.h"
#include "files/atomic_file.h"
#include "messages/show_message.h"
#include "resources/interface_texts.h"
#include "ui/chosen_path.h"
#include "ui/generator_shared.h"
#include "ui/signal_view_widgets.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>
#include <cstring>

namespace orvane {

namespace {

// Draws meters, scope and spectrum from one shared model, refreshed by a timer while the window is
// shown. Refresh takes one of two ways: when the output reports a played frame, it copies frames
// from the tap, or leaves the picture alone during a pause; otherwise it renders a stretch of the
// period from a copy of the engine state, and only when something it depends on has changed.
// Showing the window creates the tap and lends it to the output, and hiding takes it back before
// it is destroyed. Saving writes the grabbed window or the model's spectrum.
constexpr int kPictureMs = 33; // about 30 pictures a second
// Room in the tap for the ring of device buffers (at most 4 of 32768 bytes,
// 32768 frames) and for the frames a picture analyses before the one playing.
constexpr std::size_t kTapFrames = 1 << 17;
constexpr int kTimeBasesMs[] = {1, 2, 5, 10, 20, 50};
constexpr int kDefaultTimeBase = 3; // 10 ms

// The window's place and size in the settings key.
constexpr const char* kLeft = "SignalViewLeft";
constexpr const char* kTop = "SignalViewTop";
constexpr const char* kWidth = "SignalViewWidth";
constexpr const char* kHeight = "SignalViewHeight";

// The user's decimal mark, without group separators ("1000 Hz", not "1.000 Hz").
QString LocaleNumber(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// Levels at or below kSilenceDbfs read as minus infinity. Others get one decimal and a true minus
// sign: -12.34 becomes −12,3 where the comma is the decimal mark.
QString Decibels(double dbfs) {
    if (dbfs <= kSilenceDbfs)
        return QStringLiteral("−∞");
    return LocaleNumber(dbfs, 1).replace(u'-', QStringLiteral("−"));
}

// A CSV number: "." as the decimal mark whatever the locale, for programs to read.
std::string CsvNumber(double value, int decimals) {
    // to_chars writes no terminating null, so the string is built from the start and the returned
    // end; 1.5 with two decimals gives "1.50".
    char text[64];
    return std::string(
        text,
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

} // namespace

TSignalView::TSignalView(TAudioOut& audio, const EngineState& engine, SettingsKey key,
                         std::function<double()> periodSeconds, QWidget* parent)
    : QWidget(parent, Qt::Window), audio_(audio), engine_(engine), key_(std::move(key)),
      periodSeconds_(std::move(periodSeconds)), model_(engine.SampleRate) {
    setObjectName(QStringLiteral("SignalView"));
    setWindowTitle(T(texts::SignalView));
    BuildWindow();
    // Only the interval is set here; showEvent starts the timer, so a view that was never shown
    // draws nothing.
    timer_.setInterval(kPictureMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

TSignalView::~TSignalView() {
    // The output holds a plain pointer to the tap, so it must let go before tap_ is destroyed.
    // hideEvent cannot be relied on for this: when the base class destructor hides the window,
    // this class's override no longer runs.
    audio_.SetFrameTap(nullptr);
}

void TSignalView::BuildWindow() {
    meters_ = new LevelMetersWidget(model_, this);
    meters_->setObjectName(QStringLiteral("Meters"));
    scope_ = new ScopeWidget(model_, this);
    scope_->setObjectName(QStringLiteral("Scope"));
    spectrum_ = new SpectrumWidget(model_, this);
    spectrum_->setObjectName(QStringLiteral("Spectrum"));

    timeBase_ = new QComboBox(this);
    timeBase_->setObjectName(QStringLiteral("TimeBase"));
    for (int ms : kTimeBasesMs)
        timeBase_->addItem(QString::number(ms) + QStringLiteral(" ms"), ms);
    // Chosen before the signal is connected, because the handler calls Refresh, which uses the
    // spectrum's labels created further down. The model therefore gets its time base by hand in
    // the next line.
    timeBase_->setCurrentIndex(kDefaultTimeBase);
    model_.SetTimeBaseMs(kTimeBasesMs[kDefaultTimeBase]);
    connect(timeBase_, &QComboBox::currentIndexChanged, this, [this](int index) {
        model_.SetTimeBaseMs(timeBase_->itemData(index).toInt());
        previewOf_.clear(); // a longer stretch wants more of the period
        Refresh();
    });
    hold_ = new QCheckBox(T(texts::SpectrumHold), this);
    hold_->setObjectName(QStringLiteral("SpectrumHold"));
    connect(hold_, &QCheckBox::toggled, this, [this](bool on) {
        model_.SetSpectrumHold(on);
        spectrum_->update();
    });
    auto* savePicture = new QPushButton(T(texts::SavePicture), this);
    savePicture->setObjectName(QStringLiteral("SavePicture"));
    connect(savePicture, &QPushButton::clicked, this, [this] {
        SaveClick(pictureDialog_, "SavePictureDialog", texts::SavePicture, texts::PictureFilter,
                  "png", "Signalanzeige.png", &TSignalView::SavePicture);
    });
    auto* saveSpectrum = new QPushButton(T(texts::SaveSpectrum), this);
    saveSpectrum->setObjectName(QStringLiteral("SaveSpectrum"));
    connect(saveSpectrum, &QPushButton::clicked, this, [this] {
        SaveClick(spectrumDialog_, "SaveSpectrumDialog", texts::SaveSpectrum, texts::SpectrumFilter,
                  "csv", "Spektrum.csv", &TSignalView::SaveSpectrum);
    });
    levels_ = new QLabel(this);
    levels_->setObjectName(QStringLiteral("LevelText"));
    cursor_ = new QLabel(this);
    cursor_->setObjectName(QStringLiteral("CursorText"));
    source_label_ = new QLabel(this);
    source_label_->setObjectName(QStringLiteral("SourceText"));
    connect(spectrum_, &SpectrumWidget::CursorMoved, this, [this] { ShowCursorReading(); });

    auto* top = new QHBoxLayout;
    auto* meterColumn = new QVBoxLayout;
    meterColumn->addWidget(new QLabel(T(texts::Levels), this));
    meterColumn->addWidget(meters_, 1);
    top->addLayout(meterColumn);
    auto* scopeColumn = new QVBoxLayout;
    auto* scopeTitle = new QHBoxLayout;
    scopeTitle->addWidget(new QLabel(T(texts::Scope), this));
    scopeTitle->addStretch(1);
    scopeTitle->addWidget(new QLabel(T(texts::TimeBase), this));
    scopeTitle->addWidget(timeBase_);
    scopeColumn->addLayout(scopeTitle);
    scopeColumn->addWidget(scope_, 1);
    top->addLayout(scopeColumn, 1);

    auto* spectrumTitle = new QHBoxLayout;
    spectrumTitle->addWidget(new QLabel(T(texts::Spectrum), this));
    spectrumTitle->addStretch(1);
    spectrumTitle->addWidget(cursor_);
    spectrumTitle->addStretch(1);
    spectrumTitle->addWidget(hold_);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(source_label_);
    bottom->addWidget(levels_, 1);
    bottom->addWidget(savePicture);
    bottom->addWidget(saveSpectrum);

    auto* layout = new QVBoxLayout(this);
    // The stretch factors 2 and 3 give the spectrum about three fifths of the height shared
    // between the two.
    layout->addLayout(top, 2);
    layout->addLayout(spectrumTitle);
    layout->addWidget(spectrum_, 3);
    layout->addLayout(bottom);
    resize(760, 560);
}

void TSignalView::ShowView() {
    // The stored place is applied only to a hidden window; one already open stays where the user
    // put it and just comes to the front.
    if (!isVisible()) {
        const auto left = key_.ReadInt(kLeft);
        const auto top = key_.ReadInt(kTop);
        const auto width = key_.ReadInt(kWidth);
        const auto height = key_.ReadInt(kHeight);
        // Size and position are taken separately, each only as a complete pair. A width of 0
        // leaves the current size, while a negative left is accepted, since a screen left of the
        // main one has such coordinates.
        if (width && height && *width > 0 && *height > 0)
            resize(*width, *height);
        if (left && top)
            move(*left, *top);
    }
    show();
    raise();
    activateWindow();
}

void TSignalView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!tap_)
        tap_ = std::make_unique<PlayedFramesTap>(kTapFrames);
    audio_.SetFrameTap(tap_.get());
    // An empty key never matches, as a preview key has at least 25 bytes, so the first picture
    // without output is always rendered anew.
    previewOf_.clear();
    sinceLastPicture_.start();
    Refresh();
    timer_.start();
}

void TSignalView::hideEvent(QHideEvent* event) {
    // Closed, the view costs nothing: no copies in the output, no pictures.
    timer_.stop();
    // The order matters: the output gives up its pointer first, then the tap is freed.
    audio_.SetFrameTap(nullptr);
    tap_.reset();
    KeepPlace();
    QWidget::hideEvent(event);
}

void TSignalView::KeepPlace() {
    try {
        // x() and y() include the window frame, as move() expects, and width() and height() leave
        // it out, as resize() expects, so a restored window does not creep from one opening to the
        // next.
        key_.WriteInts({{kLeft, x()}, {kTop, y()}, {kWidth, width()}, {kHeight, height()}});
    } catch (const SettingsWriteError&) {
        // The place is a convenience; the next start opens the window at the default place.
    }
}

void TSignalView::Refresh() {
    std::uint64_t played = 0;
    if (tap_ && audio_.PlayedFrame(played)) {
        // With the key cleared, the preview is rendered again once the output stops, even if no
        // setting has changed since.
        previewOf_.clear();
        if (audio_.Paused()) {
            source_ = Source::Paused; // the picture stands still
        } else {
            RefreshLive(played);
            source_ = Source::Live;
        }
    } else {
        RefreshPreview();
    }
    // RefreshPreview has already written its own text, perhaps with the reason for a failure, so
    // in that case the label gets back what it shows.
    source_label_->setText(source_ == Source::Live     ? T(texts::LiveSource)
                           : source_ == Source::Paused ? T(texts::PausedSource)
                                                       : source_label_->text());
}

void TSignalView::RefreshLive(std::uint64_t playedFrame) {
    // The rate must be right before FramesWanted is asked, because the number of frames depends on
    // it.
    if (audio_.FrameRate() != model_.Rate())
        model_.SetRate(audio_.FrameRate());
    const std::size_t wanted = model_.FramesWanted();
    frames_.resize(2 * wanted); // only grows when the rate or time base grew
    tap_->Copy(playedFrame, wanted, frames_.data());
    // restart() returns the milliseconds since the last live picture and begins the next span; 33
    // becomes 0.033 seconds.
    const double elapsed = sinceLastPicture_.restart() / 1000.0;
    model_.Update(frames_.data(), wanted, elapsed);
    meters_->update();
    scope_->update();
    spectrum_->update();
    ShowCursorReading();
}

void TSignalView::RefreshPreview() {
    // What the preview depends on: the live records, their count, the rate,
    // the period, the time base and the synthesis chosen; compared byte for
    // byte with the preview shown.
    double seconds = 0.0;
    QString problem;
    try {
        // If this throws, seconds stays 0.0 and goes into the key like any other value, so a
        // lasting failure is not drawn again at each tick.
        seconds = periodSeconds_();
    } catch (const EngineError& e) {
        problem = QString::fromUtf8(e.what());
    }
    // Keeps the copy below inside the bank: a count of -1 compares no records, and one above
    // BankSize compares BankSize records.
    const auto count = static_cast<std::size_t>(std::clamp(engine_.OscCount, 0, BankSize));
    // The records are followed by 25 bytes: count at 0, rate at 4, period at 8, time base at 16
    // and the synthesis flag at 24. A new input to the preview needs room here and its own offset
    // below, or changing it would not redraw the picture.
    std::vector<char> state(sizeof(TOscillator) * count + sizeof(std::int32_t) * 2 +
                            sizeof(double) + sizeof(double) + 1);
    char* at = state.data();
    std::memcpy(at, engine_.OscBank.data(), sizeof(TOscillator) * count);
    at += sizeof(TOscillator) * count;
    std::memcpy(at, &engine_.OscCount, sizeof(std::int32_t));
    std::memcpy(at + 4, &engine_.SampleRate, sizeof(std::int32_t));
    std::memcpy(at + 8, &seconds, sizeof(double));
    const double timeBase = model_.TimeBaseMs();
    std::memcpy(at + 16, &timeBase, sizeof(double));
    at[24] = engine_.PreciseSynthesis ? 1 : 0;
    // Nothing has changed since the preview on show, so a tick costs only this comparison and the
    // label keeps its text.
    if (source_ == Source::Preview && state == previewOf_)
        return;
    previewOf_ = std::move(state);
    source_ = Source::Preview;

    model_.SetRate(engine_.SampleRate);
    model_.ResetHolds();
    const std::size_t wanted = model_.FramesWanted();
    // Two samples per frame, all zero at first, so nothing of an earlier picture remains where
    // rendering stops short.
    frames_.assign(2 * wanted, 0);
    std::size_t rendered = 0;
    if (problem.isEmpty()) {
        // A copy of the bank: the output's own run is not touched.
        EngineState preview = engine_;
        try {
            PrepareRun(preview, seconds);
            RenderPeriod(preview, static_cast<std::int64_t>(wanted),
                         [&](const std::int16_t* frames, std::int32_t count) {
                             // The frames come in portions, each placed behind the last: after 512
                             // frames the next portion starts at sample 1024. rendered must
                             // therefore grow only after the copy.
                             std::copy(frames, frames + 2 * count, frames_.begin() + 2 * rendered);
                             rendered += static_cast<std::size_t>(count);
                         });
        } catch (const EngineError& e) {
            // Frames delivered before the error still count in rendered and are drawn; with none,
            // the model is updated with zero frames.
            problem = QString::fromUtf8(e.what());
        }
    }
    // The whole stretch of the period at the start, its meters over all of it.
    model_.Update(frames_.data(), rendered, 0.0, rendered);
    source_label_->setText(problem.isEmpty() ? T(texts::PreviewSource)
                                             : T(texts::NoPreview) + problem);
    meters_->update();
    scope_->update();
    spectrum_->update();
    ShowCursorReading();
}

// Runs after each new picture and whenever the cursor moves, so the reading follows both the
// signal and the mouse.
void TSignalView::ShowCursorReading() {
    QString text;
    for (int c = 0; c < SignalViewModel::kChannels; ++c) {
        const MeterReading& m = model_.Meter(c);
        text += (c == 0 ? T(texts::Left) : QStringLiteral("   ") + T(texts::Right)) +
                QStringLiteral(": ") + Decibels(m.peakDbfs) + QStringLiteral(" / ") +
                Decibels(m.rmsDbfs) + QStringLiteral(" dBFS") +
                (m.clipped ? QStringLiteral(" ") + T(texts::Clip) : QString());
    }
    levels_->setText(text);
    const double hz = spectrum_->CursorHz();
    // Zero or less means there is no frequency to read, so the text is removed.
    if (hz <= 0.0) {
        cursor_->clear();
        return;
    }
    // One decimal below 100 Hz and none from there on: 85.34 is shown with one decimal, 440.2 as
    // 440.
    cursor_->setText(LocaleNumber(hz, hz < 100 ? 1 : 0) + QStringLiteral(" Hz: ") + T(texts::Left) +
                     u' ' + Decibels(model_.LevelAt(0, hz)) + QStringLiteral(" dBFS, ") +
                     T(texts::Right) + u' ' + Decibels(model_.LevelAt(1, hz)) +
                     QStringLiteral(" dBFS"));
}

QByteArray TSignalView::SpectrumCsv() const {
    std::string out = std::string(texts::SpectrumCsvHeader) + "\r\n";
    const auto& left = model_.Spectrum(0);
    const auto& right = model_.Spectrum(1);
    // Row k stands for the frequency k * BinHz(): with bins 10.5 Hz apart, row 3 starts with
    // 31.50. The loop runs over the left spectrum and reads the right one at the same index, so
    // both must have the same length.
    for (std::size_t k = 0; k < left.size(); ++k)
        out += CsvNumber(static_cast<double>(k) * model_.BinHz(), 2) + "," + CsvNumber(left[k], 2) +
               "," + CsvNumber(right[k], 2) + "\r\n";
    return QByteArray::fromStdString(out);
}

namespace {
// Both save commands end here. A failed Write skips Commit, and an EngineError becomes a message
// and false; other exceptions pass to the caller.
bool WriteWhole(QWidget* parent, const QString& fileName, const QByteArray& bytes) {
    try {
        AtomicFile file(FilePath(fileName));
        file.Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        file.Commit();
        return true;
    } catch (const EngineError& e) {
        ShowMessage(parent, T(texts::WriteError) + u'\n' + QString::fromUtf8(e.what()));
        return false;
    }
}
} // namespace

bool TSignalView::SavePicture(const QString& fileName) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded in memory first, so the file is opened only when all its bytes are
    // ready.
    grab().save(&buffer, "PNG");
    return WriteWhole(this, fileName, png);
}

bool TSignalView::SaveSpectrum(const QString& fileName) {
    return WriteWhole(this, fileName, SpectrumCsv());
}

// dialog refers to the caller's member: the first click creates the file dialog and later clicks
// use it again, with the proposed name put back each time. An empty path saves nothing. The result
// of save is not needed, because WriteWhole has already reported a failure.
void TSignalView::SaveClick(QFileDialog*& dialog, const char* name, const char* title,
                            const char* filter, const char* suffix, const char* proposed,
                            bool (TSignalView::*save)(const QString&)) {
    if (!dialog)
        dialog = MakeFileDialog(this, name, title, filter, suffix, QFileDialog::AcceptSave);
    dialog->selectFile(QString::fromUtf8(proposed));
    const QString path = ChosenPath(dialog);
    if (!path.isEmpty())
        (this->*save)(path);
}

} // namespace orvane
