// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the wave-out service and the sound server's device list on a
// machine where no sound server runs.
#include "platform/alsa_wave_out.h"
#include "platform/pulse_connection.h"
#include "platform/pulse_device_list.h"
#include "platform/pulse_wave_out.h"
#include "platform/wave_out_choice.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A server address where nothing listens, before the library is first asked.
class NoSoundServer : public ::testing::Test {
protected:
    // The final 1 replaces a PULSE_SERVER that is already set, so the tests do not reach a sound
    // server running on the machine.
    void SetUp() override {
        const auto socket = std::filesystem::temp_directory_path() / "orvane-no-server";
        setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    }
    // The environment belongs to the whole process: a backend named by one test would otherwise
    // still apply in the next.
    void TearDown() override { unsetenv(kAudioBackendVariable); }
};

// The match is on the whole text and on case, so "ALSA" and "pulseaudio" give no backend.
TEST(AudioBackendNames, AreReadExactly) {
    const struct {
        const char* text;
        std::optional<AudioBackend> backend;
    } cases[] = {
        {"alsa", AudioBackend::Alsa},
        {"pulse", AudioBackend::Pulse},
        {"auto", AudioBackend::Automatic},
        {"ALSA", std::nullopt},
        {"", std::nullopt},
        {"pulseaudio", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.backend, ParseAudioBackend(c.text)) << c.text;
    }
}

// Unset and empty both mean automatic without a complaint, although ParseAudioBackend rejects the
// empty text. An unknown name also falls back to automatic, but fills the problem text.
TEST_F(NoSoundServer, TheEnvironmentNamesTheBackendAndAnUnknownNameIsTold) {
    const struct {
        const char* value; // nullptr: unset
        AudioBackend backend;
        bool told;
    } cases[] = {
        {nullptr, AudioBackend::Automatic, false}, {"", AudioBackend::Automatic, false},
        {"alsa", AudioBackend::Alsa, false},       {"pulse", AudioBackend::Pulse, false},
        {"jack", AudioBackend::Automatic, true},
    };
    for (const auto& c : cases) {
        if (c.value) {
            setenv(kAudioBackendVariable, c.value, 1);
        } else {
            unsetenv(kAudioBackendVariable);
        }
        // Fresh for each case, so a text left by an earlier one cannot count as told.
        std::string problem;
        EXPECT_EQ(c.backend, BackendFromEnvironment(&problem)) << (c.value ? c.value : "unset");
        EXPECT_EQ(c.told, !problem.empty()) << problem;
    }
}

TEST_F(NoSoundServer, TheListingGivesUpWithTheReasonAndOffersNothing) {
    const PulseOutputs outputs = ListPulseOutputs();
    EXPECT_FALSE(outputs.reachable);
    EXPECT_TRUE(outputs.devices.empty());
    EXPECT_EQ("The sound server reports: Connection refused.", outputs.error);
}

TEST_F(NoSoundServer, AutomaticChoosesAlsaAndANamedBackendIsTaken) {
    EXPECT_STREQ("alsa", ChooseWaveOut(AudioBackend::Automatic).name);
    // Compares addresses: the choice must refer to the one shared ALSA service, not to another
    // instance.
    EXPECT_EQ(&SystemWaveOut(), &ChooseWaveOut(AudioBackend::Automatic).service);
    EXPECT_STREQ("alsa", ChooseWaveOut(AudioBackend::Alsa).name);
    // A backend asked for by name is kept even when its server cannot be reached; there is no
    // fallback to ALSA, just an empty device list.
    const ChosenWaveOut pulse = ChooseWaveOut(AudioBackend::Pulse);
    EXPECT_STREQ("pulse", pulse.name);
    EXPECT_EQ(0u, pulse.service.DeviceCount());
}

TEST_F(NoSoundServer, OpeningFailsWithTheReason) {
    PulseWaveOut service;
    struct : WaveNotifyTarget {
        void WaveNotify(WaveMessage, WaveOutHandle, WaveHeader*) override { ++notes; }
        int notes = 0;
    } target;
    WaveOutHandle handle = 0;
    WaveFormat format;
    // With no devices listed, index 0 is already out of range. The mapper gets as far as the
    // connection, so its result carries the server's reason.
    EXPECT_EQ(wave_result::BadDeviceId, service.Open(handle, 0, format, target));
    const WaveResult r = service.Open(handle, kWaveMapper, format, target);
    EXPECT_EQ("The sound server reports: Connection refused.", service.ErrorText(r));
    // The server is still unreachable, yet the result is BadFormat: an unusable format takes
    // precedence over a failed connection.
    format.bitsPerSample = 12;
    EXPECT_EQ(wave_result::BadFormat, service.Open(handle, kWaveMapper, format, target));
    // None of the opens succeeded, so the target must not have heard of one.
    EXPECT_EQ(0, target.notes);
    EXPECT_EQ("The sound server does not answer.", PulseErrorText(kServerNoAnswer));
}

} // namespace
} // namespace orvane
