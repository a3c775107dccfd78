// SPDX-License-Identifier: GPL-3.0-or-later
// The component's stream against the scripted device.
#include "audio/wave_event.h"
#include "audio_fixture.h"

#include <QObject>
#include <stdexcept>

namespace orvane::test {
namespace {

using Streaming = AudioOutFixture;
using Calls = std::vector<FakeWaveOut::Call>;

// The whole start sequence: open, prepare all four headers, ask the owner for four fills, then
// write. The device's notifications are queued as events, so the log stays empty until Deliver
// runs them.
TEST_F(Streaming, StartOpensFillsEveryBufferAndWritesThemInOrder) {
    out->SetWaveDevice(1);
    ASSERT_TRUE(out->Start());
    EXPECT_EQ(Calls({Call::Open, Call::PrepareHeader, Call::PrepareHeader, Call::PrepareHeader,
                     Call::PrepareHeader, Call::Write, Call::Write, Call::Write, Call::Write}),
              fake.Calls());
    EXPECT_EQ(1u, fake.LastDeviceId());
    EXPECT_EQ(2, fake.LastFormat().channels);
    EXPECT_EQ(22050u, fake.LastFormat().samplesPerSec);
    // 22050 frames per second of 4 bytes each.
    EXPECT_EQ(88200u, fake.LastFormat().avgBytesPerSec);
    EXPECT_EQ(std::vector<std::int32_t>(4, 1024), sizesAsked);
    EXPECT_TRUE(out->Active);
    EXPECT_EQ(4, out->FilledBuffers);
    EXPECT_EQ(4, out->QueuedBuffers);
    EXPECT_EQ(0, out->ProcessedBuffers);
    EXPECT_TRUE(log.empty()) << "OnStart comes after Start has returned";
    Deliver();
    EXPECT_EQ(std::vector<std::string>{"start"}, log);
    EXPECT_EQ(out->CallBackWindow(), senders.at(0));
}

// Each round returns one buffer and lets the component refill and write it. The counters keep
// queued equal to filled minus processed: 4 at the start plus 10 refills make 14 filled, less 10
// processed leaves 4.
TEST_F(Streaming, EveryReturnedBufferIsRefilledAndRequeuedInRingOrder) {
    ASSERT_TRUE(out->Start());
    Deliver();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(fake.PlayNext());
        Deliver();
    }
    // The numbers run past the four slots, so they identify fills and show that none was lost,
    // repeated or played out of turn.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), played);
    EXPECT_EQ(14, out->FilledBuffers);
    EXPECT_EQ(10, out->ProcessedBuffers);
    EXPECT_EQ(4, out->QueuedBuffers);
    EXPECT_EQ(4, fake.QueuedCount());
    EXPECT_TRUE(out->Active);
}

// A second start must be refused before it touches anything. Still 4 fills and 4 queued buffers
// show that the owner was not asked again and that the running ring was not disturbed.
TEST_F(Streaming, StartWhileOpenFailsAndLeavesTheStreamAlone) {
    ASSERT_TRUE(out->Start());
    Deliver();
    // Drops the calls of the first start, so that an empty list below speaks for the second one.
    fake.ClearCalls();
    EXPECT_FALSE(out->Start());
    EXPECT_EQ("Wave output device is already open", out->ErrorMessage.toStdString());
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_TRUE(out->Active);
    EXPECT_EQ(4, fills);
    EXPECT_EQ(4, fake.QueuedCount());
}

// The device is opened before the missing fill is noticed, then closed again. That open and close
// raise the start and stop events even though Start returns false; a failed open, by contrast,
// raises neither.
TEST_F(Streaming, WithoutFillHandlerStartFailsAndStillRaisesStartThenStop) {
    out->OnFillBuffer = nullptr;
    EXPECT_FALSE(out->Start());
    EXPECT_EQ("There must be at least one filled buffer", out->ErrorMessage.toStdString());
    EXPECT_FALSE(out->Active);
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_EQ(0, fake.OpenStreams());
    EXPECT_EQ(0, fake.CallCount(Call::Write));
    Deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
}

// The fourth fill returns false, so 3 buffers count as filled while all 4 are written. The device
// can thus hold one buffer more than the counters know of, which matters when the stream is
// closed.
TEST_F(Streaming, ASlotNotFilledAtTheStartIsPlayedAnyway) {
    fill = [](int n, std::uint8_t*, std::int32_t&) { return n < 3; };
    ASSERT_TRUE(out->Start());
    EXPECT_EQ(3, out->FilledBuffers);
    EXPECT_EQ(4, fake.CallCount(Call::Write));
    Deliver();
    EXPECT_EQ(4, fake.PlayAll());
    Deliver();
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), played);
}

