#include "engine/buffer_fill.h"

#include "engine/engine_error.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

namespace orvane {

namespace {

using synthesis_detail::kTwoPi;
using synthesis_detail::StoreFinite;

// The period has ended with loop on: sweeps run back or start again.
void TurnOrRestartSweeps(EngineState& state) {
    const int live = synthesis_detail::LiveCount(state);
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        if (o.BiDirectional) {
            if (o.SweepMul == 0.0f) {
                throw MathError(kDivisionByZero);
            }
            o.SweepMul = StoreFinite(1.0 / static_cast<double>(o.SweepMul));
            o.SweepAdd = -o.SweepAdd;
        } else {
            o.Omega = StoreFinite(kTwoPi * static_cast<double>(o.FreqInit));
        }
    }
}

void PutSample(std::uint8_t* at, std::int16_t sample) {
    const auto bits = static_cast<std::uint16_t>(sample);
    at[0] = static_cast<std::uint8_t>(bits & 0xFF);
    at[1] = static_cast<std::uint8_t>(bits >> 8);
}

} // namespace

void FillFrames(EngineState& state, std::uint8_t* buffer, std::int32_t size, bool loopOn) {
    const std::int32_t frames = size / 4;
    for (std::int32_t i = 0; i < frames; ++i) {
        std::int16_t left = 0;
        std::int16_t right = 0;
        if (loopOn || state.SampleCounter < state.PeriodSamples) {
            MixFrame(state, left, right);
        }
        PutSample(buffer + 4 * i, left);
        PutSample(buffer + 4 * i + 2, right);
        // Wraps instead of overflowing on an endless run that never restarts.
        state.SampleCounter =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(state.SampleCounter) + 1u);
        if (state.SampleCounter == state.PeriodSamples && loopOn) {
            state.SampleCounter = 0;
            TurnOrRestartSweeps(state);
        }
    }
}

bool FillResult(const EngineState& state, bool loopNow, int numBuffers, int bufferSize) {
    if (state.SampleCounter < state.PeriodSamples) {
        return true;
    }
    if (loopNow) {
        return true;
    }
    // In 64 bits: the frames counted may take more bytes than 32 bits hold.
    return static_cast<std::int64_t>(numBuffers) * bufferSize >
           4 * static_cast<std::int64_t>(state.SampleCounter);
}

} // namespace orvane
