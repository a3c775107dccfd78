// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/AudioIO.h"
#include "platform/fake_wave_out.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// A component on the scripted device, configured for 16-bit stereo at 22050
// frames per second with 4 buffers of 1024 bytes. Its owner writes the number
// of each fill into the buffer's first byte and logs starts and stops.
class AudioOutFixture : public ::testing::Test {
protected:
    using Call = FakeWaveOut::Call;

    void SetUp() override {
        out = std::make_unique<TAudioOut>(fake);
        out->OnStart = [this](QObject* sender) {
            log.push_back("start");
            senders.push_back(sender);
        };
        out->OnStop = [this](QObject* sender) {
            log.push_back("stop");
            senders.push_back(sender);
        };
        out->OnFillBuffer = [this](std::uint8_t* buffer, std::int32_t& size) {
            const int n = fills++;
            sizesAsked.push_back(size);
            buffer[0] = static_cast<std::uint8_t>(n);
            return fill ? fill(n, buffer, size) : true;
        };
        out->SetStereo(true);
        out->SetFrameRate(22050);
        out->SetNumBuffers(4);
        out->SetBufferSize(1024);
        fake.OnPlay = [this](const WaveHeader& h) {
            played.push_back(h.bufferLength > 0 ? h.data[0] : -1);
            playedLengths.push_back(h.bufferLength);
        };
    }

    void TearDown() override {
        out.reset();
        Deliver();
    }

    // Hands every posted notification to the component, also those posted
    // while others are handled (a close after the last returned buffer).
    static void Deliver() {
        for (int generation = 0; generation < 8; ++generation) {
            QCoreApplication::sendPostedEvents();
        }
    }

    // A tone shorter than the ring: the last slot is not filled at the start.
    // Once the three filled buffers are back the component closes, and the
    // device refuses while the unfilled slot still plays.
    void PlayTheFilledBuffersOfAToneShorterThanTheRing() {
        fill = [](int n, std::uint8_t*, std::int32_t&) { return n < 3; };
        ASSERT_TRUE(out->Start());
        Deliver();
        for (int i = 0; i < 3; ++i) {
            fake.PlayNext();
            Deliver();
        }
    }

    FakeWaveOut fake;
    std::unique_ptr<TAudioOut> out;
    std::function<bool(int n, std::uint8_t* buffer, std::int32_t& size)> fill;
    int fills = 0;
    std::vector<std::int32_t> sizesAsked;
    std::vector<std::string> log;
    std::vector<QObject*> senders;
    std::vector<int> played; // first byte (the fill number) of each played buffer
    std::vector<std::uint32_t> playedLengths;
};

} // namespace orvane::test
