// SPDX-License-Identifier: GPL-3.0-or-later
// Format, buffer size and ring properties of the component.
#include "audio/AudioIO.h"
#include "platform/fake_wave_out.h"

#include <gtest/gtest.h>
#include <ostream>

namespace orvane {
namespace {

// Defaults are fixed number by number because other values derive from them: one channel of 16
// bits gives 2-byte frames, and 22050 frames of 2 bytes give 44100 bytes per second.
TEST(StreamFormat, AFreshComponentIsMono16BitAt22050WithFourBuffersOf8192Bytes) {
    FakeWaveOut fake;
    TAudioOut out(fake);
    EXPECT_EQ(22050, out.FrameRate());
    EXPECT_FALSE(out.Stereo());
    EXPECT_EQ(16, out.Quantization());
    EXPECT_EQ(4, out.NumBuffers());
    EXPECT_EQ(8192, out.BufferSize());
    EXPECT_EQ(kWaveMapper, out.WaveDevice());
    EXPECT_FALSE(out.Active);
    EXPECT_FALSE(out.Paused());
    EXPECT_TRUE(out.ErrorMessage.isEmpty());
    EXPECT_EQ(1, out.Format().formatTag);
    EXPECT_EQ(2, out.Format().blockAlign);
    EXPECT_EQ(44100u, out.Format().avgBytesPerSec);
    EXPECT_EQ(0, out.Format().extraSize);
    EXPECT_EQ(0, fake.Calls().size()) << "construction touches no device";
}

// One row of the rounding table: the size handed to the setter, the size the getter must then
// report, and the frame size in bytes that the rounding uses.
struct SizeCase {
    bool stereo;
    std::uint16_t bits;
    std::int32_t assigned;
    std::int32_t effective;
    std::uint16_t blockAlign;
};

// Describes the case in test listings instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << (c.stereo ? "stereo " : "mono ") << c.bits << " bits, size " << c.assigned;
}

class BufferSizeRounding : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BufferSizeRounding, IsAtLeast512AndRoundedDownToWholeFrames) {
    const SizeCase c = GetParam();
    FakeWaveOut fake;
    TAudioOut out(fake);
    out.SetStereo(c.stereo);
    out.SetQuantization(c.bits);
    out.SetBufferSize(c.assigned);
    EXPECT_EQ(c.effective, out.BufferSize());
    EXPECT_EQ(c.blockAlign, out.Format().blockAlign);
}

// Whole frames decide the result: 8190 in 4-byte frames is 2047 frames, so 8188; 8192 in 6-byte
// frames is 1365 frames, so 8190. Twelve bits count as one whole byte per sample, so stereo frames
// take 2 bytes and 8191 becomes 8190. Sizes under 512, the negative one included, come up to 512.
INSTANTIATE_TEST_SUITE_P(
    Table, BufferSizeRounding,
    ::testing::Values(SizeCase{true, 16, 100, 512, 4}, SizeCase{true, 16, 8190, 8188, 4},
                      SizeCase{true, 24, 8192, 8190, 6}, SizeCase{true, 16, 64536, 64536, 4},
                      SizeCase{true, 12, 8191, 8190, 2}, SizeCase{false, 8, 513, 513, 1},
                      SizeCase{true, 16, -5, 512, 4}));

// Out-of-range values move to the nearest limit instead of being refused: buffers stay within 2 to
// 4, bits within 8 to 24.
TEST(StreamFormat, ClampsBuffersAndQuantizationAndKeepsRateAndDeviceUnchecked) {
    FakeWaveOut fake;
    TAudioOut out(fake);
    out.SetNumBuffers(1);
    EXPECT_EQ(2, out.NumBuffers());
    out.SetNumBuffers(9);
    EXPECT_EQ(4, out.NumBuffers());
    out.SetQuantization(4);
    EXPECT_EQ(8, out.Quantization());
    out.SetQuantization(32);
    EXPECT_EQ(24, out.Quantization());
    out.SetFrameRate(123);
    EXPECT_EQ(123, out.FrameRate());
    EXPECT_EQ(123u * 3u, out.Format().avgBytesPerSec); // mono 24-bit
    out.SetWaveDevice(7);
    EXPECT_EQ(7u, out.WaveDevice());
}

// Blocks are allocated when the size is assigned, for the number of buffers set at that moment.
// Raising the count alone adds slots without memory.
TEST(StreamFormat, RingWithMoreBuffersThanAllocatedDoesNotStartAndOpensNoDevice) {
    FakeWaveOut fake;
    TAudioOut out(fake);
    out.OnFillBuffer = [](std::uint8_t*, std::int32_t&) { return true; };
    out.SetNumBuffers(2);
    out.SetBufferSize(4096);
    out.SetNumBuffers(4); // slots 2 and 3 have no buffers now
    EXPECT_FALSE(out.Start());
    EXPECT_EQ("Error allocating wave buffer memory", out.ErrorMessage.toStdString());
    EXPECT_EQ(0, fake.CallCount(FakeWaveOut::Call::Open));
    // Assigning the same size again is enough, so the setter must not skip an unchanged value.
    out.SetBufferSize(4096);
    EXPECT_TRUE(out.Start());
    out.StopAtOnce();
}

// The reported size follows the current frame size, while the blocks keep the size computed at the
// last assignment. Here 8192 fits 4-byte frames exactly and exceeds the 8190-byte blocks by 2.
TEST(StreamFormat, LargerFramesAfterTheLastSizeAssignmentDoNotStart) {
    FakeWaveOut fake;
    TAudioOut out(fake);
    out.OnFillBuffer = [](std::uint8_t*, std::int32_t&) { return true; };
    out.SetStereo(true);
    out.SetQuantization(24);
    out.SetBufferSize(8192); // 8190 bytes, blocks of 8190
    out.SetQuantization(16); // now 8192 bytes: beyond the blocks
    EXPECT_EQ(8192, out.BufferSize());
    EXPECT_FALSE(out.Start());
    EXPECT_EQ("Error allocating wave buffer memory", out.ErrorMessage.toStdString());
    EXPECT_EQ(0, fake.CallCount(FakeWaveOut::Call::Open));
}

// Makes the release callable from a test and inherits the constructors, so it can be built on the
// fake device.
class ExposedAudioOut : public TAudioOut {
public:
    using TAudioIO::ReleaseBufferMemory;
    using TAudioOut::TAudioOut;
};

// A new component already owns blocks, hence the first true. Start does not allocate missing ones;
// it fails until a size is assigned again.
TEST(StreamFormat, ReleasingBuffersTellsWhetherThereWereAny) {
    FakeWaveOut fake;
    ExposedAudioOut out(fake);
    EXPECT_TRUE(out.ReleaseBufferMemory());
    EXPECT_FALSE(out.ReleaseBufferMemory()) << "nothing left to release";
    out.OnFillBuffer = [](std::uint8_t*, std::int32_t&) { return true; };
    EXPECT_FALSE(out.Start());
    EXPECT_EQ("Error allocating wave buffer memory", out.ErrorMessage.toStdString());
}

} // namespace
} // namespace orvane
