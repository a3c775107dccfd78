// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The body of LinearSweepPhases, its phase runs N frames at a time: the
// portable kernel (sweep_phases.cpp) and the AVX2 one
// (x86_64/sweep_phases_avx2.cpp) are both built from it, with the same
// operations in the same order. Every value of a run is exact (a multiple of
// a float unit, found without rounding), so the lanes give the values of the
// one-by-one steps.

#include "engine/float_runs.h"
#include "engine/phase_step.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orvane::sweep_phases_detail {

// The largest float below 2π (the float nearest 2π lies above it).
inline constexpr float kTwoPiSingleBelow =
    static_cast<float>(kTwoPi) > kTwoPi
        ? std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(kTwoPi)) - 1u)
        : static_cast<float>(kTwoPi);
static_assert(kTwoPiSingleBelow < kTwoPi);

template <int N> struct Lanes {
    typedef double Real __attribute__((vector_size(8 * N)));
    typedef long long Whole __attribute__((vector_size(8 * N)));
    typedef float Single __attribute__((vector_size(4 * N)));
};

// The portable operations the body leaves to each kernel: the lanes of a
// comparison's mask as the bits of a number (lane i bit i; lane by lane
// here), and the first lanes of a vector of floats stored. The AVX2 kernel
// has an instruction for each.
struct LaneByLane {
    template <class M> static unsigned Bits(M mask) {
        unsigned bits = 0;
        for (int i = 0; i < static_cast<int>(sizeof mask / sizeof mask[0]); ++i)
            bits |= (mask[i] != 0 ? 1u : 0u) << i;
        return bits;
    }
    template <class S> static void StoreFirst(float* out, S single, int count) {
        for (int i = 0; i < count; ++i)
            out[i] = single[i];
    }
};

