#include "engine/block_render.h"

#include "engine/arctangent_batch.h"
#include "engine/cpu_features.h"
#include "engine/pink_batch.h"
#include "engine/precise_synthesis.h"
#include "engine/sine_batch.h"
#include "engine/sine_estimate.h"
#include "engine/steady_phases.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <immintrin.h>

namespace orvane {

namespace {

using namespace synthesis_detail;

// Frames of one block: whole sine batches and whole groups of summed frames,
// small enough that a block's phases and sines stay in the first-level cache.
constexpr int kBlockFrames = 4 * kSineBatch;
// Oscillator slots of the stepping vectors; those past the live ones stay 0.
constexpr int kSlots = kSineBatch;
// Frames whose channel sums are formed side by side, in vectors of 4: each
// sum waits for its rounding before the next record, so many run at once.
constexpr int kGroupFrames = 16;
constexpr int kGroupVectors = kGroupFrames / 4;
static_assert(kBlockFrames % kGroupFrames == 0);

// What a block needs of the bank, and its working values.
struct BlockWork {
    // Per slot: the run-time values while stepping (floats held as doubles),
    // and the frequency step Omega := source × mul + add, where the source is
    // the record's own Omega or, where `follows` is all ones, record 0's new
    // one: an add-mode record has mul 1 and add 2π × FreqSummand, a
    // multiply-mode record mul FreqFactor and add −0 (x + −0 is x, zeros too).
    alignas(64) double phase[kSlots];
    alignas(64) double omega[kSlots];
    alignas(64) double mul[kSlots];
    alignas(64) double add[kSlots];
    alignas(64) long long follows[kSlots];

    // Per live record, fixed for the whole call.
    double leftAmp[MaxOsc];
    double rightAmp[MaxOsc];
    double boundScale[MaxOsc]; // 1 for sine estimates, 0 for exact values
    bool inLeft[MaxOsc];       // adds to the left sum
    bool inRight[MaxOsc];      // adds to the right sum (an amplitude of 0 adds nothing)
    bool noise[MaxOsc];        // white or pink: drawn values, the left and right apart
    bool pink[MaxOsc];
    int noiseRecords[MaxOsc]; // the noise records in record order
    int noiseCount;
    // Every record adds the same value with the same amplitude to both
    // channels or to neither: the right sums are the left ones.
    bool sameChannels;
    // Some record's values are read at its phases (no noise): the phases of
    // the block are kept.
    bool phasesUsed;

    // Over a block: the phases each record reaches, and at them the sine
    // estimates (sine waves) or the exact waveform values (square, triangle,
    // and the left pass's noise draws); the right pass's noise draws apart.
    alignas(64) float phases[kSlots][kBlockFrames];
    alignas(64) double values[MaxOsc][kBlockFrames];
    alignas(64) double rightNoise[MaxOsc][kBlockFrames];

    const double* RightValues(int k) const { return noise[k] ? rightNoise[k] : values[k]; }
};

// Whether the block path renders this bank exactly.
bool BlockRenderable(const EngineState& state) {
    return OneModeEachFirstOwn(state);
}

// The settings part of the work, the same for every block of the call.
void PrepareWork(const EngineState& state, BlockWork& w) {
    w.noiseCount = 0;
    w.sameChannels = true;
    w.phasesUsed = false;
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
        w.boundScale[k] = o.WaveIndex == kSineWave ? 1.0 : 0.0;
        w.noise[k] = IsNoise(o.WaveIndex);
        w.pink[k] = o.WaveIndex == static_cast<std::int32_t>(kPinkWave);
        if (w.noise[k])
            w.noiseRecords[w.noiseCount++] = k;
        else if (w.inLeft[k] || w.inRight[k])
            w.phasesUsed = true;
        if (w.inLeft[k] != w.inRight[k] ||
            (w.inLeft[k] && (w.noise[k] || !(w.leftAmp[k] == w.rightAmp[k]))))
            w.sameChannels = false;
    }
    for (int k = state.OscCount; k < kSlots; ++k) {
        w.phase[k] = w.omega[k] = w.add[k] = 0.0;
        w.mul[k] = 1.0;
        w.follows[k] = 0;
    }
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
            double phase = static_cast<float>(w.phase[k] + omega / rate);
            if (phase > kTwoPi)
                phase = static_cast<float>(phase - kTwoPi);
            const double next =
                static_cast<float>((w.follows[k] ? omega0 : omega) * w.mul[k] + w.add[k]);
            if (!(std::fabs(phase) <= FLT_MAX) || !(std::fabs(next) <= FLT_MAX) || phase > kTwoPi)
                return false;
            w.phase[k] = phase;
            w.omega[k] = next;
            w.phases[k][j] = static_cast<float>(phase);
        }
    }
    return true;
}

