// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/precise_synthesis.h"

#include "engine/avx2_kernels.h"
#include "engine/engine_error.h"
#include "engine/precise_block.h"
#include "engine/synthesis_detail.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace orvane {

namespace {

using namespace synthesis_detail;
using precise_block::BlockWork;
using precise_block::kBlockFrames;
using precise_block::kSlots;

enum class Follow : std::uint8_t { Own, Add, Multiply };

Follow FollowOf(const TOscillator& o) {
    return o.ModeIndependent ? Follow::Own : o.ModeAdd ? Follow::Add : Follow::Multiply;
}

std::uint8_t ModeBits(const TOscillator& o) {
    return static_cast<std::uint8_t>(int{o.ModeIndependent} | int{o.ModeAdd} << 1 |
                                     int{o.ModeMultiply} << 2 | int{o.LogSweep} << 3);
}

double Fraction(double x) {
    return x - std::floor(x);
}

// Σ of an own sweep's frequencies over its first m steps (Hz × frames).
double SweepSum(const PreciseOscillator& p, double m) {
    if (!p.log)
        return m * p.base + p.step * (m * (m - 1.0) / 2.0);
    if (p.step == 0.0 || p.base == 0.0) // 0 Hz stays 0 Hz, however far the factor grows
        return m * p.base;
    return p.base * (std::expm1(m * p.step) / std::expm1(p.step));
}

// An own sweep's frequency at step m (Hz).
double SweepFrequency(const PreciseOscillator& p, double m) {
    if (!p.log)
        return p.base + m * p.step;
    return p.base == 0.0 ? 0.0 : p.base * std::exp(m * p.step);
}

// Where oscillator k stands after m steps of the segment: its phase (cycles,
// not reduced) and the frequency of step m. A record tied to record 0 steps
// first by its own frequency, then by record 0's of the same step, plus its
// summand or times its factor.
struct Position {
    double phase;
    double frequency;
};

Position PositionAt(const EngineState& state, int k, std::int64_t steps) {
    const PreciseRun& run = state.Precise;
    const PreciseOscillator& p = run.oscillators[k];
    const TOscillator& o = state.OscBank[k];
    const double rate = state.SampleRate;
    const double m = static_cast<double>(steps);
    const Follow follow = FollowOf(o);
    if (follow == Follow::Own)
        return {p.anchor + SweepSum(p, m) / rate, SweepFrequency(p, m)};
    if (steps == 0)
        return {p.anchor, p.base};
    const PreciseOscillator& first = run.oscillators[0];
    const double followed = SweepSum(first, m) - SweepSum(first, 1.0);
    const double frequency0 = SweepFrequency(first, m);
    if (follow == Follow::Add) {
        const double summand = o.FreqSummand;
        return {p.anchor + (p.base + followed + (m - 1.0) * summand) / rate, frequency0 + summand};
    }
    const double factor = o.FreqFactor;
    return {p.anchor + (p.base + factor * followed) / rate, frequency0 * factor};
}

// A frequency the bank's Omega (a float) cannot hold is an overflow, as in
// the single-precision synthesis.
void CheckFrequency(double frequency) {
    const double omega = kTwoPi * frequency;
    if (std::isnan(omega))
        throw MathError(kInvalidOperation);
    if (!(std::fabs(omega) <= FLT_MAX))
        throw MathError(kOverflow);
}

// The record's values as the precise run leaves them.
void NoteRecord(PreciseOscillator& p, const TOscillator& o) {
    p.seenPhase = o.Phase;
    p.seenOmega = o.Omega;
    p.seenSweepMul = o.SweepMul;
    p.seenSweepAdd = o.SweepAdd;
    p.seenSummand = o.FreqSummand;
    p.seenFactor = o.FreqFactor;
    p.seenModes = ModeBits(o);
}

bool RecordAsNoted(const PreciseOscillator& p, const TOscillator& o) {
    // Compared as bits: a NaN left by a damaged record counts as a change.
    auto same = [](float a, float b) {
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
    };
    return same(p.seenPhase, o.Phase) && same(p.seenOmega, o.Omega) &&
           same(p.seenSweepMul, o.SweepMul) && same(p.seenSweepAdd, o.SweepAdd) &&
           same(p.seenSummand, o.FreqSummand) && same(p.seenFactor, o.FreqFactor) &&
           p.seenModes == ModeBits(o);
}

// A segment from the record's own values (a record changed from outside):
// its float sweep constants are all there is to go on. False for constants
// that are neither a linear nor a logarithmic sweep.
bool AnchorAtRecord(PreciseOscillator& p, const TOscillator& o) {
    p.anchor = Fraction(static_cast<double>(o.Phase) / kTwoPi);
    p.base = static_cast<double>(o.Omega) / kTwoPi;
    if (o.SweepMul == 1.0f) {
        p.log = false;
        p.step = static_cast<double>(o.SweepAdd) / kTwoPi;
    } else if (o.SweepAdd == 0.0f && o.SweepMul > 0.0f && std::isfinite(o.SweepMul)) {
        p.log = true;
        p.step = std::log(static_cast<double>(o.SweepMul));
    } else if (o.ModeIndependent) {
        return false;
    }
    p.phase = p.anchor;
    p.frequency = p.base;
    return std::isfinite(p.anchor) && std::isfinite(p.base);
}

// A new segment where the run stands: records unchanged go on from their
// precise phase and frequency, changed or new ones from their float values.
bool Reanchor(EngineState& state, int live) {
    PreciseRun& run = state.Precise;
    for (int k = 0; k < live; ++k) {
        PreciseOscillator& p = run.oscillators[k];
        const TOscillator& o = state.OscBank[k];
        if (k < run.anchored && RecordAsNoted(p, o)) {
            p.anchor = Fraction(p.phase);
            p.base = p.frequency;
        } else if (!AnchorAtRecord(p, o)) {
            run.anchored = 0;
            return false;
        }
        NoteRecord(p, o);
    }
    run.anchored = live;
    run.segmentFrame = 0;
    return true;
}

// The closed forms at the block's start and the steps from there: the phase
// moves by the frequency held before the step, then the frequency steps.
void StartBlock(const EngineState& state, BlockWork& w, int live) {
    const double rate = state.SampleRate;
    for (int k = 0; k < kSlots; ++k) {
        w.phase[k] = w.increment[k] = w.add[k] = w.follows[k] = 0.0;
        w.mul[k] = 1.0;
    }
    for (int k = 0; k < live; ++k) {
        const TOscillator& o = state.OscBank[k];
        const PreciseOscillator& p = state.Precise.oscillators[k];
        const Position at = PositionAt(state, k, state.Precise.segmentFrame);
        w.phase[k] = Fraction(at.phase);
        w.increment[k] = at.frequency / rate;
        switch (FollowOf(o)) {
        case Follow::Own:
            w.mul[k] = p.log ? std::exp(p.step) : 1.0;
            w.add[k] = p.log ? 0.0 : p.step / rate;
            break;
        case Follow::Add:
            w.add[k] = static_cast<double>(o.FreqSummand) / rate;
            w.follows[k] = 1.0;
            break;
        case Follow::Multiply:
            w.mul[k] = o.FreqFactor;
            w.follows[k] = 1.0;
            break;
        }
        const bool known = IsKnownWave(o);
        w.wave[k] = o.WaveIndex;
        w.leftAmp[k] = known && o.LeftOn ? o.AmpInit : 0.0f;
        w.rightAmp[k] = known && o.RightOn ? o.AmpInit : 0.0f;
    }
}

// The noise values of the block, drawn in the order of the single-precision
// synthesis: in every frame first the left pass's (the noise records sounding
// left), then the right pass's (every noise record), the pink rows due being
// the frame's counter's.
void DrawNoise(EngineState& state, BlockWork& w, int live, int n) {
    bool noise = false;
    for (int k = 0; k < live; ++k)
        noise |= IsNoise(w.wave[k]);
    if (!noise)
        return;
    auto draw = [&state](std::int32_t wave, std::uint32_t counter) {
        return wave == kWhiteWave
                   ? WhiteNoise(state.Random)
                   : static_cast<double>(PinkFromRows(state.PinkRows, state.Random,
                                                      PinkRowsDue(static_cast<int>(counter))));
    };
    for (int j = 0; j < n; ++j) {
        const auto counter =
            static_cast<std::uint32_t>(state.SampleCounter) + static_cast<std::uint32_t>(j);
        for (int k = 0; k < live; ++k) {
            if (IsNoise(w.wave[k]) && state.OscBank[k].LeftOn)
                w.values[k][j] = draw(w.wave[k], counter);
        }
        for (int k = 0; k < live; ++k) {
            if (IsNoise(w.wave[k]))
                w.rightNoise[k][j] = draw(w.wave[k], counter);
        }
    }
}

// The bank's run-time values where the run stands, and the precise phase and
// frequency to go on from.
void LeaveRecords(EngineState& state, int live) {
    PreciseRun& run = state.Precise;
    for (int k = 0; k < live; ++k) {
        const Position at = PositionAt(state, k, run.segmentFrame);
        CheckFrequency(at.frequency);
        PreciseOscillator& p = run.oscillators[k];
        p.phase = Fraction(at.phase);
        p.frequency = at.frequency;
        TOscillator& o = state.OscBank[k];
        o.Phase = static_cast<float>(kTwoPi * p.phase);
        o.Omega = static_cast<float>(kTwoPi * p.frequency);
        o.Amp = o.RightOn ? o.AmpInit : 0.0f; // the right pass's amplitude
        NoteRecord(p, o);
    }
}

// One block of n frames: the sums into out, the counters on.
void RenderBlock(EngineState& state, BlockWork& w, int n, double* out) {
    const int live = state.OscCount;
    // The block's end is checked first, so that a fault leaves the block undone.
    for (int k = 0; k < live; ++k)
        CheckFrequency(PositionAt(state, k, state.Precise.segmentFrame + n).frequency);
    StartBlock(state, w, live);
    const Avx2Kernels* avx2 = Avx2KernelsInUse();
    if (avx2 != nullptr)
        avx2->precisePhasesAndWaves(w, live, n);
    else
        precise_block::PhasesAndWaves(w, live, n);
    DrawNoise(state, w, live, n);
    if (avx2 != nullptr)
        avx2->preciseSums(w, live, n, out);
    else
        precise_block::Sums(w, live, n, out);
    state.Precise.segmentFrame += n;
    state.SampleCounter = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(state.SampleCounter) + static_cast<std::uint32_t>(n));
}

