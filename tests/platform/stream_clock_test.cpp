// SPDX-License-Identifier: GPL-3.0-or-later
// The stream clock on a simulated clock: each scenario is a list of steps (the
// client queues, the device takes frames, reports its position, runs dry,
// ...) at given moments, with what the clock must say after each step.
#include "platform/stream_clock.h"

#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// One frame a millisecond: frames and milliseconds read alike. The device
// holds 100 ms of its own, so a ring under 100 frames returns early.
constexpr std::uint32_t kRate = 1000;
constexpr std::int64_t kNoWake = -1;

enum class Act {
    Queue,    // the client queues a buffer of n frames
    Write,    // the device takes n more frames
    Report,   // the device reports n frames played; due buffers come back
    NoReport, // the device has no report now; due buffers come back
    Dry,      // the device ran dry; the last frame is heard n ms later
    Pause,
    Resume,
    Drop,  // the paused device dropped what it held (pause without a pause)
    Reset, // every buffer comes back, all goes back to 0
    Take,  // the device took the frames up to n over; due buffers come back
};

struct Step {
    int ms = 0; // the simulated clock
    Act act = Act::Report;
    std::uint64_t n = 0;
    // What the clock says after the step (unset: not checked).
    std::optional<std::uint64_t> played;
    std::optional<std::uint64_t> position;
    std::optional<int> returned;        // buffers back so far
    std::optional<std::int64_t> wakeUs; // kNoWake: none
    std::optional<bool> stalled;
    std::optional<std::uint64_t> taken;
    std::optional<std::int64_t> aheadMs;

    Step& Played(std::uint64_t v) { return played = v, *this; }
    Step& Position(std::uint64_t v) { return position = v, *this; }
    Step& Returned(int v) { return returned = v, *this; }
    Step& WakeUs(std::int64_t v) { return wakeUs = v, *this; }
    Step& Stalled(bool v) { return stalled = v, *this; }
    Step& Taken(std::uint64_t v) { return taken = v, *this; }
    Step& AheadMs(std::int64_t v) { return aheadMs = v, *this; }
};

Step At(int ms, Act act, std::uint64_t n = 0) {
    Step step;
    step.ms = ms;
    step.act = act;
    step.n = n;
    return step;
}

struct Scenario {
    const char* name;
    bool earlyReturn; // the device pauses by itself
    std::vector<Step> steps;
    int takeGraceMs = 0; // the device reports takes (ExpectTakes)
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

// The client's side: its queued buffers, as a stream keeps them.
class SimulatedStream {
public:
    SimulatedStream(bool earlyReturn, int takeGraceMs) {
        clock.AllowEarlyReturn(earlyReturn);
        clock.ExpectTakes(std::chrono::milliseconds(takeGraceMs));
    }

    void Do(const Step& step) {
        const ClockTime now = std::chrono::milliseconds(step.ms);
        switch (step.act) {
        case Act::Queue:
            ends.push_back(queuedEnd += step.n);
            clock.SawQueued(queuedEnd - startOfHead());
            clock.SetQueued(true, now);
            break;
        case Act::Write:
            clock.Wrote(step.n);
            break;
        case Act::Report:
        case Act::NoReport:
        case Act::Take:
            if (step.act == Act::Take) {
                clock.Took(step.n);
            } else {
                clock.Observe(step.act == Act::Report ? std::optional(step.n) : std::nullopt, now);
            }
            while (!ends.empty() && clock.HeadDue(*Head())) {
                returnedStart = ends.front();
                ends.pop_front();
                ++returned;
            }
            clock.SetQueued(!ends.empty(), now);
            break;
        case Act::Dry:
            clock.RanDry(now + std::chrono::milliseconds(step.n));
            break;
        case Act::Pause:
            clock.Pause();
            break;
        case Act::Resume:
            clock.Resume(now);
            break;
        case Act::Drop:
            clock.DropForRewrite();
            break;
        case Act::Reset:
            returned += static_cast<int>(ends.size());
            ends.clear();
            queuedEnd = returnedStart = 0;
            clock.Reset(now);
            clock.SetQueued(false, now);
            break;
        }
    }

    std::optional<QueueHead> Head() const {
        if (ends.empty()) {
            return std::nullopt;
        }
        return QueueHead{ends.front(), ends.size() > 1};
    }

    std::uint64_t startOfHead() const { return returnedStart; }

