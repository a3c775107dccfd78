// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program_icon.h"

#include "resources/resource_paths.h"

namespace orvane {

// Adds one image per entry of ProgramIconSizes, so Qt can choose a fitting one when painting.
QIcon ProgramIcon() {
    QIcon icon;
    for (int size : ProgramIconSizes)
        icon.addFile(QString::fromUtf8(ProgramIconResource(size)), QSize(size, size));
    return icon;
}

} // namespace orvane
