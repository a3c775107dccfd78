// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/analysis/signal_analysis.h"
#include "tools/cli_options.h"

#include <iosfwd>
#include <string>

namespace orvane::cli {

// The analyze command: a WAVE file read piece by piece, or the period of the
// bank (preset file or --osc, memory, rate, duration as for render) rendered
// without a file, through the signal analysis. Prints the report to out as a
// table or JSON, messages to err. Returns the exit code.
int RunAnalyze(const CliOptions& options, std::ostream& out, std::ostream& err);

// The report as text; source names what was analysed.
std::string AnalysisTable(const SignalReport& report, const std::string& source);
// The report as one JSON object with its keys rate, frames and channels (each
// peak_dbfs, rms_dbfs, clipped and peaks with frequency_hz and level_dbfs).
std::string AnalysisJson(const SignalReport& report);

} // namespace orvane::cli
