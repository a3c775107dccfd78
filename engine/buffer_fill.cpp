// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/buffer_fill.h"

#include "engine/block_render.h"
#include "engine/engine_error.h"
#include "engine/precise_synthesis.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

#include <algorithm>
#include <cstdint>

namespace orvane {

namespace {

// Frames mixed at a time into a scratch run on the stack (the fill allocates nothing).
constexpr std::int32_t kRunFrames = 1024;

using synthesis_detail::kTwoPi;
using synthesis_detail::StoreFinite;

// The period has ended with loop on: sweeps run back or start again.
void TurnOrRestartSweeps(EngineState& state) {
    // The precise run turns with the bank where it was still in step with it;
    // elsewhere it starts again from the bank's values at its next frame.
    const bool precise = state.PreciseSynthesis && PreciseRunInStep(state);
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
    if (precise)
        TurnPreciseRun(state);
}

void PutSample(std::uint8_t* at, std::int16_t sample) {
    const auto bits = static_cast<std::uint16_t>(sample);
    at[0] = static_cast<std::uint8_t>(bits & 0xFF);
    at[1] = static_cast<std::uint8_t>(bits >> 8);
}

// Frames that may be mixed in one run from the counter on: up to the period's
// end when it lies ahead, never past the counter's largest value (0 there).
std::int32_t SoundingRun(const EngineState& state, std::int32_t framesLeft) {
    std::int64_t run = framesLeft;
    if (state.SampleCounter < state.PeriodSamples)
        run = std::min<std::int64_t>(run, std::int64_t{state.PeriodSamples} - state.SampleCounter);
    run = std::min<std::int64_t>(run, std::int64_t{INT32_MAX} - state.SampleCounter);
    return static_cast<std::int32_t>(std::min<std::int64_t>(run, kRunFrames));
}

// Counts one frame on; wraps instead of overflowing on an endless run that
// never restarts.
void CountFrame(EngineState& state) {
    state.SampleCounter =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(state.SampleCounter) + 1u);
}

} // namespace

void FillFrames(EngineState& state, std::uint8_t* buffer, std::int32_t& size, bool loopOn) {
    const std::int32_t frames = size / 4;
    // Without loop a period of frames is played once, up to its last frame:
    // the fill that reaches the end plays up to there, later fills play nothing.
    const bool playsOnce = !loopOn && state.PeriodSamples > 0;
    const bool pastTheEnd = playsOnce && state.SampleCounter >= state.PeriodSamples;
    std::int16_t run[2 * kRunFrames];
    std::int32_t i = 0;
    while (i < frames) {
        if (loopOn || state.SampleCounter < state.PeriodSamples) {
            const std::int32_t n = SoundingRun(state, frames - i);
            if (n > 0) {
                MixFrames(state, run, n); // counts the n frames on
                for (std::int32_t f = 0; f < n; ++f) {
                    PutSample(buffer + 4 * (i + f), run[2 * f]);
                    PutSample(buffer + 4 * (i + f) + 2, run[2 * f + 1]);
                }
                i += n;
            } else {
                std::int16_t left = 0;
                std::int16_t right = 0;
                MixFrame(state, left, right);
                PutSample(buffer + 4 * i, left);
                PutSample(buffer + 4 * i + 2, right);
                CountFrame(state);
                ++i;
            }
        } else {
            // Silence after the period; the oscillators stand still.
            PutSample(buffer + 4 * i, 0);
            PutSample(buffer + 4 * i + 2, 0);
            CountFrame(state);
            ++i;
        }
        if (state.SampleCounter == state.PeriodSamples) {
            if (loopOn) {
                state.SampleCounter = 0;
                TurnOrRestartSweeps(state);
            } else if (playsOnce && !pastTheEnd) {
                std::fill(buffer + 4 * i, buffer + 4 * frames, std::uint8_t{0});
                size = 4 * i;
                return;
            }
        }
    }
    if (pastTheEnd) {
        size = 0;
    }
}

bool FillResult(const EngineState& state, bool loopNow, int numBuffers, int bufferSize) {
    if (state.SampleCounter < state.PeriodSamples) {
        return true;
    }
    if (loopNow) {
        return true;
    }
    // A period played once: the fill that reached its end is played, no later
    // one (those have counted on past the end).
    if (state.PeriodSamples > 0) {
        return state.SampleCounter == state.PeriodSamples;
    }
    // No period at all (a negative length): silence for one round of the ring.
    // In 64 bits: the frames counted may take more bytes than 32 bits hold.
    return static_cast<std::int64_t>(numBuffers) * bufferSize >
           4 * static_cast<std::int64_t>(state.SampleCounter);
}

} // namespace orvane