// The size is passed by reference and the owner may lower it. The return value decides whether the
// buffer counts as filled, not the size, so an empty buffer still takes its turn in the ring.
TEST_F(Streaming, SizeLoweredToZeroIsAnEmptyBufferCountedAsFilled) {
    fill = [](int n, std::uint8_t*, std::int32_t& size) {
        if (n == 1) {
            size = 0;
        }
        return true;
    };
    ASSERT_TRUE(out->Start());
    EXPECT_EQ(4, out->FilledBuffers);
    Deliver();
    fake.PlayAll();
    EXPECT_EQ(0u, playedLengths.at(1));
    EXPECT_EQ(1024u, playedLengths.at(0));
}

// The size that comes back is limited to the block before it goes into the header: 1048576 becomes
// 1024, and -8 becomes 0. Without the upper limit the device would read past the block; a negative
// value would turn into a huge unsigned length.
TEST_F(Streaming, ASizeRaisedOrNegativeNeverReachesTheDevice) {
    fill = [](int n, std::uint8_t*, std::int32_t& size) {
        size = n == 0 ? 1 << 20 : -8;
        return true;
    };
    ASSERT_TRUE(out->Start());
    Deliver();
    fake.PlayNext();
    fake.PlayNext();
    EXPECT_EQ((std::vector<std::uint32_t>{1024u, 0u}), playedLengths);
}

// An exception from the owner's handler must not escape from Start or from the event handling. It
// is treated like a false return, with its text kept in place of the general message about missing
// buffers. A failed first fill fails the start, although the later calls here would return true.
TEST_F(Streaming, AFillThatRaisesCountsAsNotFilledAndItsTextIsKept) {
    fill = [](int n, std::uint8_t*, std::int32_t&) -> bool {
        if (n == 0) {
            throw std::runtime_error("Floating point overflow");
        }
        return true;
    };
    EXPECT_FALSE(out->Start());
    EXPECT_EQ("Floating point overflow", out->ErrorMessage.toStdString());
    EXPECT_EQ(0, fake.OpenStreams());
    Deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);

    // While streaming: that buffer is not requeued, the stream goes on.
    log.clear();
    // Restarts the numbering, so that the new start uses fills 0 to 3 and number 4 is the first
    // refill.
    fills = 0;
    fill = [](int n, std::uint8_t*, std::int32_t&) -> bool {
        if (n == 4) { // the first refill
            throw std::runtime_error("Invalid floating point operation");
        }
        return true;
    };
    ASSERT_TRUE(out->Start());
    Deliver();
    fake.PlayNext();
    Deliver();
    EXPECT_EQ("Invalid floating point operation", out->ErrorMessage.toStdString());
    // One of four buffers came back and was not written again.
    EXPECT_EQ(3, fake.QueuedCount());
    EXPECT_TRUE(out->Active);
    fake.PlayNext();
    Deliver();
    // The second return takes the queue from 3 to 2 and its refill back to 3. The stream runs on
    // with one buffer fewer.
    EXPECT_EQ(3, fake.QueuedCount()) << "the next fill is queued again";
}

// A pause set while idle is remembered and applied during Start. The ten calls are one open, four
// prepares, the pause at index 5 and four writes from index 6. Pausing after the first write would
// let the beginning be heard.
TEST_F(Streaming, PausedBeforeStartPausesTheDeviceBeforeTheFirstWrite) {
    out->SetPaused(true);
    EXPECT_TRUE(fake.Calls().empty()) << "pausing while idle calls no device function";
    ASSERT_TRUE(out->Start());
    EXPECT_EQ(4, fills) << "the owner is asked for every slot anyway";
    const auto& calls = fake.Calls();
    ASSERT_EQ(10u, calls.size());
    EXPECT_EQ(Call::Pause, calls[5]);
    EXPECT_EQ(Call::Write, calls[6]);
    Deliver();
    EXPECT_FALSE(fake.PlayNext()) << "nothing plays while paused";
    out->SetPaused(false);
    EXPECT_EQ(1, fake.CallCount(Call::Restart));
    EXPECT_TRUE(fake.PlayNext());
}

