// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing is allocated or freed while buffers circulate, and failed header or
// buffer memory makes a start fail without touching the device. This binary
// counts (and, on demand, fails) every allocation of the process, C++ ones
// included.
#include "audio/AudioIO.h"
#include "audio/played_frames_tap.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "platform/fake_wave_out.h"
#include "tests/support/allocation_counter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

using allocation_counter::Allocations;
using allocation_counter::FailAllocationOfSize;
using allocation_counter::FailurePending;
using allocation_counter::Frees;

void Deliver() {
    for (int generation = 0; generation < 8; ++generation) {
        QCoreApplication::sendPostedEvents();
    }
}

TEST(NoAllocation, TheCountingHookSeesCppAllocations) {
    const long before = Allocations();
    const long freed = Frees();
    void* p = ::operator new(16); // a direct call: never optimised away
    ::operator delete(p);
    EXPECT_EQ(before + 1, Allocations());
    EXPECT_EQ(freed + 1, Frees());
}

// With the signal view's tap (param true) the output also copies every buffer
// into it, and a reader takes the frames at the played position each time.
class NoAllocationWhileCirculating : public ::testing::TestWithParam<bool> {};

TEST_P(NoAllocationWhileCirculating, NothingIsAllocatedOrFreed) {
    const bool tapped = GetParam();
    PlayedFramesTap tap(1 << 15);
    std::vector<std::int16_t> heard(2 * 2048);
    FakeWaveOut fake;
    EngineState state{.Random = UniformRandom(3)};
    state.OscCount = 3;
    FillStartupBank(state.OscBank);
    state.OscBank[1].WaveIndex = 4; // pink noise
    state.OscBank[2].FreqFinal = 5000.0f;
    state.OscBank[2].BiDirectional = true;
    PrepareRun(state, 0.05);

    TAudioOut out(fake);
    int stops = 0;
    out.OnStop = [&](QObject*) { ++stops; };
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        FillFrames(state, buffer, size, true);
        return FillResult(state, true, out.NumBuffers(), out.BufferSize());
    };
    out.SetStereo(true);
    out.SetFrameRate(22050);
    out.SetNumBuffers(4);
    out.SetBufferSize(4096);
    if (tapped)
        out.SetFrameTap(&tap);
    ASSERT_TRUE(out.Start());
    Deliver();
    for (int i = 0; i < 8; ++i) { // the event queue reaches its size
        fake.PlayNext();
        Deliver();
    }

    const long allocations = Allocations();
    const long frees = Frees();
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(fake.PlayNext());
        Deliver();
        if (i % 50 == 10) {
            out.SetPaused(true);
            out.SetPaused(false);
            EXPECT_GE(out.ElapsedTime(), 0.0);
        }
        std::uint64_t played = 0;
        ASSERT_TRUE(out.PlayedFrame(played));
        if (tapped) {
            EXPECT_EQ(tap.Copy(played, 2048, heard.data()), 2048u);
        }
    }
    EXPECT_EQ(allocations, Allocations()) << "allocations while buffers circulate";
    EXPECT_EQ(frees, Frees()) << "frees while buffers circulate";
    EXPECT_EQ(508, out.ProcessedBuffers);
    EXPECT_TRUE(out.Active);
    EXPECT_EQ(tap.Written(), tapped ? 512u * 1024 : 0u);
    out.StopAtOnce();
    Deliver();
    EXPECT_EQ(1, stops);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTap, NoAllocationWhileCirculating, ::testing::Bool());

TEST(FailedMemory, MissingHeaderMemoryFailsTheStartWithoutTouchingTheDevice) {
    FakeWaveOut fake;
    FailAllocationOfSize(sizeof(WaveHeader), 1); // the second header
    TAudioOut out(fake);
    ASSERT_FALSE(FailurePending()) << "the armed failure did not happen";
    EXPECT_EQ("Error allocating wave header memory", out.ErrorMessage.toStdString());
    out.OnFillBuffer = [](std::uint8_t*, std::int32_t&) { return true; };
    out.SetBufferSize(4096); // buffers come, headers stay missing
    EXPECT_FALSE(out.Start());
    EXPECT_EQ("Error allocating wave header memory", out.ErrorMessage.toStdString());
    EXPECT_EQ(0, fake.CallCount(FakeWaveOut::Call::Open));
}

TEST(FailedMemory, MissingBufferMemoryFailsTheStartUntilASizeIsAssignedAgain) {
    FakeWaveOut fake;
    TAudioOut out(fake);
    out.OnFillBuffer = [](std::uint8_t*, std::int32_t&) { return true; };
    FailAllocationOfSize(12344, 2); // the third buffer
    out.SetBufferSize(12344);
    ASSERT_FALSE(FailurePending()) << "the armed failure did not happen";
    EXPECT_EQ("Error allocating wave buffer memory", out.ErrorMessage.toStdString());
    EXPECT_FALSE(out.Start());
    EXPECT_EQ(0, fake.CallCount(FakeWaveOut::Call::Open));
    out.SetBufferSize(12344);
    EXPECT_TRUE(out.Start());
    out.StopAtOnce();
    Deliver();
}

} // namespace
} // namespace orvane

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
