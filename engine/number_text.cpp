// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/number_text.h"

#include "engine/engine_error.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace orvane {

namespace {

// Turns typed text into a double and doubles into text, with the locale's decimal separator in
// both directions. Reading unifies the decimal marks, scans the text into views of its parts, then
// rebuilds it with "." for std::from_chars. Writing first rounds to a digit string and a decimal
// exponent, from which each format lays out its own text. ClampRoundText runs both directions in
// turn.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void RaiseNotANumber(const std::string& text) {
    throw ConvertError("'" + text + "' is not a valid floating point value");
}

// Both marks become the locale's separator, character by character.
std::string ReplaceDecimalMarks(std::string_view text, std::string_view separator) {
    std::string replaced;
    replaced.reserve(text.size());
    for (char c : text) {
        if (c == ',' || c == '.')
            replaced.append(separator);
        else
            replaced.push_back(c);
    }
    return replaced;
}

// The parts of a number text: [blanks][sign][digits][separator digits]
// [(E|e)[sign]digits][blanks], with at least one digit or the separator.
struct NumberParts {
    // The views point into the scanned text, so that string must outlive the parts.
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool exponentNegative = false;
    std::string_view exponentDigits;
};

class NumberScanner {
public:
    NumberScanner(std::string_view text, std::string_view separator)
        : text_(text), separator_(separator) {}

    bool Scan(NumberParts& parts) {
        SkipBlanks();
        if (Peek('+') || Peek('-'))
            parts.negative = text_[pos_++] == '-';
        parts.integerDigits = Digits();
        bool hasSeparator = false;
        // The separator may be several bytes long but must not be empty: an empty one would match
        // anywhere and let a text without digits pass.
        if (text_.substr(pos_).starts_with(separator_)) {
            hasSeparator = true;
            pos_ += separator_.size();
            parts.fractionDigits = Digits();
        }
        // A lone separator passes with both digit runs empty, and ConvertParts then finds no
        // non-zero digit and gives zero.
        if (parts.integerDigits.empty() && parts.fractionDigits.empty() && !hasSeparator)
            return false;
        if (Peek('E') || Peek('e')) {
            ++pos_;
            if (Peek('+') || Peek('-'))
                parts.exponentNegative = text_[pos_++] == '-';
            parts.exponentDigits = Digits();
            if (parts.exponentDigits.empty())
                return false;
        }
        SkipBlanks();
        // Anything left over refuses the text: "1.2.3" stops at its second separator, "5x" at the
        // letter.
        return pos_ == text_.size();
    }

private:
    bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void SkipBlanks() {
        while (Peek(' '))
            ++pos_;
    }

    std::string_view Digits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    std::string_view text_;
    std::string_view separator_;
    std::size_t pos_ = 0;
};

// The exponent's value, held back where it lies so far out that the number is
// beyond the range of double whatever its digits: past that the sign alone
// decides between overflow and underflow.
long ExponentValue(const NumberParts& parts) {
    // The digit count belongs in the cap because a long run of digits can offset the exponent: 1
    // with 500 zeros and e-500 is 1, and its cap of 901 leaves the -500 whole, where a flat 400
    // would give 1e100.
    const long cap =
        400 + static_cast<long>(parts.integerDigits.size() + parts.fractionDigits.size());
    long value = 0;
    for (char c : parts.exponentDigits) {
        value = value * 10 + (c - '0');
        // Capping after each digit also keeps the next multiplication from overflowing, however
        // many exponent digits are typed.
        if (value > cap)
            value = cap;
    }
    return parts.exponentNegative ? -value : value;
}

// The number of the parts, or false when it lies beyond the range of double.
bool ConvertParts(const NumberParts& parts, double& result) {
    // Joined only to find the first non-zero digit; leading zeros stay in, as their count enters
    // the leading exponent below.
    const std::string digits = std::string(parts.integerDigits) + std::string(parts.fractionDigits);
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) { // zero, whatever its exponent
        result = parts.negative ? -0.0 : 0.0;
        return true;
    }
    const long exponent = ExponentValue(parts);
    std::string normal;
    if (parts.negative)
        normal.push_back('-');
    // std::from_chars expects "." whatever the locale and takes no leading plus, so the text is
    // built anew: "+,5" becomes "0.5e0".
    normal.append(parts.integerDigits.empty() ? std::string_view("0") : parts.integerDigits);
    if (!parts.fractionDigits.empty()) {
        normal.push_back('.');
        normal.append(parts.fractionDigits);
    }
    normal.push_back('e');
    normal.append(std::to_string(exponent));

    double value = 0.0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error == std::errc() && end == normal.data() + normal.size() && std::isfinite(value)) {
        result = value;
        return true;
    }
    if (error != std::errc::result_out_of_range)
        return false;
    // Out of range either way: the decimal exponent of the leading digit tells
    // an overflow (an error) from an underflow (a number too small for
    // double, which reads as zero).
    const long leadingExponent = exponent + static_cast<long>(parts.integerDigits.size()) - 1 -
                                 static_cast<long>(firstNonZero);
    // "1e400" gives 400 + 1 - 1 - 0 = 400, an overflow; "0.001e-400" gives -400 + 1 - 1 - 3 =
    // -403, which reads as zero.
    if (leadingExponent >= 0)
        return false;
    result = parts.negative ? -0.0 : 0.0;
    return true;
}

} // namespace

