// SPDX-License-Identifier: GPL-3.0-or-later
// ON, OFF, Pause and the buffer fill against the scripted sound device.
#include "generator_test_support.h"
#include "settings/settings_dialog.h"
#include "ui/circle_shape.h"

#include <QAction>
#include <QCheckBox>

namespace orvane::testing {
namespace {

const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);
// The start of the output error message; the device's text follows on a line
// of its own, in German.
const QString kOutputError = QString::fromUtf8("Ausgabefehler im Audioadapter: ") + u'\n';

class Transport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.ShowActive()); }
    void Click(const char* button) {
        QTest::mouseClick(program.Find<QPushButton>(button), Qt::LeftButton);
        Settle();
    }
    QColor Led() { return program.Find<CircleShape>("LED")->BrushColor(); }
    bool OscillatorControlsEnabled() {
        return program.Find("AddOscButton")->isEnabled() &&
               program.Find("TabControl1")->isEnabled() && program.Find("fInit")->isEnabled();
    }
    StartedProgram program;
};

TEST_F(Transport, OnPlaysTheBankAndOffStopsIt) {
    Click("btnON");
    EXPECT_TRUE(program.Window().AudioOut1().Active);
    EXPECT_EQ(Led(), kGreen);
    EXPECT_FALSE(program.Find("AddOscButton")->isEnabled());
    EXPECT_FALSE(program.Find("TabControl1")->isEnabled());
    EXPECT_FALSE(program.Find("fInit")->isEnabled());
    // What stays usable during a run.
    for (const char* usable : {"btnRemoveOsc", "Mem1", "Duration", "Loop", "WaveDevice", "btnOFF"})
        EXPECT_TRUE(program.Find(usable)->isEnabled()) << usable;
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnOFF"));

    // Stereo, 16 bits, at the sampling rate, with the settings dialog's ring.
    const WaveFormat& format = program.fake.LastFormat();
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samplesPerSec, 22050u);
    EXPECT_EQ(program.Window().AudioOut1().NumBuffers(), 4);
    EXPECT_EQ(program.Window().AudioOut1().BufferSize(), 16384);
    EXPECT_EQ(program.fake.QueuedCount(), 4);

    // The device plays the queued buffers and gets them back refilled.
    EXPECT_TRUE(program.fake.PlayNext());
    Settle();
    EXPECT_EQ(program.fake.QueuedCount(), 4);
    EXPECT_EQ(program.fake.PlayedBytes(), 16384u);

    Click("btnOFF");
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_EQ(program.fake.OpenStreams(), 0);
    EXPECT_EQ(Led(), kMaroon);
    EXPECT_TRUE(OscillatorControlsEnabled());
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnON"));
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

// Without loop a 1 s tone at 22050 Hz is heard for exactly 1 s: the buffer
// that reaches the period's end is played up to there, then the stream ends.
TEST_F(Transport, WithoutLoopThePeriodIsPlayedToItsEndAndTheStreamEnds) {
    program.Find<QCheckBox>("Loop")->setChecked(false);
    std::vector<std::uint8_t> played;
    program.fake.OnPlay = [&](const WaveHeader& header) {
        played.insert(played.end(), header.data, header.data + header.bufferLength);
    };
    Click("btnON");
    for (int i = 0; i < 20 && program.fake.PlayNext(); ++i)
        Settle();
    Settle();
    EXPECT_EQ(program.fake.OpenStreams(), 0) << "the stream ended by itself";
    EXPECT_EQ(Led(), kMaroon);
    ASSERT_EQ(played.size(), 4u * 22050u);
    // The last frame of the period is tone (three sines at 1000 Hz, in step).
    EXPECT_NE(played[played.size() - 2] | played[played.size() - 1], 0);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Transport, OnWhilePlayingOnlyMovesTheFocus) {
    Click("btnON");
    const WaveOutHandle running = program.fake.LastHandle();
    const int opens = program.fake.CallCount(FakeWaveOut::Call::Open);
    program.Find("btnON")->setFocus();
    program.Window().btnONClick();
    EXPECT_EQ(program.fake.CallCount(FakeWaveOut::Call::Open), opens);
    EXPECT_TRUE(program.fake.IsOpen(running));
    EXPECT_EQ(QApplication::focusWidget(), program.Find("btnOFF"));
}

