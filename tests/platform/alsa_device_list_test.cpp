// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/alsa_device_list.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Feeds made-up ALSA hints to the code that picks the outputs on offer, so no sound card is
// needed. ChooseOutputs turns hints into devices with a shown name and a PCM name, and
// KeepPlayable then drops those that a caller's probe says do not open. The two helpers each pull
// one column out of the result, so that a single comparison covers content, count and order.
std::vector<std::string> Names(const std::vector<ListedDevice>& devices) {
    std::vector<std::string> names;
    for (const ListedDevice& d : devices) {
        names.push_back(d.name);
    }
    return names;
}

std::vector<std::string> Pcms(const std::vector<ListedDevice>& devices) {
    std::vector<std::string> pcms;
    for (const ListedDevice& d : devices) {
        pcms.push_back(d.pcm);
    }
    return pcms;
}

// The hints of a desktop with one sound card and PipeWire.
const std::vector<AlsaHint> kDesktop = {
    {"null", "Discard all samples (playback) or generate zero samples (capture)", ""},
    {"default", "Default ALSA Output (currently PipeWire Media Server)", ""},
    {"pipewire", "PipeWire Sound Server", ""},
    {"jack", "JACK Audio Connection Kit", ""},
    {"lavrate", "Rate Converter Plugin Using Libav/FFmpeg Library", ""},
    {"upmix", "Plugin for channel upmix (4,6,8)", ""},
    {"sysdefault:CARD=PCH", "HDA Intel PCH, ALC3246 Analog\nDefault Audio Device", ""},
    {"front:CARD=PCH,DEV=0", "HDA Intel PCH, ALC3246 Analog\nFront output / input", ""},
    {"surround51:CARD=PCH,DEV=0", "HDA Intel PCH, ALC3246 Analog\n5.1 Surround output", "Output"},
    {"hdmi:CARD=PCH,DEV=0", "HDA Intel PCH, HDMI 0\nHDMI Audio Output", "Output"},
    {"dmix:CARD=PCH,DEV=0", "HDA Intel PCH, ALC3246 Analog\nDirect sample mixing device", "Output"},
    {"dsnoop:CARD=PCH,DEV=0", "HDA Intel PCH, ALC3246 Analog\nDirect sample snooping device",
     "Input"},
    {"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC3246 Analog\nDirect hardware device", ""},
    {"plughw:CARD=PCH,DEV=0",
     "HDA Intel PCH, ALC3246 Analog\nHardware device with all software conversions", ""},
    {"plughw:CARD=PCH,DEV=3",
     "HDA Intel PCH, HDMI 0\nHardware device with all software conversions", ""},
};

// Five of the fifteen hints remain. Besides null and the plugins, the front, surround, hdmi, dmix,
// dsnoop and hw entries of the card go too, as does jack.
TEST(AlsaDeviceList, DefaultFirstThenServersAndCardsNeverNullOrPlugins) {
    const auto devices = ChooseOutputs(kDesktop);
    EXPECT_EQ((std::vector<std::string>{"default", "pipewire", "sysdefault:CARD=PCH",
                                        "plughw:CARD=PCH,DEV=0", "plughw:CARD=PCH,DEV=3"}),
              Pcms(devices));
    // The default gets a fixed name instead of its description. The sysdefault entry keeps the
    // card's part before the comma, the plughw entries the whole first line, which tells the
    // analog output from HDMI.
    EXPECT_EQ((std::vector<std::string>{"Standardausgabe", "PipeWire Sound Server", "HDA Intel PCH",
                                        "HDA Intel PCH, ALC3246 Analog", "HDA Intel PCH, HDMI 0"}),
              Names(devices));
}

TEST(AlsaDeviceList, WithoutHintsOnlyTheDefaultIsOffered) {
    // The default is in the list even though no hint names it.
    const auto devices = ChooseOutputs({});
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ("default", devices[0].pcm);
}

