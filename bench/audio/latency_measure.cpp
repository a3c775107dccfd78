// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the live output through a private headless sound server, on ALSA
// (through its sound server plugin) and as a client of the server itself:
// how evenly the "buffer done" notifications reach the GUI thread compared
// with the ideal buffer period, the CPU time and context switches of the
// device thread per second of sound, underruns, and whether the sink received
// exactly the frames that were filled. With --sox it compares the CPU time
// of this process plus the server's with SoX `play` of the same mix into the
// same server, in interleaved runs, also thread by thread. Not a test: run it
// by hand.
//
//   orvane_audio_latency [--seconds N] [--rate 22050|96000] [--late-ms M]
//                        [--backend alsa|pulse] [--sox ROUNDS]
//   (60 s per configuration unless told otherwise; both configurations and
//   both backends unless told; --late-ms: once, two seconds in, the owner
//   takes M ms for one fill, so that the device runs dry and has to start
//   again; --sox: that many rounds of the comparison, on each backend)
#include "bench/audio/sox_comparison.h"
#include "bench/audio/stream_report.h"
#include "bench/audio/stream_run.h"
#include "engine/buffer_fill.h"
#include "engine/run_preparation.h"
#include "platform/pulse_device_list.h"
#include "tests/audio/headless_sound_server.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::latency;

bool Measure(Backend backend, const Config& c, double seconds, double lateMs) {
    test::HeadlessSoundServer server;
    if (!server.Start(c.rate)) {
        std::printf("sound server: %s\n", server.Error().c_str());
        return false;
    }
    EngineState state{.Random = UniformRandom(1)};
    state.SampleRate = c.rate;
    LatencyBank(state);
    PrepareRun(state, 2.0);

    StampingService service(backend,
                            static_cast<std::size_t>(seconds * c.rate * 4 / c.bufferBytes) + 1024);
    server.ClearCaptured();
    const Usage serverBefore = OtherProcessUsage(server.Pid());
    const Usage readerBefore = ThreadUsage(server.ReaderThread());
    const StreamRun run = RunStream(service, state, c, seconds, lateMs);
    // The sink's reader stands for the sound card: not part of the process.
    const Usage process = run.process - (ThreadUsage(server.ReaderThread()) - readerBefore);
    const Usage serverUsed = OtherProcessUsage(server.Pid()) - serverBefore;
    if (!run.error.empty()) {
        std::printf("%s\n", run.error.c_str());
        return false;
    }
    Pump(500); // let the sink write out

    const double period = 1000.0 * c.bufferBytes / 4 / c.rate; // ms
    // The last buffers play out after the graceful stop; their notifications
    // bring no fill and are left out on both sides.
    std::vector<Clock::time_point> issued = service.Stamps();
    issued.resize(issued.size() > static_cast<std::size_t>(c.buffers) ? issued.size() - c.buffers
                                                                      : 0);
    const Spread device = SpreadOf(issued, period);
    const Spread gui = SpreadOf(run.doneTimes, period);

    // What the sink received against what was filled.
    const auto captured = server.Captured();
    const auto& filled = run.filled;
    auto firstSound = [](const std::vector<std::uint8_t>& v) {
        std::size_t i = 0;
        while (i + 4 <= v.size() && std::memcmp(v.data() + i, "\0\0\0\0", 4) == 0) {
            i += 4;
        }
        return i;
    };
    const std::size_t a = firstSound(captured);
    const std::size_t b = firstSound(filled);
    const std::size_t len = std::min(captured.size() - a, filled.size() - b);
    const bool identical = len > 0 && std::memcmp(captured.data() + a, filled.data() + b, len) == 0;
    std::size_t trailing = captured.size();
    while (trailing > a + 4 && std::memcmp(captured.data() + trailing - 4, "\0\0\0\0", 4) == 0) {
        trailing -= 4;
    }
    std::size_t filledEnd = filled.size();
    while (filledEnd > b + 4 && std::memcmp(filled.data() + filledEnd - 4, "\0\0\0\0", 4) == 0) {
        filledEnd -= 4;
    }
    const SinkComparison sink = CompareWithGaps(captured.data() + a, (trailing - a) / 4,
                                                filled.data() + b, (filledEnd - b) / 4);
    const DeviceStats& stats = run.stats;

    std::printf("%s: %d buffers x %d bytes at %d Hz, %.0f s (ideal period %.3f ms)\n",
                NameOf(backend), c.buffers, c.bufferBytes, c.rate, seconds, period);
    PrintSpread("done issued by the device thread", device);
    PrintSpread("done handled on the GUI thread ", gui);
    std::printf("  device thread CPU: %.4f s = %.4f %% of a core per second of sound "
                "(%llu wakeups, %.1f per s",
                stats.threadCpuSeconds, 100.0 * stats.threadCpuSeconds / seconds,
                static_cast<unsigned long long>(stats.wakeups), stats.wakeups / seconds);
    if (stats.contextSwitches > 0) {
        std::printf("; %.1f context switches per s", stats.contextSwitches / seconds);
    }
    std::printf(")\n  whole process (the sink's reader left out): %.3f %% of a core, %.1f context "
                "switches per s; sound server: %.3f %%, %.1f context switches per s\n",
                100.0 * process.cpu / seconds, process.switches / seconds,
                100.0 * serverUsed.cpu / seconds, serverUsed.switches / seconds);
    if (run.doneAtStats > 0) {
        const double done = static_cast<double>(run.doneAtStats);
        std::printf("  per returned buffer: %.1f us of device thread CPU, %.2f wakeups",
                    1e6 * stats.threadCpuSeconds / done, static_cast<double>(stats.wakeups) / done);
        if (stats.requests > 0) {
            std::printf(", %.2f requests for data and %.2f position answers from the server",
                        static_cast<double>(stats.requests) / done,
                        static_cast<double>(stats.timingAnswers) / done);
        }
        std::printf("\n");
    }
    std::printf("  underruns: %llu; %s\n", static_cast<unsigned long long>(stats.underruns),
                stats.detail.c_str());
    std::printf("  allocations in the process per returned buffer (after the first second): "
                "%.2f\n",
                run.allocationsPerBuffer);
    std::printf("  sink: %zu sounding bytes of %zu filled; identical to the fill: %s\n",
                trailing - a, filled.size() - b,
                identical && trailing - a == filled.size() - b ? "yes" : "NO");
    std::printf("  sink against the fill, silent gaps aside: %s; gaps in the sink: %zu "
                "(%zu frames, %.1f ms)\n",
                sink.identical ? "every frame, in order" : "DIFFERENT", sink.gaps, sink.gapFrames,
                1000.0 * static_cast<double>(sink.gapFrames) / c.rate);
    return true;
}

