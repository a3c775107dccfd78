// SPDX-License-Identifier: GPL-3.0-or-later
// What the WAVE export adds to the synthesis: one second of 25 linear sweeps
// at 44100 Hz, mixed only (MixFrame into a register) and exported to a file
// (WriteWaveData). The difference is the cost of writing.

#include "bench/files/sweep_bank.h"
#include "engine/synthesis.h"
#include "files/wave_export.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace orvane {
namespace {

constexpr std::int32_t kRate = 44100;

void PrepareSweeps(EngineState& s) {
    PrepareSweepBank(s, kRate, 1.0);
}

void BM_MixOnly(benchmark::State& bench) {
    EngineState s;
    for (auto _ : bench) {
        bench.PauseTiming();
        PrepareSweeps(s);
        bench.ResumeTiming();
        std::int16_t left = 0, right = 0;
        for (s.SampleCounter = 0; s.SampleCounter < s.PeriodSamples; ++s.SampleCounter) {
            MixFrame(s, left, right);
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        }
    }
    bench.SetItemsProcessed(bench.iterations() * kRate);
}
BENCHMARK(BM_MixOnly)->Unit(benchmark::kMillisecond);

void BM_WriteWaveData(benchmark::State& bench) {
    EngineState s;
    const auto path = std::filesystem::temp_directory_path() /
                      ("orvane-bench-" + std::to_string(::getpid()) + ".wav");
    for (auto _ : bench) {
        bench.PauseTiming();
        PrepareSweeps(s);
        bench.ResumeTiming();
        WriteWaveData(s, path);
    }
    std::filesystem::remove(path);
    bench.SetItemsProcessed(bench.iterations() * kRate);
}
BENCHMARK(BM_WriteWaveData)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane

BENCHMARK_MAIN();
