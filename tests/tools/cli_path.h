// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The orvane-cli the tests run: the built program, or in a cross build the
// script that starts it through the emulator (tests/tools/CMakeLists.txt).

#include <string>

namespace orvane::test {

inline const std::string kCli = ORVANE_CLI_PATH;

} // namespace orvane::test