    StreamClock clock{kRate};
    std::deque<std::uint64_t> ends;
    std::uint64_t queuedEnd = 0;
    std::uint64_t returnedStart = 0;
    int returned = 0;
};

class StreamClockScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(StreamClockScenario, SaysAfterEachStepWhatTheStreamExpects) {
    SimulatedStream stream(GetParam().earlyReturn, GetParam().takeGraceMs);
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++) + " at " + std::to_string(step.ms) + " ms");
        stream.Do(step);
        const StreamClock& clock = stream.clock;
        if (step.played) {
            EXPECT_EQ(*step.played, clock.Played());
        }
        if (step.position) {
            EXPECT_EQ(*step.position, clock.Position());
        }
        if (step.returned) {
            EXPECT_EQ(*step.returned, stream.returned);
        }
        if (step.wakeUs) {
            const std::optional<ClockTime> wake = clock.WakeAt(stream.Head());
            const std::int64_t us =
                wake ? std::chrono::duration_cast<std::chrono::microseconds>(*wake).count()
                     : kNoWake;
            EXPECT_EQ(*step.wakeUs, us);
        }
        if (step.stalled) {
            EXPECT_EQ(*step.stalled, clock.Stalled(std::chrono::milliseconds(step.ms)));
        }
        if (step.taken) {
            EXPECT_EQ(*step.taken, clock.Taken());
        }
        if (step.aheadMs) {
            EXPECT_EQ(*step.aheadMs,
                      std::chrono::duration_cast<std::chrono::milliseconds>(clock.Ahead()).count());
        }
    }
}

// Four buffers of 50 frames queued and taken by the device at once (200
// frames: none comes back early), then `then`.
std::vector<Step> RingOf4x50Written(std::vector<Step> then) {
    std::vector<Step> steps(4, At(0, Act::Queue, 50));
    steps.push_back(At(0, Act::Write, 200));
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
}

