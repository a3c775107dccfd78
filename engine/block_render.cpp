#include "engine/block_render.h"

#include "engine/cpu_features.h"
#include "engine/sine_batch.h"
#include "engine/sine_estimate.h"
#include "engine/synthesis.h"
#include "engine/synthesis_detail.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace orvane {

namespace {

using namespace synthesis_detail;

// Frames of one block: whole sine batches and whole groups of summed frames,
// small enough that a block's phases and sines stay in the first-level cache.
constexpr int kBlockFrames = 4 * kSineBatch;
constexpr int kBatchesPerBlock = kBlockFrames / kSineBatch;
// Oscillator slots of the stepping vectors; those past the live ones stay 0.
constexpr int kSlots = kSineBatch;
// Frames whose channel sums are formed side by side.
constexpr int kGroupFrames = 16;
static_assert(kBlockFrames % kGroupFrames == 0);

template <int N> struct Lanes {
    typedef double Real __attribute__((vector_size(8 * N)));
    typedef float Single __attribute__((vector_size(4 * N)));
    typedef long long Int __attribute__((vector_size(8 * N)));
    typedef int Int32 __attribute__((vector_size(4 * N)));
};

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

    // Over a block: the phases each record reaches, and at them the sine
    // estimates (sine waves) or the exact waveform values (square, triangle).
    PhaseBatch phases[kSlots][kBatchesPerBlock];
    SineBatch values[MaxOsc][kBatchesPerBlock];

    float& Phase(int k, int frame) { return phases[k][frame / kSineBatch][frame % kSineBatch]; }
    double& Value(int k, int frame) { return values[k][frame / kSineBatch][frame % kSineBatch]; }
    // The values of frames [frame, frame + count) of record k, contiguous.
    const unsigned char* ValueBytes(int k, int frame) const {
        return reinterpret_cast<const unsigned char*>(&values[k]) + sizeof(double) * frame;
    }
};

// Whether the block path renders this bank exactly: every live record steps
// by exactly one mode, record 0 by its own sweep (the others may follow it),
// and no record draws noise, whose draws form one stream in frame order.
bool BlockRenderable(const EngineState& state) {
    if (state.OscCount < 1 || state.OscCount > MaxOsc)
        return false;
    for (int k = 0; k < state.OscCount; ++k) {
        const TOscillator& o = state.OscBank[k];
        const int modes = int{o.ModeIndependent} + int{o.ModeAdd} + int{o.ModeMultiply};
        if (modes != 1 || (k == 0 && !o.ModeIndependent))
            return false;
        if (o.WaveIndex == kWhiteWave || o.WaveIndex == static_cast<std::int32_t>(kPinkWave))
            return false;
    }
    return true;
}

// The settings part of the work, the same for every block of the call.
void PrepareWork(const EngineState& state, BlockWork& w) {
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
        // A right amplitude of +0 adds ±0 to a sum that is never −0: nothing.
        w.inRight[k] = known && o.RightOn;
        w.boundScale[k] = o.WaveIndex == kSineWave ? 1.0 : 0.0;
    }
    for (int k = state.OscCount; k < kSlots; ++k) {
        w.phase[k] = w.omega[k] = w.add[k] = 0.0;
        w.mul[k] = 1.0;
        w.follows[k] = 0;
    }
}