// The pause must not outlive the stream: a flag left set would make the next start begin paused,
// since a pause set while idle is applied there.
TEST_F(Streaming, PauseAndResumeWhileActiveAndEveryCloseClearsPaused) {
    ASSERT_TRUE(out->Start());
    Deliver();
    out->SetPaused(true);
    EXPECT_TRUE(fake.IsPaused(out->WaveHandle));
    out->SetPaused(false);
    EXPECT_FALSE(fake.IsPaused(out->WaveHandle));
    out->SetPaused(true);
    out->StopAtOnce();
    EXPECT_FALSE(out->Paused());
}

// Reset comes first because it makes the device give back its queued buffers; a header still
// queued cannot be unprepared, and a device with queued buffers refuses to close. The component is
// inactive at once, but the notifications of these returns are still waiting and are counted
// later. With 5 filled and 1 processed, four late returns bring the counters level.
TEST_F(Streaming, StopAtOnceResetsAndClosesAndLateNotificationsDrainTheCounters) {
    ASSERT_TRUE(out->Start());
    Deliver();
    fake.PlayNext();
    Deliver(); // slot 0 refilled: 5 filled, 1 processed
    fake.ClearCalls();
    const int fillsBefore = fills;
    out->StopAtOnce();
    EXPECT_FALSE(out->Active);
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_EQ(Calls({Call::Reset, Call::UnprepareHeader, Call::UnprepareHeader,
                     Call::UnprepareHeader, Call::UnprepareHeader, Call::Close}),
              fake.Calls());

    // Watch the component as each late notification arrives.
    struct Watch : QObject {
        TAudioOut* out = nullptr;
        std::vector<std::pair<bool, int>> seen; // Active and ProcessedBuffers before each
        // An event filter runs before the receiver handles the event, so each recorded pair is the
        // state left by the notification before it. Returning false lets the event go on to the
        // component.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == WaveEvent::Type()) {
                seen.emplace_back(out->Active, out->ProcessedBuffers);
            }
            return false;
        }
    } watch;
    watch.out = out.get();
    // The filter goes on the callback object because that is where the device's notifications are
    // posted.
    out->CallBackWindow()->installEventFilter(&watch);
    fake.ClearCalls();
    Deliver();
    // Four returned buffers, then the close.
    ASSERT_EQ(5u, watch.seen.size());
    // The first return finds the stream stopped with 1 processed. Counting it leaves 3 buffers
    // out, so the component shows itself active until the fourth return makes 5 of 5. The close
    // event therefore finds it inactive again.
    EXPECT_EQ((std::pair{false, 1}), watch.seen[0]);
    EXPECT_EQ((std::pair{true, 2}), watch.seen[1]) << "active again while buffers are counted";
    EXPECT_EQ((std::pair{true, 3}), watch.seen[2]);
    EXPECT_EQ((std::pair{true, 4}), watch.seen[3]);
    EXPECT_EQ((std::pair{false, 5}), watch.seen[4]);
    EXPECT_EQ(5, out->ProcessedBuffers);
    EXPECT_EQ(0, out->QueuedBuffers);
    EXPECT_FALSE(out->Active);
    EXPECT_EQ(fillsBefore, fills) << "nothing is asked for after the stop";
    EXPECT_TRUE(fake.Calls().empty()) << "the closed device is not called again";
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
}

// Fills 0 to 5 succeed: four at the start and two refills. A false return does not stop the
// asking, so the four later notifications bring four more refusals, 10 calls in all. The device is
// closed when the sixth and last filled buffer comes back, not at the first refusal.
TEST_F(Streaming, OwnerReturningFalseEndsTheStreamAfterEveryFilledBufferHasPlayed) {
    fill = [](int n, std::uint8_t*, std::int32_t&) { return n < 6; };
    ASSERT_TRUE(out->Start());
    Deliver();
    int rounds = 0;
    while (fake.PlayNext()) {
        Deliver();
        ++rounds;
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), played);
    // Asked at every notification while it lasted: 4 at the start, then 6.
    EXPECT_EQ(10, fills);
    EXPECT_EQ(6, rounds);
    EXPECT_FALSE(out->Active);
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_EQ(0, fake.OpenStreams());
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
    EXPECT_EQ(6, out->FilledBuffers);
    EXPECT_EQ(6, out->ProcessedBuffers);
    EXPECT_EQ(0, out->QueuedBuffers);
}

