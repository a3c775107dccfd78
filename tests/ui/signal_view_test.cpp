// SPDX-License-Identifier: GPL-3.0-or-later
// The signal view with real widgets on the scripted sound device: opened
// with F6, a known bank in its preview and while it plays, the frames shown
// found by the played position, Pause, the exports, its place kept, and its
// closing with the main window. Values are read from the view's model.

#include "generator_test_support.h"
#include "ui/signal_view.h"
#include "ui/signal_view_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <cmath>

namespace orvane::testing {
namespace {

class SignalView : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.ShowActive()); }

    // Three oscillators, the mix divides by three: a, b and c each at a third.
    void SetBank(const TOscillator& a, const TOscillator& b, const TOscillator& c) {
        Engine().OscBank[0] = a;
        Engine().OscBank[1] = b;
        Engine().OscBank[2] = c;
        ASSERT_EQ(Engine().OscCount, 3);
    }
    static TOscillator Sine(float hz, float amplitude, bool left, bool right) {
        TOscillator o = StartupOscillator();
        o.FreqInit = o.FreqFinal = hz;
        o.AmpInit = o.AmpFinal = amplitude;
        o.LeftOn = left;
        o.RightOn = right;
        return o;
    }
    TSignalView& Open() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        Settle();
        TSignalView* view = program.Window().SignalView();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    double StrongestHz(const TSignalView& view, int channel) {
        return view.Model().StrongestBin(channel) * view.Model().BinHz();
    }
    void Click(const char* button) {
        QTest::mouseClick(program.Find<QPushButton>(button), Qt::LeftButton);
        Settle();
    }
    StartedProgram program;
};

TEST_F(SignalView, F6OpensItWithThePreviewOfTheBanksChannels) {
    // Left: 1000 Hz, right: 3000 Hz, each at -6.02 dBFS after the division by three.
    SetBank(Sine(1000, 1.5f, true, false), Sine(3000, 1.5f, false, true), Sine(500, 0, true, true));
    TSignalView& view = Open();
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.windowTitle(), QString::fromUtf8("Signalanzeige"));
    EXPECT_TRUE(program.Window().isVisible()); // non-modal: the main window stays
    EXPECT_EQ(view.Showing(), TSignalView::Source::Preview);

    const SignalViewModel& model = view.Model();
    EXPECT_EQ(model.Rate(), 22050);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NEAR(model.Meter(c).peakDbfs, -6.02, 0.05) << c;
        EXPECT_NEAR(model.Meter(c).rmsDbfs, -9.03, 0.05) << c;
        EXPECT_FALSE(model.Meter(c).clipped);
    }
    EXPECT_NEAR(StrongestHz(view, 0), 1000.0, model.BinHz());
    EXPECT_NEAR(StrongestHz(view, 1), 3000.0, model.BinHz());
    EXPECT_NEAR(model.LevelAt(0, 1000.0), -6.02, 0.1);
    EXPECT_NEAR(model.LevelAt(1, 3000.0), -6.02, 0.1);
    EXPECT_LT(model.LevelAt(0, 3000.0), -90.0); // the other channel's tone stays there
    EXPECT_LT(model.LevelAt(1, 1000.0), -90.0);

    // The cursor reads frequency and both levels.
    view.Spectrum().SetCursorHz(1000.0);
    const QString reading = view.findChild<QLabel*>(QStringLiteral("CursorText"))->text();
    EXPECT_TRUE(reading.startsWith(QStringLiteral("1000 Hz: Links −6"))) << reading.toStdString();

    // A change of the bank (here: the record behind a field) is seen at the next picture.
    Engine().OscBank[0].FreqInit = Engine().OscBank[0].FreqFinal = 2000.0f;
    Engine().OscBank[1].AmpInit = 6.0f; // +6 dB over the division: clipped
    view.Refresh();
    EXPECT_NEAR(StrongestHz(view, 0), 2000.0, model.BinHz());
    EXPECT_TRUE(model.Meter(1).clipped);
    EXPECT_NEAR(model.Meter(1).peakDbfs, 0.0, 0.01);
    EXPECT_FALSE(model.Meter(0).clipped);

    // The main window closes it.
    program.Window().close();
    Settle();
    EXPECT_FALSE(view.isVisible());
}