// Every record's phase over `frames` frames, as the left pass steps and wraps
// it, in vectors across the records. False where a phase or frequency is not
// finite or a phase stays above 2π for the right pass to wrap once more.
template <int N>
[[gnu::always_inline]] inline bool StepBlock(BlockWork& w, int live, double rate, int frames) {
    using V = typename Lanes<N>::Real;
    using F = typename Lanes<N>::Single;
    using I = typename Lanes<N>::Int;
    const int vectors = (live + N - 1) / N;
    const V twoPi = V{} + kTwoPi, rates = V{} + rate, largest = V{} + FLT_MAX;
    const I magnitude = I{} + 0x7fffffffffffffffLL;
    I bad = I{};
    for (int j = 0; j < frames; ++j) {
        // Record 0's new Omega, which the records that follow it read.
        const V omega0 =
            V{} + static_cast<double>(static_cast<float>(w.omega[0] * w.mul[0] + w.add[0]));
        const int batch = j / kSineBatch, entry = j % kSineBatch;
        for (int v = 0; v < vectors; ++v) {
            V phase, omega, mul, add;
            I follows;
            std::memcpy(&phase, &w.phase[v * N], sizeof phase);
            std::memcpy(&omega, &w.omega[v * N], sizeof omega);
            std::memcpy(&mul, &w.mul[v * N], sizeof mul);
            std::memcpy(&add, &w.add[v * N], sizeof add);
            std::memcpy(&follows, &w.follows[v * N], sizeof follows);
            V p = __builtin_convertvector(__builtin_convertvector(phase + omega / rates, F), V);
            const V shift = reinterpret_cast<V>(reinterpret_cast<I>(twoPi) & (p > twoPi));
            p = __builtin_convertvector(__builtin_convertvector(p - shift, F), V);
            const V source = reinterpret_cast<V>((reinterpret_cast<I>(omega) & ~follows) |
                                                 (reinterpret_cast<I>(omega0) & follows));
            const V next =
                __builtin_convertvector(__builtin_convertvector(source * mul + add, F), V);
            const V pMagnitude = reinterpret_cast<V>(reinterpret_cast<I>(p) & magnitude);
            const V nMagnitude = reinterpret_cast<V>(reinterpret_cast<I>(next) & magnitude);
            bad |= ~(pMagnitude <= largest) | ~(nMagnitude <= largest) | (p > twoPi);
            std::memcpy(&w.phase[v * N], &p, sizeof p);
            std::memcpy(&w.omega[v * N], &next, sizeof next);
            for (int i = 0; i < N; ++i)
                w.phases[v * N + i][batch][entry] = static_cast<float>(p[i]);
        }
    }
    bool ok = true;
    for (int i = 0; i < N; ++i)
        ok &= bad[i] == 0;
    return ok;
}

// The sine estimates at every phase of the block; for squares and triangles
// the exact waveform values from them (the estimate where its bound decides
// the float sine, the library sine elsewhere), as MixFrame finds them.
void WaveValuesOfBlock(BlockWork& w, const EngineState& state, int frames) {
    const int batches = (frames + kSineBatch - 1) / kSineBatch;
    for (int k = 0; k < state.OscCount; ++k) {
        if (!w.inLeft[k] && !w.inRight[k])
            continue;
        for (int j = frames; j < batches * kSineBatch; ++j)
            w.Phase(k, j) = 0.0f; // every estimated entry holds a number
        for (int b = 0; b < batches; ++b)
            EstimateSines(w.phases[k][b], w.values[k][b]);
        const std::int32_t wave = state.OscBank[k].WaveIndex;
        if (wave != kSquareWave && wave != kTriangleWave)
            continue;
        for (int j = 0; j < frames; ++j) {
            double& value = w.Value(k, j);
            SineOfPhase sine{value, SineEstimateBound(value), w.Phase(k, j)};
            const float s = sine.AsFloat();
            value = wave == kSquareWave ? SquareFromSine(s) : TriangleFromSine(s);
        }
    }
}

// Both sums of one frame the plain way: the library sine wherever an estimate
// does not decide the float sum.
void ExactSums(BlockWork& w, int live, int frame, float& left, float& right) {
    float l = 0.0f, r = 0.0f;
    for (int k = 0; k < live; ++k) {
        if (!w.inLeft[k] && !w.inRight[k])
            continue;
        const double value = w.Value(k, frame);
        SineOfPhase sine{value, SineEstimateBound(value) * w.boundScale[k], w.Phase(k, frame)};
        if (w.inLeft[k])
            l = AddSine(l, sine, static_cast<float>(w.leftAmp[k]));
        if (w.inRight[k])
            r = AddSine(r, sine, static_cast<float>(w.rightAmp[k]));
    }
    left = l;
    right = r;
}

// SampleFromSum where it would not raise; false where it would.
bool SampleOf(float sum, std::int32_t count, std::int16_t& sample) {
    if (!std::isfinite(sum))
        return false;
    const double scaled = std::nearbyint(static_cast<double>(sum) * 32767.0 / count);
    if (!(std::fabs(scaled) < 0x1p63))
        return false;
    sample = SampleFromSum(sum, count);
    return true;
}