// The same four records at a time, V vectors of them, held in registers over
// the whole block: each frame's phase depends on the one before, so what
// counts is how long one step takes, not how many there are.
//
// Steady: no record follows record 0 and every one keeps its frequency
// (Omega × 1 + 0 is Omega itself, a −0 aside), so Omega is not stepped at all
// and the phase step Omega / rate is the same at every frame, divided once.
//
// Linear: every record's SweepMul (FreqFactor for a record that follows
// record 0) is exactly 1, so Omega × mul is Omega itself and the step is an
// addition alone, a multiplication shorter on the chain from frame to frame.
//
// `noise(j)` draws the noise of frame j; it runs inside the same loop so that
// the processor draws while it waits for the steps.
enum class Steps { Steady, Linear, Any };

template <int V, Steps Kind, class Noise>
[[gnu::target("avx2")]] bool StepVectorsAvx2(BlockWork& w, double rate, int frames, Noise& noise) {
    constexpr bool Steady = Kind == Steps::Steady;
    Noise drawer = noise; // a local copy: its random source stays in registers
    const __m256d twoPi = _mm256_set1_pd(kTwoPi), rates = _mm256_set1_pd(rate),
                  largest = _mm256_set1_pd(FLT_MAX),
                  magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    __m256d phase[V], omega[V], mul[V], add[V], follows[V];
    for (int v = 0; v < V; ++v) {
        phase[v] = _mm256_load_pd(&w.phase[4 * v]);
        omega[v] = _mm256_load_pd(&w.omega[4 * v]);
        mul[v] = _mm256_load_pd(&w.mul[4 * v]);
        add[v] = _mm256_load_pd(&w.add[4 * v]);
        follows[v] = _mm256_castsi256_pd(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(&w.follows[4 * v])));
    }
    __m256d increment[V];
    for (int v = 0; v < V; ++v)
        increment[v] = _mm256_div_pd(omega[v], rates);
    double omega0 = w.omega[0];
    const double mul0 = w.mul[0], add0 = w.add[0];
    const bool keepPhases = w.phasesUsed;
    __m256d bad = _mm256_setzero_pd();
    for (int j = 0; j < frames; ++j) {
        // Record 0's new Omega, which the records that follow it read.
        __m256d next0 = _mm256_setzero_pd();
        if constexpr (!Steady) {
            omega0 = static_cast<float>((Kind == Steps::Linear ? omega0 : omega0 * mul0) + add0);
            next0 = _mm256_set1_pd(omega0);
        }
        for (int v = 0; v < V; ++v) {
            if constexpr (!Steady)
                increment[v] = _mm256_div_pd(omega[v], rates);
            __m128 single = _mm256_cvtpd_ps(_mm256_add_pd(phase[v], increment[v]));
            __m256d p = _mm256_cvtps_pd(single);
            const __m256d above = _mm256_cmp_pd(p, twoPi, _CMP_GT_OQ);
            // With few vectors the chain of steps is all there is to wait
            // for: a branch keeps the wrap off it except where one is due
            // (once per cycle of a tone). With many, the vectors' chains
            // overlap and a wrap in one of them would mispredict too often.
            if (V > 2 || _mm256_movemask_pd(above) != 0) {
                single = _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_and_pd(above, twoPi)));
                p = _mm256_cvtps_pd(single);
            }
            // Not finite (NaN included), or still above 2π.
            bad = _mm256_or_pd(
                bad, _mm256_or_pd(_mm256_cmp_pd(_mm256_and_pd(p, magnitude), largest, _CMP_NLE_UQ),
                                  _mm256_cmp_pd(p, twoPi, _CMP_GT_OQ)));
            phase[v] = p;
            if constexpr (!Steady) {
                const __m256d source = _mm256_blendv_pd(omega[v], next0, follows[v]);
                const __m256d scaled =
                    Kind == Steps::Linear ? source : _mm256_mul_pd(source, mul[v]);
                const __m256d next =
                    _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(scaled, add[v])));
                bad = _mm256_or_pd(
                    bad, _mm256_cmp_pd(_mm256_and_pd(next, magnitude), largest, _CMP_NLE_UQ));
                omega[v] = next;
            }
            if (keepPhases) {
                alignas(16) float lanes[4];
                _mm_store_ps(lanes, single);
                for (int i = 0; i < 4; ++i)
                    w.phases[4 * v + i][j] = lanes[i];
            }
        }
        drawer(j);
    }
    noise = drawer;
    for (int v = 0; v < V; ++v) {
        _mm256_store_pd(&w.phase[4 * v], phase[v]);
        _mm256_store_pd(&w.omega[4 * v], omega[v]);
    }
    return _mm256_movemask_pd(bad) == 0;
}