// Unlike an owner that returns false, a graceful stop ends the asking altogether: fills stays at
// 4. The component remains active until the last queued buffer has been played and its return
// handled.
TEST_F(Streaming, StopGracefullyAsksForNothingMoreAndPlaysOut) {
    ASSERT_TRUE(out->Start());
    Deliver();
    out->StopGracefully();
    EXPECT_TRUE(out->Active);
    EXPECT_EQ(4, fake.PlayAll());
    Deliver();
    EXPECT_EQ(4, fills);
    EXPECT_FALSE(out->Active);
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
}

// With no stream there is nothing to end, so neither stop may call the device or raise a stop
// event.
TEST_F(Streaming, StopsOnAnIdleComponentDoNothing) {
    out->StopAtOnce();
    out->StopGracefully();
    EXPECT_TRUE(fake.Calls().empty());
    Deliver();
    EXPECT_TRUE(log.empty());
}

// Time comes from the device's position, not from the buffers handed over. Ten buffers of 17640
// bytes, at 4 bytes a frame, are 44100 frames; divided by 22050 per second that is 2 seconds.
TEST_F(Streaming, ElapsedTimeIsZeroWhileIdleAndCountsPlayedFrames) {
    EXPECT_EQ(0.0, out->ElapsedTime());
    // Set before Start, because a running stream keeps the size it began with.
    out->SetBufferSize(17640); // 4410 frames
    ASSERT_TRUE(out->Start());
    Deliver();
    for (int i = 0; i < 10; ++i) {
        fake.PlayNext();
        Deliver();
    }
    EXPECT_EQ(2.0, out->ElapsedTime()); // 44100 frames at 22050
    // A position that cannot be read gives 0, the same answer as an idle component, so a caller
    // cannot tell the two apart by this value alone.
    fake.FailNext(Call::GetPosition);
    EXPECT_EQ(0.0, out->ElapsedTime());
    out->StopAtOnce();
    EXPECT_EQ(0.0, out->ElapsedTime());
}

// A slot that was not filled at the start is still queued when the counted buffers are back. The
// component gives up its stream, but the device refuses to close while it holds that buffer. The
// stop event waits for the real close.
TEST_F(Streaming, ACloseRefusedForAQueuedBufferEndsAtThatBuffersReturn) {
    // An ASSERT inside a helper ends only the helper, so the wrapper is needed to end the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(PlayTheFilledBuffersOfAToneShorterThanTheRing());
    // Counted buffers are back, so the component closed; the device refused.
    EXPECT_FALSE(out->Active);
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_EQ(1, fake.OpenStreams());
    EXPECT_EQ(1, fake.QueuedCount());
    EXPECT_EQ(std::vector<std::string>{"start"}, log);

    // A start now would rebind headers the device still holds: refused.
    fake.ClearCalls();
    EXPECT_FALSE(out->Start());
    EXPECT_EQ("Wave output device is already open", out->ErrorMessage.toStdString());
    EXPECT_TRUE(fake.Calls().empty());

    // The leftover buffer comes back, its notification makes the component close again, and this
    // time nothing is queued.
    EXPECT_TRUE(fake.PlayNext());
    Deliver();
    // The return is counted although the buffer never counted as filled, so the difference goes
    // one below zero. Code that reads this counter must not expect it to stop at 0.
    EXPECT_EQ(-1, out->QueuedBuffers);
    EXPECT_EQ(0, fake.OpenStreams());
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);

    fill = nullptr;
    // With the close done, the component starts again as usual.
    EXPECT_TRUE(out->Start());
    Deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "stop", "start"}), log);
}

