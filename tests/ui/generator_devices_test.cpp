// SPDX-License-Identifier: GPL-3.0-or-later
// The output device list: filled at start, restored from and saved to the
// settings key, and the start without any device.
#include "generator_test_support.h"

#include <QAction>
#include <QDir>
#include <QSettings>

namespace orvane::testing {
namespace {

// Starts the whole program on a fake wave output with a chosen number of devices and follows the
// selected device from the settings file to the list, the audio output and the device actually
// opened. Settings are written with Store before a start and read back with StoredWaveDevice after
// the window closes, since closing is what saves them. Tests that play click btnON and then ask
// the fake which device or format it was given.
int StoredWaveDevice(const QString& keyPath) {
    return QSettings(keyPath, QSettings::IniFormat).value("WaveDevice", -99).toInt();
}

void Store(const QString& keyPath, std::initializer_list<std::pair<const char*, int>> values) {
    QSettings key(keyPath, QSettings::IniFormat);
    for (const auto& [name, value] : values)
        key.setValue(QString::fromLatin1(name), value);
    // Writes the values to disk now, so that a program started next on the same path finds them.
    key.sync();
}

TEST(GeneratorDevices, ListsTheDevicesAndSelectsTheFirstWithoutAKey) {
    StartedProgram program(2);
    auto* list = program.Find<QComboBox>("WaveDevice");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "Test device 1");
    EXPECT_EQ(list->itemText(1), "Test device 2");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(program.Window().AudioOut1().WaveDevice(), 0u);
    EXPECT_TRUE(program.dialogs.Messages().isEmpty());
}

TEST(GeneratorDevices, ChoiceIsSavedAtCloseAndRestoredAtTheNextStart) {
    QTemporaryDir folder;
    const QString keyPath = folder.filePath("Orvane.conf");
    {
        // The inner scope ends the first program before the second starts on the same settings
        // file.
        StartedProgram program(2, {}, keyPath);
        program.Find<QComboBox>("WaveDevice")->setCurrentIndex(1);
        EXPECT_EQ(program.Window().AudioOut1().WaveDevice(), 1u);
        program.Window().close();
        // Read while the first program still exists, so the value was written by close() and not
        // by its destruction.
        EXPECT_EQ(StoredWaveDevice(keyPath), 1);
    }
    StartedProgram again(2, {}, keyPath);
    EXPECT_EQ(again.Find<QComboBox>("WaveDevice")->currentIndex(), 1);
    EXPECT_EQ(again.Window().AudioOut1().WaveDevice(), 1u);
    // The next start plays on the restored device.
    ASSERT_TRUE(again.ShowActive());
    QTest::mouseClick(again.Find<QPushButton>("btnON"), Qt::LeftButton);
    EXPECT_EQ(again.fake.LastDeviceId(), 1u);
}

TEST(GeneratorDevices, KeyWithoutWaveDeviceSelectsTheFirst) {
    QTemporaryDir folder;
    const QString keyPath = folder.filePath("Orvane.conf");
    // The stored Fs takes effect as 44100, which shows that the file was read; index 0 therefore
    // comes from the missing entry, not from an ignored file.
    Store(keyPath, {{"Fs", 3}});
    StartedProgram program(2, {}, keyPath);
    EXPECT_EQ(program.Find<QComboBox>("WaveDevice")->currentIndex(), 0);
    EXPECT_EQ(program.Window().AudioOut1().WaveDevice(), 0u);
    EXPECT_EQ(Engine().SampleRate, 44100);
}

TEST(GeneratorDevices, SavedIndexBeyondTheListUsesTheDefaultDevice) {
    QTemporaryDir folder;
    const QString keyPath = folder.filePath("Orvane.conf");
    // With two devices the valid indexes are 0 and 1, so 3 selects nothing: the list shows -1 and
    // playback goes to kWaveMapper.
    Store(keyPath, {{"WaveDevice", 3}});
    StartedProgram program(2, {}, keyPath);
    EXPECT_EQ(program.Find<QComboBox>("WaveDevice")->currentIndex(), -1);
    EXPECT_EQ(program.Window().AudioOut1().WaveDevice(), kWaveMapper);
    ASSERT_TRUE(program.ShowActive());
    QTest::mouseClick(program.Find<QPushButton>("btnON"), Qt::LeftButton);
    EXPECT_EQ(program.fake.LastDeviceId(), kWaveMapper);
    QTest::mouseClick(program.Find<QPushButton>("btnOFF"), Qt::LeftButton);
    program.Window().close();
    // Closing replaces the stored 3 with the list's -1. A missing entry would read as -99, so this
    // value was really written.
    EXPECT_EQ(StoredWaveDevice(keyPath), -1);
}

TEST(GeneratorDevices, ChoiceDuringPlaybackAppliesFromTheNextStart) {
    StartedProgram program(2);
    ASSERT_TRUE(program.ShowActive());
    QTest::mouseClick(program.Find<QPushButton>("btnON"), Qt::LeftButton);
    // The handle of the running output is kept to show that a new choice neither closes it nor
    // opens another: the last opened device stays 0 until playback is switched off and on again.
    const WaveOutHandle first = program.fake.LastHandle();
    program.Find<QComboBox>("WaveDevice")->setCurrentIndex(1);
    EXPECT_TRUE(program.fake.IsOpen(first));
    EXPECT_EQ(program.fake.LastDeviceId(), 0u);
    QTest::mouseClick(program.Find<QPushButton>("btnOFF"), Qt::LeftButton);
    Settle();
    QTest::mouseClick(program.Find<QPushButton>("btnON"), Qt::LeftButton);
    EXPECT_EQ(program.fake.LastDeviceId(), 1u);
}

TEST(GeneratorDevices, StoredSettingsChooseTheRingOfTheNextStart) {
    QTemporaryDir folder;
    const QString keyPath = folder.filePath("Orvane.conf");
    // The stored numbers are choices, not quantities: Fs 3 gives 44100 samples per second, Buffers
    // 0 gives two buffers and BufferSize 4 gives a size of 64536.
    Store(keyPath, {{"Fs", 3}, {"Buffers", 0}, {"BufferSize", 4}});
    StartedProgram program(2, {}, keyPath);
    EXPECT_EQ(Engine().SampleRate, 44100);
    ASSERT_TRUE(program.ShowActive());
    QTest::mouseClick(program.Find<QPushButton>("btnON"), Qt::LeftButton);
    EXPECT_EQ(program.fake.LastFormat().samplesPerSec, 44100u);
    EXPECT_EQ(program.Window().AudioOut1().NumBuffers(), 2);
    EXPECT_EQ(program.Window().AudioOut1().BufferSize(), 64536);
    // Both buffers of the ring are already queued once btnON has been clicked.
    EXPECT_EQ(program.fake.QueuedCount(), 2);
}

TEST(GeneratorDevices, ChoiceThatCannotBeSavedIsReportedAndTheWindowStillCloses) {
    QTemporaryDir folder;
    const QString keyPath = folder.filePath("Orvane.conf");
    StartedProgram program(2, {}, keyPath);
    // Made only after the program has started, so the start finds nothing at this path and just
    // the save at closing fails.
    ASSERT_TRUE(QDir().mkdir(keyPath)); // a folder stands where the file would go
    ASSERT_TRUE(program.ShowActive());
    program.Window().close();
    EXPECT_FALSE(program.Window().isVisible());
    // Stops the test here if there is no message, because the next line reads the first one.
    ASSERT_EQ(program.dialogs.Messages().size(), 1);
    EXPECT_TRUE(program.dialogs.Messages()[0].contains("Orvane.conf"))
        << program.dialogs.Messages()[0].toStdString();
}

TEST(GeneratorDevices, NoDeviceIsReportedOnceAndSwitchingOnIsDisabled) {
    StartedProgram program(0);
    // Comparing the whole list also checks that the message came only once.
    EXPECT_EQ(
        program.dialogs.Messages(),
        QStringList({QString::fromUtf8("Keine Soundkarte gefunden. Audioausgabe nicht möglich")}));
    EXPECT_FALSE(program.Window().isVisible()); // shown before the window
    EXPECT_EQ(program.Find<QComboBox>("WaveDevice")->count(), 0);
    // With an empty list there is no index to use, and the output falls back to kWaveMapper as it
    // does for an index out of range.
    EXPECT_EQ(program.Window().AudioOut1().WaveDevice(), kWaveMapper);
    EXPECT_FALSE(program.Find("btnON")->isEnabled());
    EXPECT_FALSE(program.Window().findChild<QAction*>("OnOff1")->isEnabled());
    // Everything else stays usable.
    for (const char* usable : {"btnOFF", "AddOscButton", "TabControl1", "Mem1", "WaveDevice"})
        EXPECT_TRUE(program.Find(usable)->isEnabled()) << usable;
    ASSERT_TRUE(program.ShowActive());
    program.Find("Duration")->setFocus();
    // Return in a field can start playback too, so a disabled button alone would not prove enough:
    // after both keys the fake must have seen no Open call, and no second message may appear.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(program.fake.CallCount(FakeWaveOut::Call::Open), 0);
    EXPECT_EQ(program.dialogs.Messages().size(), 1);
}

} // namespace
} // namespace orvane::testing
