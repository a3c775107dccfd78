// SPDX-License-Identifier: GPL-3.0-or-later
// Cost on the GUI thread of one returned buffer: the posted notification is
// delivered, the owner refills the buffer and it is written again. The owner
// here only clears the buffer, and the device is the scripted one, so this is
// the component's own share of every buffer.
#include "audio/AudioIO.h"
#include "platform/fake_wave_out.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

using namespace orvane;

void BM_NotificationCycle(benchmark::State& state) {
    FakeWaveOut fake;
    TAudioOut out(fake);
    out.OnFillBuffer = [](std::uint8_t* buffer, std::int32_t& size) {
        std::memset(buffer, 0, static_cast<std::size_t>(size));
        return true;
    };
    out.SetStereo(true);
    out.SetNumBuffers(static_cast<std::int32_t>(state.range(0)));
    out.SetBufferSize(static_cast<std::int32_t>(state.range(1)));
    if (!out.Start()) {
        state.SkipWithError("start failed");
        return;
    }
    QCoreApplication::sendPostedEvents();
    for (auto _ : state) {
        fake.PlayNext();
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations());
    out.StopAtOnce();
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_NotificationCycle)->Args({4, 16384})->Args({2, 4096});

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
