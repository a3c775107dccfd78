// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/engine_error.h"

#include <string>

namespace orvane {

// A file that cannot be opened, created, read or written. The text names the
// file and the system's reason, and is shown to the user as it stands.
class FileError : public EngineError {
public:
    using EngineError::EngineError;
};

// A blocking open or write (a named pipe without a reader, a full pipe) was
// interrupted by a signal after which the program asked to stop.
class FileInterrupted : public FileError {
public:
    using FileError::FileError;
};

} // namespace orvane