// The first stream's four returns and its close are still pending when the second begins. Counting
// them would make the new stream look played out while its own 4 buffers are queued. They are told
// apart by the callback object they were sent to, and each stream has its own.
TEST_F(Streaming, NotificationsOfAnEarlierStreamAreNotCountedAgainstANewOne) {
    ASSERT_TRUE(out->Start());
    out->StopAtOnce(); // four returns and a close, not yet handled
    ASSERT_TRUE(out->Start());
    Deliver();
    EXPECT_EQ(0, out->ProcessedBuffers);
    EXPECT_EQ(4, out->QueuedBuffers);
    EXPECT_TRUE(out->Active);
    // Each stream raises its own start and stop, in the order they happened.
    EXPECT_EQ((std::vector<std::string>{"start", "stop", "start"}), log);
    // The senders run parallel to the log: entry 0 is the first stream's start, entry 2 the
    // second's.
    EXPECT_NE(senders[0], senders[2]);
    fake.PlayNext();
    Deliver();
    EXPECT_EQ(1, out->ProcessedBuffers);
    EXPECT_EQ(4, out->QueuedBuffers);
}

// The refill is requested, so fills reaches 5, but its write fails and it is taken out of the
// count again: 4 filled less 1 processed leaves 3. From then on nothing more is asked for. The
// three buffers already queued still play, and the return of the last one closes the device.
TEST_F(Streaming, AWriteFailingWhileStreamingDrainsAndEndsWithAReason) {
    ASSERT_TRUE(out->Start());
    Deliver();
    fake.FailNext(Call::Write, wave_result::NoMemory);
    fake.PlayNext();
    Deliver();
    EXPECT_EQ(fake.ErrorText(wave_result::NoMemory), out->ErrorMessage.toStdString());
    EXPECT_EQ(4, out->FilledBuffers) << "the buffer that never reached the device is not counted";
    EXPECT_EQ(3, out->QueuedBuffers);
    EXPECT_TRUE(out->Active);
    EXPECT_EQ(3, fake.PlayAll());
    Deliver();
    EXPECT_FALSE(out->Active);
    EXPECT_EQ(0, out->QueuedBuffers);
    EXPECT_EQ(0, fake.OpenStreams());
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
    EXPECT_EQ(5, fills);
}

// With no buffer accepted, no return would ever come to end the stream, so Start has to close the
// device itself and report failure.
TEST_F(Streaming, TheFirstWriteFailingFailsTheStart) {
    fake.FailNext(Call::Write, wave_result::Error);
    EXPECT_FALSE(out->Start());
    EXPECT_EQ(fake.ErrorText(wave_result::Error), out->ErrorMessage.toStdString());
    EXPECT_EQ(0, fake.OpenStreams());
    EXPECT_FALSE(out->Active);
    Deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
}

// All four fills are requested before the first write, hence 4 fills but 3 attempted writes and 2
// counted buffers. Start reports success because accepted buffers will play, so the reason has to
// be read from ErrorMessage despite the true result.
TEST_F(Streaming, ALaterWriteFailingDuringTheStartDrainsWhatWasWritten) {
    fake.FailNext(Call::Write, wave_result::Error, 1, 2); // the third write fails
    ASSERT_TRUE(out->Start()) << "the first buffer was accepted";
    EXPECT_EQ(fake.ErrorText(wave_result::Error), out->ErrorMessage.toStdString());
    EXPECT_EQ(3, fake.CallCount(Call::Write)) << "nothing is written after the failure";
    EXPECT_EQ(2, out->FilledBuffers);
    EXPECT_EQ(2, out->QueuedBuffers);
    Deliver();
    EXPECT_EQ(2, fake.PlayAll());
    Deliver();
    EXPECT_EQ((std::vector<int>{0, 1}), played);
    EXPECT_EQ(4, fills);
    EXPECT_FALSE(out->Active);
    EXPECT_EQ(0, fake.OpenStreams());
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
}

// A failed open leaves nothing to undo: no fill is requested and no event is raised. The failure
// is used up by this one call, so the last Start shows that the component is still usable.
TEST_F(Streaming, FailedOpenLeavesTheDeviceClosedAndRaisesNothing) {
    fake.FailNext(Call::Open, wave_result::Allocated);
    EXPECT_FALSE(out->Start());
    EXPECT_EQ(fake.ErrorText(wave_result::Allocated), out->ErrorMessage.toStdString());
    EXPECT_EQ(0, fills);
    EXPECT_FALSE(out->DeviceOpen());
    Deliver();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(out->Start());
}