// A bank the precise synthesis renders, its run anchored where the bank stands.
bool ReadyToRender(EngineState& state) {
    return PreciseRenderable(state) && (PreciseRunInStep(state) || Reanchor(state, state.OscCount));
}

} // namespace

bool PreciseRenderable(const EngineState& state) {
    return OneModeEachFirstOwn(state);
}

void PreparePreciseRun(EngineState& state) {
    PreciseRun& run = state.Precise;
    const int live = LiveCount(state);
    const double steps = static_cast<double>(state.PeriodSamples) - 1.0;
    for (int k = 0; k < live; ++k) {
        const TOscillator& o = state.OscBank[k];
        PreciseOscillator& p = run.oscillators[k];
        const double init = o.FreqInit, final = o.FreqFinal;
        p.anchor = Fraction(static_cast<double>(o.PhaseDeg) / 360.0);
        p.base = init;
        p.log = o.LogSweep;
        p.step = o.LogSweep ? (std::log(final) - std::log(init)) / steps : (final - init) / steps;
        p.phase = p.anchor;
        p.frequency = p.base;
        NoteRecord(p, o);
    }
    run.anchored = live;
    run.segmentFrame = 0;
}

bool PreciseRunInStep(const EngineState& state) {
    const PreciseRun& run = state.Precise;
    if (run.anchored == 0 || run.anchored != LiveCount(state))
        return false;
    for (int k = 0; k < run.anchored; ++k) {
        if (!RecordAsNoted(run.oscillators[k], state.OscBank[k]))
            return false;
    }
    return true;
}

