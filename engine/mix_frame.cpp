#include "engine/engine_error.h"
#include "engine/sine_batch.h"
#include "engine/sine_estimate.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

#include <array>
#include <exception>

namespace orvane {

namespace {

using namespace synthesis_detail;

// A frame's working values, one entry per live oscillator.
struct FrameWork {
    PhaseBatch phases;
    SineBatch sines;
    std::array<SineOfPhase, MaxOsc> sine;
    std::array<double, MaxOsc> leftValue; // the left pass's value of a waveform other than sine
    std::array<float, MaxOsc> leftAmp;
    std::array<double, MaxOsc> shaped; // a square or triangle value, found once
    std::array<bool, MaxOsc> hasShaped;
};

// The square or triangle value at the oscillator's phase, kept for the other
// channel while the phase stays.
[[gnu::always_inline]] inline double ShapedValue(const TOscillator& o, FrameWork& w, int k) {
    if (!w.hasShaped[k]) {
        const double s = w.sine[k].AsFloat();
        w.shaped[k] = o.WaveIndex == kSquareWave ? SquareFromSine(s) : TriangleFromSine(s);
        w.hasShaped[k] = true;
    }
    return w.shaped[k];
}

// The right pass, and the left sum alongside it (its values are all known by
// now, so it takes no draws). Kept out of the vectoriser's reach: merging the
// two running sums into one vector has been seen to lose their float rounding.
[[gnu::noinline, gnu::optimize("no-tree-slp-vectorize", "no-tree-loop-vectorize")]] void
RightPassWithSums(EngineState& state, FrameWork& w, int live, float& leftSum, float& rightSum) {
    float l = 0.0f, r = 0.0f;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        if (o.LeftOn && IsKnownWave(o)) {
            l = o.WaveIndex == kSineWave ? AddSine(l, w.sine[k], w.leftAmp[k])
                                         : AddContribution(l, w.leftValue[k], w.leftAmp[k]);
        }
        o.Amp = o.RightOn ? o.AmpInit : 0.0f;
        if (static_cast<double>(o.Phase) > kTwoPi) { // a phase still above 2π wraps again
            WrapPhase(o);
            w.sine[k] = {PhaseSine(o.Phase), 0.0, o.Phase};
            w.hasShaped[k] = false;
        }
        switch (o.WaveIndex) {
        case kSineWave:
            r = AddSine(r, w.sine[k], o.Amp);
            break;
        case kSquareWave:
        case kTriangleWave:
            r = AddContribution(r, ShapedValue(o, w, k), o.Amp);
            break;
        case kWhiteWave:
            r = AddContribution(r, 2.0 * state.Random.Next() - 1.0, o.Amp);
            break;
        case static_cast<std::int32_t>(kPinkWave):
            r = AddContribution(r, PinkNoise(state, state.SampleCounter), o.Amp);
            break;
        default:
            break;
        }
    }
    leftSum = l;
    rightSum = r;
}

// The rest of a frame that met a fault, or a phase that is not finite, in
// its steps: the left pass goes on exactly as MixChannel(0) does, from the
// contributions of the oscillators stepped so far, and the right pass is
// MixChannel(1).
void FinishIrregularFrame(EngineState& state, int stepped, std::exception_ptr fault,
                          std::int16_t& left, std::int16_t& right) {
    float sum = 0.0f;
    const auto contribute = [&](const TOscillator& o) {
        if (o.LeftOn && IsKnownWave(o))
            sum = AddContribution(sum, WaveValue(state, o), o.Amp);
    };
    for (int k = 0; k < stepped; ++k)
        contribute(state.OscBank[k]);
    if (fault)
        std::rethrow_exception(fault);
    const int live = LiveCount(state);
    for (int k = stepped; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        StepFrequency(state, o, state.SampleRate);
        WrapPhase(o);
        contribute(o);
    }
    left = SampleFromSum(sum, state.OscCount);
    right = MixChannel(state, 1);
}

} // namespace

// The same frame as MixChannel(state, 0) then MixChannel(state, 1), bit for
// bit, including the order of the random draws and the state left behind by a
// fault. The sines of all phases are estimated at once and the left pass's
// waveform values are reused by the right pass when the phase is unchanged.
void MixFrame(EngineState& state, std::int16_t& left, std::int16_t& right) {
    const int live = LiveCount(state);
    const double rate = state.SampleRate;
    FrameWork w;

    // The left pass's steps. A fault, or a phase that is no longer finite,
    // hands the frame to the plain evaluation where MixChannel(0) would be.
    int stepped = 0;
    bool regular = true;
    std::exception_ptr fault;
    try {
        while (stepped < live) {
            TOscillator& o = state.OscBank[stepped];
            StepFrequency(state, o, rate);
            WrapPhase(o);
            w.phases[stepped++] = o.Phase;
            if (!std::isfinite(o.Phase)) {
                regular = false;
                break;
            }
        }
    } catch (const MathError&) {
        fault = std::current_exception();
    }
    if (fault || !regular) {
        FinishIrregularFrame(state, stepped, fault, left, right);
        return;
    }

    for (int k = live; k < kSineBatch; ++k)
        w.phases[k] = 0.0f;
    EstimateSines(w.phases, w.sines);

    // The left pass's values other than sines, with its noise draws in
    // oscillator order.
    for (int k = 0; k < live; ++k) {
        const TOscillator& o = state.OscBank[k];
        w.sine[k] = {w.sines[k], SineEstimateBound(w.sines[k]), w.phases[k]};
        w.hasShaped[k] = false;
        w.leftAmp[k] = o.Amp;
        if (!o.LeftOn)
            continue;
        switch (o.WaveIndex) {
        case kSquareWave:
        case kTriangleWave:
            w.leftValue[k] = ShapedValue(o, w, k);
            break;
        case kWhiteWave:
            w.leftValue[k] = 2.0 * state.Random.Next() - 1.0;
            break;
        case static_cast<std::int32_t>(kPinkWave):
            w.leftValue[k] = PinkNoise(state, state.SampleCounter);
            break;
        default:
            break;
        }
    }

    // A fault of the left sample must leave the state as MixChannel(0) does:
    // before the right pass's amplitudes, wraps and draws.
    const UniformRandom randomBefore = state.Random;
    const auto pinkBefore = state.PinkRows;

    float leftSum = 0.0f, rightSum = 0.0f;
    RightPassWithSums(state, w, live, leftSum, rightSum);
    try {
        left = SampleFromSum(leftSum, state.OscCount);
    } catch (const MathError&) {
        for (int k = 0; k < live; ++k) {
            state.OscBank[k].Amp = w.leftAmp[k];
            state.OscBank[k].Phase = w.phases[k];
        }
        state.Random = randomBefore;
        state.PinkRows = pinkBefore;
        throw;
    }
    right = SampleFromSum(rightSum, state.OscCount);
}

} // namespace orvane
