// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/audio/stream_run.h"

#include "engine/buffer_fill.h"
#include "tests/support/allocation_counter.h"

#include <QCoreApplication>
#include <QTimer>
#include <thread>

namespace orvane::latency {

const char* NameOf(Backend b) {
    return b == Backend::Alsa ? "ALSA (through the server's ALSA plugin)"
                              : "sound server client library";
}

// Oscillator 0 keeps what FillStartupBank gives it; the changes to 1 and 2 have to follow that
// call, or it would write over them.
void LatencyBank(EngineState& state) {
    state.OscCount = 3;
    FillStartupBank(state.OscBank);
    state.OscBank[1].FreqInit = 300.0f;
    state.OscBank[1].FreqFinal = 3000.0f;
    state.OscBank[2].WaveIndex = 4; // pink noise
}

StreamRun RunStream(StampingService& service, EngineState& state, const Config& c, double seconds,
                    double lateMs) {
    StreamRun run;
    TAudioOut out(service);
    // Four bytes make a stereo 16-bit frame, so this is the expected number of buffers plus 64
    // spare: 10 s at 48000 Hz in 16384-byte buffers gives 117 + 64. Growing the vector inside the
    // callback would show up in the allocation count.
    run.doneTimes.reserve(static_cast<std::size_t>(seconds * c.rate * 4 / c.bufferBytes) + 64);
    run.filled.reserve(static_cast<std::size_t>((seconds + 2) * c.rate * 4) + c.bufferBytes * 8);
    int fills = 0;
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        // True for one fill only, the one reached after about two seconds of sound (index 23 at
        // 48000 Hz with 16384-byte buffers), because fills goes up right after.
        if (lateMs > 0 && fills == static_cast<int>(2.0 * c.rate * 4 / c.bufferBytes)) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(lateMs));
        }
        // The first c.buffers fills belong to the start and get no time; with 4 buffers the fifth
        // fill is the first one stamped.
        if (fills++ >= c.buffers) {
            run.doneTimes.push_back(Clock::now()); // a notification brought this fill
        }
        FillFrames(state, buffer, size, true);
        // FillFrames takes size by reference, so the copy uses the length it leaves behind.
        run.filled.insert(run.filled.end(), buffer, buffer + size);
        return true;
    };
    // Only this path sets ended, which tells a finished stream from one the giveUp timer cut off.
    out.OnStop = [&](QObject*) {
        run.ended = true;
        QCoreApplication::quit();
    };
    out.SetStereo(true);
    out.SetFrameRate(c.rate);
    out.SetNumBuffers(c.buffers);
    out.SetBufferSize(c.bufferBytes);

    const Usage before = ProcessUsage();
    if (!out.Start()) {
        run.error = "start failed: " + out.ErrorMessage.toStdString();
        return run;
    }
    // Timers of this run only: they die with it.
    long allocationsAtOneSecond = 0;
    std::size_t doneAtOneSecond = 0;
    QTimer settled;
    settled.setSingleShot(true);
    // Baseline for allocationsPerBuffer, so that what the start allocates stays out of the figure.
    QObject::connect(&settled, &QTimer::timeout, [&] {
        allocationsAtOneSecond = allocation_counter::Allocations();
        doneAtOneSecond = service.Stamps().size();
    });
    settled.start(1000);
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    QObject::connect(&stopTimer, &QTimer::timeout, [&] {
        run.threadsAtStop = ThreadsOf(0);
        run.stats = service.Statistics(out.WaveHandle);
        run.doneAtStats = service.Stamps().size();
        // Without a later notification, or in a run of a second or less, the figure stays at -1;
        // the test also keeps the divisor above zero.
        if (run.doneAtStats > doneAtOneSecond && seconds > 1) {
            run.allocationsPerBuffer =
                static_cast<double>(allocation_counter::Allocations() - allocationsAtOneSecond) /
                static_cast<double>(run.doneAtStats - doneAtOneSecond);
        }
        // This only asks for the stop: the event loop runs on until OnStop quits it.
        out.StopGracefully();
    });
    stopTimer.start(static_cast<int>(seconds * 1000));
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::quit(); });
    // Ten seconds of grace after the stop request, so a 5 s run gives up at 15 s.
    giveUp.start(static_cast<int>(seconds * 1000) + 10000);
    QCoreApplication::exec();
    giveUp.stop();
    const Usage after = ProcessUsage();
    run.process = {after.cpu - before.cpu, after.switches - before.switches};
    if (!run.ended) {
        std::uint32_t position = 0;
        service.GetPosition(out.WaveHandle, position);
        run.error = "the stream did not end: active " + std::to_string(out.Active) + ", filled " +
                    std::to_string(out.FilledBuffers) + ", processed " +
                    std::to_string(out.ProcessedBuffers) + ", played frames " +
                    std::to_string(position);
        out.StopAtOnce();
    }
    return run;
}

// Uses the application's own event loop, so it must not be called while that loop is already
// running, for instance from a RunStream callback.
void Pump(int ms) {
    QTimer flush;
    flush.setSingleShot(true);
    QObject::connect(&flush, &QTimer::timeout, [] { QCoreApplication::quit(); });
    flush.start(ms);
    QCoreApplication::exec();
}

} // namespace orvane::latency