// Steady where every record keeps its frequency from frame to frame,
// exactly; else Linear where every step multiplies by exactly 1.
Steps StepsOfBank(const BlockWork& w, int live) {
    bool steady = true, linear = true;
    for (int k = 0; k < live; ++k) {
        const bool negativeZero = w.omega[k] == 0.0 && std::signbit(w.omega[k]);
        if (w.follows[k] != 0 || w.mul[k] != 1.0 || w.add[k] != 0.0 || negativeZero)
            steady = false;
        if (w.mul[k] != 1.0)
            linear = false;
    }
    return steady ? Steps::Steady : linear ? Steps::Linear : Steps::Any;
}

template <Steps Kind, class Noise>
bool StepVectorsOf(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    using Step = bool (*)(BlockWork&, double, int, Noise&);
    static constexpr Step kSteps[] = {
        StepVectorsAvx2<1, Kind, Noise>, StepVectorsAvx2<2, Kind, Noise>,
        StepVectorsAvx2<3, Kind, Noise>, StepVectorsAvx2<4, Kind, Noise>,
        StepVectorsAvx2<5, Kind, Noise>, StepVectorsAvx2<6, Kind, Noise>,
        StepVectorsAvx2<7, Kind, Noise>};
    static_assert(std::size(kSteps) * 4 == kSlots);
    return kSteps[(live + 3) / 4 - 1](w, rate, frames, noise);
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

// Up to this many records, and without noise, a steady bank's phases are
// found in runs: the chain of steps of a single vector leaves the processor
// waiting. With more records the runs of each cost more than the vector
// chain, and noise is drawn while the chain is waited for.
constexpr int kSteadyRunRecords = 2;

template <class Noise> bool StepsInRuns(int live) {
    return !Noise::kDraws && live <= kSteadyRunRecords;
}

template <class Noise>
bool StepBlockAvx2(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    switch (StepsOfBank(w, live)) {
    case Steps::Steady:
        if (StepsInRuns<Noise>(live))
            return StepSteadyRecords(w, live, rate, frames, noise);
        return StepVectorsOf<Steps::Steady>(w, live, rate, frames, noise);
    case Steps::Linear:
        return StepVectorsOf<Steps::Linear>(w, live, rate, frames, noise);
    default:
        return StepVectorsOf<Steps::Any>(w, live, rate, frames, noise);
    }
}

// The same without AVX2: the steps first, then the draws.
template <class Noise>
bool StepBlockPlain(BlockWork& w, int live, double rate, int frames, Noise& noise) {
    if (StepsInRuns<Noise>(live) && StepsOfBank(w, live) == Steps::Steady)
        return StepSteadyRecords(w, live, rate, frames, noise);
    if (!StepBlockGeneric(w, live, rate, frames))
        return false;
    for (int j = 0; j < frames; ++j)
        noise(j);
    return true;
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

// The values past a short block's last frame up to the end of its last group
// of summed frames: their sums are formed but not used, from numbers all the
// same.
void ClearGroupTails(BlockWork& w, int live, int frames) {
    const int end = (frames + kGroupFrames - 1) / kGroupFrames * kGroupFrames;
    for (int k = 0; k < live; ++k) {
        std::fill(&w.values[k][frames], &w.values[k][end], 0.0);
        std::fill(&w.rightNoise[k][frames], &w.rightNoise[k][end], 0.0);
    }
}

// The sine estimates at every phase of the block; for squares and triangles
// the exact waveform values from them (the estimate where its bound decides
// the float sine, the library sine elsewhere), as MixFrame finds them.
void WaveValuesOfBlock(BlockWork& w, const EngineState& state, int frames) {
    const int batches = (frames + kSineBatch - 1) / kSineBatch;
    for (int k = 0; k < state.OscCount; ++k) {
        if ((!w.inLeft[k] && !w.inRight[k]) || w.noise[k])
            continue;
        for (int j = frames; j < batches * kSineBatch; ++j)
            w.phases[k][j] = 0.0f; // every estimated entry holds a number
        for (int b = 0; b < batches; ++b) {
            PhaseBatch phases;
            SineBatch sines;
            std::memcpy(phases, &w.phases[k][b * kSineBatch], sizeof phases);
            EstimateSines(phases, sines);
            std::memcpy(&w.values[k][b * kSineBatch], sines, sizeof sines);
        }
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

using PinkRowArray = std::array<float, PinkRowCount>;

// The noise values of a block, drawn frame by frame in the order of the plain
// evaluation: in every frame first the left pass's draws (the records
// sounding there) in record order, then the right pass's (every noise
// record); the pink rows due are those of the frame's counter. The pink
// evaluations go through a batch, flushed after every chunk of frames whose
// evaluations it holds.
template <bool PinkPair> struct NoiseFrames {
    static constexpr bool kDraws = true;

    // One evaluation of a frame: its record's value at frame j goes to
    // target + j.
    struct Evaluation {
        double* target;
        bool pink;
    };

    std::int32_t counter;
    PinkBatch* pink;
    UniformRandom source;
    int chunk = 0;
    int inChunk = 0;
    int count = 0; // evaluations in a frame
    Evaluation evaluations[2 * MaxOsc];

    NoiseFrames(BlockWork& w, std::int32_t firstCounter, PinkBatch& batch,
                const UniformRandom& random)
        : counter(firstCounter), pink(&batch), source(random) {
        for (int i = 0; i < w.noiseCount; ++i) {
            const int k = w.noiseRecords[i];
            if (w.inLeft[k])
                evaluations[count++] = {w.values[k], w.pink[k]};
        }
        for (int i = 0; i < w.noiseCount; ++i) {
            const int k = w.noiseRecords[i];
            evaluations[count++] = {w.rightNoise[k], w.pink[k]};
        }
        int pinkPerFrame = 0;
        for (int i = 0; i < count; ++i)
            pinkPerFrame += int{evaluations[i].pink};
        chunk = pinkPerFrame > 0 ? PinkBatch::kCapacity / pinkPerFrame : kBlockFrames;
    }

    // The bank's one noise record is pink and sounds on both channels (a
    // pink noise file's bank): its two evaluations a frame without the loop.
    bool OnePinkPair() const { return count == 2 && evaluations[0].pink && evaluations[1].pink; }

    [[gnu::always_inline]] void operator()(int j) {
        const std::uint32_t due = PinkRowsDue(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(j)));
        if constexpr (PinkPair) {
            pink->Add(due, evaluations[0].target + j, source);
            pink->Add(due, evaluations[1].target + j, source);
        } else {
            DrawEach(due, j);
        }
        if (++inChunk == chunk) {
            pink->Flush();
            inChunk = 0;
        }
    }

    void DrawEach(std::uint32_t due, int j) {
        for (int i = 0; i < count; ++i) {
            double* value = evaluations[i].target + j;
            if (evaluations[i].pink)
                pink->Add(due, value, source);
            else
                *value = WhiteNoise(source);
        }
    }
};

// No noise in the bank: nothing to draw.
struct NoNoise {
    static constexpr bool kDraws = false;
    void operator()(int) const {}
};

// Both sums of one frame the plain way: the library sine wherever an estimate
// does not decide the float sum.
void ExactSums(BlockWork& w, int live, int frame, float& left, float& right) {
    float l = 0.0f, r = 0.0f;
    for (int k = 0; k < live; ++k) {
        if (!w.inLeft[k] && !w.inRight[k])
            continue;
        if (w.noise[k]) {
            if (w.inLeft[k])
                l = AddContribution(l, w.values[k][frame], static_cast<float>(w.leftAmp[k]));
            if (w.inRight[k])
                r = AddContribution(r, w.rightNoise[k][frame], static_cast<float>(w.rightAmp[k]));
            continue;
        }
        const double value = w.values[k][frame];
        SineOfPhase sine{value, SineEstimateBound(value) * w.boundScale[k], w.phases[k][frame]};
        if (w.inLeft[k])
            l = AddSine(l, sine, static_cast<float>(w.leftAmp[k]));
        if (w.inRight[k])
            r = AddSine(r, sine, static_cast<float>(w.rightAmp[k]));
    }
    left = l;
    right = r;
}

// The plain channel sums, frame by frame; false where a sample would fault.
bool SumBlockGeneric(BlockWork& w, int live, std::int32_t count, int frames, std::int16_t* out) {
    for (int j = 0; j < frames; ++j) {
        float left = 0.0f, right = 0.0f;
        ExactSums(w, live, j, left, right);
        if (!TrySampleFromSum(left, count, out[2 * j]) ||
            !TrySampleFromSum(right, count, out[2 * j + 1]))
            return false;
    }
    return true;
}

// The channel sums of kGroupFrames frames side by side, oscillator after
// oscillator, each rounded to float as AddContribution rounds it, from both
// ends of each estimate's bound. A frame where the two ends give different
// floats anywhere is summed again by ExactSums. False where a sample would
// fault.
// Adds both ends of an estimate's bounds to four channel sums, each rounded
// to float; a lane whose two ends round apart is marked undecided. The sum
// goes on from the lower end, which is the exact value wherever decided.
[[gnu::target("avx2")]] inline void AddBoundedAvx2(__m256d& sum, __m128& undecided, __m256d low,
                                                   __m256d high, __m256d amp) {
    const __m128 a = _mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(low, amp)));
    const __m128 b = _mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(high, amp)));
    undecided = _mm_or_ps(undecided, _mm_cmp_ps(a, b, _CMP_NEQ_UQ));
    sum = _mm256_cvtps_pd(a);
}