// The channel sums of kGroupFrames frames side by side, oscillator after
// oscillator, each rounded to float as AddContribution rounds it, from both
// ends of each estimate's bound. A frame where the two ends give different
// floats anywhere is summed again by ExactSums. False where a sample would
// fault. The group is kept in native vectors of N frames so that it stays in
// registers.
template <int N>
[[gnu::always_inline]] inline bool SumBlock(BlockWork& w, int live, std::int32_t count, int frames,
                                            std::int16_t* out) {
    using V = typename Lanes<N>::Real;
    using F = typename Lanes<N>::Single;
    using I = typename Lanes<N>::Int;
    using M = typename Lanes<N>::Int32;
    constexpr int kParts = kGroupFrames / N;
    const I magnitude = I{} + 0x7fffffffffffffffLL;
    for (int g = 0; g < frames; g += kGroupFrames) {
        V left[kParts], right[kParts];
        M undecided[kParts];
#pragma GCC unroll 16
        for (int p = 0; p < kParts; ++p) {
            left[p] = right[p] = V{};
            undecided[p] = M{};
        }
        for (int k = 0; k < live; ++k) {
            const bool inLeft = w.inLeft[k], inRight = w.inRight[k];
            if (!inLeft && !inRight)
                continue;
            const double scale = w.boundScale[k], leftAmp = w.leftAmp[k], rightAmp = w.rightAmp[k];
            const unsigned char* values = w.ValueBytes(k, g);
#pragma GCC unroll 16
            for (int p = 0; p < kParts; ++p) {
                V value;
                std::memcpy(&value, values + p * sizeof value, sizeof value);
                const V size = reinterpret_cast<V>(reinterpret_cast<I>(value) & magnitude);
                const V bound = (size * 0x1p-40 + 0x1p-1000) * scale;
                const V low = value - bound, high = value + bound;
                if (inLeft) {
                    const F a = __builtin_convertvector(left[p] + low * leftAmp, F);
                    const F b = __builtin_convertvector(left[p] + high * leftAmp, F);
                    undecided[p] |= a != b;
                    left[p] = __builtin_convertvector(a, V);
                }
                if (inRight) {
                    const F a = __builtin_convertvector(right[p] + low * rightAmp, F);
                    const F b = __builtin_convertvector(right[p] + high * rightAmp, F);
                    undecided[p] |= a != b;
                    right[p] = __builtin_convertvector(a, V);
                }
            }
        }
        const int used = std::min(kGroupFrames, frames - g);
        for (int i = 0; i < used; ++i) {
            const int p = i / N, lane = i % N;
            float l = static_cast<float>(left[p][lane]), r = static_cast<float>(right[p][lane]);
            if (undecided[p][lane] != 0)
                ExactSums(w, live, g + i, l, r);
            if (!SampleOf(l, count, out[2 * (g + i)]) || !SampleOf(r, count, out[2 * (g + i) + 1]))
                return false;
        }
    }
    return true;
}

template <int N>
[[gnu::always_inline]] inline bool RenderBlockWith(BlockWork& w, const EngineState& state,
                                                   int frames, std::int16_t* out) {
    if (!StepBlock<N>(w, state.OscCount, state.SampleRate, frames))
        return false;
    WaveValuesOfBlock(w, state, frames);
    return SumBlock<N>(w, state.OscCount, state.OscCount, frames, out);
}

[[gnu::target("avx2")]] bool RenderBlockAvx2(BlockWork& w, const EngineState& state, int frames,
                                             std::int16_t* out) {
    return RenderBlockWith<4>(w, state, frames, out);
}

bool RenderBlockGeneric(BlockWork& w, const EngineState& state, int frames, std::int16_t* out) {
    return RenderBlockWith<2>(w, state, frames, out);
}

// One block on the block path; false, with the state untouched, where the
// block must go frame by frame.
bool RenderBlock(EngineState& state, BlockWork& w, int frames, std::int16_t* out, bool avx2) {
    const int live = state.OscCount;
    for (int k = 0; k < live; ++k) {
        w.phase[k] = state.OscBank[k].Phase;
        w.omega[k] = state.OscBank[k].Omega;
    }
    const bool done =
        avx2 ? RenderBlockAvx2(w, state, frames, out) : RenderBlockGeneric(w, state, frames, out);
    if (!done)
        return false;
    for (int k = 0; k < live; ++k) {
        TOscillator& o = state.OscBank[k];
        o.Phase = static_cast<float>(w.phase[k]);
        o.Omega = static_cast<float>(w.omega[k]);
        o.Amp = o.RightOn ? o.AmpInit : 0.0f; // the right pass's amplitude
    }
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
    BlockWork w{};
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
    MixFramesWith(state, interleaved, frames, CpuHasAvx2());
}

void MixFramesGeneric(EngineState& state, std::int16_t* interleaved, std::int32_t frames) {
    MixFramesWith(state, interleaved, frames, false);
}

} // namespace orvane