// How long the sound server's listing takes to give up where no server runs.
void ListingWithoutServer() {
    const auto socket = std::filesystem::temp_directory_path() / "orvane-no-server";
    const std::string saved = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", ("unix:" + socket.string()).c_str(), 1);
    const auto start = Clock::now();
    const PulseOutputs outputs = ListPulseOutputs();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("device listing without a sound server: gave up after %.2f ms (%s)\n", ms,
                outputs.error.c_str());
    if (saved.empty()) {
        unsetenv("PULSE_SERVER");
    } else {
        setenv("PULSE_SERVER", saved.c_str(), 1);
    }
}

// How long StopAtOnce takes while the server is frozen (SIGSTOP).
void StopWithFrozenServer() {
    test::HeadlessSoundServer server;
    if (!server.Start(22050)) {
        return;
    }
    PulseWaveOut service;
    TAudioOut out(service);
    EngineState state{.Random = UniformRandom(1)};
    state.SampleRate = 22050;
    LatencyBank(state);
    PrepareRun(state, 2.0);
    out.OnFillBuffer = [&](std::uint8_t* buffer, std::int32_t& size) {
        FillFrames(state, buffer, size, true);
        return true;
    };
    out.SetStereo(true);
    out.SetBufferSize(4096);
    if (!out.Start()) {
        return;
    }
    Pump(300);
    server.Freeze();
    const auto start = Clock::now();
    out.StopAtOnce();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    server.Thaw();
    std::printf("StopAtOnce with the sound server frozen: returned after %.2f ms\n", ms);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = 60;
    double lateMs = 0;
    int only = 0; // --rate R: only the configuration at that rate
    int soxRounds = 0;
    std::vector<Backend> backends = {Backend::Alsa, Backend::Pulse};
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--seconds") {
            seconds = std::atof(value);
        } else if (option == "--late-ms") {
            lateMs = std::atof(value);
        } else if (option == "--rate") {
            only = std::atoi(value);
        } else if (option == "--sox") {
            soxRounds = std::atoi(value);
        } else if (option == "--backend") {
            backends = {std::strcmp(value, "alsa") == 0 ? Backend::Alsa : Backend::Pulse};
        }
    }
    bool ok = true;
    if (soxRounds > 0) {
        const Mix mixes[] = {{"3 sines", {22050, 4, 16384}, 3, 1000.0f, 1000.0f},
                             {"25 sweeps", {96000, 2, 4096}, 25, 100.0f, 5000.0f}};
        for (const Mix& m : mixes) {
            for (Backend backend : backends) {
                if (only == 0 || only == m.config.rate) {
                    ok = CompareWithSox(backend, m, seconds, soxRounds) && ok;
                }
            }
        }
        return ok ? 0 : 1;
    }
    ListingWithoutServer();
    StopWithFrozenServer();
    for (const Config& c : {Config{22050, 4, 16384}, Config{96000, 2, 4096}}) {
        for (Backend backend : backends) {
            if (only == 0 || only == c.rate) {
                ok = Measure(backend, c, seconds, lateMs) && ok;
            }
        }
    }
    return ok ? 0 : 1;
}
