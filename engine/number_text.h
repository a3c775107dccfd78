#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Reads a number typed with either "," or "." as decimal mark. decimalSeparator
// is the locale's separator (UTF-8, usually "," or "."). Raises ConvertError
// "'%s' is not a valid floating point value" with the text after the marks
// were replaced.
double IntlStrToFloat(std::string_view text, std::string_view decimalSeparator);

// General format, 15 significant digits, no group separators:
// 1000 -> "1000", 0.1f -> "0.100000001490116" (with ".").
std::string FormatGeneral15(double value, std::string_view decimalSeparator);

// 7 significant digits with an exponent of at least three digits:
// 1000 -> "1.000000E+003" (with ".").
std::string FormatExponent7(double value, std::string_view decimalSeparator);

} // namespace orvane
