// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/cli_options.h"

#include <csignal>
#include <iosfwd>

namespace orvane::cli {

// Set by the Ctrl+C handler; the render cancels at its next progress point.
extern volatile std::sig_atomic_t gInterrupted;

// The render command: start-up, preset file, memory, run preparation and the
// WAVE export. Messages go to err; a progress bar too when showProgress is set.
// Returns the exit code.
int RunRender(const CliOptions& options, std::ostream& err, bool showProgress);

} // namespace orvane::cli