TEST(AlsaDeviceList, LongNamesAreCutTo31CharactersAndStayUnique) {
    const std::vector<AlsaHint> hints = {
        {"plughw:CARD=A,DEV=0", "USB Audio Interface With A Very Long Name, Output 1", ""},
        {"plughw:CARD=A,DEV=1", "USB Audio Interface With A Very Long Name, Output 2", ""},
        {"plughw:CARD=A,DEV=2", "USB Audio Interface With A Very Long Name, Output 3", ""},
        {"sysdefault:CARD=B", "Standardausgabe", ""}, // equal to the first entry's name
        {"pulse", "", ""},                            // no description: the device's name
    };
    const auto names = Names(ChooseOutputs(hints));
    // The first long name is cut at exactly 31 characters. The next two would be equal to it, so
    // they are cut further to make room for a number: with " (2)" the name has 30 characters, as
    // no double space is left before the bracket.
    EXPECT_EQ((std::vector<std::string>{"Standardausgabe", "USB Audio Interface With A Very",
                                        "USB Audio Interface With A (2)",
                                        "USB Audio Interface With A (3)", "Standardausgabe (2)",
                                        "pulse"}),
              names);
    for (const std::string& name : names) {
        // size() counts bytes, which equals characters here because these names are plain ASCII.
        EXPECT_LE(name.size(), 31u) << name;
    }
}

TEST(AlsaDeviceList, CutsCountCharactersNotBytes) {
    // In UTF-8 each umlaut takes two bytes. A cut after 19 bytes would end at "K"; 19 characters
    // reach the "ü" and take 21 bytes.
    EXPECT_EQ("Lautsprecher für Kü", CutToCharacters("Lautsprecher für Küche", 19));
    EXPECT_EQ("äöü", CutToCharacters("äöü", 3));
    EXPECT_EQ("", CutToCharacters("abc", 0));
    const auto devices =
        ChooseOutputs({{"pulse", "Ausgabe über Kopfhörer an der Vorderseite des Geräts", ""}});
    // Entry 0 is the default, added without a hint, so the hinted device is at 1. Its name has 31
    // characters in 33 bytes.
    EXPECT_EQ("Ausgabe über Kopfhörer an der V", devices.at(1).name);
}

TEST(AlsaDeviceList, ControlCharactersInDescriptionsBecomeSpaces) {
    const auto devices = ChooseOutputs({{"pipewire", "PipeWire\tSound Server", ""}});
    EXPECT_EQ("PipeWire Sound Server", devices.at(1).name);
}

TEST(AlsaDeviceList, OnlyWhatOpensIsKeptInOrderAndNothingWhenNothingOpens) {
    const auto devices = ChooseOutputs(kDesktop);
    // `opening` lists what the probe accepts, `kept` what must remain. The second case names its
    // devices in reverse to show that the order comes from the device list; the last shows that
    // the default is not kept as a fallback.
    struct Case {
        std::vector<std::string> opening;
        std::vector<std::string> kept;
    } cases[] = {
        {{"default", "pipewire", "sysdefault:CARD=PCH", "plughw:CARD=PCH,DEV=0",
          "plughw:CARD=PCH,DEV=3"},
         Pcms(devices)},
        {{"plughw:CARD=PCH,DEV=3", "default"}, {"default", "plughw:CARD=PCH,DEV=3"}},
        {{"sysdefault:CARD=PCH"}, {"sysdefault:CARD=PCH"}}, // no default, the card plays
        {{}, {}},
    };
    for (const Case& c : cases) {
        // The probe is given the PCM name, not the name shown to the user.
        const auto kept = KeepPlayable(devices, [&](const std::string& pcm) {
            return std::find(c.opening.begin(), c.opening.end(), pcm) != c.opening.end();
        });
        EXPECT_EQ(c.kept, Pcms(kept));
    }
}

} // namespace
} // namespace orvane
