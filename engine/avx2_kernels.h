// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The AVX2 versions of the engine's vector kernels. Only builds for x86-64
// compile them (the files in engine/x86_64/); they are used where the
// processor runs AVX2 and FMA code, and the portable kernels everywhere else.
// Both give the same values bit for bit: the AVX2 kernels are the same
// operations in the same order, only more lanes at a time. The one exception
// is an estimate with an error bound (the sine estimates), whose fused
// multiply-adds may change its last bits but never what it decides.

#include "engine/arctangent_batch.h"
#include "engine/noise_pairs.h"
#include "engine/sine_batch.h"

#include <cstdint>

namespace orvane {

struct PinkRowSources;
struct WhitePairDraws;
namespace precise_block {
struct BlockWork;
}
namespace block_render {
struct BlockWork;
struct NoiseFrames;
struct NoNoise;
} // namespace block_render

struct Avx2Kernels {
    void (*estimateSines)(const float* phases, double* sines, int count);
    void (*estimateSinesInOneTurn)(const float* phases, double* sines, int count);
    void (*estimateArctangents)(const ArctangentBatch& xs, ArctangentBatch& out, int count);
    void (*sumPinkRows)(const PinkRowSources& rows, int count, double* const* targets);
    void (*sumPinkPairChunk)(const PinkPairDraws::Chunk& c, int frames, double* left,
                             double* right);
    void (*precisePhasesAndWaves)(precise_block::BlockWork& w, int live, int n);
    void (*preciseSums)(const precise_block::BlockWork& w, int live, int n, double* out);
    bool (*stepBlockWithNoise)(block_render::BlockWork& w, int live, double rate, int frames,
                               block_render::NoiseFrames& noise);
    bool (*stepBlockWithPinkPair)(block_render::BlockWork& w, int live, double rate, int frames,
                                  PinkPairDraws& noise);
    bool (*stepBlockWithWhitePair)(block_render::BlockWork& w, int live, double rate, int frames,
                                   WhitePairDraws& noise);
    bool (*stepBlock)(block_render::BlockWork& w, int live, double rate, int frames,
                      block_render::NoNoise& noise);
    bool (*sumBlock)(block_render::BlockWork& w, int live, std::int32_t count, int frames,
                     std::int16_t* out);
    bool (*linearSweepPhases)(double& phase, double& omega, double add, double rate, float* out,
                              int frames);
};

// The kernels themselves, in engine/x86_64/ (x86-64 builds only).
void EstimateSinesWithAvx2(const float* phases, double* sines, int count);
void EstimateOneTurnSinesWithAvx2(const float* phases, double* sines, int count);
void EstimateArctangentsWithAvx2(const ArctangentBatch& xs, ArctangentBatch& out, int count);
void SumPinkRowsWithAvx2(const PinkRowSources& rows, int count, double* const* targets);
void SumPinkPairChunkWithAvx2(const PinkPairDraws::Chunk& c, int frames, double* left,
                              double* right);
void PrecisePhasesAndWavesWithAvx2(precise_block::BlockWork& w, int live, int n);
void PreciseSumsWithAvx2(const precise_block::BlockWork& w, int live, int n, double* out);
bool StepBlockWithAvx2(block_render::BlockWork& w, int live, double rate, int frames,
                       block_render::NoiseFrames& noise);
bool StepBlockWithAvx2(block_render::BlockWork& w, int live, double rate, int frames,
                       PinkPairDraws& noise);
bool StepBlockWithAvx2(block_render::BlockWork& w, int live, double rate, int frames,
                       WhitePairDraws& noise);
bool StepBlockWithAvx2(block_render::BlockWork& w, int live, double rate, int frames,
                       block_render::NoNoise& noise);
bool SumBlockWithAvx2(block_render::BlockWork& w, int live, std::int32_t count, int frames,
                      std::int16_t* out);
bool LinearSweepPhasesWithAvx2(double& phase, double& omega, double add, double rate, float* out,
                               int frames);

// The AVX2 kernels where this build has them, the processor runs them and
// they are allowed; nullptr otherwise.
const Avx2Kernels* Avx2KernelsInUse();

// Allows or forbids the AVX2 kernels for the whole process (allowed at first),
// so that a comparison can render the same bank both ways.
void AllowAvx2Kernels(bool allowed);

// The kernels this build has for this processor, asked once: defined by
// x86_64/avx2_kernels_x86.cpp in builds for x86-64, by
// generic_cpu/avx2_kernels_none.cpp elsewhere.
const Avx2Kernels* Avx2KernelsOfProcessor();

} // namespace orvane
