// SPDX-License-Identifier: GPL-3.0-or-later
// The text form of preset files against the binary form, over thousands of
// seeded random banks: every setting byte, count and name survives .orv ->
// TOML -> .orv, and text written by the program survives TOML -> .orv -> TOML.

#include "files/preset_file.h"
#include "files/text_preset.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace orvane {
namespace {

constexpr std::size_t kSettingBytes = offsetof(TOscillator, Omega);

// Memories with random records: some made of any bytes at all (NaNs of every
// payload, flags that are neither 0 nor 1, unknown waveforms), some such as
// the window makes, and records past the count that are start-up ones or not.
class RandomPresets {
public:
    explicit RandomPresets(std::uint32_t seed) : random_(seed) {}

    TMemPresets Next() {
        TMemPresets presets{};
        TOscBank startup{};
        FillStartupBank(startup);
        for (TMemoryPreset& m : presets) {
            m.OscCount = Pick(1, MaxOsc);
            for (int k = 0; k < BankSize; ++k) {
                const int kind = Pick(0, 9);
                if (kind < 3)
                    FillBytes(&m.Oscillators[k], sizeof(TOscillator));
                else if (k >= m.OscCount && kind < 7)
                    m.Oscillators[k] = startup[k];
                else
                    m.Oscillators[k] = Plausible();
                FillBytes(&m.Oscillators[k].Omega, sizeof(TOscillator) - kSettingBytes);
            }
            m.Name.Length = static_cast<std::uint8_t>(Pick(0, 255));
            FillBytes(m.Name.Text.data(), m.Name.Text.size()); // padding too
        }
        return presets;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    void FillBytes(void* at, std::size_t n) {
        auto* p = static_cast<std::uint8_t*>(at);
        for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::uint8_t>(Pick(0, 255));
    }

    float Number() {
        switch (Pick(0, 3)) {
        case 0:
            return static_cast<float>(Pick(-100, 22050));
        case 1:
            return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random_);
        case 2:
            return std::pow(10.0f, std::uniform_real_distribution<float>(-40, 38)(random_));
        default:
            return static_cast<float>(Pick(0, 1000)) / 10.0f;
        }
    }

    TOscillator Plausible() {
        TOscillator o = StartupOscillator();
        const float init = Number(), final = Number(), summand = Number(), factor = Number(),
                    phase = Number();
        std::memcpy(&o.FreqInit, &init, 4);
        std::memcpy(&o.FreqFinal, &final, 4);
        std::memcpy(&o.FreqSummand, &summand, 4);
        std::memcpy(&o.FreqFactor, &factor, 4);
        std::memcpy(&o.PhaseDeg, &phase, 4);
        o.LogSweep = Pick(0, 1) == 1;
        o.BiDirectional = Pick(0, 1) == 1;
        const int mode = Pick(0, 2);
        o.ModeIndependent = mode == 0;
        o.ModeAdd = mode == 1;
        o.ModeMultiply = mode == 2;
        o.LeftOn = Pick(0, 1) == 1;
        o.RightOn = Pick(0, 1) == 1;
        o.WaveIndex = Pick(0, 4);
        o.AmpInit =
            Pick(0, 9) == 0 ? 0.0f : static_cast<float>(std::pow(10.0, Pick(-100, 0) / 20.0));
        return o;
    }

    std::mt19937 random_;
};

// What the text form keeps: the run-time fields and the name's unused bytes
// are not part of it.
TMemPresets SettingsOnly(TMemPresets presets) {
    for (TMemoryPreset& m : presets) {
        for (TOscillator& o : m.Oscillators)
            std::memset(&o.Omega, 0, sizeof(TOscillator) - kSettingBytes);
        std::fill(m.Name.Text.begin() + m.Name.Length, m.Name.Text.end(), 0);
    }
    return presets;
}

TEST(TextPresetRoundTrip, ThousandsOfRandomBanksSurviveBothWays) {
    RandomPresets random(20261215);
    constexpr int kBanks = 3000;
    int textsCompared = 0;
    for (int n = 0; n < kBanks; ++n) {
        const TMemPresets original = random.Next();
        // .orv -> TOML -> .orv
        PresetFileBytes file = BuildPresetFile(original);
        TMemPresets fromFile{};
        ASSERT_TRUE(ParsePresetFile(file, fromFile));
        const std::string text = TextPresetText(fromFile);
        TMemPresets fromText{};
        ASSERT_NO_THROW(ParseTextPreset(text, "random.toml", fromText)) << "bank " << n;
        const PresetFileBytes back = BuildPresetFile(fromText);
        const PresetFileBytes expected = BuildPresetFile(SettingsOnly(original));
        ASSERT_EQ(std::memcmp(back.data(), expected.data(), back.size()), 0)
            << "bank " << n << ", first difference at byte "
            << std::mismatch(back.begin(), back.end(), expected.begin()).first - back.begin();

        // TOML (as the program writes it) -> .orv -> TOML
        TMemPresets again{};
        ASSERT_TRUE(ParsePresetFile(back, again));
        ASSERT_EQ(TextPresetText(again), text) << "bank " << n;
        ++textsCompared;
    }
    EXPECT_EQ(textsCompared, kBanks);
}

} // namespace
} // namespace orvane