const Scenario kScenarios[] = {
    {"LongRingReturnsEachBufferWhenHeard", true,
     RingOf4x50Written({
         At(49, Act::Report, 49).Returned(0).WakeUs(50'200),
         At(50, Act::Report, 50).Returned(1).WakeUs(100'200),
         At(120, Act::Report, 120).Returned(2),
     })},
    // 2 x 20 frames: the device holds 60 more of its own, so a buffer with
    // a later one behind it is due at once; the last one only when heard.
    {"ShortRingReturnsEarlyButTheLastBufferOfASoundWhenHeard",
     true,
     {
         At(0, Act::Queue, 20),
         At(0, Act::Queue, 20),
         At(0, Act::Write, 40),
         At(0, Act::Report, 0).Returned(1),
         At(1, Act::Queue, 20),
         At(1, Act::Write, 20),
         At(2, Act::Report, 2).Returned(2).WakeUs(60'200),
         At(59, Act::Report, 59).Returned(2),
         At(60, Act::Report, 60).Returned(3).WakeUs(kNoWake),
     }},
    {"DeviceWithoutAPauseOfItsOwnReturnsNothingEarly",
     false,
     {
         At(0, Act::Queue, 20),
         At(0, Act::Queue, 20),
         At(0, Act::Write, 40),
         At(0, Act::Report, 0).Returned(0).WakeUs(20'200),
         At(5, Act::Take, 40).Returned(0),
         At(20, Act::Report, 20).Returned(1),
     }},
    {"BufferNotYetWrittenWholeStaysQueued",
     true,
     {
         At(0, Act::Queue, 150),
         At(0, Act::Write, 100),
         At(100, Act::Report, 100).Returned(0).WakeUs(1'100'000),
         At(100, Act::Write, 50),
         At(150, Act::Report, 150).Returned(1),
     }},
    {"PositionNeverBeyondWrittenNeverBackHeldWithoutReport",
     true,
     {
         At(0, Act::Queue, 200),
         At(0, Act::Write, 50),
         At(80, Act::Report, 80).Played(50),
         At(90, Act::Report, 30).Played(50),
         At(90, Act::Write, 150),
         At(100, Act::Report, 70).Played(70),
         At(110, Act::NoReport).Played(70).Position(70),
     }},
    // The owner is late: the device runs dry; a sound server's clock stops
    // short by its sink's latency (30 ms), after which the rest was heard.
    // Nothing queued while the owner is late is no stall.
    {"LateFillRunDryHeardAfterTheSinksLatency",
     true,
     {
         At(0, Act::Queue, 100),
         At(0, Act::Queue, 100),
         At(0, Act::Write, 200),
         At(100, Act::Report, 100).Returned(1),
         At(200, Act::Dry, 30),
         At(210, Act::Report, 170).Played(170).WakeUs(230'200),
         At(230, Act::Report, 170).Played(200).Returned(2).WakeUs(kNoWake),
         At(900, Act::Queue, 100).Stalled(false),
         At(900, Act::Write, 100),
         At(1899, Act::Report, 200).Played(200).Stalled(false),
         At(1900, Act::Report, 200).Returned(2).Stalled(true),
     }},
    // ALSA's underrun: everything written has played, heard at once; after
    // the recovery the position goes on from there.
    {"UnderrunAndRecovery",
     true,
     {
         At(0, Act::Queue, 100),
         At(0, Act::Queue, 100),
         At(0, Act::Write, 150),
         At(40, Act::Report, 40).Played(40),
         At(60, Act::Dry, 0),
         At(60, Act::NoReport).Played(150).Returned(1),
         At(61, Act::Write, 50),
         At(62, Act::Report, 150).Played(150),
         At(112, Act::Report, 200).Played(200).Returned(2),
     }},
    {"PauseHoldsThePositionAndTheStallWaitsForTheResume", true,
     RingOf4x50Written({
         At(70, Act::Report, 70).Returned(1),
         At(70, Act::Pause).Position(70),
         At(100, Act::Report, 120).Played(70).Position(70).Returned(1).WakeUs(kNoWake),
         At(2000, Act::NoReport).Stalled(false),
         At(2000, Act::Resume).Stalled(false),
         At(2030, Act::Report, 100).Played(100).Position(100).Returned(2),
         At(3029, Act::Report, 100).Stalled(false),
         At(3030, Act::Report, 100).Stalled(true),
     })},
    // Pause by drop and rewrite: the unplayed frames are written again; the
    // device then reports them all as played at once, but they leave in
    // real time from the resume.
    {"DropAndRewriteHoldsThePositionToRealTime", false,
     RingOf4x50Written({
         At(70, Act::Report, 70).Returned(1),
         At(70, Act::Pause),
         At(70, Act::Drop).Played(70).Position(70),
         At(80, Act::Write, 130),
         At(1000, Act::Resume),
         At(1000, Act::Report, 200).Played(70),
         At(1020, Act::Report, 200).Played(90).Returned(1),
         At(1030, Act::Report, 200).Played(100).Returned(2),
         At(1200, Act::Report, 200).Played(200).Returned(4),
     })},
    {"ResetStartsAgainAtZeroAndEndsThePause",
     true,
     {
         At(0, Act::Queue, 50),
         At(0, Act::Queue, 50),
         At(0, Act::Write, 100),
         At(30, Act::Report, 30).Played(30),
         At(35, Act::Pause),
         At(40, Act::Reset).Played(0).Position(0).Returned(2).WakeUs(kNoWake),
         At(40, Act::Queue, 50),
         At(40, Act::Write, 50),
         At(60, Act::Report, 20).Played(20).Position(20),
         At(90, Act::Report, 50).Played(50).Returned(3),
     }},
    // A position that jumps ahead is movement (once); one that stops is not.
    {"PositionThatJumpsThenStopsStallsAfterASecond", true,
     RingOf4x50Written({
         At(10, Act::Report, 10),
         At(500, Act::Report, 150).Played(150).Returned(3).WakeUs(550'200),
         At(1499, Act::Report, 150).Stalled(false),
         At(1500, Act::Report, 150).Returned(3).Stalled(true),
     })},
    // A sound server's sink takes frames over before they are heard: a
    // buffer it has taken whole comes back then while a later one is queued,
    // the last one only when heard. The wake for a buffer with a later one
    // behind it is the fallback for a take that is not reported, 20 ms late.
    {"TakenBufferComesBackWhileALaterOneIsQueued", true,
     RingOf4x50Written({
         At(0, Act::Report, 0).WakeUs(70'200).AheadMs(200),
         At(20, Act::Take, 49).Taken(49).Returned(0),
         At(20, Act::Take, 50).Returned(1),
         At(30, Act::Take, 200).Returned(3).WakeUs(200'200),
         At(40, Act::Report, 40).Returned(3).AheadMs(160),
         At(200, Act::Report, 200).Returned(4).WakeUs(kNoWake),
     }),
     20},
    {"TakenNeverBeyondWrittenNorBackAndGoneWithAReset",
     true,
     {
         At(0, Act::Queue, 100),
         At(0, Act::Queue, 100),
         At(0, Act::Write, 100),
         At(10, Act::Take, 300).Taken(100).Returned(1),
         At(20, Act::Take, 50).Taken(100),
         At(30, Act::Reset).Taken(0).Returned(2),
         At(30, Act::Queue, 50),
         At(30, Act::Queue, 50),
         At(30, Act::Write, 100),
         At(40, Act::Take, 40).Taken(40).Returned(2),
     },
     20},
    // 2 x 45 frames: the device holds 10 more of its own, so a head comes
    // back 10 frames early; a fallback wake later than that would eat into
    // the store, so it comes without the grace.
    {"ShortRingWakesWithoutTheTakeGrace",
     true,
     {
         At(0, Act::Queue, 45),
         At(0, Act::Queue, 45),
         At(0, Act::Write, 90),
         At(0, Act::Report, 0).Returned(0).WakeUs(35'200),
         At(35, Act::Report, 35).Returned(1),
     },
     20},
    // A device that takes nothing at all (a frozen sound server): nothing
    // is due, yet the stream wakes to find the stall.
    {"DeviceThatTakesNothingStallsAfterASecond",
     true,
     {
         At(5, Act::Queue, 50).WakeUs(1'005'000),
         At(5, Act::NoReport).Stalled(false),
         At(1004, Act::NoReport).Stalled(false),
         At(1005, Act::NoReport).Played(0).Stalled(true),
     }},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, StreamClockScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane
