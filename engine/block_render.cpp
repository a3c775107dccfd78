// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/block_render.h"

#include "engine/arctangent_batch.h"
#include "engine/avx2_kernels.h"
#include "engine/block_work.h"
#include "engine/noise_pairs.h"
#include "engine/phase_step.h"
#include "engine/pink_batch.h"
#include "engine/precise_synthesis.h"
#include "engine/sine_batch.h"
#include "engine/sine_estimate.h"
#include "engine/steady_phases.h"
#include "engine/sweep_phases.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

namespace orvane {

using namespace synthesis_detail;
using namespace block_render;

namespace {

// Whether the block path renders this bank exactly.
bool BlockRenderable(const EngineState& state) {
    return OneModeEachFirstOwn(state);
}

// The settings part of the work, the same for every block of the call.
void PrepareWork(const EngineState& state, BlockWork& w) {
    w.noiseCount = 0;
    w.sameChannels = true;
    w.phasesUsed = false;
    w.leftSinesOnly = true;
    w.shapes = false;
    bool steady = true, linear = true;
    for (int k = 0; k < state.OscCount; ++k) {
        const TOscillator& o = state.OscBank[k];
        if (o.ModeIndependent) {
            w.mul[k] = o.SweepMul;
            w.add[k] = o.SweepAdd;
            w.follows[k] = 0;
        } else if (o.ModeAdd) {
            w.mul[k] = 1.0;
            w.add[k] = kTwoPi * static_cast<double>(o.FreqSummand);
            w.follows[k] = -1;
        } else {
            w.mul[k] = o.FreqFactor;
            w.add[k] = -0.0;
            w.follows[k] = -1;
        }
        const bool known = IsKnownWave(o);
        w.leftAmp[k] = o.LeftOn ? o.AmpInit : 0.0f;
        w.rightAmp[k] = o.RightOn ? o.AmpInit : 0.0f;
        w.inLeft[k] = known && o.LeftOn;
        // The right pass adds value × 0 for a record switched off there: the
        // value is finite (a sine, ±1, a triangle value) and the running sum
        // is never −0, so that adds nothing and is left out.
        w.inRight[k] = known && o.RightOn;
        w.estimated[k] = o.WaveIndex == kSineWave;
        w.noise[k] = IsNoise(o.WaveIndex);
        w.pink[k] = o.WaveIndex == static_cast<std::int32_t>(kPinkWave);
        if (w.noise[k])
            w.noiseRecords[w.noiseCount++] = k;
        else if (w.inLeft[k] || w.inRight[k])
            w.phasesUsed = true;
        if (w.inLeft[k] != w.inRight[k] ||
            (w.inLeft[k] && (w.noise[k] || !(w.leftAmp[k] == w.rightAmp[k]))))
            w.sameChannels = false;
        if (!w.inLeft[k] || !w.estimated[k])
            w.leftSinesOnly = false;
        if ((w.inLeft[k] || w.inRight[k]) &&
            (o.WaveIndex == kSquareWave || o.WaveIndex == kTriangleWave))
            w.shapes = true;
        if (w.follows[k] != 0 || w.mul[k] != 1.0 || w.add[k] != 0.0)
            steady = false;
        if (w.mul[k] != 1.0)
            linear = false;
    }
    w.settledSteps = steady ? Steps::Steady : linear ? Steps::Linear : Steps::Any;
    for (int k = state.OscCount; k < kSlots; ++k) {
        w.phase[k] = w.omega[k] = w.add[k] = 0.0;
        w.mul[k] = 1.0;
        w.follows[k] = 0;
    }
    LeftSumMargins(state.OscCount, w);
    w.sumsBounded = SumsBounded(state.OscCount, w);
}

// Every record's phase over `frames` frames, as the left pass steps and wraps
// it. False where a phase or frequency is not finite or a phase stays above
// 2π for the right pass to wrap once more. The plain version, one record
// after the other.
bool StepBlockGeneric(BlockWork& w, int live, double rate, int frames) {
    for (int j = 0; j < frames; ++j) {
        // Record 0's new Omega, which the records that follow it read.
        const double omega0 = static_cast<float>(w.omega[0] * w.mul[0] + w.add[0]);
        for (int k = 0; k < live; ++k) {
            const double omega = w.omega[k];
            double phase = 0.0;
            const double next =
                static_cast<float>((w.follows[k] ? omega0 : omega) * w.mul[k] + w.add[k]);
            if (!StepPhaseOnce(w.phase[k], omega / rate, phase) || !(std::fabs(next) <= FLT_MAX))
                return false;
            w.phase[k] = phase;
            w.omega[k] = next;
            w.phases[k][j] = static_cast<float>(phase);
        }
    }
    return true;
}

// The same without AVX2: the steps first, then the draws.
template <class Noise>
bool StepBlockPlain(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    if (!StepBlockGeneric(w, live, rate, frames))
        return false;
    for (int j = 0; j < frames; ++j)
        noise(j);
    return true;
}

// A steady bank's phases record by record, in runs of one step size (see
// SteadyPhases), then the draws.
template <class Noise>
bool StepSteadyRecords(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    for (int k = 0; k < live; ++k) {
        if (!SteadyPhases(w.phase[k], w.omega[k] / rate, w.phases[k], frames))
            return false;
    }
    for (int j = 0; j < frames; ++j)
        noise(j);
    return true;
}

// Every record sweeps upwards by its own linear sweep (Omega × 1 + add, add
// above 0), none following record 0.
bool UpwardSweeps(const BlockWork& w, int live) {
    for (int k = 0; k < live; ++k) {
        if (w.follows[k] != 0 || w.mul[k] != 1.0 || !(w.add[k] > 0.0))
            return false;
    }
    return true;
}

// A bank of upward linear sweeps record by record, in runs over which Omega
// and the phase keep their steps (see LinearSweepPhases), then the draws.
template <class Noise>
bool StepSweepRecords(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    for (int k = 0; k < live; ++k) {
        if (!LinearSweepPhases(w.phase[k], w.omega[k], w.add[k], rate, w.phases[k], frames))
            return false;
    }
    for (int j = 0; j < frames; ++j)
        noise(j);
    return true;
}

// Up to this many records, and without noise, the phases of a steady bank or
// of upward linear sweeps are found in runs: the chain of steps of a single
// vector leaves the processor waiting. With more records the runs of each
// cost more than the vector chain, and noise is drawn while the chain is
// waited for.
constexpr int kSteadyRunRecords = 2;

template <class Noise> bool StepsInRuns(int live) {
    return !Noise::kDraws && live <= kSteadyRunRecords;
}

// Every record's phase over the block, the draws of its noise among them:
// small steady or upward sweeping banks in runs, else the AVX2 kernel where there is one, else
// the plain steps.
template <class Noise>
bool StepBlock(BlockWork& w, int live, double rate, int frames, Noise& noise,
               const Avx2Kernels* avx2) {
    if (StepsInRuns<Noise>(live)) {
        const Steps steps = StepsOfBank(w, live);
        if (steps == Steps::Steady)
            return StepSteadyRecords(w, live, rate, frames, noise);
        if (steps == Steps::Linear && UpwardSweeps(w, live))
            return StepSweepRecords(w, live, rate, frames, noise);
    }
    if (avx2 == nullptr)
        return StepBlockPlain(w, live, rate, frames, noise);
    if constexpr (std::is_same_v<Noise, NoNoise>)
        return avx2->stepBlock(w, live, rate, frames, noise);
    else if constexpr (std::is_same_v<Noise, PinkPairDraws>)
        return avx2->stepBlockWithPinkPair(w, live, rate, frames, noise);
    else if constexpr (std::is_same_v<Noise, WhitePairDraws>)
        return avx2->stepBlockWithWhitePair(w, live, rate, frames, noise);
    else
        return avx2->stepBlockWithNoise(w, live, rate, frames, noise);
}

// A triangle's values over the block from its sine estimates: the
// arctangents of a whole batch estimated at once, each used only where its
// whole bound rounds to the same float, as TriangleFromSine rounds the library
// arctangent (and that where it does not).
void TriangleValues(BlockWork& w, int k, int frames) {
    for (int first = 0; first < frames; first += kArctangentBatch) {
        const int count = std::min(kArctangentBatch, frames - first);
        ArctangentBatch arguments{}, arctangents;
        float sines[kArctangentBatch];
        for (int i = 0; i < count; ++i) {
            double& value = w.values[k][first + i];
            SineOfPhase sine{value, SineEstimateBound(value), w.phases[k][first + i]};
            const double s = sines[i] = sine.AsFloat();
            if (s == 1.0 || s == -1.0)
                value = s; // no arctangent needed (nor possible)
            else
                arguments[i] = s / std::sqrt(1.0 - s * s);
        }
        EstimateArctangents(arguments, arctangents, count);
        for (int i = 0; i < count; ++i) {
            double& value = w.values[k][first + i];
            if (sines[i] == 1.0f || sines[i] == -1.0f)
                continue;
            const double a = arctangents[i], bound = ArctangentEstimateBound(a);
            const float low = static_cast<float>(kTwoOverPi * (a - bound));
            const float high = static_cast<float>(kTwoOverPi * (a + bound));
            value = low == high ? low : TriangleFromSine(sines[i]);
        }
    }
}

// A record whose values are read at its phases: it sounds, and is no noise.
bool ReadsPhases(const BlockWork& w, int k) {
    return (w.inLeft[k] || w.inRight[k]) && !w.noise[k];
}

// The sine estimates at the phases of every record that reads them.
void EstimateSinesOfBlock(BlockWork& w, int live, int frames) {
    const auto estimateRun = w.phasesInOneTurn ? EstimateSineRunInOneTurn : EstimateSineRun;
    if (frames == kBlockFrames) {
        // In a whole block the rows of records one after the other lie end
        // to end in both arrays: each run of them is estimated in one call.
        static_assert(sizeof w.phases[0] == kBlockFrames * sizeof(float) &&
                      sizeof w.values[0] == kBlockFrames * sizeof(double));
        for (int k = 0; k < live;) {
            int end = k;
            while (end < live && ReadsPhases(w, end))
                ++end;
            if (end > k)
                estimateRun(w.phases[k], w.values[k], (end - k) * kBlockFrames);
            k = end + 1;
        }
        return;
    }
    const int estimated = (frames + 3) / 4 * 4;
    static_assert(kBlockFrames % 4 == 0);
    for (int k = 0; k < live; ++k) {
        if (!ReadsPhases(w, k))
            continue;
        for (int j = frames; j < estimated; ++j)
            w.phases[k][j] = 0.0f; // every estimated entry holds a number
        estimateRun(w.phases[k], w.values[k], frames);
    }
}

// The sine estimates at every phase of the block; for squares and triangles
// the exact waveform values from them (the estimate where its bound decides
// the float sine, the library sine elsewhere), as MixFrame finds them.
void WaveValuesOfBlock(BlockWork& w, const EngineState& state, int frames) {
    EstimateSinesOfBlock(w, state.OscCount, frames);
    for (int k = 0; w.shapes && k < state.OscCount; ++k) {
        if (!ReadsPhases(w, k))
            continue;
        const std::int32_t wave = state.OscBank[k].WaveIndex;
        if (wave == kTriangleWave) {
            TriangleValues(w, k, frames);
        } else if (wave == kSquareWave) {
            for (int j = 0; j < frames; ++j) {
                double& value = w.values[k][j];
                SineOfPhase sine{value, SineEstimateBound(value), w.phases[k][j]};
                value = SquareFromSine(sine.AsFloat());
            }
        }
    }
}

// Every phase of a block stays in [0, 2π] where the bank is steady and every
// phase starts there and steps by 0 to π: a phase above 2π after its step is
// below 3π, and after the wrap above 0 and below π.
bool StaysInOneTurn(const BlockWork& w, int live, double rate) {
    if (StepsOfBank(w, live) != Steps::Steady)
        return false;
    for (int k = 0; k < live; ++k) {
        const double step = w.omega[k] / rate;
        if (!(w.phase[k] >= 0.0 && w.phase[k] <= kTwoPi && step >= 0.0 && step <= kTwoPi / 2))
            return false;
    }
    return true;
}

// The values past a short block's last frame up to the end of its last group
// of summed frames: their sums are formed but not used, from numbers all the
// same.
void ClearGroupTails(BlockWork& w, int live, int frames) {
    const int end = (frames + kGroupFrames - 1) / kGroupFrames * kGroupFrames;
    if (end == frames)
        return;
    for (int k = 0; k < live; ++k) {
        std::fill(&w.values[k][frames], &w.values[k][end], 0.0);
        std::fill(&w.rightNoise[k][frames], &w.rightNoise[k][end], 0.0);
    }
}

using PinkRowArray = std::array<float, PinkRowCount>;

} // namespace

Steps block_render::StepsOfBank(const BlockWork& w, int live) {
    if (w.settledSteps != Steps::Steady)
        return w.settledSteps;
    for (int k = 0; k < live; ++k) {
        if (w.omega[k] == 0.0 && std::signbit(w.omega[k]))
            return Steps::Linear; // −0 × 1 + 0 is +0: this Omega changes once
    }
    return Steps::Steady;
}

namespace {

// One block on the block path; false, with the state untouched, where the
// block must go frame by frame.
bool RenderBlock(EngineState& state, BlockWork& w, int frames, std::int16_t* out,
                 const Avx2Kernels* avx2) {
    const int live = state.OscCount;
    for (int k = 0; k < live; ++k) {
        w.phase[k] = state.OscBank[k].Phase;
        w.omega[k] = state.OscBank[k].Omega;
    }
    // The noise is drawn from copies: a block that goes frame by frame draws
    // again.
    UniformRandom random = state.Random;
    PinkRowArray rows = state.PinkRows;
    w.phasesInOneTurn = StaysInOneTurn(w, live, state.SampleRate);
    bool stepped = false;
    if (w.noiseCount == 1 && w.inLeft[w.noiseRecords[0]]) {
        // One noise record on both channels: its two evaluations a frame
        // without the loop over the evaluations.
        const int k = w.noiseRecords[0];
        static_assert(kBlockFrames % PinkPairDraws::kPadding == 0);
        if (w.pink[k]) {
            PinkPairDraws::Chunk chunk;
            PinkPairDraws draws(chunk, rows, random, state.SampleCounter, w.values[k],
                                w.rightNoise[k]);
            stepped = StepBlock(w, live, state.SampleRate, frames, draws, avx2);
            draws.Finish();
            random = draws.source;
        } else {
            WhitePairDraws draws{random, w.values[k], w.rightNoise[k]};
            stepped = StepBlock(w, live, state.SampleRate, frames, draws, avx2);
            random = draws.source;
        }
    } else if (w.noiseCount > 0) {
        PinkBatch pink(rows);
        NoiseFrames noise(w, state.SampleCounter, pink, random);
        stepped = StepBlock(w, live, state.SampleRate, frames, noise, avx2);
        random = noise.source;
        pink.Flush();
    } else {
        NoNoise none;
        stepped = StepBlock(w, live, state.SampleRate, frames, none, avx2);
    }
    if (!stepped)
        return false;
    ClearGroupTails(w, live, frames);
    WaveValuesOfBlock(w, state, frames);
    const bool summed = avx2 ? avx2->sumBlock(w, live, state.OscCount, frames, out)
                             : SumBlockPlain(w, live, state.OscCount, frames, out);
    if (!summed)
        return false;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        o.Phase = static_cast<float>(w.phase[k]);
        o.Omega = static_cast<float>(w.omega[k]);
        o.Amp = o.RightOn ? o.AmpInit : 0.0f; // the right pass's amplitude
    }
    state.Random = random;
    state.PinkRows = rows;
    state.SampleCounter += frames;
    return true;
}

void FrameByFrame(EngineState& state, std::int16_t* out, std::int32_t frames) {
    for (std::int32_t j = 0; j < frames; ++j) {
        MixFrame(state, out[2 * j], out[2 * j + 1]);
        ++state.SampleCounter;
    }
}

void MixFramesWith(EngineState& state, std::int16_t* interleaved, std::int32_t frames,
                   const Avx2Kernels* avx2) {
    if (frames <= 0)
        return;
    if (!BlockRenderable(state)) {
        FrameByFrame(state, interleaved, frames);
        return;
    }
    // Not value-initialised: zeroing its 226 KiB cost more than a short run's
    // frames; PrepareWork and the block's passes write all that is read. On
    // the stack, which every thread here has megabytes of: the synthesis
    // allocates nothing.
    BlockWork w;
    PrepareWork(state, w);
    for (std::int32_t start = 0; start < frames; start += kBlockFrames) {
        const int n = std::min<std::int32_t>(kBlockFrames, frames - start);
        std::int16_t* out = interleaved + 2 * static_cast<std::ptrdiff_t>(start);
        if (!RenderBlock(state, w, n, out, avx2))
            FrameByFrame(state, out, n);
    }
}

} // namespace

void MixFrames(EngineState& state, std::int16_t* interleaved, std::int32_t frames) {
    if (state.PreciseSynthesis && MixPreciseFrames(state, interleaved, frames))
        return;
    MixFramesWith(state, interleaved, frames, Avx2KernelsInUse());
}

void MixFramesGeneric(EngineState& state, std::int16_t* interleaved, std::int32_t frames) {
    MixFramesWith(state, interleaved, frames, nullptr);
}

} // namespace orvane