// The frames of Omega's run from out[0] on, `most` of them, each Omega one
// step of `omegaStep` on from the one before: writes their phases and leaves
// phase and omega at the last one's. Where the phase keeps to one grid for N
// frames or more, N frames at a time (the last vector of the run partly
// written where fewer than N frames are left); every other frame (a crossing
// of a power of two, a wrap, the frames after a wrap) the plain way, without
// leaving the run. Fewer than `most` where a plain step meets a value that is
// not finite or a phase that stays above 2π: that frame is left to the
// caller.
template <int N, class Ops>
[[gnu::always_inline]] inline int PhaseRuns(double& phase, double& omega, double omegaStep,
                                            double rate, double reciprocal, float* out, int most) {
    using V = typename Lanes<N>::Real;
    using S = typename Lanes<N>::Single;
    V lane{};
    for (int i = 0; i < N; ++i)
        lane[i] = i;
    // Small multiples of a step on Omega's grid, and their sums with Omega
    // below its grid's limit: exact, in whatever order they are added.
    const V laneSteps = lane * omegaStep;
    const double vectorStep = N * omegaStep;
    using W = typename Lanes<N>::Whole;
    const V zero{};
    const S zeroSingle{};
    double p = phase, o = omega;
    int n = 0;
    while (n < most) {
        FloatGrid grid{};
        // A phase too close to its grid's limit for N more frames (just after
        // a wrap, where the grids are fine) is stepped the plain way: a vector
        // would cost more than the frames it saves. The limit lies less than
        // the phase above it (below twice its power of two), so a phase below
        // N + 2 increments, where the runs are a few frames long at most, is
        // sent on before its grid is found. Every increment of a vector is
        // positive where the first is (Omega only grows), as StepOnGrid needs.
        const double firstIncrement = o * reciprocal;
        if (!(p >= (N + 2) * firstIncrement) || !(firstIncrement > 0.0) ||
            !GridOf(p, kTwoPi, grid) || !(grid.limit - p >= N * firstIncrement)) {
            // One frame the plain way; Omega's run vouches for the next Omega.
            double q = 0.0;
            if (!StepPhaseOnce(p, o / rate, q))
                break;
            out[n++] = static_cast<float>(q);
            p = q;
            o += omegaStep;
            continue;
        }
        // The runs of one grid after the other.
        for (;;) {
            // The vectors' increments are Omega × (1 / rate), not Omega / rate:
            // a multiplication instead of a division, within 2^-52 of the
            // quotient. Their sums with a phase on the grid lie within
            // unit × 2^-27 of the exact ones, so they round to the same float
            // wherever they lie farther than that from a point half way
            // between two floats (ties included); a frame within 16 units of
            // the double grid (unit × 2^-25) of it leaves the vectors.
            //
            // Every phase of the grid steps by the same float step: the steps
            // are found from the grid's power of two (2^23 units), not from
            // the run's first phase, and so need not wait for it. The sums lie
            // on the power's double grid, so the last 29 bits of a sum are its
            // part below the unit, 2^28 half a unit.
            const double power = grid.unit * 0x1p23;
            const V starts = power + zero;
            const float powerSingle = static_cast<float>(power);
            // The steps, the phases they reach and the limit as floats: the
            // phases up to the limit, the steps and their sums up to them are
            // multiples of the unit below twice the power, exact in float (a
            // lane beyond the limit stays beyond it, whatever its rounding).
            // The limit the largest float at most at it: 2π, the top grid's,
            // is no float, every other is.
            const float limitSingle =
                grid.limit == kTwoPi ? kTwoPiSingleBelow : static_cast<float>(grid.limit);
            V frequencies = o + laneSteps;
            // The phase before the vector's frames in every lane. It and Omega
            // are carried on by the vector's total step and N Omega steps,
            // found apart from them: the chain from one vector to the next is
            // one addition.
            const S limitLanes = limitSingle + zeroSingle;
            S reachedLanes = static_cast<float>(p) + zeroSingle;
            S after, reachedSteps;
            W fromHalf;
            for (;;) {
                const V sum =
                    starts + frequencies * reciprocal; // rounded to double as the step rounds it
                const S rounded = __builtin_convertvector(sum, S);
                // Each frame's step, and the phases they reach.
                reachedSteps = rounded - powerSingle;
                if constexpr (N == 4) {
                    reachedSteps += __builtin_shufflevector(reachedSteps, zeroSingle, 4, 0, 1, 2);
                    reachedSteps += __builtin_shufflevector(reachedSteps, zeroSingle, 4, 5, 0, 1);
                } else {
                    static_assert(N == 2);
                    reachedSteps += __builtin_shufflevector(reachedSteps, zeroSingle, 2, 0);
                }
                after = reachedLanes + reachedSteps;
                // As StepOnGrid: a sum safely rounded (see above) and every
                // phase at most at the limit (then the sum, within half a unit
                // of it, is below the next power of two, on the same grid; a
                // sum beyond it rounds to a phase beyond the limit).
                // The part below the unit less half a unit plus 16, modulo
                // 2^29 (the carry into the bits above is masked off), below 32
                // for a sum within 16 double units of half a unit.
                fromHalf = (reinterpret_cast<W>(sum) + (16 - (1 << 28))) & 0x1fffffe0;
                // No step is negative, so the last phase is the largest: the
                // others are at most at the limit where it is (a NaN would
                // reach it too). It is also the phase before the next
                // vector's frames in every lane: the lanes were all alike.
                S last;
                if constexpr (N == 4)
                    last = __builtin_shufflevector(after, after, 3, 3, 3, 3);
                else
                    last = __builtin_shufflevector(after, after, 1, 1);
                // The run's last vector, and one with a frame that leaves the
                // vectors, are left to the code below.
                if ((Ops::Bits(fromHalf == 0) | Ops::Bits(~(last <= limitLanes))) != 0 ||
                    most - n <= N)
                    break;
                std::memcpy(out + n, &after, sizeof after);
                reachedLanes = last;
                frequencies += vectorStep;
                n += N;
            }
            // The frames up to the first that leaves the vectors, and no more
            // than are left, are kept; the lanes after them are written over
            // by the frames that follow.
            constexpr unsigned kAll = (1u << N) - 1;
            const unsigned kept = ~Ops::Bits(fromHalf == 0) & Ops::Bits(after <= limitLanes) & kAll;
            const int room = most - n;
            const int keep = std::min(__builtin_ctz(~kept), room);
            if (room >= N)
                std::memcpy(out + n, &after, sizeof after);
            else
                Ops::StoreFirst(out + n, after, keep);
            // The phase before each lane's frame, and the last lane's.
            S before;
            if constexpr (N == 4)
                before = __builtin_shufflevector(after, reachedLanes, 4, 0, 1, 2);
            else
                before = __builtin_shufflevector(after, reachedLanes, 2, 0);
            p = keep < N ? before[keep] : after[N - 1];
            o = frequencies[0] + keep * omegaStep;
            n += keep;
            if (n == most)
                break;
            // The frame that left the vectors, the plain way.
            double q = 0.0;
            if (!StepPhaseOnce(p, o / rate, q)) {
                phase = p;
                omega = o;
                return n;
            }
            out[n++] = static_cast<float>(q);
            p = q;
            o += omegaStep;
            // Where it crossed into the next grid (twice the unit, its own
            // limit, the grid GridOf finds for it) with room there for a
            // vector's frames, the runs carry on there; a wrap, a tie or the
            // last few frames below a power of two go back to the checks
            // above.
            const double top = 2.0 * power;
            const double unit = 2.0 * grid.unit;
            const double belowTop = 2.0 * top - 4.0 * unit;
            const double limit = kTwoPi < belowTop ? kTwoPi : belowTop;
            if (!(p >= top) || !(limit - p >= N * (o * reciprocal)) || n == most)
                break;
            grid.unit = unit;
            grid.limit = limit;
        }
    }
    phase = p;
    omega = o;
    return n;
}

