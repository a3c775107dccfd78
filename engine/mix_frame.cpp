// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/arctangent_batch.h"
#include "engine/sine_batch.h"
#include "engine/sine_estimate.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

#include <array>
#include <bit>
#include <cstdint>

namespace orvane {

namespace {

using namespace synthesis_detail;

// The run-time values a frame changes in a record, kept to undo the frame.
struct RecordBefore {
    float phase;
    float omega;
    float amp;
};

// A frame's working values, one entry per live oscillator.
struct FrameWork {
    std::array<RecordBefore, MaxOsc> before;
    int saved = 0;     // records with their values kept in `before`
    PhaseBatch phases; // after the left pass's step and wrap
    SineBatch sines;   // estimates of their sines
    std::array<float, MaxOsc> leftAmp;
    // Square and triangle: the value at the left pass's phase. Noise: the
    // left pass's draw.
    std::array<double, MaxOsc> value;
    std::array<double, MaxOsc> rightNoise; // the right pass's draws
};

// WrapPhase's value, computed as phase − (2π or 0). Subtracting 0 leaves the
// phase as it is; the amount is chosen by a mask, as compilers keep a
// conditional choice of it as a branch, which would mispredict at every wrap.
[[gnu::always_inline]] inline float WrapWithoutBranch(float phase) {
    const double p = phase;
    const std::uint64_t mask = std::uint64_t{0} - std::uint64_t{p > kTwoPi};
    const double shift = std::bit_cast<double>(std::bit_cast<std::uint64_t>(kTwoPi) & mask);
    return static_cast<float>(p - shift);
}

// The common record: its own sweep and nothing else. Its step is the one of
// StepFrequency followed by WrapPhase, without a branch for the wrap; a value
// that is not finite is only reported, and the caller undoes the frame.
[[gnu::always_inline]] inline bool StepOwnSweep(TOscillator& o, double rate) {
    const double omega = o.Omega;
    float phase = static_cast<float>(static_cast<double>(o.Phase) + omega / rate);
    const float newOmega = static_cast<float>(omega * static_cast<double>(o.SweepMul) +
                                              static_cast<double>(o.SweepAdd));
    o.Amp = o.LeftOn ? o.AmpInit : 0.0f;
    phase = WrapWithoutBranch(phase);
    o.Phase = phase;
    o.Omega = newOmega;
    // A phase that was infinite or NaN before the wrap still is after it.
    return std::isfinite(phase) && std::isfinite(newOmega);
}

// The left pass's steps for all live records; false when a step faults or a
// phase is not finite, for the plain evaluation to take the frame over.
bool StepAll(EngineState& state, FrameWork& w, int live) {
    const double rate = state.SampleRate;
    bool finite = true;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        w.before[k] = {o.Phase, o.Omega, o.Amp};
        if (o.ModeIndependent && !o.ModeAdd && !o.ModeMultiply) {
            finite &= StepOwnSweep(o, rate);
        } else {
            try {
                StepFrequency(state, o, rate);
            } catch (const MathError&) {
                w.saved = k + 1;
                return false;
            }
            WrapPhase(o);
            finite &= std::isfinite(o.Phase);
        }
        w.phases[k] = o.Phase;
        w.leftAmp[k] = o.Amp;
    }
    w.saved = live;
    return finite;
}

[[gnu::always_inline]] inline SineOfPhase EstimatedSine(const FrameWork& w, int k) {
    return {w.sines[k], SineEstimateBound(w.sines[k]), w.phases[k]};
}

double ShapedValue(const TOscillator& o, SineOfPhase& sine) {
    const double s = sine.AsFloat();
    return o.WaveIndex == kSquareWave ? SquareFromSine(s) : TriangleFromSine(s);
}

// One noise value, drawn as WaveValue draws it.
double NoiseValue(EngineState& state, std::int32_t wave) {
    return wave == kWhiteWave ? WhiteNoise(state.Random) : PinkNoise(state, state.SampleCounter);
}

// Triangle values from their float sines: the arctangents of all of them
// estimated at once, each used only where its whole bound rounds to the same
// float, as TriangleFromSine rounds the library arctangent.
struct TriangleWork {
    ArctangentBatch arguments;
    ArctangentBatch arctangents;
    std::array<float, MaxOsc> sine;
    std::array<int, MaxOsc> oscillator;
    int count = 0;

