// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace orvane {

// The program's icon at every compiled-in size, for the windows' title bars and
// the task bar.
QIcon ProgramIcon();

} // namespace orvane