// Adds an exact value to four channel sums, each rounded to float.
[[gnu::target("avx2")]] inline __m256d AddExactAvx2(__m256d sum, __m256d value, __m256d amp) {
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(sum, _mm256_mul_pd(value, amp))));
}

// The samples of a whole group at once, where every sum is decided and every
// rounded value lies below 2^31 in magnitude (so that it converts to a 32-bit
// integer, which packing holds to the 16-bit range as SampleFromSum does);
// false, with nothing stored, where a frame needs the one-at-a-time
// conversion.
// Where both channels carry the same sums (`same`), the right channel's
// samples are the left's, converted once.
[[gnu::target("avx2")]] bool StoreGroupAvx2(const __m256d (&left)[kGroupVectors],
                                            const __m256d (&right)[kGroupVectors],
                                            const __m128 (&undecided)[kGroupVectors],
                                            std::int32_t count, bool same, std::int16_t* out) {
    const __m256d full = _mm256_set1_pd(32767.0), divisor = _mm256_set1_pd(count),
                  limit = _mm256_set1_pd(0x1p31),
                  magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    __m128i samples[kGroupVectors];
    for (int p = 0; p < kGroupVectors; ++p) {
        if (_mm_movemask_ps(undecided[p]) != 0)
            return false;
        __m128i channel[2];
        const __m256d sums[2] = {left[p], right[p]};
        for (int c = 0; c < (same ? 1 : 2); ++c) {
            const __m256d scaled =
                _mm256_round_pd(_mm256_div_pd(_mm256_mul_pd(sums[c], full), divisor),
                                _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            // Not below the limit: too large, infinite or NaN.
            if (_mm256_movemask_pd(
                    _mm256_cmp_pd(_mm256_and_pd(scaled, magnitude), limit, _CMP_NLT_UQ)) != 0)
                return false;
            channel[c] = _mm256_cvtpd_epi32(scaled);
        }
        if (same)
            channel[1] = channel[0];
        // left, right, left, right of four frames, each held to 16 bits.
        samples[p] = _mm_packs_epi32(_mm_unpacklo_epi32(channel[0], channel[1]),
                                     _mm_unpackhi_epi32(channel[0], channel[1]));
    }
    for (int p = 0; p < kGroupVectors; ++p)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * p), samples[p]);
    return true;
}