// The headers are prepared before the owner is asked, so fills stays at 0. The device had been
// opened, so its close raises both events.
TEST_F(Streaming, FailedHeaderPreparationClosesTheDevice) {
    fake.FailNext(Call::PrepareHeader, wave_result::NoMemory);
    EXPECT_FALSE(out->Start());
    EXPECT_EQ(fake.ErrorText(wave_result::NoMemory), out->ErrorMessage.toStdString());
    EXPECT_EQ(0, fills);
    EXPECT_EQ(0, fake.OpenStreams());
    Deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
}

// The destructor has to reset and close the device, because the device reads memory that the
// component owns. The stop event is not raised: its notification arrives when the component is
// gone.
TEST_F(Streaming, DestroyingAnActiveComponentStopsTheDeviceFirst) {
    ASSERT_TRUE(out->Start());
    Deliver();
    fake.ClearCalls();
    out.reset();
    EXPECT_EQ(1, fake.CallCount(Call::Reset));
    EXPECT_EQ(1, fake.CallCount(Call::Close));
    EXPECT_EQ(0, fake.OpenStreams());
    Deliver(); // late notifications find no component
    EXPECT_EQ(std::vector<std::string>{"start"}, log);
}

// The component has already given up this stream, yet its destructor must still end the device's
// hold on the last buffer. Delivering afterwards checks that the pending notifications do no harm
// without their receiver.
TEST_F(Streaming, DestroyingAfterARefusedCloseEndsTheLingeringBuffer) {
    ASSERT_NO_FATAL_FAILURE(PlayTheFilledBuffersOfAToneShorterThanTheRing());
    ASSERT_EQ(1, fake.OpenStreams());
    out.reset();
    EXPECT_EQ(0, fake.OpenStreams());
    Deliver();
}

// From the second round on, a start happens while the stream before it still has notifications
// waiting. Its callback object must live until they are handled and be deleted after that;
// otherwise events would be lost or objects would pile up.
TEST_F(Streaming, TheCallbackObjectOfAFinishedStreamIsReleased) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(out->Start());
        if (i % 2 == 0) {
            Deliver(); // and sometimes a new start before the last stream's close is handled
        }
        out->StopAtOnce();
    }
    Deliver();
    // Deferred deletions normally wait for a running event loop to regain control. No loop runs
    // here, so they are sent explicitly before the objects are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(1, out->findChildren<TCallBackWinOut*>().size()) << "only the latest is kept";
    EXPECT_EQ(20u * 2, log.size()) << "every stream raised its start and its stop";
}

// The property changes at once, but the ring in use keeps its blocks and their 1024 bytes, because
// the device may be reading them. Swapping them during the stream would pull memory away from it.
TEST_F(Streaming, BufferSizeAssignedDuringAStreamTakesEffectAtTheNextStart) {
    ASSERT_TRUE(out->Start());
    Deliver();
    out->SetBufferSize(2048);
    EXPECT_EQ(2048, out->BufferSize());
    fake.PlayNext(); // the device still reads the old blocks
    Deliver();
    EXPECT_EQ(1024u, playedLengths.at(0));
    EXPECT_EQ(1024, sizesAsked.back()) << "the running ring keeps its size";
    out->StopAtOnce();
    Deliver();
    ASSERT_TRUE(out->Start());
    // The fills take place inside Start, so the new size shows before any event is delivered.
    EXPECT_EQ(2048, sizesAsked.back());
    Deliver();
    fake.PlayNext();
    EXPECT_EQ(2048u, playedLengths.back());
}

// A device that stops answering, whichever call finds out: the stream ends at
// once with the reason, OnStop follows as after a close, the blocks the
// device may still read stay allocated, and the next start plays on fresh ones.
struct SilentDeviceCase {
    // Becomes the last part of the test's name, so it must consist of letters, digits or
    // underscores.
    const char* name;
    FakeWaveOut::Call call;
    // Makes the component issue the call. In the write case only the fake acts: a buffer is
    // returned, and the write follows when the notification is delivered and the refill sent.
    std::function<void(TAudioOut&, FakeWaveOut&)> trigger;
};

