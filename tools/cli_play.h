// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/cli_options.h"

#include <iosfwd>

namespace orvane::cli {

// The devices command: the output device list as the window shows it, one
// "index<TAB>name" line each, after a line naming the backend. Returns the
// exit code.
int RunDevices(const CliOptions& options, int argc, char** argv, std::ostream& out,
               std::ostream& err);

// The play command: the run the ON button starts, on the chosen device, until
// the period has played (or, with --loop, until Ctrl+C). Returns the exit code.
int RunPlay(const CliOptions& options, int argc, char** argv, std::ostream& err);

} // namespace orvane::cli