double IntlStrToFloat(std::string_view text, std::string_view decimalSeparator) {
    const std::string_view separator = decimalSeparator.empty() ? "." : decimalSeparator;
    // Since either mark becomes the separator, a grouped number such as "1,234.5" ends up with two
    // of them and is refused.
    const std::string replaced = ReplaceDecimalMarks(text, separator);
    NumberParts parts;
    double value = 0.0;
    // The parts are converted only after a complete scan, while the string they view is still
    // alive.
    if (!NumberScanner(replaced, separator).Scan(parts) || !ConvertParts(parts, value))
        RaiseNotANumber(replaced);
    return value;
}

namespace {

// A finite, non-zero value rounded to `digits` significant digits: the digits
// without trailing zeros and the decimal exponent of the first one.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

DecimalDigits RoundToDigits(double value, int digits) {
    char buffer[64];
    // The scientific precision counts the digits after the point, hence one less: 7 digits of 1000
    // come as "1.000000e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, digits - 1);
    const std::string_view text(buffer, result.ptr - buffer);
    DecimalDigits out;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        out.negative = true;
        ++pos;
    }
    const std::size_t e = text.find('e');
    for (std::size_t i = pos; i < e; ++i) {
        if (IsDigit(text[i]))
            out.digits.push_back(text[i]);
    }
    // The copy supplies the terminating null that atoi needs and the buffer lacks; atoi takes the
    // sign too, so "+03" gives 3.
    out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    return out;
}

std::string NonFiniteText(double value) {
    // NaN has to be tested first: it compares false with 0 and would otherwise read "-INF".
    if (std::isnan(value))
        return "NAN";
    return value > 0 ? "INF" : "-INF";
}

} // namespace

std::string FormatGeneral(double value, int precision, int exponentDigits,
                          std::string_view decimalSeparator) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    // Negative zero compares equal as well, so a small negative number rounded away never shows as
    // "-0".
    if (value == 0.0)
        return "0";
    // Rounding comes before the choice of form, so a carry counts: at precision 3, 999.9 becomes
    // digits "100" with exponent 3 and is written "1E3".
    DecimalDigits d = RoundToDigits(value, precision);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);

    std::string out = d.negative ? "-" : "";
    if (d.exponent >= precision || d.exponent < -5) {
        // Exponent form: 1E20, 1.5E-7 (1E020, 1.5E-007 with three exponent digits).
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) {
            out.append(decimalSeparator);
            out.append(d.digits, 1);
        }
        out.push_back('E');
        if (d.exponent < 0)
            out.push_back('-');
        std::string exponent = std::to_string(std::abs(d.exponent));
        // The test also guards the unsigned subtraction; a width of 0 adds no zeros.
        if (static_cast<int>(exponent.size()) < exponentDigits)
            exponent.insert(0, static_cast<std::size_t>(exponentDigits) - exponent.size(), '0');
        out.append(exponent);
        return out;
    }
    if (d.exponent < 0) {
        out.push_back('0');
        out.append(decimalSeparator);
        // 0.00001 has exponent -5, so four zeros go between the separator and its digit 1.
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out.append(d.digits);
        return out;
    }
    // 1000 is digit "1" with exponent 3: four integer places, three filled with zeros. 1234.5 has
    // five digits, so "5" goes after the separator.
    const std::size_t integerCount = static_cast<std::size_t>(d.exponent) + 1;
    if (d.digits.size() <= integerCount) {
        out.append(d.digits);
        out.append(integerCount - d.digits.size(), '0');
        return out;
    }
    out.append(d.digits, 0, integerCount);
    out.append(decimalSeparator);
    out.append(d.digits, integerCount);
    return out;
}

std::string FormatGeneral15(double value, std::string_view decimalSeparator) {
    return FormatGeneral(value, 15, 0, decimalSeparator);
}

std::string ClampRoundText(std::string_view text, float minimum, float maximum, float decimals,
                           float fallback, std::string_view decimalSeparator) {
    // The fallback passes through the same limits and rounding as a number read; when the read
    // throws, v still holds it.
    double v = fallback;
    try {
        v = IntlStrToFloat(text, decimalSeparator);
    } catch (const ConvertError&) {
    }
    if (v > maximum)
        v = maximum;
    // Tested last, so the minimum wins if the limits cross.
    if (v < minimum)
        v = minimum;
    const double scale = std::pow(10.0, static_cast<double>(decimals));
    // In the default rounding mode halves go to even: 2.25 with 1 decimal scales to 22.5, rounds
    // to 22 and gives 2.2.
    v = std::nearbyint(v * scale) / scale;
    return FormatGeneral15(v, decimalSeparator);
}

std::string FormatExponent7(double value, std::string_view decimalSeparator) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    // Zero gets its seven digits by hand and no sign. Trailing zeros are kept here, so six digits
    // always follow the separator.
    DecimalDigits d = value == 0.0 ? DecimalDigits{false, "0000000", 0} : RoundToDigits(value, 7);
    std::string out = d.negative ? "-" : "";
    out.push_back(d.digits[0]);
    out.append(decimalSeparator);
    out.append(d.digits, 1);
    out.push_back('E');
    out.push_back(d.exponent < 0 ? '-' : '+');
    std::string exponent = std::to_string(std::abs(d.exponent));
    if (exponent.size() < 3)
        exponent.insert(0, 3 - exponent.size(), '0');
    out.append(exponent);
    return out;
}

} // namespace orvane
