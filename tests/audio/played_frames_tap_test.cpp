// SPDX-License-Identifier: GPL-3.0-or-later
// The copy of the frames handed to the device, found again by their stream
// positions: on its own (wrap of its ring, frames not or no longer held, a
// new stream), and fed by the component on the scripted device, where the
// played position says which frames are being heard.

#include "audio/played_frames_tap.h"
#include "tests/audio/audio_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

// Frame f holds (f, -f) as samples, so every copied frame names itself.
std::vector<std::int16_t> Numbered(std::uint64_t first, std::size_t frames) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < frames; ++i) {
        out.push_back(static_cast<std::int16_t>(first + i));
        out.push_back(static_cast<std::int16_t>(-static_cast<std::int64_t>(first + i)));
    }
    return out;
}

TEST(PlayedFramesTap, FindsFramesByStreamPositionAcrossTheRingsEnd) {
    PlayedFramesTap tap(100); // rounded up to 128
    ASSERT_EQ(tap.Capacity(), 128u);
    std::uint64_t written = 0;
    for (std::size_t piece : {50, 50, 50, 7}) {
        const auto frames = Numbered(written, piece);
        tap.Append(frames.data(), piece);
        written += piece;
    }
    ASSERT_EQ(tap.Written(), 157u);
    std::vector<std::int16_t> out(2 * 40);
    EXPECT_EQ(tap.Copy(150, 40, out.data()), 40u); // frames 110..149, across the wrap
    EXPECT_EQ(out, Numbered(110, 40));
}

TEST(PlayedFramesTap, FramesNotHeldAreSilence) {
    PlayedFramesTap tap(64);
    const auto frames = Numbered(0, 100);
    tap.Append(frames.data(), 100); // keeps 36..99
    std::vector<std::int16_t> out(2 * 10);

    EXPECT_EQ(tap.Copy(40, 10, out.data()), 4u); // 30..35 gone, 36..39 held
    auto expected = Numbered(36, 4);
    expected.insert(expected.begin(), 12, 0);
    EXPECT_EQ(out, expected);

    EXPECT_EQ(tap.Copy(105, 10, out.data()), 5u); // 100..104 not yet written
    expected = Numbered(95, 5);
    expected.resize(20, 0);
    EXPECT_EQ(out, expected);

    EXPECT_EQ(tap.Copy(3, 10, out.data()), 0u); // before the stream's start
    EXPECT_EQ(out, std::vector<std::int16_t>(20, 0));

    tap.Restart(); // a new stream: nothing held
    EXPECT_EQ(tap.Written(), 0u);
    EXPECT_EQ(tap.Copy(50, 10, out.data()), 0u);
    EXPECT_EQ(out, std::vector<std::int16_t>(20, 0));

    tap.Restart(1000); // attached to a running stream at its frame 1000
    const auto later = Numbered(1000, 20);
    tap.Append(later.data(), 20);
    EXPECT_EQ(tap.Written(), 1020u);
    EXPECT_EQ(tap.Copy(1015, 10, out.data()), 10u);
    EXPECT_EQ(out, Numbered(1005, 10));
    EXPECT_EQ(tap.Copy(1003, 10, out.data()), 3u); // 993..999 came before it
    expected = Numbered(1000, 3);
    expected.insert(expected.begin(), 14, 0);
    EXPECT_EQ(out, expected);
}

class TapOnTheComponent : public test::AudioOutFixture {};

TEST_F(TapOnTheComponent, HoldsTheWrittenBuffersAndThePlayedPositionFindsThem) {
    PlayedFramesTap tap(4096);
    out->SetFrameTap(&tap);
    std::uint64_t next = 0; // the fill writes numbered frames: 256 a buffer
    fill = [&](int, std::uint8_t* buffer, std::int32_t& size) {
        const auto frames = Numbered(next, static_cast<std::size_t>(size) / 4);
        std::memcpy(buffer, frames.data(), static_cast<std::size_t>(size));
        next += static_cast<std::size_t>(size) / 4;
        return true;
    };
    ASSERT_TRUE(out->Start());
    Deliver();
    EXPECT_EQ(tap.Written(), 4u * 256);
    std::uint64_t played = 99;
    ASSERT_TRUE(out->PlayedFrame(played));
    EXPECT_EQ(played, 0u);

    ASSERT_TRUE(fake.PlayNext());
    Deliver(); // the refill of the first buffer is appended behind the others
    ASSERT_TRUE(out->PlayedFrame(played));
    EXPECT_EQ(played, 256u);
    EXPECT_EQ(tap.Written(), 5u * 256);
    std::vector<std::int16_t> heard(2 * 100);
    EXPECT_EQ(tap.Copy(played, 100, heard.data()), 100u);
    EXPECT_EQ(heard, Numbered(156, 100)); // the frames just played

    out->SetFrameTap(nullptr); // no tap: the component copies nothing
    ASSERT_TRUE(fake.PlayNext());
    Deliver();
    EXPECT_EQ(tap.Written(), 5u * 256);
    ASSERT_TRUE(out->PlayedFrame(played));
    EXPECT_EQ(played, 512u);

    // Attached again while the stream runs: it goes on at the stream's position.
    out->SetFrameTap(&tap);
    EXPECT_EQ(tap.Written(), 6u * 256);
    ASSERT_TRUE(fake.PlayNext());
    Deliver();
    ASSERT_TRUE(out->PlayedFrame(played));
    EXPECT_EQ(played, 768u);
    EXPECT_EQ(tap.Written(), 7u * 256);
    EXPECT_EQ(tap.Copy(7 * 256, 100, heard.data()), 100u);
    EXPECT_EQ(heard, Numbered(7 * 256 - 100, 100));     // the buffer written after attaching
    EXPECT_EQ(tap.Copy(played, 100, heard.data()), 0u); // written before attaching: not held

    out->StopAtOnce();
    Deliver();
    EXPECT_FALSE(out->PlayedFrame(played)); // no stream
    ASSERT_TRUE(out->Start());              // a new stream starts the tap again
    Deliver();
    EXPECT_EQ(tap.Written(), 4u * 256);
}

// A mono stream: the tap holds nothing (it keeps stereo frames), yet the
// played frame is counted in the stream's own frames, as the device counts.
TEST_F(TapOnTheComponent, AMonoStreamCountsItsOwnFrames) {
    out->SetStereo(false);
    out->SetBufferSize(1024); // 512 mono frames a buffer
    PlayedFramesTap tap(4096);
    out->SetFrameTap(&tap);
    ASSERT_TRUE(out->Start());
    Deliver();
    std::uint64_t played = 0;
    for (std::uint64_t buffers = 1; buffers <= 6; ++buffers) {
        ASSERT_TRUE(fake.PlayNext());
        Deliver();
        ASSERT_TRUE(out->PlayedFrame(played));
        EXPECT_EQ(played, buffers * 512) << buffers;
    }
    EXPECT_EQ(tap.Written(), 0u);
}

} // namespace
} // namespace orvane
