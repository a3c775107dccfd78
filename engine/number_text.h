#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Reads a number typed with either "," or "." as decimal mark. decimalSeparator
// is the locale's separator (UTF-8, usually "," or "."). Accepted: blanks
// (spaces), a sign, digits with at most one separator (a lone separator reads
// 0), an exponent (E or e, a sign, digits), blanks. A number too small for
// double reads 0. Raises ConvertError "'%s' is not a valid floating point
// value" with the text after the marks were replaced, also for a number
// beyond the range of double.
double IntlStrToFloat(std::string_view text, std::string_view decimalSeparator);

// General format, 15 significant digits, no group separators:
// 1000 -> "1000", 0.1f -> "0.100000001490116" (with "."); the exponent form
// ("1E20", "1.5E-7") from an exponent of 15 up or a value below 0.00001.
// NaN and the infinities read "NAN", "INF" and "-INF".
std::string FormatGeneral15(double value, std::string_view decimalSeparator);

// 7 significant digits with an exponent of at least three digits:
// 1000 -> "1.000000E+003" (with ".").
std::string FormatExponent7(double value, std::string_view decimalSeparator);

} // namespace orvane
