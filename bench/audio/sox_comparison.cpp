// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/audio/sox_comparison.h"

#include "engine/run_preparation.h"
#include "tests/audio/headless_sound_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Plays one mix in turn through the program's own output and through a spawned SoX `play`, both
// into one sound server, and compares what they cost. Usage counters only ever grow, so each half
// of a round takes readings before and after its run and works with the differences. The server's
// share is added to each side, while the thread that reads the sink is left out. Each round prints
// its figures and adds one ratio for CPU time and one for context switches; their medians and
// extremes close the report.
extern char** environ;

namespace orvane::latency {

namespace {

// Overwrites the frequencies and amplitudes of the startup bank for the oscillators in use, each 1
// % of the base frequency above the one before: from 1000 Hz, k = 2 gives 1020 Hz. SoxArguments
// repeats the same formula, so a change here has to be made there too.
void MixBank(EngineState& state, const Mix& m, double seconds) {
    state.SampleRate = m.config.rate;
    state.OscCount = m.oscillators;
    FillStartupBank(state.OscBank);
    for (int k = 0; k < m.oscillators; ++k) {
        state.OscBank[k].FreqInit = m.from * (1.0f + 0.01f * static_cast<float>(k));
        state.OscBank[k].FreqFinal = m.to * (1.0f + 0.01f * static_cast<float>(k));
        // Equal start and end values keep the amplitude constant, and 1/n keeps the sum of all
        // oscillators within full scale: 25 of them get 0.04 each.
        state.OscBank[k].AmpInit = state.OscBank[k].AmpFinal =
            1.0f / static_cast<float>(m.oscillators);
    }
    PrepareRun(state, seconds);
}

// SoX `play` of the same mix: n synthesised channels mixed down to stereo.
std::vector<std::string> SoxArguments(const Mix& m, double seconds) {
    // The format options before "-n" describe the synthesised input; the
    // output keeps its rate (no resampling) and, like Orvane, no dither (-D).
    std::vector<std::string> args = {"play",
                                     "-q",
                                     "-D",
                                     "-r",
                                     std::to_string(m.config.rate),
                                     "-b",
                                     "16",
                                     "-c",
                                     std::to_string(m.oscillators),
                                     "-n",
                                     "synth",
                                     std::to_string(seconds)};
    // Collects the channel list for remix, "1,2,3" for three oscillators; SoX counts channels from
    // 1. Passing the list twice puts the same full mix on left and right.
    std::string channels;
    for (int k = 0; k < m.oscillators; ++k) {
        const double f0 = m.from * (1.0 + 0.01 * k);
        const double f1 = m.to * (1.0 + 0.01 * k);
        args.push_back("sine");
        // A single frequency gives a steady tone; two joined by a colon make SoX sweep linearly
        // between them, such as "100.000000:5000.000000" for the first oscillator of a sweep from
        // 100 to 5000 Hz.
        args.push_back(m.from == m.to ? std::to_string(f0)
                                      : std::to_string(f0) + ":" + std::to_string(f1));
        if (k > 0) {
            channels += ',';
        }
        channels += std::to_string(k + 1);
    }
    // Each channel at 1/n, as the bank's amplitudes.
    args.insert(args.end(), {"remix", channels, channels});
    return args;
}

// Runs SoX to the end; its CPU seconds and context switches, or a negative
// CPU. Its threads are read every 100 ms while it runs (a thread's last
// moments before it ends are not seen).
Usage RunSox(const std::vector<std::string>& args, ThreadUsages& threads) {
    std::vector<char*> argv;
    // posix_spawnp takes pointers to mutable characters, so they point into a copy that outlives
    // the call. The strings must not be changed once their addresses are in argv.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) {
        argv.push_back(a.data());
    }
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "play", nullptr, nullptr, argv.data(), environ) != 0) {
        return {-1, 0};
    }
    int status = 0;
    rusage usage{};
    threads.clear();
    // With WNOHANG, wait4 returns 0 as long as the child runs. The call that reaps it also fills
    // `usage`, so the total covers the child's whole life and does not depend on the 100 ms
    // readings, which serve only the listing by thread.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        KeepLatest(threads, ThreadsOf(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A SoX that was killed by a signal or exited with an error counts as not run, because its CPU
    // time would belong to an incomplete playback.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {-1, 0};
    }
    return UsageOf(usage);
}

struct Ratios {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    void Print(const char* what) {
        std::sort(values.begin(), values.end());
        if (values.empty()) {
            return;
        }
        // With an even number of rounds this is the upper of the two middle values: index 2 of 4.
        std::printf("  %s: median %.3f, min %.3f, max %.3f (%zu rounds)\n", what,
                    values[values.size() / 2], values.front(), values.back(), values.size());
    }
};

} // namespace