    // Takes a triangle's float sine; false when it needs no arctangent.
    bool Add(int k, float s) {
        if (s == 1.0f || s == -1.0f)
            return false;
        const double sd = s;
        arguments[count] = sd / std::sqrt(1.0 - sd * sd);
        sine[count] = s;
        oscillator[count++] = k;
        return true;
    }

    void Finish(std::array<double, MaxOsc>& value) {
        if (count == 0)
            return;
        for (int i = count; i < kArctangentBatch; ++i)
            arguments[i] = 0.0;
        EstimateArctangents(arguments, arctangents, count);
        for (int i = 0; i < count; ++i) {
            const double a = arctangents[i];
            const double bound = ArctangentEstimateBound(a);
            const float low = static_cast<float>(kTwoOverPi * (a - bound));
            const float high = static_cast<float>(kTwoOverPi * (a + bound));
            value[oscillator[i]] = low == high ? low : TriangleFromSine(sine[i]);
        }
    }
};

// The waveform values other than sines, before the sums: square and
// triangle at the left pass's phase, then the noise draws of the left pass
// and of the right pass, each in oscillator order, as the plain evaluation
// draws them.
void WaveValues(EngineState& state, FrameWork& w, int live) {
    bool noise = false;
    TriangleWork triangles;
    for (int k = 0; k < live; ++k) {
        const TOscillator& o = state.OscBank[k];
        if (o.WaveIndex == kSquareWave || o.WaveIndex == kTriangleWave) {
            SineOfPhase sine = EstimatedSine(w, k);
            const float s = sine.AsFloat();
            if (o.WaveIndex == kSquareWave)
                w.value[k] = SquareFromSine(s);
            else if (!triangles.Add(k, s))
                w.value[k] = s; // a sine of exactly ±1
        } else if (IsNoise(o.WaveIndex)) {
            noise = true;
            if (o.LeftOn)
                w.value[k] = NoiseValue(state, o.WaveIndex);
        }
    }
    triangles.Finish(w.value);
    if (!noise)
        return;
    for (int k = 0; k < live; ++k) {
        const TOscillator& o = state.OscBank[k];
        if (IsNoise(o.WaveIndex))
            w.rightNoise[k] = NoiseValue(state, o.WaveIndex);
    }
}

// sum + estimate × amp as AddSine finds it, but without ever calling the
// library: false where the estimate does not decide the float.
[[gnu::always_inline]] inline bool AddSineEstimate(float& sum, double estimate, double bound,
                                                   float amp) {
    const float low = AddContribution(sum, estimate - bound, amp);
    const float high = AddContribution(sum, estimate + bound, amp);
    sum = low;
    return low == high;
}

// Both running sums, the right pass's amplitudes alongside. This loop calls
// nothing, so the sums stay in registers; it gives up (false) where a sine
// estimate does not decide a sum or a phase still needs the second wrap, and
// SumsWithCalls does the frame's sums again from the start. (This file is
// compiled without the SLP vectoriser: merging the two running sums into one
// vector has been seen to lose their float rounding.)
[[gnu::noinline]] bool SumsWithoutCalls(EngineState& state, const FrameWork& w, int live,
                                        float& leftSum, float& rightSum) {
    float l = 0.0f, r = 0.0f;
    bool decided = true;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        const std::int32_t wave = o.WaveIndex;
        const double estimate = w.sines[k];
        const double bound = SineEstimateBound(estimate);
        if (o.LeftOn && IsKnownWave(o)) {
            if (wave == kSineWave)
                decided &= AddSineEstimate(l, estimate, bound, w.leftAmp[k]);
            else
                l = AddContribution(l, w.value[k], w.leftAmp[k]);
        }
        const float amp = o.RightOn ? o.AmpInit : 0.0f;
        o.Amp = amp;
        if (static_cast<double>(o.Phase) > kTwoPi)
            return false;
        if (wave == kSineWave)
            decided &= AddSineEstimate(r, estimate, bound, amp);
        else if (wave == kSquareWave || wave == kTriangleWave)
            r = AddContribution(r, w.value[k], amp);
        else if (IsNoise(wave))
            r = AddContribution(r, w.rightNoise[k], amp);
    }
    leftSum = l;
    rightSum = r;
    return decided;
}

