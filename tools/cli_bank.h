// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/oscillator_bank.h"
#include "files/memory_presets.h"
#include "tools/cli_options.h"

#include <iosfwd>
#include <string>

namespace orvane::cli {

// Brings a fresh bank and memories to where the program stands after starting
// with the given rate in its settings, opening the preset file (if any, in
// either form; "-" is standard input) and recalling the memory, or setting up
// the oscillators given by --osc in its tabs, with the synthesis chosen. Raises FileError or
// WrongFileFormat for the preset file.
void PrepareBankAsProgram(const CliOptions& options, EngineState& state, TMemPresets& presets);

// PrepareBankAsProgram, the duration read and checked as the WAVE export
// checks a period's frames, and PrepareRun: the bank ready to render its
// period. Messages go to err; returns kExitOk, or kExitBadInput (preset
// file, duration, frame count) or kExitPreparation (the run preparation).
int PrepareBankRun(const CliOptions& options, EngineState& state, TMemPresets& presets,
                   std::ostream& err);

// The decimal separator of the user's locale ("." when it names none).
std::string DecimalSeparator();

// The duration text read as the window reads its Duration field, with the
// locale's decimal separator. Raises ConvertError.
double ReadDuration(const std::string& text);

} // namespace orvane::cli
