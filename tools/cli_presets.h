// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/memory_presets.h"
#include "tools/cli_options.h"

#include <iosfwd>
#include <string>

namespace orvane::cli {

// The convert command: IN read in either form (by its name; "-" standard
// input, by its first bytes), OUT written in the form its name ends in,
// whole or not at all. Returns the exit code.
int RunConvert(const CliOptions& options, std::ostream& err);

// The show command: the four memories of a preset file as a table, or with
// --json as JSON with the keys of the text form. Returns the exit code.
int RunShow(const CliOptions& options, std::ostream& out, std::ostream& err);

// The table and the JSON of show.
std::string PresetsTable(const TMemPresets& presets);
std::string PresetsJson(const TMemPresets& presets);

} // namespace orvane::cli