// The fixture is already a test class, so only the parameter interface is added. TestWithParam
// would bring in a second test base.
class DeviceNotAnswering : public AudioOutFixture,
                           public ::testing::WithParamInterface<SilentDeviceCase> {};

INSTANTIATE_TEST_SUITE_P(
    EveryCallThatWaits, DeviceNotAnswering,
    ::testing::Values(SilentDeviceCase{"Reset", FakeWaveOut::Call::Reset,
                                       [](TAudioOut& out, FakeWaveOut&) { out.StopAtOnce(); }},
                      SilentDeviceCase{"Close", FakeWaveOut::Call::Close,
                                       [](TAudioOut& out, FakeWaveOut&) { out.StopAtOnce(); }},
                      SilentDeviceCase{"Pause", FakeWaveOut::Call::Pause,
                                       [](TAudioOut& out, FakeWaveOut&) { out.SetPaused(true); }},
                      SilentDeviceCase{
                          "GetPosition", FakeWaveOut::Call::GetPosition,
                          [](TAudioOut& out, FakeWaveOut&) { EXPECT_EQ(0.0, out.ElapsedTime()); }},
                      SilentDeviceCase{"Write", FakeWaveOut::Call::Write,
                                       [](TAudioOut&, FakeWaveOut& fake) { fake.PlayNext(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(DeviceNotAnswering, EndsTheStreamWithTheReasonAndStartsAgainOnFreshBlocks) {
    const std::uint8_t* firstBlock = nullptr;
    const std::uint8_t* lastBlock = nullptr;
    // Records the blocks as the device sees them, the only view of the component's memory that the
    // test has.
    fake.OnPlay = [&](const WaveHeader& h) {
        if (!firstBlock)
            firstBlock = h.data;
        lastBlock = h.data;
    };
    ASSERT_TRUE(out->Start());
    Deliver();
    fake.PlayNext(); // the device has read the first block
    Deliver();
    ASSERT_NE(nullptr, firstBlock);
    // Taken after slot 0 has been refilled, so the byte is not expected to change again before the
    // comparison below.
    const std::uint8_t firstFill = firstBlock[0];

    fake.FailNext(GetParam().call, wave_result::NoResponse);
    GetParam().trigger(*out, fake);
    Deliver(); // a refill meets the device first here

    EXPECT_EQ("The audio device did not respond.", out->ErrorMessage.toStdString());
    EXPECT_FALSE(out->Active);
    EXPECT_FALSE(out->DeviceOpen());
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
    // Read, not freed: a device stuck in a read of it must find it there.
    EXPECT_EQ(firstFill, firstBlock[0]);

    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    Deliver();
    ASSERT_TRUE(fake.PlayNext());
    // The old block is still allocated, so the new ring cannot have received the same address by
    // chance. Equal pointers would mean real reuse.
    EXPECT_NE(firstBlock, lastBlock) << "the retired block is not used again";
    out->StopAtOnce();
    Deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "stop", "start", "stop"}), log);
}

// A buffer the device returned just before it stopped answering: its
// notification arrives after the stream was given up and must not make the
// stream active again, or the owner could never start another.
TEST_F(Streaming, ABufferReturnedBeforeTheDeviceStoppedAnsweringLeavesTheStreamEnded) {
    ASSERT_TRUE(out->Start());
    Deliver();
    ASSERT_TRUE(fake.PlayNext()); // its notification is still on its way
    // The reset gets no answer, so the stream is abandoned instead of closed normally. After a
    // normal stop, late returns switch Active on while they are counted; here no further returns
    // would come to switch it off.
    fake.FailNext(Call::Reset, wave_result::NoResponse);
    out->StopAtOnce();
    Deliver();

    EXPECT_FALSE(out->Active);
    // One stop only: the late return must not end the stream a second time.
    EXPECT_EQ((std::vector<std::string>{"start", "stop"}), log);
    ASSERT_TRUE(out->Start()) << out->ErrorMessage.toStdString();
    out->StopAtOnce();
    Deliver();
    EXPECT_EQ((std::vector<std::string>{"start", "stop", "start", "stop"}), log);
}

} // namespace
} // namespace orvane::test
