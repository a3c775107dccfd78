// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_fixture.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace orvane::test {
namespace {

// Checks how SettingsKey finds, reads and writes its file, first at the default place under
// XDG_CONFIG_HOME and then at a path of its own per test. The default-place tests share one
// configuration folder for the whole run, so the one that makes a file there also removes it. The
// other tests lay the file down by hand before they build the key, and check writes through
// StoredText, which reads the disk rather than a settings cache.
TEST(SettingsKeyPlace, UserKeyLivesInTheUsersConfigurationFolder) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty()); // set by this binary's main
    EXPECT_EQ(SettingsKey().FilePath(), config + "/Velstra/Orvane.conf");
}

TEST(SettingsKeyPlace, DialogStoresInTheUsersKeyByDefault) {
    const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velstra/Orvane.conf";
    // A file left here by another test would let the check at the end pass without this dialog
    // having written anything.
    ASSERT_FALSE(QFileInfo::exists(file));
    EngineState engine;
    FakeHost host(engine);
    {
        TfrmSettings dlg(host, engine);
        dlg.cboFsList->setCurrentIndex(0);
        dlg.Button1->click();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Fs=0"));
    f.remove();
}

using SettingsKeyFile = SettingsFixture;

TEST_F(SettingsKeyFile, ReadsIntegersWrittenAsText) {
    // Text that is no number and an empty value must both read as nullopt, not as 0, which would
    // look like a stored choice.
    WriteKeyFile("[General]\nFs=3\nBuffers=-2\nBufferSize=abc\nCDformat=true\nWaveDevice=\n");
    const SettingsKey key(keyPath_);
    EXPECT_TRUE(key.Exists());
    EXPECT_EQ(key.ReadInt(setting::Fs), std::optional<int>(3));
    EXPECT_EQ(key.ReadInt(setting::Buffers), std::optional<int>(-2));
    EXPECT_EQ(key.ReadInt(setting::BufferSize), std::nullopt);
    EXPECT_EQ(key.ReadInt(setting::WaveDevice), std::nullopt);
    EXPECT_EQ(key.ReadInt("Missing"), std::nullopt);
    // Presence counts whatever the value is.
    EXPECT_TRUE(key.Exists(setting::CDformat));
    EXPECT_TRUE(key.Exists(setting::WaveDevice));
    EXPECT_FALSE(key.Exists("Missing"));
}

TEST_F(SettingsKeyFile, MissingKeyHasNoValuesAndReadingCreatesNothing) {
    const SettingsKey key(keyPath_);
    EXPECT_FALSE(key.Exists());
    EXPECT_FALSE(key.Exists(setting::Fs));
    EXPECT_EQ(key.ReadInt(setting::Fs), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(keyPath_));
}

TEST_F(SettingsKeyFile, WritesCreateTheKeyAndKeepOtherValues) {
    WriteKeyFile("[General]\nWaveDevice=2\n");
    SettingsKey key(keyPath_);
    key.WriteInts({{setting::Fs, 5}, {setting::Buffers, 0}});
    key.WriteInt(setting::CDformat, 1);
    EXPECT_EQ(StoredText("Fs"), "5");
    EXPECT_EQ(StoredText("Buffers"), "0");
    EXPECT_EQ(StoredText("CDformat"), "1");
    // Neither write names WaveDevice, so its old value shows that writing merges into the file
    // instead of replacing it.
    EXPECT_EQ(StoredText("WaveDevice"), "2");
}

TEST_F(SettingsKeyFile, WriteIntoABlockedPlaceRaises) {
    BlockKeyFile();
    SettingsKey key(keyPath_);
    // The folder standing at the file's path is enough for the key to count as existing, though no
    // value can be found in it.
    EXPECT_TRUE(key.Exists());
    EXPECT_FALSE(key.Exists(setting::Fs));
    try {
        key.WriteInt(setting::Fs, 1);
        FAIL() << "no error raised";
    } catch (const SettingsWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(keyPath_.toStdString()), std::string::npos);
    }
}

} // namespace
} // namespace orvane::test
