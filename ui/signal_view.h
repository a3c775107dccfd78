// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"
#include "settings/settings_key.h"
#include "ui/signal_view_model.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;

namespace orvane {

class LevelMetersWidget;
class PlayedFramesTap;
class ScopeWidget;
class SpectrumWidget;
class TAudioOut;

// The window "Signalanzeige": level meters, oscilloscope and spectrum of the
// sound being heard, about 30 pictures a second while it is shown.
//
// While a stream plays, the output component copies every buffer it hands
// to the device into a tap, by stream frame position; each picture asks the
// device for the frame playing now and analyses the frames just before it.
// Paused, the picture stands still. Without a stream it shows the bank's
// first period computed apart from the output (a preview), computed again
// whenever the bank, the rate or the period changes. Hidden, it has no tap
// and no timer: nothing is copied or computed.
class TSignalView : public QWidget {
    Q_OBJECT
public:
    // periodSeconds: the Duration field's value (raises EngineError when it
    // is no number). key: where the window's place and size are kept.
    TSignalView(TAudioOut& audio, const EngineState& engine, SettingsKey key,
                std::function<double()> periodSeconds, QWidget* parent);
    ~TSignalView() override;

    // Opens the window (at its kept place) or raises it.
    void ShowView();
    // One picture now, as the timer takes them.
    void Refresh();

    const SignalViewModel& Model() const { return model_; }
    SpectrumWidget& Spectrum() const { return *spectrum_; }
    // What the picture shows: the stream, the stream paused, or the preview.
    enum class Source { None, Live, Paused, Preview };
    Source Showing() const { return source_; }

    // "Bild speichern…" and "Spektrum speichern…" into fileName; false with a
    // message shown when the file could not be written.
    bool SavePicture(const QString& fileName);
    bool SaveSpectrum(const QString& fileName);
    // The spectrum as CSV: a header, then frequency and both levels per bin.
    QByteArray SpectrumCsv() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildWindow();
    void RefreshLive(std::uint64_t playedFrame);
    void RefreshPreview();
    void ShowCursorReading();
    void KeepPlace();
    // Asks for a file name in dialog (made when first needed) and saves there.
    void SaveClick(QFileDialog*& dialog, const char* name, const char* title, const char* filter,
                   const char* suffix, const char* proposed,
                   bool (TSignalView::*save)(const QString&));

    TAudioOut& audio_;
    const EngineState& engine_;
    SettingsKey key_;
    std::function<double()> periodSeconds_;
    SignalViewModel model_;
    std::unique_ptr<PlayedFramesTap> tap_;
    std::vector<std::int16_t> frames_; // the frames a picture analyses
    QTimer timer_;
    QElapsedTimer sinceLastPicture_;
    Source source_ = Source::None;
    // The bank, rate and period of the preview shown.
    std::vector<char> previewOf_;

    LevelMetersWidget* meters_ = nullptr;
    ScopeWidget* scope_ = nullptr;
    SpectrumWidget* spectrum_ = nullptr;
    QComboBox* timeBase_ = nullptr;
    QCheckBox* hold_ = nullptr;
    QLabel* levels_ = nullptr;
    QLabel* cursor_ = nullptr;
    QLabel* source_label_ = nullptr;
    QFileDialog* pictureDialog_ = nullptr;
    QFileDialog* spectrumDialog_ = nullptr;
};

} // namespace orvane
