// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the precise synthesis against the single-precision one, 25
// linear sweeps at 96000 Hz: both paths rendered in turn within each
// iteration (so that a loaded machine slows both alike), each timed with the
// thread's CPU time. Counters: nanoseconds per oscillator-frame of each, their
// ratio, and how many times faster than real time each renders (the live
// fill's loop: runs up to the period's end, sweeps restarted there).

#include "bench/files/sweep_bank.h"
#include "engine/buffer_fill.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <vector>

namespace orvane {
namespace {

constexpr std::int32_t kRate = 96000;
constexpr int kBufferBytes = 16384; // 4096 frames, a buffer of the live output

double ThreadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

EngineState SweepBank(bool precise, bool log) {
    EngineState s;
    PrepareSweepBank(s, kRate, 2.0);
    for (int k = 0; k < MaxOsc; ++k)
        s.OscBank[k].LogSweep = log;
    PrepareRun(s, 2.0);
    s.PreciseSynthesis = precise;
    return s;
}

// One buffer as the live output fills it; its CPU time.
double FillOnce(EngineState& s, std::vector<std::uint8_t>& buffer) {
    const double start = ThreadCpuNanoseconds();
    std::int32_t size = kBufferBytes;
    FillFrames(s, buffer.data(), size, true);
    benchmark::DoNotOptimize(buffer.data());
    return ThreadCpuNanoseconds() - start;
}

void Compare(benchmark::State& bench, bool log) {
    EngineState plain = SweepBank(false, log);
    EngineState precise = SweepBank(true, log);
    std::vector<std::uint8_t> buffer(kBufferBytes);
    double plainNs = 0, preciseNs = 0;
    long long frames = 0;
    for (auto _ : bench) {
        plainNs += FillOnce(plain, buffer);
        preciseNs += FillOnce(precise, buffer);
        frames += kBufferBytes / 4;
    }
    const double oscFrames = static_cast<double>(frames) * MaxOsc;
    const double secondsOfSound = static_cast<double>(frames) / kRate;
    bench.counters["plain_ns_per_osc"] = plainNs / oscFrames;
    bench.counters["precise_ns_per_osc"] = preciseNs / oscFrames;
    bench.counters["ratio"] = preciseNs / plainNs;
    bench.counters["plain_x_realtime"] = secondsOfSound / (plainNs * 1e-9);
    bench.counters["precise_x_realtime"] = secondsOfSound / (preciseNs * 1e-9);
}

void BM_PreciseVsPlain_25LinearSweeps96k(benchmark::State& bench) {
    Compare(bench, false);
}
void BM_PreciseVsPlain_25LogSweeps96k(benchmark::State& bench) {
    Compare(bench, true);
}

BENCHMARK(BM_PreciseVsPlain_25LinearSweeps96k)->MinTime(2.0);
BENCHMARK(BM_PreciseVsPlain_25LogSweeps96k)->MinTime(2.0);

} // namespace
} // namespace orvane