void TurnPreciseRun(EngineState& state) {
    PreciseRun& run = state.Precise;
    for (int k = 0; k < run.anchored; ++k) {
        PreciseOscillator& p = run.oscillators[k];
        const TOscillator& o = state.OscBank[k];
        p.anchor = p.phase;
        if (o.BiDirectional) {
            // Back from the frequency one step beyond the end, by the same steps.
            p.base = p.frequency;
            p.step = -p.step;
        } else {
            p.base = o.FreqInit; // read afresh, as the bank restarts
        }
        p.frequency = p.base;
        NoteRecord(p, o);
    }
    run.segmentFrame = 0;
}

bool MixPreciseSums(EngineState& state, double* interleaved, std::int32_t frames) {
    if (!ReadyToRender(state))
        return false;
    BlockWork w;
    for (std::int32_t start = 0; start < frames; start += kBlockFrames) {
        const int n = std::min<std::int32_t>(kBlockFrames, frames - start);
        RenderBlock(state, w, n, interleaved + 2 * static_cast<std::ptrdiff_t>(start));
    }
    LeaveRecords(state, state.OscCount);
    return true;
}

bool MixPreciseFrames(EngineState& state, std::int16_t* interleaved, std::int32_t frames) {
    if (!ReadyToRender(state))
        return false;
    BlockWork w;
    double sums[2 * kBlockFrames];
    for (std::int32_t start = 0; start < frames; start += kBlockFrames) {
        const int n = std::min<std::int32_t>(kBlockFrames, frames - start);
        RenderBlock(state, w, n, sums);
        std::int16_t* out = interleaved + 2 * static_cast<std::ptrdiff_t>(start);
        for (int i = 0; i < 2 * n; ++i)
            out[i] = SampleFromSum(sums[i], state.OscCount);
    }
    LeaveRecords(state, state.OscCount);
    return true;
}

} // namespace orvane