TEST_F(SignalView, WhilePlayingItShowsTheFramesAtThePlayedPosition) {
    // A linear sweep 1000 Hz to 5000 Hz over the default period of 1 s.
    TOscillator sweep = Sine(1000, 3.0f, true, true);
    sweep.FreqFinal = 5000;
    SetBank(sweep, Sine(0, 0, true, true), Sine(0, 0, true, true));
    TSignalView& view = Open();
    Click("btnON");
    view.Refresh();
    EXPECT_EQ(view.Showing(), TSignalView::Source::Live);
    // Four buffers of 4096 frames are filled, none played: nothing heard yet.
    EXPECT_EQ(view.Model().Meter(0).peakDbfs, -200.0);

    ASSERT_TRUE(program.fake.PlayNext()); // frames 0..4095 played, the fifth buffer filled
    Settle();
    view.Refresh();
    // Heard: the stretch before frame 4096 (0.19 s), about 1650 Hz to 1740 Hz,
    // not the buffer filled last (0.74 s to 0.93 s, above 3900 Hz).
    EXPECT_GT(StrongestHz(view, 0), 1550.0);
    EXPECT_LT(StrongestHz(view, 0), 1850.0);
    EXPECT_NEAR(view.Model().Meter(0).peakDbfs, 0.0, 0.01); // the sweep at full scale (3.0 / 3)

    Click("btnPause");
    view.Refresh();
    EXPECT_EQ(view.Showing(), TSignalView::Source::Paused);
    const double frozen = StrongestHz(view, 0);
    view.Refresh();
    EXPECT_EQ(StrongestHz(view, 0), frozen);
    Click("btnPause");

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(program.fake.PlayNext());
    Settle();
    view.Refresh();
    // Before frame 16384 (0.74 s): about 3900 Hz.
    EXPECT_GT(StrongestHz(view, 0), 3750.0);
    EXPECT_LT(StrongestHz(view, 0), 4050.0);

    Click("btnOFF");
    view.Refresh();
    EXPECT_EQ(view.Showing(), TSignalView::Source::Preview);
    EXPECT_LT(StrongestHz(view, 0), 1200.0); // the period's start again
}

TEST_F(SignalView, OpenedWhilePlayingItShowsTheSoundOnceItsFramesAreHeard) {
    SetBank(Sine(1000, 1.5f, true, true), Sine(0, 0, true, true), Sine(0, 0, true, true));
    Click("btnON");
    ASSERT_TRUE(program.fake.PlayNext());
    Settle();
    TSignalView& view = Open();
    EXPECT_EQ(view.Showing(), TSignalView::Source::Live);
    // The four buffers queued before it opened are not in its copy: silence.
    EXPECT_EQ(view.Model().Meter(0).peakDbfs, -200.0);
    for (int i = 0; i < 5; ++i) { // those four play, then the first one filled after the opening
        ASSERT_TRUE(program.fake.PlayNext());
        Settle(); // the buffer comes back refilled
    }
    view.Refresh();
    EXPECT_NEAR(view.Model().Meter(0).peakDbfs, -6.02, 0.05);
    EXPECT_NEAR(StrongestHz(view, 0), 1000.0, view.Model().BinHz());
    Click("btnOFF");
}

TEST_F(SignalView, AClosedViewTakesNoCopiesOfTheOutput) {
    TSignalView& view = Open();
    view.close();
    Settle();
    Click("btnON");
    view.Refresh(); // as a picture would: without a tap it only shows the preview
    EXPECT_EQ(view.Showing(), TSignalView::Source::Preview);
    Click("btnOFF");
}

TEST_F(SignalView, PictureAndSpectrumAreSavedThroughTheirDialogs) {
    SetBank(Sine(1000, 1.5f, true, true), Sine(0, 0, true, true), Sine(0, 0, true, true));
    TSignalView& view = Open();
    const QString png = program.folder.filePath(QStringLiteral("Bild.png"));
    const QString csv = program.folder.filePath(QStringLiteral("Spektrum.csv"));
    program.dialogs.AnswerNextFileDialog(png);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("SavePicture")), Qt::LeftButton);
    program.dialogs.AnswerNextFileDialog(csv);
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("SaveSpectrum")), Qt::LeftButton);
    const auto files = program.dialogs.OfKind(DialogScript::Kind::File);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].title, QString::fromUtf8("Bild speichern…"));
    EXPECT_EQ(files[1].title, QString::fromUtf8("Spektrum speichern…"));

    QImage picture;
    ASSERT_TRUE(picture.loadFromData(ReadFile(png), "PNG"));
    EXPECT_EQ(picture.size(), view.size() * view.devicePixelRatio());

    const QList<QByteArray> lines = ReadFile(csv).split('\n');
    ASSERT_GT(lines.size(), 100);
    EXPECT_EQ(lines[0].trimmed(),
              QByteArray("Frequenz (Hz),Pegel links (dBFS),Pegel rechts (dBFS)"));
    // The row of the bin at 1000 Hz carries the tone's level in both channels.
    const double binHz = view.Model().BinHz();
    const QList<QByteArray> row =
        lines[1 + static_cast<int>(std::lround(1000.0 / binHz))].trimmed().split(',');
    ASSERT_EQ(row.size(), 3);
    EXPECT_NEAR(row[0].toDouble(), 1000.0, binHz);
    EXPECT_NEAR(row[1].toDouble(), -6.02, 0.1);
    EXPECT_NEAR(row[2].toDouble(), -6.02, 0.1);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(SignalView, ItsPlaceAndSizeAreKept) {
    TSignalView& view = Open();
    view.resize(1000, 720);
    view.move(40, 60);
    view.close();
    Settle();
    const SettingsKey key(program.folder.filePath(QStringLiteral("Orvane.conf")));
    EXPECT_EQ(key.ReadInt("SignalViewWidth"), 1000);
    EXPECT_EQ(key.ReadInt("SignalViewHeight"), 720);
    view.resize(900, 650);
    view.ShowView();
    EXPECT_EQ(view.size(), QSize(1000, 720));
}

} // namespace
} // namespace orvane::testing