[[gnu::target("avx2")]] bool SumBlockAvx2(BlockWork& w, int live, std::int32_t count, int frames,
                                          std::int16_t* out) {
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL)),
                  relative = _mm256_set1_pd(0x1p-40), tiny = _mm256_set1_pd(0x1p-1000);
    for (int g = 0; g < frames; g += kGroupFrames) {
        __m256d left[kGroupVectors], right[kGroupVectors];
        __m128 undecided[kGroupVectors];
        for (int p = 0; p < kGroupVectors; ++p) {
            left[p] = right[p] = _mm256_setzero_pd();
            undecided[p] = _mm_setzero_ps();
        }
        for (int k = 0; k < live; ++k) {
            const bool inLeft = w.inLeft[k], inRight = w.inRight[k] && !w.sameChannels;
            if (!inLeft && !inRight)
                continue;
            const __m256d scale = _mm256_set1_pd(w.boundScale[k]),
                          leftAmp = _mm256_set1_pd(w.leftAmp[k]),
                          rightAmp = _mm256_set1_pd(w.rightAmp[k]);
            const double* values = &w.values[k][g];
            if (w.noise[k]) {
                for (int p = 0; p < kGroupVectors; ++p) {
                    if (inLeft)
                        left[p] = AddExactAvx2(left[p], _mm256_load_pd(values + 4 * p), leftAmp);
                    if (inRight)
                        right[p] = AddExactAvx2(
                            right[p], _mm256_load_pd(&w.rightNoise[k][g + 4 * p]), rightAmp);
                }
                continue;
            }
            for (int p = 0; p < kGroupVectors; ++p) {
                const __m256d value = _mm256_load_pd(values + 4 * p);
                const __m256d bound = _mm256_mul_pd(
                    _mm256_add_pd(_mm256_mul_pd(_mm256_and_pd(value, magnitude), relative), tiny),
                    scale);
                const __m256d low = _mm256_sub_pd(value, bound), high = _mm256_add_pd(value, bound);
                if (inLeft)
                    AddBoundedAvx2(left[p], undecided[p], low, high, leftAmp);
                if (inRight)
                    AddBoundedAvx2(right[p], undecided[p], low, high, rightAmp);
            }
        }
        if (w.sameChannels) {
            for (int p = 0; p < kGroupVectors; ++p)
                right[p] = left[p];
        }
        const int used = std::min(kGroupFrames, frames - g);
        if (used == kGroupFrames &&
            StoreGroupAvx2(left, right, undecided, count, w.sameChannels, out + 2 * g))
            continue;
        for (int i = 0; i < used; ++i) {
            const int p = i / 4, lane = i % 4;
            alignas(32) double l4[4], r4[4];
            _mm256_store_pd(l4, left[p]);
            _mm256_store_pd(r4, right[p]);
            float l = static_cast<float>(l4[lane]), r = static_cast<float>(r4[lane]);
            if ((_mm_movemask_ps(undecided[p]) >> lane) & 1)
                ExactSums(w, live, g + i, l, r);
            if (!TrySampleFromSum(l, count, out[2 * (g + i)]) ||
                !TrySampleFromSum(r, count, out[2 * (g + i) + 1]))
                return false;
        }
    }
    return true;
}

