// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of a render per frame, through the export path (mixing, the
// conversion to 16-bit samples and the writes into a file), for the banks
// render_vs_sox.sh compares: 1, 3 and 25 fixed sines (oscillator k at
// 100 + 50 k Hz) and linear sweeps (from 100 + 50 k to 1000 + 400 k Hz), and
// one pink or white noise oscillator; 0 dBFS, both channels, 44100 Hz.
//
// Each result reports ns_per_frame (CPU time). After the runs a line per
// family gives the straight line through the 1- and 25-oscillator figures:
// the fixed cost per frame (what a frame costs whatever the bank) and the
// cost per oscillator-frame, and their ratio one oscillator / per-oscillator
// cost of 25.

#include "engine/run_preparation.h"
#include "files/wave_export.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>

namespace orvane {
namespace {

constexpr std::int32_t kRate = 44100;
constexpr double kSeconds = 1.0;

enum Family { kFixed, kSweep, kPink, kWhite };
constexpr const char* kFamilyNames[] = {"fixed", "sweep", "pink", "white"};

void PrepareBank(EngineState& s, Family family, int count) {
    s.Random = UniformRandom(4711);
    FillStartupBank(s.OscBank);
    s.OscCount = count;
    s.SampleRate = kRate;
    for (int k = 0; k < count; ++k) {
        TOscillator& o = s.OscBank[k];
        o.FreqInit = 100.0f + 50.0f * static_cast<float>(k);
        o.FreqFinal = family == kSweep ? 1000.0f + 400.0f * static_cast<float>(k) : o.FreqInit;
        o.WaveIndex = family == kPink ? 4 : family == kWhite ? 3 : 0;
    }
    PrepareRun(s, kSeconds);
}

// CPU time of this thread (the writes' system time included): not the time
// other processes on a shared machine took.
double ThreadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// An unnamed file in the temporary folder, written over from its start each
// time: the writes cost what they cost for a real file, without a file left
// behind.
class ScratchFile {
public:
    ScratchFile() : fd_(::open("/tmp", O_TMPFILE | O_RDWR, 0600)) {}
    ~ScratchFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    int Rewound() {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
            return -1;
        return fd_;
    }

private:
    int fd_;
};

void BM_Render(benchmark::State& bench) {
    const auto family = static_cast<Family>(bench.range(0));
    const int count = static_cast<int>(bench.range(1));
    ScratchFile file;
    EngineState s;
    double renderNanoseconds = 0.0;
    for (auto _ : bench) {
        bench.PauseTiming();
        PrepareBank(s, family, count);
        const int fd = file.Rewound();
        bench.ResumeTiming();
        const double start = ThreadCpuNanoseconds();
        if (fd < 0 || WriteWaveStream(s, fd, "the scratch file") != WaveExportResult::Completed) {
            bench.SkipWithError("the render failed");
            break;
        }
        renderNanoseconds += ThreadCpuNanoseconds() - start;
    }
    bench.SetLabel(std::string(kFamilyNames[family]) + " x" + std::to_string(count));
    const double frames = static_cast<double>(bench.iterations()) * kRate * kSeconds;
    bench.counters["ns_per_frame"] = renderNanoseconds / frames;
}
BENCHMARK(BM_Render)
    ->ArgsProduct({{kFixed, kSweep}, {1, 3, 25}})
    ->Args({kPink, 1})
    ->Args({kWhite, 1})
    ->Unit(benchmark::kMillisecond);

// Prints the console's table, then the fixed and per-oscillator cost of each
// family from its 1- and 25-oscillator runs (their medians, with repetitions).
class CostReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto found = run.counters.find("ns_per_frame");
            if (run.error_occurred || found == run.counters.end())
                continue;
            // With repetitions the median stands for the run.
            if (run.run_type == Run::RT_Iteration && !perFrame_.contains(run.report_label))
                perFrame_[run.report_label] = found->second.value;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                perFrame_[run.report_label] = found->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Family family : {kFixed, kSweep}) {
            const std::string name = kFamilyNames[family];
            const auto one = perFrame_.find(name + " x1"), all = perFrame_.find(name + " x25");
            if (one == perFrame_.end() || all == perFrame_.end())
                continue;
            const double perOscillator = (all->second - one->second) / 24.0;
            const double fixed = one->second - perOscillator;
            std::printf("%s: fixed %.2f ns per frame, %.2f ns per oscillator-frame; one "
                        "oscillator %.2f ns per frame = %.2f x the per-oscillator cost of 25 "
                        "(%.2f ns)\n",
                        name.c_str(), fixed, perOscillator, one->second,
                        one->second / (all->second / 25.0), all->second / 25.0);
        }
    }

private:
    std::map<std::string, double> perFrame_;
};

} // namespace
} // namespace orvane

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    orvane::CostReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
