// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine_error.h"
#include "engine/number_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace orvane {
namespace {

// Holds the conversion between numbers and text to tables of literal cases: reading with either
// decimal mark, formatting in general and exponent form, and clamping a typed value. The reading
// and clamping tables run under both "," and "." as separator, which is passed as an argument, so
// no locale has to be set. Rejected text is checked through the ConvertError's message, whereas
// ClampRoundText answers it with a default. The last test feeds formatted text back to the reader.
struct ReadCase {
    const char* text;
    double value;
};

TEST(IntlStrToFloat, ReadsBothMarksUnderEitherSeparator) {
    // A single mark is a decimal mark, not a thousands mark, so "1.000" is 1. Once there is a
    // mark, digits may be missing on both sides (".e5" is 0). Values too small for a double become
    // 0, but 1e-310 survives as a subnormal.
    const ReadCase cases[] = {
        {"1.5", 1.5},
        {"1,5", 1.5},
        {"2,5", 2.5},
        {"1.000", 1.0},
        {" 12 ", 12.0},
        {"12", 12.0},
        {"1e3", 1000.0},
        {"1E3", 1000.0},
        {"1e+3", 1000.0},
        {"25e-1", 2.5},
        {"-0,5", -0.5},
        {"+7", 7.0},
        {",5", 0.5},
        {"5.", 5.0},
        {".", 0.0},
        {",", 0.0},
        {"-.", 0.0},
        {".e5", 0.0},
        {"  -1.25E2  ", -125.0},
        {"000123", 123.0},
        {"1e-400", 0.0},
        {"0e99999999999", 0.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"0.1", 0.1},
        {"22050", 22050.0},
        {"1e-310", 1e-310},
    };
    for (const char* separator : {",", "."}) {
        for (const ReadCase& c : cases) {
            EXPECT_EQ(c.value, IntlStrToFloat(c.text, separator))
                << c.text << " with " << separator;
        }
    }
    // -0.0 equals 0.0 in EXPECT_EQ, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(IntlStrToFloat("-0", ".")));
    // Many digits and a large exponent that cancel out.
    const std::string tiny = "0." + std::string(1000, '0') + "25e1001";
    // The digits alone are 2.5e-1001, below the double range; times 1e1001 they give 2.5, so
    // digits and exponent must be combined before any rounding to double.
    EXPECT_EQ(2.5, IntlStrToFloat(tiny, "."));
    EXPECT_EQ(0.0, IntlStrToFloat("1" + std::string(1000, '0') + "e-2000", "."));
}

TEST(IntlStrToFloat, AcceptsBothMarksUnderAnyOtherSeparator) {
    EXPECT_EQ(1.5, IntlStrToFloat("1.5", "\xd9\xab")); // U+066B ARABIC DECIMAL SEPARATOR
    EXPECT_EQ(1.5, IntlStrToFloat("1,5", "\xd9\xab"));
}

struct RejectCase {
    const char* text;
    const char* withComma; // the text after the marks became ","
};

TEST(IntlStrToFloat, RejectsEverythingElseWithTheReplacedText) {
    // Two marks are an error even when they differ, tabs are not skipped as spaces are, and
    // overflow is rejected although underflow reads as 0.
    const RejectCase cases[] = {
        {"", ""},
        {" ", " "},
        {"1.000,5", "1,000,5"},
        {"12 Hz", "12 Hz"},
        {"1..5", "1,,5"},
        {"+", "+"},
        {"-", "-"},
        {"e5", "e5"},
        {"1e", "1e"},
        {"1e+", "1e+"},
        {"--1", "--1"},
        {"- 1", "- 1"},
        {"1 000", "1 000"},
        {"\t1", "\t1"},
        {"1\t", "1\t"},
        {"0x10", "0x10"},
        {"inf", "inf"},
        {"nan", "nan"},
        {"1e309", "1e309"},
        {"-1e400", "-1e400"},
        {"1e99999999999999999999", "1e99999999999999999999"},
        {"1'000", "1'000"},
    };
    for (const RejectCase& c : cases) {
        for (const char* separator : {",", "."}) {
            std::string expected = c.withComma;
            // The table holds the comma form; under "." the message shows points instead, so
            // "1,000,5" is expected as "1.000.5".
            if (std::string(separator) == ".")
                for (char& ch : expected)
                    if (ch == ',')
                        ch = '.';
            try {
                IntlStrToFloat(c.text, separator);
                ADD_FAILURE() << "'" << c.text << "' was read";
            } catch (const ConvertError& e) {
                EXPECT_EQ("'" + expected + "' is not a valid floating point value",
                          std::string(e.what()));
            }
        }
    }
}

struct FormatCase {
    double value;
    const char* general;
    const char* exponent;
};

TEST(NumberFormat, GeneralAndExponentForms) {
    // The general form keeps 15 significant digits without trailing zeros and turns to an exponent
    // at 1e15; small values stay positional at 0.00001 but not at 1.5e-7. The exponent form always
    // has six decimals, a sign and three exponent digits.
    const FormatCase cases[] = {
        {1000, "1000", "1.000000E+003"},
        {0.1f, "0.100000001490116", "1.000000E-001"},
        {0, "0", "0.000000E+000"},
        {-2.5, "-2.5", "-2.500000E+000"},
        {22050, "22050", "2.205000E+004"},
        {1e20, "1E20", "1.000000E+020"},
        {1.5e-7, "1.5E-7", "1.500000E-007"},
        {1e-5, "0.00001", "1.000000E-005"},
        {0.000123, "0.000123", "1.230000E-004"},
        {999999999999999.0, "999999999999999", "1.000000E+015"},
        {1e15, "1E15", "1.000000E+015"},
        {9999999999999999.0, "1E16", "1.000000E+016"},
        {123456.789, "123456.789", "1.234568E+005"},
        {1.0 / 3, "0.333333333333333", "3.333333E-001"},
        {2.0 / 3, "0.666666666666667", "6.666667E-001"},
        {1e300, "1E300", "1.000000E+300"},
        {-1.25e-300, "-1.25E-300", "-1.250000E-300"},
        {12345678.9, "12345678.9", "1.234568E+007"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(c.general, FormatGeneral15(c.value, ".")) << c.general;
        EXPECT_EQ(c.exponent, FormatExponent7(c.value, ".")) << c.exponent;
    }
    EXPECT_EQ("0,100000001490116", FormatGeneral15(0.1f, ","));
    EXPECT_EQ("1,5E-7", FormatGeneral15(1.5e-7, ","));
    EXPECT_EQ("1,000000E+003", FormatExponent7(1000, ","));
}

// The amplitude's dB text: 7 significant digits, three exponent digits.
TEST(NumberFormat, GeneralSevenDigits) {
    // Seven digits still hold 1234567, while 12345678 needs an exponent, padded to three digits
    // and without a plus sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {20 * std::log10(0.5), "-6.0206"},
        {-6.000000123, "-6"},
        {-100, "-100"},
        {1234567.4, "1234567"},
        {12345678, "1.234568E007"},
        {-5.17973e-7, "-5.17973E-007"},
        {0.00001, "0.00001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, FormatGeneral(c.value, 7, 3, ".")) << c.text;
    EXPECT_EQ("-6,0206", FormatGeneral(20 * std::log10(0.5), 7, 3, ","));
}

TEST(NumberFormat, ClampRoundTextHoldsTheAmplitudeToWholeDecibels) {
    // Ties go to the even neighbour (-6.5 to -6, -7.5 to -8), and -0.4 gives "0" without a minus
    // sign.
    const struct {
        const char* text;
        const char* comma; // the result with "," as the locale's separator
        const char* point;
    } cases[] = {
        {"-6.5", "-6", "-6"},      {"-7.5", "-8", "-8"},     {"-0.4", "0", "0"},
        {"-0,6", "-1", "-1"},      {"-150", "-100", "-100"}, {"+20", "0", "0"},
        {"abc", "0", "0"},         {"", "0", "0"},           {"-", "0", "0"},
        {"-99.5", "-100", "-100"}, {" -12 ", "-12", "-12"},  {"1.000,5", "0", "0"},
    };
    for (const auto& c : cases) {
        // The numbers are the lowest value, the highest, the decimals and the default for
        // unreadable text.
        EXPECT_EQ(c.comma, ClampRoundText(c.text, -100, 0, 0, 0, ",")) << c.text;
        EXPECT_EQ(c.point, ClampRoundText(c.text, -100, 0, 0, 0, ".")) << c.text;
    }
    // Decimals, a default inside the range, and a separator in the result.
    EXPECT_EQ("2,5", ClampRoundText("2.46", 0, 10, 1, 3, ","));
    EXPECT_EQ("3", ClampRoundText("x", 0, 10, 1, 3, ","));
    // 0.125 is exact in binary, so this is a true tie and goes to the even 0.12.
    EXPECT_EQ("0,12", ClampRoundText("0.125", 0, 1, 2, 0, ","));
}

TEST(NumberFormat, FormattedNumbersReadBack) {
    for (double v : {0.1, 1.0 / 3, 440.0, -2.75e-9, 6.02e23}) {
        // Fifteen digits cannot restore every double; their rounding error is at most 5e-15 of the
        // value, within the 1e-14 allowed.
        EXPECT_NEAR(v, IntlStrToFloat(FormatGeneral15(v, ","), ","), std::fabs(v) * 1e-14);
        EXPECT_FLOAT_EQ(static_cast<float>(v), IntlStrToFloat(FormatExponent7(v, "."), ","));
    }
}

} // namespace
} // namespace orvane
