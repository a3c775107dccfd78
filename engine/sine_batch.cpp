// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sine_batch.h"

#include "engine/avx2_kernels.h"
#include "engine/sine_batch_kernel.h"

namespace orvane {

namespace {

// Runs two lanes at a time, so an odd count is rounded up: 5 phases read and write 6 entries.
void EstimateSineRunGeneric(const float* phases, double* sines, int count) {
    sine_batch_detail::EstimateAll<2, sine_batch_detail::SeparateMulAdd>(phases, sines, count);
}

// The true argument drops the range test: a phase of 2000 would get an ordinary number here
// instead of NaN, so the caller must vouch for the range.
void EstimateOneTurnRunGeneric(const float* phases, double* sines, int count) {
    sine_batch_detail::EstimateAll<2, sine_batch_detail::SeparateMulAdd, true>(phases, sines,
                                                                               count);
}

} // namespace

void EstimateSinesGeneric(const PhaseBatch& phases, SineBatch& sines, int count) {
    EstimateSineRunGeneric(phases, sines, count);
}

bool EstimateSinesAvx2(const PhaseBatch& phases, SineBatch& sines, int count) {
    const Avx2Kernels* avx2 = Avx2KernelsInUse();
    // Nothing has been written to sines at this point, so the caller must test the result before
    // reading them.
    if (avx2 == nullptr)
        return false;
    avx2->estimateSines(phases, sines, count);
    return true;
}

void EstimateSineRun(const float* phases, double* sines, int count) {
    if (const Avx2Kernels* avx2 = Avx2KernelsInUse())
        avx2->estimateSines(phases, sines, count);
    else
        EstimateSineRunGeneric(phases, sines, count);
}

void EstimateSineRunInOneTurn(const float* phases, double* sines, int count) {
    if (const Avx2Kernels* avx2 = Avx2KernelsInUse())
        avx2->estimateSinesInOneTurn(phases, sines, count);
    else
        EstimateOneTurnRunGeneric(phases, sines, count);
}

// A count of 25 reaches 26 entries with two lanes and 28 with four; the fixed array size holds
// both.
void EstimateSines(const PhaseBatch& phases, SineBatch& sines, int count) {
    EstimateSineRun(phases, sines, count);
}

} // namespace orvane