TEST_F(Transport, PauseBeforeOnStartsPausedWithTheButtonBold) {
    Click("btnPause");
    EXPECT_TRUE(program.Find<QPushButton>("btnPause")->font().bold());
    EXPECT_EQ(program.fake.OpenStreams(), 0);
    Click("btnON");
    EXPECT_TRUE(program.fake.IsPaused(program.fake.LastHandle()));
    EXPECT_EQ(Led(), kGreen);
    EXPECT_FALSE(program.fake.PlayNext()); // nothing plays while paused
    Click("btnPause");
    EXPECT_FALSE(program.Find<QPushButton>("btnPause")->font().bold());
    EXPECT_FALSE(program.fake.IsPaused(program.fake.LastHandle()));
    EXPECT_TRUE(program.fake.PlayNext());
}

// The Pause button's look follows whether the output is really paused: a
// stream that ends (AUS, or opening the settings, which also stops) is no
// longer paused, and the next EIN plays.
TEST_F(Transport, PauseLookEndsWithTheStreamItBelongedTo) {
    for (const char* stop : {"btnOFF", "settings"}) {
        SCOPED_TRACE(stop);
        Click("btnON");
        Click("btnPause");
        ASSERT_TRUE(program.Find<QPushButton>("btnPause")->font().bold());
        if (std::string(stop) == "btnOFF") {
            Click("btnOFF");
        } else {
            program.Window().findChild<QAction*>("CompatibilitySettings1")->trigger();
            Settle();
            program.start->Settings().close();
            Settle();
        }
        EXPECT_FALSE(program.Window().AudioOut1().Paused());
        EXPECT_FALSE(program.Find<QPushButton>("btnPause")->font().bold());
        Click("btnON");
        EXPECT_FALSE(program.fake.IsPaused(program.fake.LastHandle()));
        EXPECT_TRUE(program.fake.PlayNext()) << "the next EIN plays";
        EXPECT_FALSE(program.Find<QPushButton>("btnPause")->font().bold());
        Click("btnOFF");
    }
}

TEST_F(Transport, OnOffMenuCommandToggles) {
    auto* onOff = program.Window().findChild<QAction*>("OnOff1");
    onOff->trigger();
    Settle();
    EXPECT_EQ(Led(), kGreen);
    onOff->trigger();
    Settle();
    EXPECT_EQ(Led(), kMaroon);
    EXPECT_EQ(program.fake.OpenStreams(), 0);
}

TEST_F(Transport, DeviceThatCannotOpenIsReportedWithItsText) {
    program.fake.FailNext(FakeWaveOut::Call::Open, wave_result::Allocated);
    Click("btnON");
    ASSERT_EQ(program.dialogs.Messages().size(), 1);
    EXPECT_EQ(program.dialogs.Messages()[0],
              kOutputError + QString::fromUtf8("Das Audioausgabegerät wird bereits verwendet."));
    EXPECT_EQ(Led(), kMaroon);
    EXPECT_TRUE(OscillatorControlsEnabled());
    // The message box had the focus; the window's own focus is on OFF.
    EXPECT_EQ(program.Window().focusWidget(), program.Find("btnOFF"));
}

TEST_F(Transport, BadDurationAbandonsTheStart) {
    program.Find<QLineEdit>("Duration")->setText("0");
    Click("btnON");
    EXPECT_EQ(program.dialogs.Messages(), QStringList({"Invalid floating point operation"}));
    EXPECT_EQ(program.fake.CallCount(FakeWaveOut::Call::Open), 0);
    EXPECT_EQ(Led(), kMaroon);
}

TEST_F(Transport, BusyFillStopsWithThePerformanceMessage) {
    Click("btnON");
    program.Window().FillBusy = true; // a fill that never finished
    program.fake.PlayNext();          // the device asks for a refill
    Settle();
    EXPECT_EQ(program.dialogs.Messages(), QStringList({"Performanceproblem, Details in Hilfe"}));
    EXPECT_FALSE(program.Window().FillBusy);
    EXPECT_EQ(program.fake.OpenStreams(), 0);
    EXPECT_EQ(Led(), kMaroon);

    // The next start works again.
    program.dialogs.Clear();
    Click("btnON");
    EXPECT_EQ(Led(), kGreen);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Transport, BusyFirstFillFailsTheStartWithBothMessages) {
    program.Window().FillBusy = true;
    Click("btnON");
    EXPECT_EQ(
        program.dialogs.Messages(),
        QStringList({"Performanceproblem, Details in Hilfe",
                     QString::fromUtf8("Für sehr kurze Signale verringern Sie bitte die "
                                       "Puffergröße und -anzahl in den "
                                       "'Kompatibilitätseinstellungen' im Menü 'Optionen'")}));
    EXPECT_FALSE(program.Window().FillBusy);
    EXPECT_EQ(Led(), kMaroon);
}