bool CompareWithSox(Backend backend, const Mix& m, double seconds, int rounds) {
    test::HeadlessSoundServer server;
    if (!server.Start(m.config.rate)) {
        std::printf("sound server: %s\n", server.Error().c_str());
        return false;
    }
    std::printf("Orvane on %s against SoX play, %s: %d buffers x %d bytes at %d Hz, %.0f s per "
                "run (CPU %% of a core per second of sound; context switches per second)\n",
                NameOf(backend), m.name, m.config.buffers, m.config.bufferBytes, m.config.rate,
                seconds);
    Ratios total;
    Ratios switches;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved: Orvane, then SoX, in the same server.
        EngineState state{.Random = UniformRandom(1)};
        MixBank(state, m, seconds + 5);
        StampingService service(
            backend,
            static_cast<std::size_t>(seconds * m.config.rate * 4 / m.config.bufferBytes) + 1024);
        // The thread of this process that reads the sink stands for the
        // sound card: it runs for SoX as well and is left out of both.
        Usage serverBefore = OtherProcessUsage(server.Pid());
        Usage readerBefore = ThreadUsage(server.ReaderThread());
        ThreadUsages ownThreadsBefore = ThreadsOf(0);
        ThreadUsages serverThreadsBefore = ThreadsOf(server.Pid());
        const StreamRun run = RunStream(service, state, m.config, seconds, 0);
        const Usage orvaneReader = ThreadUsage(server.ReaderThread()) - readerBefore;
        const Usage orvaneServer = OtherProcessUsage(server.Pid()) - serverBefore;
        ThreadUsages ownThreadsAfter = run.threadsAtStop;
        // The order matters: threads still alive get this newer reading, while those that ended
        // with the stream keep the one from the stop.
        KeepLatest(ownThreadsAfter, ThreadsOf(0));
        ThreadUsages orvaneThreads = UsedBetween(ownThreadsBefore, ownThreadsAfter);
        // This process's main thread is the GUI thread of the program.
        if (orvaneThreads.count(getpid())) {
            orvaneThreads[getpid()].name = "GUI";
        }
        if (orvaneThreads.count(server.ReaderThread())) {
            orvaneThreads[server.ReaderThread()].name = "sink reader";
        }
        const ThreadUsages orvaneServerThreads =
            UsedBetween(serverThreadsBefore, ThreadsOf(server.Pid()));
        if (!run.error.empty()) {
            std::printf("%s\n", run.error.c_str());
            return false;
        }
        // The reader runs inside this process, so its share is part of run.process and has to come
        // off. SoX is a process of its own, and its figure needs no such correction.
        const Usage orvane = run.process - orvaneReader;
        Pump(300);

        // Fresh readings for the SoX half; what the server did since the last readings, during the
        // pause too, is charged to neither side.
        serverBefore = OtherProcessUsage(server.Pid());
        readerBefore = ThreadUsage(server.ReaderThread());
        serverThreadsBefore = ThreadsOf(server.Pid());
        ThreadUsages soxThreads;
        const Usage sox = RunSox(SoxArguments(m, seconds), soxThreads);
        const Usage soxReader = ThreadUsage(server.ReaderThread()) - readerBefore;
        const Usage soxServer = OtherProcessUsage(server.Pid()) - serverBefore;
        const ThreadUsages soxServerThreads =
            UsedBetween(serverThreadsBefore, ThreadsOf(server.Pid()));
        // RunSox reports failure as a negative CPU time, which no real reading can have.
        if (sox.cpu < 0) {
            std::printf("SoX play did not run (is sox installed?)\n");
            return false;
        }
        Pump(300);
        const double orvaneTotal = orvane.cpu + orvaneServer.cpu;
        const double soxTotal = sox.cpu + soxServer.cpu;
        std::printf("  round %d: Orvane %.3f %% + server %.3f %% = %.3f %% (%.0f + %.0f "
                    "switches/s); SoX %.3f %% + server %.3f %% = %.3f %% (%.0f + %.0f "
                    "switches/s); underruns %llu\n",
                    round + 1, 100 * orvane.cpu / seconds, 100 * orvaneServer.cpu / seconds,
                    100 * orvaneTotal / seconds, orvane.switches / seconds,
                    orvaneServer.switches / seconds, 100 * sox.cpu / seconds,
                    100 * soxServer.cpu / seconds, 100 * soxTotal / seconds, sox.switches / seconds,
                    soxServer.switches / seconds,
                    static_cast<unsigned long long>(run.stats.underruns));
        std::printf("    left out, the sink's reader: %.3f %% (%.0f switches/s) with Orvane, "
                    "%.3f %% (%.0f switches/s) with SoX\n",
                    100 * orvaneReader.cpu / seconds, orvaneReader.switches / seconds,
                    100 * soxReader.cpu / seconds, soxReader.switches / seconds);
        const double buffersPerSecond =
            static_cast<double>(m.config.rate) * 4 / m.config.bufferBytes;
        std::printf("    by thread (the stream's own until the stop):\n");
        PrintThreads("Orvane", orvaneThreads, seconds, buffersPerSecond);
        PrintThreads("server", orvaneServerThreads, seconds, buffersPerSecond);
        // Zero leaves out the wake-ups per buffer, as the buffer size in the configuration
        // describes Orvane's stream and not SoX's.
        PrintThreads("SoX   ", soxThreads, seconds, 0);
        PrintThreads("server", soxServerThreads, seconds, 0);
        // A ratio below 1 means that Orvane and the server used less: 1.2 % against 1.5 % adds
        // 0.8. A round where SoX's side reads zero adds nothing, which avoids a division by zero.
        if (soxTotal > 0) {
            total.Add(orvaneTotal / soxTotal);
        }
        if (sox.switches + soxServer.switches > 0) {
            switches.Add((orvane.switches + orvaneServer.switches) /
                         (sox.switches + soxServer.switches));
        }
    }
    total.Print("CPU of Orvane + server / SoX + server");
    switches.Print("context switches of Orvane + server / SoX + server");
    return true;
}

} // namespace orvane::latency
