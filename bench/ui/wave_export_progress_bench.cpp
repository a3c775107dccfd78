// SPDX-License-Identifier: GPL-3.0-or-later
// What the progress dialog costs the WAVE export: 60 s of 25 linear sweeps at
// 44100 Hz written by the export core alone, and with the progress dialog
// shown and serviced every 10000 frames (bar and pending events) as the main
// window's export does. Compare the two from interleaved repetitions:
//   orvane_ui_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// Runs without a display (offscreen) unless QT_QPA_PLATFORM says otherwise.

#include "bench/files/sweep_bank.h"
#include "files/wave_export.h"
#include "ui/wait_dialog.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace orvane {
namespace {

constexpr std::int32_t kRate = 44100;
constexpr double kSeconds = 60.0;

std::filesystem::path BenchFile() {
    return std::filesystem::temp_directory_path() /
           ("orvane-ui-bench-" + std::to_string(::getpid()) + ".wav");
}

void Export(benchmark::State& bench, const WaveProgressHook& progress) {
    EngineState s;
    const auto path = BenchFile();
    for (auto _ : bench) {
        bench.PauseTiming();
        PrepareSweepBank(s, kRate, kSeconds);
        bench.ResumeTiming();
        if (WriteWaveData(s, path, progress) != WaveExportResult::Completed)
            bench.SkipWithError("the export was cancelled");
    }
    std::filesystem::remove(path);
    bench.SetItemsProcessed(bench.iterations() * static_cast<std::int64_t>(kSeconds * kRate));
}

void BM_ExportCoreOnly(benchmark::State& bench) {
    Export(bench, {});
}
BENCHMARK(BM_ExportCoreOnly)->Unit(benchmark::kMillisecond);

void BM_ExportWithProgressDialog(benchmark::State& bench) {
    TfrmWait wait;
    wait.Begin();
    Export(bench, [&wait](int percent) { return wait.ReportProgress(percent); });
    wait.End();
}
BENCHMARK(BM_ExportWithProgressDialog)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
