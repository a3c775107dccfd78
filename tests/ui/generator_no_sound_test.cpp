// SPDX-License-Identifier: GPL-3.0-or-later
// A machine on which nothing can play: no sound server and no sound card.
// The window starts on the real service the backend choice gives, as the
// program does, and tells the user so.
#include "generator_test_support.h"
#include "platform/wave_out_choice.h"

#include <QAction>
#include <QFile>
#include <cstdlib>

namespace orvane::testing {
namespace {

class StartWithoutSound : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Before ALSA or the sound server's library is first asked: an ALSA
        // configuration without any device, and a server address where none
        // listens.
        const QString config = folder.filePath("asound.conf");
        QFile empty(config);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        setenv("ALSA_CONFIG_PATH", config.toLocal8Bit().constData(), 1);
        setenv("PULSE_SERVER", ("unix:" + folder.filePath("no-server")).toLocal8Bit().constData(),
               1);
        setenv(kAudioBackendVariable, GetParam(), 1);
    }
    void TearDown() override { unsetenv(kAudioBackendVariable); }

    QTemporaryDir folder;
};

INSTANTIATE_TEST_SUITE_P(Backends, StartWithoutSound, ::testing::Values("alsa", "pulse", "auto"));

TEST_P(StartWithoutSound, TheListIsEmptyTheUserIsToldAndSwitchingOnIsDisabled) {
    DialogScript dialogs;
    ProgramStart start(ChooseWaveOut(BackendFromEnvironment()).service, {},
                       SettingsKey(folder.filePath("Orvane.conf")));
    TGenerator& window = start.Generator();
    EXPECT_EQ(
        dialogs.Messages(),
        QStringList({QString::fromUtf8("Keine Soundkarte gefunden. Audioausgabe nicht möglich")}));
    EXPECT_EQ(window.findChild<QComboBox*>("WaveDevice")->count(), 0);
    EXPECT_FALSE(window.findChild<QPushButton*>("btnON")->isEnabled());
    EXPECT_FALSE(window.findChild<QAction*>("OnOff1")->isEnabled());
    window.close();
}

} // namespace
} // namespace orvane::testing
