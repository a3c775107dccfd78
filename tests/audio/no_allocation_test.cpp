// Nothing is allocated or freed while buffers circulate, and failed header or
// buffer memory makes a start fail without touching the device. This binary
// replaces malloc and its kin to count (and, on demand, fail) every
// allocation of the process, C++ ones included.
#include "audio/AudioIO.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "platform/fake_wave_out.h"

#include <QCoreApplication>
#include <atomic>
#include <cstddef>
#include <gtest/gtest.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<long> gAllocations{0};
std::atomic<long> gFrees{0};
// Fail allocations of exactly this size once `gFailSkip` more have passed.
std::atomic<std::size_t> gFailSize{0};
std::atomic<int> gFailSkip{0};

bool ShouldFail(std::size_t size) {
    if (size == 0 || gFailSize.load(std::memory_order_relaxed) != size) {
        return false;
    }
    if (gFailSkip.fetch_sub(1) > 0) {
        return false;
    }
    gFailSize = 0;
    return true;
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return ShouldFail(size) ? nullptr : __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}

extern "C" void free(void* block) {
    if (block) {
        gFrees.fetch_add(1, std::memory_order_relaxed);
    }
    __libc_free(block);
}

namespace orvane {
namespace {

void Deliver() {
    for (int generation = 0; generation < 8; ++generation) {
        QCoreApplication::sendPostedEvents();
    }
}

TEST(NoAllocation, TheCountingHookSeesCppAllocations) {
    const long before = gAllocations;
    const long freed = gFrees;
    void* p = ::operator new(16); // a direct call: never optimised away
    ::operator delete(p);
    EXPECT_EQ(before + 1, gAllocations.load());
    EXPECT_EQ(freed + 1, gFrees.load());
}

TEST(NoAllocation, WhileBuffersCirculateNothingIsAllocatedOrFreed) {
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
    ASSERT_TRUE(out.Start());
    Deliver();
    for (int i = 0; i < 8; ++i) { // the event queue reaches its size
        fake.PlayNext();
        Deliver();
    }

    const long allocations = gAllocations;
    const long frees = gFrees;
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(fake.PlayNext());
        Deliver();
        if (i % 50 == 10) {
            out.SetPaused(true);
            out.SetPaused(false);
            EXPECT_GE(out.ElapsedTime(), 0.0);
        }
    }
    EXPECT_EQ(allocations, gAllocations.load()) << "allocations while buffers circulate";
    EXPECT_EQ(frees, gFrees.load()) << "frees while buffers circulate";
    EXPECT_EQ(508, out.ProcessedBuffers);
    EXPECT_TRUE(out.Active);
    out.StopAtOnce();
    Deliver();
    EXPECT_EQ(1, stops);
}

TEST(FailedMemory, MissingHeaderMemoryFailsTheStartWithoutTouchingTheDevice) {
    FakeWaveOut fake;
    gFailSkip = 1; // the second header
    gFailSize = sizeof(WaveHeader);
    TAudioOut out(fake);
    ASSERT_EQ(0u, gFailSize.load()) << "the armed failure did not happen";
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
    gFailSkip = 2; // the third buffer
    gFailSize = 12344;
    out.SetBufferSize(12344);
    ASSERT_EQ(0u, gFailSize.load()) << "the armed failure did not happen";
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