// The same sums where SumsWithoutCalls gave up: the library sine where an
// estimate does not decide, and the second wrap of a phase that the left pass
// left above 2π (with the waveform values at the new phase).
[[gnu::noinline]] void SumsWithCalls(EngineState& state, const FrameWork& w, int live,
                                     float& leftSum, float& rightSum) {
    float l = 0.0f, r = 0.0f;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        const std::int32_t wave = o.WaveIndex;
        SineOfPhase sine = EstimatedSine(w, k);
        if (o.LeftOn && IsKnownWave(o)) {
            l = wave == kSineWave ? AddSine(l, sine, w.leftAmp[k])
                                  : AddContribution(l, w.value[k], w.leftAmp[k]);
        }
        o.Amp = o.RightOn ? o.AmpInit : 0.0f;
        bool wrapped = false;
        if (static_cast<double>(o.Phase) > kTwoPi) {
            WrapPhase(o);
            sine = {PhaseSine(o.Phase), 0.0, o.Phase};
            wrapped = true;
        }
        if (wave == kSineWave)
            r = AddSine(r, sine, o.Amp);
        else if (wave == kSquareWave || wave == kTriangleWave)
            r = AddContribution(r, wrapped ? ShapedValue(o, sine) : w.value[k], o.Amp);
        else if (IsNoise(wave))
            r = AddContribution(r, w.rightNoise[k], o.Amp);
    }
    leftSum = l;
    rightSum = r;
}

// The frame's channel sums on the fast path; false, with the state partly
// advanced, when it meets anything the plain evaluation must handle (a fault,
// a phase that is not finite, a sum that is no sample).
bool FastFrame(EngineState& state, FrameWork& w, int live, float& leftSum, float& rightSum) {
    if (!StepAll(state, w, live))
        return false;
    bool periodic = false; // a sine, square or triangle wave that needs sines
    for (int k = 0; k < live; ++k)
        periodic |= static_cast<std::uint32_t>(state.OscBank[k].WaveIndex) <= kTriangleWave;
    if (periodic) {
        for (int k = live; k < kSineBatch; ++k)
            w.phases[k] = 0.0f;
        EstimateSines(w.phases, w.sines, live);
    } else {
        for (double& sine : w.sines)
            sine = 0.0; // never used, but read
    }
    WaveValues(state, w, live);
    if (!SumsWithoutCalls(state, w, live, leftSum, rightSum))
        SumsWithCalls(state, w, live, leftSum, rightSum);
    std::int16_t sample = 0;
    return TrySampleFromSum(leftSum, state.OscCount, sample) &&
           TrySampleFromSum(rightSum, state.OscCount, sample);
}

// The frame on the fast path, or else undone for the plain evaluation.
bool FastFrameOrUndo(EngineState& state, float& leftSum, float& rightSum) {
    const int live = LiveCount(state);
    const UniformRandom randomBefore = state.Random;
    const auto pinkBefore = state.PinkRows;
    FrameWork w;
    if (FastFrame(state, w, live, leftSum, rightSum))
        return true;
    for (int k = 0; k < w.saved; ++k) {
        TOscillator& o = state.OscBank[k];
        o.Phase = w.before[k].phase;
        o.Omega = w.before[k].omega;
        o.Amp = w.before[k].amp;
    }
    state.Random = randomBefore;
    state.PinkRows = pinkBefore;
    return false;
}

} // namespace

// The same frame as MixChannel(state, 0) then MixChannel(state, 1), bit for
// bit, including the order of the random draws. The sines of all phases are
// estimated at once, and the left pass's waveform values are reused by the
// right pass while the phase is unchanged. A frame that meets a fault or a
// non-finite phase is undone and evaluated the plain way, which raises the
// fault at the same point and leaves the same state behind.
void MixFrame(EngineState& state, std::int16_t& left, std::int16_t& right) {
    float leftSum = 0.0f, rightSum = 0.0f;
    if (FastFrameOrUndo(state, leftSum, rightSum)) {
        left = SampleFromSum(leftSum, state.OscCount);
        right = SampleFromSum(rightSum, state.OscCount);
        return;
    }
    left = MixChannel(state, 0);
    right = MixChannel(state, 1);
}

void MixFrameSums(EngineState& state, float& left, float& right) {
    if (FastFrameOrUndo(state, left, right))
        return;
    left = MixChannelSum(state, 0);
    SampleFromSum(left, state.OscCount); // raises where MixChannel(state, 0) does
    right = MixChannelSum(state, 1);
    SampleFromSum(right, state.OscCount);
}

} // namespace orvane
