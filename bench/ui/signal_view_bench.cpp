// SPDX-License-Identifier: GPL-3.0-or-later
// What the signal view costs while 25 sweeps play at 96 kHz: per second of
// sound, the output's copy of every buffer into the tap, and 30 pictures
// (the frames before the played position taken from the tap, the meters,
// scope and spectrum computed, the three pictures painted at the window's
// size). The counter core_percent is the share of one core that second of
// work takes (Google Benchmark prints it with an "s" behind, as the inverse
// of a rate: 1.2s there is 1.2 %); the goal is at most 2 %.
//   orvane_signal_view_bench --benchmark_repetitions=5
// Runs without a display (offscreen) unless QT_QPA_PLATFORM says otherwise.

#include "audio/played_frames_tap.h"
#include "bench/files/sweep_bank.h"
#include "engine/period_render.h"
#include "ui/signal_view_model.h"
#include "ui/signal_view_widgets.h"

#include <QPixmap>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <vector>

namespace orvane {
namespace {

constexpr std::int32_t kRate = 96000;
constexpr int kPicturesPerSecond = 30;
constexpr std::int32_t kBufferFrames = 4096; // 16384-byte buffers

// One second of the 25 sweeps.
std::vector<std::int16_t> OneSecond() {
    EngineState s;
    PrepareSweepBank(s, kRate, 1.0);
    std::vector<std::int16_t> frames;
    frames.reserve(2 * kRate);
    RenderPeriod(s, kRate, [&](const std::int16_t* piece, std::int32_t count) {
        frames.insert(frames.end(), piece, piece + 2 * count);
    });
    return frames;
}

// The share of a core one iteration (one second of sound) takes, in percent:
// the counter divides by the seconds measured, kInvert turns that round.
benchmark::Counter CorePercent() {
    return benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}

void BM_TapCopiesOneSecondOfBuffers(benchmark::State& bench) {
    const auto sound = OneSecond();
    PlayedFramesTap tap(1 << 17);
    for (auto _ : bench)
        for (std::int32_t f = 0; f < kRate; f += kBufferFrames)
            tap.Append(sound.data() + 2 * f, std::min(kBufferFrames, kRate - f));
    bench.counters["core_percent"] = CorePercent();
}
BENCHMARK(BM_TapCopiesOneSecondOfBuffers);

void BM_ThirtyPicturesOfOneSecond(benchmark::State& bench) {
    const auto sound = OneSecond();
    PlayedFramesTap tap(1 << 17);
    SignalViewModel model(kRate);
    // The three pictures as the window places them at its first size.
    QWidget window;
    auto* meters = new LevelMetersWidget(model, &window);
    auto* scope = new ScopeWidget(model, &window);
    auto* spectrum = new SpectrumWidget(model, &window);
    meters->setGeometry(10, 30, 90, 240);
    scope->setGeometry(110, 30, 640, 240);
    spectrum->setGeometry(10, 300, 740, 300);
    window.resize(760, 610);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show(); // children of a window never shown are not painted
    QPixmap canvas(window.size());
    std::vector<std::int16_t> frames(2 * model.FramesWanted());
    std::uint64_t written = 0;
    for (auto _ : bench) {
        for (int picture = 0; picture < kPicturesPerSecond; ++picture) {
            bench.PauseTiming(); // the output's part, measured above
            const std::int32_t from = picture * kRate / kPicturesPerSecond;
            const std::int32_t to = (picture + 1) * kRate / kPicturesPerSecond;
            tap.Append(sound.data() + 2 * from, static_cast<std::size_t>(to - from));
            written += static_cast<std::uint64_t>(to - from);
            bench.ResumeTiming();
            tap.Copy(written, model.FramesWanted(), frames.data());
            model.Update(frames.data(), model.FramesWanted(), 1.0 / kPicturesPerSecond);
            // One repaint of the three, as the window's one update per picture.
            window.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
        }
    }
    bench.counters["core_percent"] = CorePercent();
}
BENCHMARK(BM_ThirtyPicturesOfOneSecond)->Unit(benchmark::kMillisecond);

void BM_ThirtyAnalysesWithoutPainting(benchmark::State& bench) {
    const auto sound = OneSecond();
    SignalViewModel model(kRate);
    const std::size_t wanted = model.FramesWanted();
    for (auto _ : bench)
        for (int picture = 0; picture < kPicturesPerSecond; ++picture)
            model.Update(sound.data() + 2 * (picture * 1000), wanted, 1.0 / kPicturesPerSecond);
    bench.counters["core_percent"] = CorePercent();
}
BENCHMARK(BM_ThirtyAnalysesWithoutPainting)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
