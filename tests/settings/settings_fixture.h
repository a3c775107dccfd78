// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settings_dialog.h"
#include "settings/settings_host.h"
#include "settings/settings_key.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// Stands in for the main window and records what the dialog asks of it.
class FakeHost : public SettingsHost {
public:
    explicit FakeHost(const EngineState& engine) : engine_(engine) {}

    std::vector<std::string> log; // calls in order
    std::vector<int> restoredDevices;
    std::vector<bool> enabledCalls;
    std::vector<int> helpTopics;
    int refreshes = 0;
    TOscillator fields{};   // what OscillatorFromFields returns
    TOscBank bankAtStore{}; // the bank when the memories took it
    std::int32_t rateAtStore = 0;

    void RestoreWaveDevice(int index) override {
        log.push_back("restore");
        restoredDevices.push_back(index);
    }
    TOscillator OscillatorFromFields() const override {
        const_cast<FakeHost*>(this)->log.push_back("fields");
        return fields;
    }
    void StoreBankInMemories() override {
        log.push_back("store");
        bankAtStore = engine_.OscBank;
        rateAtStore = engine_.SampleRate;
    }
    void RefreshOscillatorFields() override {
        log.push_back("refresh");
        ++refreshes;
    }
    void SetMainWindowEnabled(bool enabled) override { enabledCalls.push_back(enabled); }
    void ShowHelpTopic(int topic) override { helpTopics.push_back(topic); }

private:
    const EngineState& engine_;
};

// A fresh settings key in a temporary folder per test, written by hand as
// another run of the program leaves it: every value as text.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        keyPath_ = dir_.path() + "/Velstra/Orvane.conf";
        engine_.SampleRate = 0;
        host_.fields = DistinctRecord();
    }

    // A record unlike the start-up one, so the copies can be told apart.
    static TOscillator DistinctRecord() {
        TOscillator r{};
        r.FreqInit = 1234.5f;
        r.FreqFinal = 777.f;
        r.ModeIndependent = true;
        r.LeftOn = true;
        r.WaveIndex = 2;
        r.AmpInit = 0.5f;
        r.AmpFinal = 0.25f;
        return r;
    }

    void WriteKeyFile(const std::string& body) {
        ASSERT_TRUE(QDir().mkpath(dir_.path() + "/Velstra"));
        QFile f(keyPath_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body.c_str());
    }

    // A folder where the key's file should be: it can be neither read nor written.
    void BlockKeyFile() { ASSERT_TRUE(QDir().mkpath(keyPath_)); }

    std::unique_ptr<TfrmSettings> MakeDialog() {
        return std::make_unique<TfrmSettings>(host_, engine_, SettingsKey(keyPath_));
    }

    // A value as it stands in the key's file on disk ("" when absent). Read
    // from the file itself: QSettings would answer from its in-process cache.
    std::string StoredText(const char* name) const {
        QFile f(keyPath_);
        if (!f.open(QIODevice::ReadOnly))
            return "";
        const std::string prefix = std::string(name) + "=";
        while (!f.atEnd()) {
            const std::string line = f.readLine().trimmed().toStdString();
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        }
        return "";
    }

    QTemporaryDir dir_;
    QString keyPath_;
    EngineState engine_;
    FakeHost host_{engine_};
};

} // namespace orvane::test
