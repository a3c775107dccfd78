// SPDX-License-Identifier: GPL-3.0-or-later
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

// General format with `precision` significant digits: the exponent form from
// an exponent of `precision` up or below -5, its exponent written with at
// least `exponentDigits` digits and a sign only when negative.
std::string FormatGeneral(double value, int precision, int exponentDigits,
                          std::string_view decimalSeparator);

// The text read as a number (`fallback` when it cannot be read, no error), held
// to minimum … maximum, rounded to `decimals` decimals with halves to the even
// neighbour, in the general format of FormatGeneral15: with -100, 0, 0, 0,
// "-7.5" gives "-8", "-0.4" gives "0", "-150" gives "-100", "x" gives "0".
std::string ClampRoundText(std::string_view text, float minimum, float maximum, float decimals,
                           float fallback, std::string_view decimalSeparator);

// 7 significant digits with an exponent of at least three digits:
// 1000 -> "1.000000E+003" (with ".").
std::string FormatExponent7(double value, std::string_view decimalSeparator);

} // namespace orvane
