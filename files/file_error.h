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

} // namespace orvane