// One block on the block path; false, with the state untouched, where the
// block must go frame by frame.
bool RenderBlock(EngineState& state, BlockWork& w, int frames, std::int16_t* out, bool avx2) {
    const int live = state.OscCount;
    for (int k = 0; k < live; ++k) {
        w.phase[k] = state.OscBank[k].Phase;
        w.omega[k] = state.OscBank[k].Omega;
    }
    // The noise is drawn from copies: a block that goes frame by frame draws
    // again.
    UniformRandom random = state.Random;
    PinkRowArray rows = state.PinkRows;
    bool stepped = false;
    if (w.noiseCount > 0) {
        PinkBatch pink(rows);
        NoiseFrames<false> noise(w, state.SampleCounter, pink, random);
        if (noise.OnePinkPair()) {
            NoiseFrames<true> pair(w, state.SampleCounter, pink, random);
            stepped = avx2 ? StepBlockAvx2(w, live, state.SampleRate, frames, pair)
                           : StepBlockPlain(w, live, state.SampleRate, frames, pair);
            random = pair.source;
        } else {
            stepped = avx2 ? StepBlockAvx2(w, live, state.SampleRate, frames, noise)
                           : StepBlockPlain(w, live, state.SampleRate, frames, noise);
            random = noise.source;
        }
        pink.Flush();
    } else {
        NoNoise none;
        stepped = avx2 ? StepBlockAvx2(w, live, state.SampleRate, frames, none)
                       : StepBlockPlain(w, live, state.SampleRate, frames, none);
    }
    if (!stepped)
        return false;
    ClearGroupTails(w, live, frames);
    WaveValuesOfBlock(w, state, frames);
    const bool summed = avx2 ? SumBlockAvx2(w, live, state.OscCount, frames, out)
                             : SumBlockGeneric(w, live, state.OscCount, frames, out);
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

void MixFramesWith(EngineState& state, std::int16_t* interleaved, std::int32_t frames, bool avx2) {
    if (frames <= 0)
        return;
    if (!BlockRenderable(state)) {
        FrameByFrame(state, interleaved, frames);
        return;
    }
    // Not value-initialised: zeroing its 60 KiB cost more than a short run's
    // frames; PrepareWork and the block's passes write all that is read.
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
    MixFramesWith(state, interleaved, frames, CpuHasAvx2());
}

void MixFramesGeneric(EngineState& state, std::int16_t* interleaved, std::int32_t frames) {
    MixFramesWith(state, interleaved, frames, false);
}

} // namespace orvane