TEST_F(Transport, FillErrorStopsAtOnceShowsItsTextAndClearsTheBusyFlag) {
    Click("btnON");
    // An ever-growing sweep: the next frame's frequency no longer fits a float.
    Engine().OscBank[0].SweepMul = 3e38f;
    program.fake.PlayNext();
    Settle();
    EXPECT_EQ(program.dialogs.Messages(), QStringList({"Floating point overflow"}));
    EXPECT_FALSE(program.Window().FillBusy);
    EXPECT_EQ(program.fake.OpenStreams(), 0);
    EXPECT_EQ(Led(), kMaroon);

    // No performance problem is blamed afterwards: a new start plays.
    program.dialogs.Clear();
    Click("btnON");
    program.fake.PlayNext();
    Settle();
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
    EXPECT_EQ(Led(), kGreen);
}

TEST_F(Transport, FillErrorDuringTheStartShowsOnlyItsOwnText) {
    // A damaged record that cannot even produce the first frame.
    Engine().OscBank[0].FreqInit = 3e38f;
    Engine().OscBank[0].FreqFinal = 3e38f;
    Click("btnON");
    ASSERT_EQ(program.dialogs.Messages().size(), 1);
    EXPECT_EQ(program.dialogs.Messages()[0], "Floating point overflow");
    EXPECT_FALSE(program.Window().FillBusy);
    EXPECT_EQ(Led(), kMaroon);
}

TEST_F(Transport, WriteFailureWhileStreamingIsReportedWhenTheStreamEnds) {
    Click("btnON");
    program.fake.FailAlways(FakeWaveOut::Call::Write, wave_result::NoMemory);
    program.fake.PlayNext(); // the refill cannot be written
    Settle();
    program.fake.ClearFailures();
    if (program.Window().AudioOut1().Active)
        Click("btnOFF");
    Settle();
    EXPECT_EQ(program.dialogs.Messages(),
              QStringList({kOutputError + QString::fromUtf8("Für die Audioausgabe ist nicht "
                                                            "genügend Speicher vorhanden.")}));
    EXPECT_EQ(Led(), kMaroon);

    // A clean run afterwards reports nothing.
    program.dialogs.Clear();
    Click("btnON");
    Click("btnOFF");
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Transport, OffWithADeviceThatDoesNotAnswerEndsAndSaysSo) {
    Click("btnON");
    program.fake.FailNext(FakeWaveOut::Call::Reset, wave_result::NoResponse);
    Click("btnOFF");
    Settle();
    EXPECT_FALSE(program.Window().AudioOut1().Active);
    EXPECT_EQ(
        program.dialogs.Messages(),
        QStringList({kOutputError + QString::fromUtf8("Das Audiogerät hat nicht geantwortet.")}));
    EXPECT_EQ(Led(), kMaroon);

    // The next start plays again and ends without a message.
    program.dialogs.Clear();
    Click("btnON");
    EXPECT_TRUE(program.Window().AudioOut1().Active);
    Click("btnOFF");
    Settle();
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST_F(Transport, ClosingWhilePlayingStopsTheOutputFirst) {
    Click("btnON");
    ASSERT_EQ(program.fake.OpenStreams(), 1);
    program.Window().close();
    EXPECT_EQ(program.fake.CallCount(FakeWaveOut::Call::Reset), 1);
    EXPECT_EQ(program.fake.OpenStreams(), 0);
    EXPECT_EQ(program.fake.QueuedCount(), 0);
}

TEST_F(Transport, SettingsDialogStopsTheOutputAndItsRingIsUsedAtTheNextStart) {
    Click("btnON");
    program.Window().findChild<QAction*>("CompatibilitySettings1")->trigger();
    Settle();
    EXPECT_EQ(program.fake.OpenStreams(), 0);
    TfrmSettings& settings = program.start->Settings();
    EXPECT_TRUE(settings.isVisible());
    EXPECT_FALSE(program.Window().centralWidget()->isEnabled());
    settings.Buffers->setCurrentIndex(0);    // "2"
    settings.BufferSize->setCurrentIndex(0); // "4096"
    settings.close();
    EXPECT_TRUE(program.Window().centralWidget()->isEnabled());
    Click("btnON");
    EXPECT_EQ(program.Window().AudioOut1().NumBuffers(), 2);
    EXPECT_EQ(program.Window().AudioOut1().BufferSize(), 4096);
    EXPECT_EQ(program.fake.QueuedCount(), 2);
}

} // namespace
} // namespace orvane::testing
