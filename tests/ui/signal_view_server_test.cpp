// SPDX-License-Identifier: GPL-3.0-or-later
// The signal view while the program plays on a private sound server: the
// meters and the spectrum show the known bank once the server plays it, and
// stand still while it is paused. Real time: waits have wide margins.

#include "audio/AudioIO.h"
#include "headless_sound_server.h"
#include "messages/dialog_script.h"
#include "platform/pulse_wave_out.h"
#include "ui/generator_window.h"
#include "ui/program_start.h"
#include "ui/signal_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Runs the whole program against a private sound server and works its real buttons, taking the
// signal view from live output through pause back to the preview. The server is started before the
// program is constructed, and the bank is filled before playback begins. The view's model is then
// read in place after each step, with polling that keeps the event loop running, because the
// server plays in real time.
constexpr int kRate = 22050;

TOscillator Sine(float hz, bool left, bool right) {
    TOscillator o = StartupOscillator();
    o.FreqInit = o.FreqFinal = hz;
    o.AmpInit = o.AmpFinal = 1.5f; // -6.02 dBFS after the division by three
    o.LeftOn = left;
    o.RightOn = right;
    return o;
}

// Lets the program run until done() holds or `seconds` have passed.
template <class Done> bool RunUntil(Done done, int seconds) {
    // Waiting through qWait keeps events flowing, without which the view could not change. The
    // final call of done() lets a condition count that came true during the last wait, so done()
    // must be harmless to repeat.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < seconds * 1000)
        QTest::qWait(20);
    return done();
}

TEST(SignalViewOnSoundServer, ShowsThePlayingBankAndStandsStillInPause) {
    test::HeadlessSoundServer server;
    ASSERT_TRUE(server.Start(kRate)) << "the sound server did not start: " << server.Error();
    QTemporaryDir folder;
    DialogScript dialogs;
    ProgramStart start(SystemPulseWaveOut(), {},
                       SettingsKey(folder.filePath(QStringLiteral("Orvane.conf"))));
    TGenerator& window = start.Generator();
    start.ShowMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(Engine().SampleRate, kRate);
    Engine().OscBank[0] = Sine(1000, true, false);
    Engine().OscBank[1] = Sine(3000, false, true);
    Engine().OscBank[2] = Sine(500, true, true);
    // The expected level needs this oscillator to add no sound while the mix is still divided by
    // three: 1.5 / 3 = 0.5 of full scale, or -6.02 dBFS.
    Engine().OscBank[2].AmpInit = 0.0f;

    // The key goes to the widget with the focus, which exists only once the window is active;
    // hence the wait above.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    TSignalView* view = window.SignalView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnON")), Qt::LeftButton);
    ASSERT_TRUE(window.AudioOut1().Active) << dialogs.Messages().join(u'\n').toStdString();

    const SignalViewModel& model = view->Model();
    const auto hz = [&](int channel) { return model.StrongestBin(channel) * model.BinHz(); };
    // The first pictures still hold the silence before the stream's start.
    const auto showsTheBank = [&] {
        // Live has to be part of the condition: the preview of the same bank would show the same
        // tones and levels.
        return view->Showing() == TSignalView::Source::Live &&
               std::abs(model.Meter(0).peakDbfs + 6.02) < 0.05 &&
               std::abs(model.Meter(1).peakDbfs + 6.02) < 0.05 &&
               std::abs(hz(0) - 1000.0) < model.BinHz() &&
               std::abs(hz(1) - 3000.0) < model.BinHz() &&
               std::abs(model.LevelAt(0, 1000.0) + 6.02) < 0.1 &&
               std::abs(model.LevelAt(1, 3000.0) + 6.02) < 0.1 &&
               model.LevelAt(0, 3000.0) < -90.0 && model.LevelAt(1, 1000.0) < -90.0;
    };
    EXPECT_TRUE(RunUntil(showsTheBank, 10))
        << "left " << model.Meter(0).peakDbfs << " dBFS, " << hz(0) << " Hz at "
        << model.LevelAt(0, 1000.0) << " dBFS; right " << model.Meter(1).peakDbfs << " dBFS, "
        << hz(1) << " Hz at " << model.LevelAt(1, 3000.0) << " dBFS";

    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnPause")), Qt::LeftButton);
    EXPECT_TRUE(RunUntil([&] { return view->Showing() == TSignalView::Source::Paused; }, 5));
    // Held as a copy, so that later changes in the model cannot reach the values compared.
    const std::vector<float> frozen = model.Spectrum(0);
    QTest::qWait(300);
    EXPECT_EQ(model.Spectrum(0), frozen);

    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnOFF")), Qt::LeftButton);
    EXPECT_TRUE(RunUntil([&] { return view->Showing() == TSignalView::Source::Preview; }, 5));
    window.close();
    // Checked after closing, so that a message shown during shutdown fails the test too.
    EXPECT_TRUE(dialogs.Messages().isEmpty()) << dialogs.Messages().join(u'\n').toStdString();
}

} // namespace
} // namespace orvane
