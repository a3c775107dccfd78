// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"

#include <cstdint>
#include <functional>

namespace orvane {

// Receives a piece of interleaved 16-bit stereo frames.
using FrameSink = std::function<void(const std::int16_t* interleaved, std::int32_t frames)>;

// Renders the period of a prepared run (PrepareRun done) without an output:
// its frames as the WAVE export makes them (SampleCounter from 0), but no
// more than maxFrames, handed to sink in pieces of at most 4096 frames. state
// changes as by a run. Returns the frames rendered. Raises MathError from the
// synthesis.
std::int64_t RenderPeriod(EngineState& state, std::int64_t maxFrames, const FrameSink& sink);

} // namespace orvane
