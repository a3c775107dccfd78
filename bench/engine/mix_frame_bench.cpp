// SPDX-License-Identifier: GPL-3.0-or-later
// Nanoseconds per oscillator-frame of MixFrame (left and right sample) and of
// MixFrames (a run of frames into a buffer) for a bank of 25 oscillators of
// one kind, and for a single noise oscillator (a noise file's whole bank).

#include "engine/block_render.h"
#include "engine/run_preparation.h"
#include "engine/synthesis.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace orvane {
namespace {

constexpr int kFramesPerRound = 4096;

// Sets up all MaxOsc slots whatever the count, since OscCount alone limits what is mixed. The
// fixed seed gives each bank the same random sequence, and PrepareRun comes last because it works
// from the rate and the oscillators set here.
EngineState BankOf(int count, std::int32_t wave, bool sweep) {
    EngineState s{.Random = UniformRandom(4711)};
    FillStartupBank(s.OscBank);
    s.OscCount = count;
    s.SampleRate = 44100;
    for (int k = 0; k < MaxOsc; ++k) {
        TOscillator& o = s.OscBank[k];
        o.WaveIndex = wave;
        // Spreads the oscillators over the audible range: k = 24 starts at 9638 Hz and, when
        // sweeping, ends at 19484 Hz, still below half the sample rate.
        o.FreqInit = 110.0f + 397.0f * k;
        o.FreqFinal = sweep ? 20.0f + 811.0f * k : o.FreqInit;
        o.PhaseDeg = 13.0f * k;
        o.AmpInit = 0.5f;
    }
    PrepareRun(s, 2.0);
    return s;
}

EngineState BankOf25(std::int32_t wave, bool sweep) {
    return BankOf(MaxOsc, wave, sweep);
}

// CPU time of this thread: the figure should not count time other processes
// on a shared machine took.
double ThreadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Frames with the period handling of a looping fill, so the sweeps restart.
void RunFrames(benchmark::State& bench, EngineState s) {
    std::int16_t left = 0, right = 0;
    long long frames = 0;
    // The clock is read once before and once after all rounds, so its own cost does not weigh on
    // the single frames.
    const double start = ThreadCpuNanoseconds();
    for (auto _ : bench) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            MixFrame(s, left, right);
            // Keeps the compiler from dropping a mix whose samples nobody reads.
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
            // MixFrame leaves the counter to its caller. At the period's end Omega goes back to
            // the angular start frequency, 2 pi times FreqInit; otherwise a sweep would carry on
            // from where the last period left it.
            if (++s.SampleCounter == s.PeriodSamples) {
                s.SampleCounter = 0;
                for (int k = 0; k < s.OscCount; ++k)
                    s.OscBank[k].Omega =
                        static_cast<float>(2.0 * 3.14159265358979323846 * s.OscBank[k].FreqInit);
            }
        }
        frames += kFramesPerRound;
    }
    const double ns = ThreadCpuNanoseconds() - start;
    char label[64];
    // Divides by frames times oscillators: one round of 25 oscillators is 102400
    // oscillator-frames, so 2048000 ns would read as 20.00 ns/osc.
    std::snprintf(label, sizeof label, "%.2f ns/osc",
                  ns / (static_cast<double>(frames) * s.OscCount));
    bench.SetLabel(label);
}

// The same frames through MixFrames, in runs that end at the period's end.
void RunBlocks(benchmark::State& bench, EngineState s) {
    // Two interleaved samples per frame; each round writes over the last one.
    std::int16_t samples[2 * kFramesPerRound];
    long long frames = 0;
    const double start = ThreadCpuNanoseconds();
    for (auto _ : bench) {
        for (int done = 0; done < kFramesPerRound;) {
            // Cuts the run at the period's end. With a period of 88200 frames, 21 rounds reach
            // 86016, so the next round splits into 2184 and 1912 frames. The reset below keeps the
            // counter under PeriodSamples, so a run is never empty and the loop moves on.
            const int run = std::min(kFramesPerRound - done, s.PeriodSamples - s.SampleCounter);
            MixFrames(s, samples + 2 * done, run);
            done += run;
            // MixFrames advances SampleCounter itself, unlike MixFrame, so it is only compared
            // here; adding run to it as well would count frames twice.
            if (s.SampleCounter == s.PeriodSamples) {
                s.SampleCounter = 0;
                for (int k = 0; k < s.OscCount; ++k)
                    s.OscBank[k].Omega =
                        static_cast<float>(2.0 * 3.14159265358979323846 * s.OscBank[k].FreqInit);
            }
        }
        benchmark::DoNotOptimize(samples);
        frames += kFramesPerRound;
    }
    const double ns = ThreadCpuNanoseconds() - start;
    char label[64];
    std::snprintf(label, sizeof label, "%.2f ns/osc",
                  ns / (static_cast<double>(frames) * s.OscCount));
    bench.SetLabel(label);
}

// The bank is built before RunFrames reads the clock, so its preparation is not in the label's
// figure, and it is passed by value, so each call starts from a fresh state.
void BM_MixFrame_FixedSine(benchmark::State& bench) {
    RunFrames(bench, BankOf25(0, false));
}
void BM_MixFrame_LinearSweepSine(benchmark::State& bench) {
    RunFrames(bench, BankOf25(0, true));
}
void BM_MixFrame_Triangle(benchmark::State& bench) {
    RunFrames(bench, BankOf25(2, false));
}
void BM_MixFrame_Pink(benchmark::State& bench) {
    RunFrames(bench, BankOf25(4, false));
}
void BM_MixFrame_White(benchmark::State& bench) {
    RunFrames(bench, BankOf25(3, false));
}

// Same bank as the MixFrame case of the same name, so the two labels compare directly; the same
// holds for the other pairs below.
void BM_MixFrames_FixedSine(benchmark::State& bench) {
    RunBlocks(bench, BankOf25(0, false));
}
void BM_MixFrames_LinearSweepSine(benchmark::State& bench) {
    RunBlocks(bench, BankOf25(0, true));
}
void BM_MixFrames_Triangle(benchmark::State& bench) {
    RunBlocks(bench, BankOf25(2, false));
}
void BM_MixFrames_Pink(benchmark::State& bench) {
    RunBlocks(bench, BankOf25(4, false));
}
void BM_MixFrames_White(benchmark::State& bench) {
    RunBlocks(bench, BankOf25(3, false));
}
// With one oscillator the label's divisor is just the frame count, so the figure carries the whole
// per-frame overhead that the banks of 25 share out.
void BM_MixFrames_OnePink(benchmark::State& bench) {
    RunBlocks(bench, BankOf(1, 4, false));
}
void BM_MixFrames_OneWhite(benchmark::State& bench) {
    RunBlocks(bench, BankOf(1, 3, false));
}

// The time columns are per round of 4096 frames; the cost per oscillator-frame stands in the
// label.
BENCHMARK(BM_MixFrame_FixedSine);
BENCHMARK(BM_MixFrame_LinearSweepSine);
BENCHMARK(BM_MixFrame_Triangle);
BENCHMARK(BM_MixFrame_Pink);
BENCHMARK(BM_MixFrame_White);
BENCHMARK(BM_MixFrames_FixedSine);
BENCHMARK(BM_MixFrames_LinearSweepSine);
BENCHMARK(BM_MixFrames_Triangle);
BENCHMARK(BM_MixFrames_Pink);
BENCHMARK(BM_MixFrames_White);
BENCHMARK(BM_MixFrames_OnePink);
BENCHMARK(BM_MixFrames_OneWhite);

} // namespace
} // namespace orvane

BENCHMARK_MAIN();
