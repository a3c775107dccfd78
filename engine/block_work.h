// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The working values of the block path of MixFrames (block_render.cpp, its
// plain sums block_sums.cpp) and what its portable and AVX2 kernels
// (x86_64/block_render_avx2.cpp, x86_64/block_sums_avx2.cpp) share.

#include "engine/avx2_kernels.h"
#include "engine/oscillator_bank.h"
#include "engine/pink_batch.h"
#include "engine/sine_batch.h"
#include "engine/synthesis_detail.h"
#include "engine/uniform_random.h"

#include <cstdint>

namespace orvane::block_render {

// Frames of one block: whole sine batches and whole groups of summed frames.
// Long enough that the work of each block (taking the records in and out,
// starting the runs of phases again, the calls of its passes) costs a bank
// of one or two records little beside its frames; a full bank's phases and
// sines (131 KiB) then stream through the second-level cache, which costs it
// no more than the first-level one did with a quarter of the frames.
inline constexpr int kBlockFrames = 16 * kSineBatch;
// Oscillator slots of the stepping vectors; those past the live ones stay 0.
inline constexpr int kSlots = kSineBatch;
// Frames whose channel sums are formed side by side, in vectors of 4: each
// sum waits for its rounding before the next record, so many run at once.
inline constexpr int kGroupFrames = 16;
inline constexpr int kGroupVectors = kGroupFrames / 4;
static_assert(kBlockFrames % kGroupFrames == 0);

// How a bank's frequencies change from frame to frame. Steady: no record
// follows record 0 and every one keeps its frequency exactly (Omega × 1 + 0
// is Omega itself, a −0 aside), so the phase step Omega / rate is the same at
// every frame. Linear: every step multiplies by exactly 1 (SweepMul, or
// FreqFactor for a record that follows record 0), so Omega × mul is Omega
// itself and the step is an addition alone. Any: neither.
enum class Steps { Steady, Linear, Any };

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
    bool estimated[MaxOsc]; // the values are sine estimates (else exact values)
    // Per record adding a sine estimate to the left sums: how far the left
    // sum before its rounding to float, formed from the estimate, may lie
    // from the one formed from the library sine (see LeftSumMargins).
    double leftSumMargin[MaxOsc];
    bool inLeft[MaxOsc];  // adds to the left sum
    bool inRight[MaxOsc]; // adds to the right sum (an amplitude of 0 adds nothing)
    bool noise[MaxOsc];   // white or pink: drawn values, the left and right apart
    bool pink[MaxOsc];
    int noiseRecords[MaxOsc]; // the noise records in record order
    int noiseCount;
    // Every record adds the same value with the same amplitude to both
    // channels or to neither: the right sums are the left ones.
    bool sameChannels;
    // Some record's values are read at its phases (no noise): the phases of
    // the block are kept.
    bool phasesUsed;
    // Every record adds a sine estimate to the left sums.
    bool leftSinesOnly;
    // Some record sounds a square or a triangle, whose values are found from
    // the sine estimates.
    bool shapes;
    // The bank's Steps as far as the settings tell: a steady bank is only
    // Linear for a block where some Omega is −0 (see StepsOfBank).
    Steps settledSteps;
    // Every phase of the block lies in [0, 2π] (see StaysInOneTurn in
    // block_render.cpp): its sines are estimated the shorter way.
    bool phasesInOneTurn;
    // Every channel sum, scaled to a sample, lies below 2^31 in magnitude (see
    // SumsBounded): the samples convert to 32-bit integers without a test.
    bool sumsBounded;

    // Over a block: the phases each record reaches, and at them the sine
    // estimates (sine waves) or the exact waveform values (square, triangle,
    // and the left pass's noise draws); the right pass's noise draws apart.
    alignas(64) float phases[kSlots][kBlockFrames];
    alignas(64) double values[MaxOsc][kBlockFrames];
    alignas(64) double rightNoise[MaxOsc][kBlockFrames];

    const double* RightValues(int k) const { return noise[k] ? rightNoise[k] : values[k]; }
};

// The noise values of a block, drawn frame by frame in the order of the plain
// evaluation: in every frame first the left pass's draws (the records
// sounding there) in record order, then the right pass's (every noise
// record); the pink rows due are those of the frame's counter. The pink
// evaluations go through a batch, flushed after every chunk of frames whose
// evaluations it holds. (A bank whose one noise record sounds on both
// channels draws without it: see noise_pairs.h.)
struct NoiseFrames {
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

    [[gnu::always_inline]] void operator()(int j) {
        const std::uint32_t due = synthesis_detail::PinkRowsDue(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(j)));
        for (int i = 0; i < count; ++i) {
            double* value = evaluations[i].target + j;
            if (evaluations[i].pink)
                pink->Add(due, value, source);
            else
                *value = synthesis_detail::WhiteNoise(source);
        }
        if (++inChunk == chunk) {
            pink->Flush();
            inChunk = 0;
        }
    }
};

// No noise in the bank: nothing to draw.
struct NoNoise {
    static constexpr bool kDraws = false;
    void operator()(int) const {}
};

// The kind of steps of the first `live` records, the live ones of the
// PrepareWork that filled `w` (see BlockWork::settledSteps).
Steps StepsOfBank(const BlockWork& w, int live);

// Each sounding record's BlockWork::leftSumMargin, from the left amplitudes
// of the first `live` records.
void LeftSumMargins(int live, BlockWork& w);

// Whether the amplitudes of the first `live` records bound every channel sum
// they can form, scaled to a sample, below 2^31 in magnitude.
bool SumsBounded(int live, const BlockWork& w);

// Both sums of one frame the plain way: the library sine wherever an estimate
// does not decide the float sum.
void ExactSums(BlockWork& w, int live, int frame, float& left, float& right);

// The channel sums of a block frame by frame by ExactSums, and their
// samples; false where a sample would fault.
bool SumBlockPlain(BlockWork& w, int live, std::int32_t count, int frames, std::int16_t* out);

} // namespace orvane::block_render