// LinearSweepPhases (sweep_phases.h).
template <int N, class Ops>
[[gnu::always_inline]] inline bool SweepPhases(double& phase, double& omega, double add,
                                               double rate, float* out, int frames) {
    double p = phase, o = omega;
    // Found once for every run of the call.
    const double reciprocal = 1.0 / rate;
    for (int j = 0; j < frames;) {
        // Omega's run from this frame's Omega on: the frames over which it
        // keeps growing by the same step (see SameStepRun), which bound the
        // phase's runs. Every phase and Omega after a call's first are
        // floats; the first frame, where either is not, goes the plain way.
        double omegaStep = 0.0;
        int most = 0;
        if (static_cast<float>(o) == o && static_cast<float>(p) == p) {
            // Most calls lie inside Omega's run: SameStepRun's answer, without
            // its search, where the call's last Omega stays at its limit.
            FloatGrid grid{};
            const int left = frames - j;
            if (add > 0.0 && GridOf(o, FLT_MAX, grid) && StepOnGrid(o, add, grid, omegaStep) &&
                o + left * omegaStep <= grid.limit) // exact: a multiple of Omega's unit
                most = left;
            else
                most = SameStepRun(o, add, FLT_MAX, left, omegaStep);
        }
        if (most > 0) {
            j += PhaseRuns<N, Ops>(p, o, omegaStep, rate, reciprocal, out + j, most);
            if (j == frames)
                break;
        }
        // One frame stepped as the left pass steps it: where Omega's run ends
        // (or none was found) or a step fails.
        double q = 0.0;
        const double next = static_cast<float>(o + add);
        if (!StepPhaseOnce(p, o / rate, q) || !(std::fabs(next) <= FLT_MAX)) {
            phase = p;
            omega = o;
            return false;
        }
        out[j++] = static_cast<float>(q);
        p = q;
        o = next;
    }
    phase = p;
    omega = o;
    return true;
}

} // namespace orvane::sweep_phases_detail
