// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace orvane {

// An error raised by the engine or the number reader; its text is shown to the
// user as it stands.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number ("'%s' is not a valid floating point value").
// Some field handlers ignore these, so they have their own type.
class ConvertError : public EngineError {
public:
    using EngineError::EngineError;
};

// A floating-point fault, with the texts the user knows from the platform.
class MathError : public EngineError {
public:
    using EngineError::EngineError;
};

inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";

} // namespace orvane
