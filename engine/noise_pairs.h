// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The draws of a bank's one noise record where it sounds on both channels (a
// noise file's bank), frame by frame, made inside the loop that steps the
// phases so that the processor draws while it waits for the steps. Its two
// evaluations a frame, the left pass's and then the right pass's, draw one
// after the other and nothing else draws between them.

#include "engine/oscillator_bank.h"
#include "engine/synthesis_detail.h"
#include "engine/uniform_random.h"

#include <array>
#include <cstdint>

namespace orvane {

// White noise: frame j's left value 2u − 1 of a draw u to left[j], then the
// right one of the next draw to right[j].
struct WhitePairDraws {
    static constexpr bool kDraws = true;

    UniformRandom source;
    double* left;
    double* right;

    [[gnu::always_inline]] void operator()(int j) {
        left[j] = synthesis_detail::WhiteNoise(source);
        right[j] = synthesis_detail::WhiteNoise(source);
    }
};

// Pink noise, as PinkFromRows gives it one evaluation at a time: frame j's
// left value (the rows due at its counter renewed in row order, then all rows
// summed in row order) to left[j], then its right value, renewing the same
// rows again, to right[j]. The frames must come one after the other from 0
// on; the values of a chunk of frames are summed together when the chunk is
// full or at Finish, which also leaves the rows as the last evaluation left
// them. The arrays need room for the frames rounded up to a multiple of
// kPadding; the entries past the last frame get numbers of no use.
class PinkPairDraws {
public:
    static constexpr bool kDraws = true;
    static constexpr int kPadding = 8;
    static constexpr int kChunkFrames = 64;
    // Rows 0 to 3 change every 1st to 8th frame and are written for every
    // evaluation; the others change every 16th frame or less often and are
    // written only where they change (see Chunk).
    static constexpr int kEagerRows = 4;

    // The rows each evaluation of a chunk sums (frame i's left evaluation
    // left[row][i], its right one right[row][i]), kept apart from the drawer,
    // which the stepping loop copies into registers. The rows from
    // kEagerRows on are written only at the frames where they change (a bit
    // each in `changes`), with their values before the chunk in `before`,
    // and filled in when the chunk is summed.
    struct Chunk {
        alignas(32) float left[PinkRowCount][kChunkFrames];
        alignas(32) float right[PinkRowCount][kChunkFrames];
        std::array<float, PinkRowCount> before;
        std::array<std::uint64_t, PinkRowCount> changes;
        std::array<float, PinkRowCount>* rows;
    };
    static_assert(kChunkFrames <= 64, "a bit per frame in Chunk::changes");

    PinkPairDraws(Chunk& chunk, std::array<float, PinkRowCount>& rows, const UniformRandom& random,
                  std::int32_t firstCounter, double* left, double* right);

    // The helpers below take what they need as arguments and not `this`:
    // the stepping loop's copy of the drawer must not have its address taken,
    // or every float stored to the chunk would make it reload the rows.
    [[gnu::always_inline]] void operator()(int j) {
        const std::uint32_t due =
            synthesis_detail::PinkRowsDue(static_cast<std::int32_t>(counter_ + j));
        Evaluation(due, chunk_->left, i_);
        if (due >> kEagerRows != 0) [[unlikely]]
            source = RenewSeldomLeft(*chunk_, due, i_, source);
        Evaluation(due, chunk_->right, i_);
        if (due >> kEagerRows != 0) [[unlikely]]
            source = RenewSeldomRight(*chunk_, due, i_, source);
        if (++i_ == kChunkFrames) [[unlikely]] {
            SumChunk(*chunk_, kChunkFrames, left_, right_);
            left_ += kChunkFrames;
            right_ += kChunkFrames;
            i_ = 0;
        }
    }

    // The sums of the frames not yet summed, and the rows written back.
    void Finish();

    UniformRandom source;

private:
    // One evaluation's eager rows: row 0 always, rows 1 to 3 where due, each
    // by a branch of its own (their patterns repeat every 2nd to 8th frame,
    // short enough to predict).
    [[gnu::always_inline]] void Evaluation(std::uint32_t due,
                                           float (&half)[PinkRowCount][kChunkFrames], int i) {
        half[0][i] = source.NextFloat();
        if (due & 2u)
            row1_ = source.NextFloat();
        half[1][i] = row1_;
        if (due & 4u)
            row2_ = source.NextFloat();
        half[2][i] = row2_;
        if (due & 8u)
            row3_ = source.NextFloat();
        half[3][i] = row3_;
    }

    static UniformRandom RenewSeldomLeft(Chunk& c, std::uint32_t due, int i, UniformRandom random);
    static UniformRandom RenewSeldomRight(Chunk& c, std::uint32_t due, int i, UniformRandom random);
    // The values of the chunk's first `frames` frames (at least 1) to left
    // and right, and its rows as its last evaluation left them (rows 1 to 3
    // aside, which the drawer holds) to *c.rows, where the next chunk starts.
    static void SumChunk(Chunk& c, int frames, double* left, double* right);

    Chunk* chunk_;
    std::uint32_t counter_;
    int i_ = 0; // the frame's place in its chunk
    float row1_, row2_, row3_;
    double* left_; // where the chunk's values go
    double* right_;
};

} // namespace orvane
