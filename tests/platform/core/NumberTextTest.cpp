/*
 * Checks the conversions between numbers and text in both directions: floats, integers, sizes in
 * megabytes and pattern formatting. Much of it is table driven: a struct holds one row, a
 * parameterized fixture runs each row as a test of its own, and the row's name ends up in the
 * test's name. Rows for written floats hold a single expected text, compared as it stands under
 * Point and passed through Swapped under Comma, so a separator that ignores the settings shows up
 * in the second comparison. Rows for parsed floats name their separator instead, and the integer
 * rows need none.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// Both variants start from the same invariant settings, so Point and Comma differ in nothing but
// their two separators.
TFormatSettings WithSeparators(wchar_t decimal, wchar_t thousands)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousands;
    return fs;
}

const TFormatSettings Point = WithSeparators(L'.', L',');
const TFormatSettings Comma = WithSeparators(L',', L'.');

// Expected texts are written with '.' and ','; the comma variant swaps both.
String Swapped(const String& text)
{
    String out = text;
    // Each character is decided once, in a single pass. Replacing all points and then all commas
    // would turn the first result back: "1,234.5" has to become "1.234,5", not "1.234.5". Texts
    // without either character, such as "INF", come through unchanged.
    for (wchar_t& c : out)
        c = c == L'.' ? L',' : c == L',' ? L'.' : c;
    return out;
}

struct FloatCase
{
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    double value;
    const wchar_t* expected;
};

std::string CaseName(const testing::TestParamInfo<FloatCase>& info)
{
    return info.param.name;
}

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

class FloatToStrTable : public testing::TestWithParam<FloatCase>
{
};

TEST_P(FloatToStrTable, GeneralFifteenDigitsWithBothSeparators)
{
    EXPECT_EQ(FloatToStr(GetParam().value, Point), GetParam().expected);
    EXPECT_EQ(FloatToStr(GetParam().value, Comma), Swapped(GetParam().expected));
}

// Fifteen significant digits are kept and trailing zeros dropped: 0.1 + 0.2 is 0.30000000000000004
// in binary and reads "0.3". The rows pin both edges of plain notation: 123456789012345 fills the
// fifteen digits while 1e15 needs a sixteenth and gets an exponent, and 0.0001 stays plain while
// 0.00001 does not. Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrTable,
    testing::Values(
        FloatCase{"Half", 12.5, L"12.5"}, FloatCase{"Whole", 12.0, L"12"},
        FloatCase{"Zero", 0.0, L"0"}, FloatCase{"NegativeZero", -0.0, L"0"},
        FloatCase{"Third", 1.0 / 3, L"0.333333333333333"},
        FloatCase{"TwoThirdsRoundsUp", 2.0 / 3, L"0.666666666666667"},
        FloatCase{"BinaryNoiseHidden", 0.1 + 0.2, L"0.3"},
        FloatCase{"FifteenIntegerDigits", 123456789012345.0, L"123456789012345"},
        FloatCase{"SixteenIntegerDigits", 1e15, L"1E15"}, FloatCase{"Large", 1e100, L"1E100"},
        FloatCase{"SmallestFixed", 1e-4, L"0.0001"}, FloatCase{"FirstExponent", 1e-5, L"1E-5"},
        FloatCase{"SmallFraction", -1.5e-7, L"-1.5E-7"}, FloatCase{"Infinity", Inf, L"INF"},
        FloatCase{"NegativeInfinity", -Inf, L"-INF"}, FloatCase{"NotANumber", NaN, L"NAN"}),
    CaseName);

struct FormatCase
{
    const char* name;
    double value;
    TFloatFormat format;
    int precision;
    // What this counts depends on the format: decimals for ffFixed and ffNumber, but the least
    // number of exponent digits for ffExponent and ffGeneral. With 2, an exponent of -5 is written
    // "E-05"; with 0, an exponent of 4 is written "E+4" or "E4".
    int digits;
    const wchar_t* expected;
};

class FloatToStrFTable : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FloatToStrFTable, FormatsWithBothSeparators)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Point), c.expected);
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits, Comma), Swapped(c.expected));
}

// Rounding to the precision comes before rounding to the decimals. 2.675 is stored slightly below
// its half, but its fifteen digits are 2.67500000000000, which then round away from zero to 2.68.
// Likewise 1.23456 at precision 3 becomes 1.23 and is filled up with zeros to "1.2300". A number
// with more integer digits than the precision, such as 1e20 at 15, falls back to the general
// format, and a negative that rounds to zero shows no minus.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrFTable,
    testing::Values(FormatCase{"ExponentSmall", 0.005, ffExponent, 3, 2, L"5.00E-03"},
                    FormatCase{"ExponentRoundsMantissa", 12345.678, ffExponent, 4, 0, L"1.235E+4"},
                    FormatCase{"ExponentZero", 0.0, ffExponent, 3, 2, L"0.00E+00"},
                    FormatCase{"ExponentNegative", -1.5, ffExponent, 2, 3, L"-1.5E+000"},
                    FormatCase{"ExponentCarry", 9.99, ffExponent, 2, 2, L"1.0E+01"},
                    FormatCase{"FixedTwo", 3.14159, ffFixed, 15, 2, L"3.14"},
                    FormatCase{"FixedHalfAsTyped", 2.675, ffFixed, 15, 2, L"2.68"},
                    FormatCase{"FixedHalfAwayFromZero", 0.5, ffFixed, 15, 0, L"1"},
                    FormatCase{"FixedNegativeHalf", -2.5, ffFixed, 15, 0, L"-3"},
                    FormatCase{"FixedRoundsToZeroWithoutSign", -0.001, ffFixed, 15, 2, L"0.00"},
                    FormatCase{"FixedCarryIntoNewDigit", 9.996, ffFixed, 15, 2, L"10.00"},
                    FormatCase{"FixedPrecisionLimitsDigits", 1.23456, ffFixed, 3, 4, L"1.2300"},
                    FormatCase{"FixedTooLargeFallsBackToGeneral", 1e20, ffFixed, 15, 2, L"1E20"},
                    FormatCase{"FixedSmallBelowOneDecimal", 0.04, ffFixed, 15, 1, L"0.0"},
                    FormatCase{"NumberThousands", 1234567.891, ffNumber, 15, 2, L"1,234,567.89"},
                    FormatCase{"NumberSmall", 999.5, ffNumber, 15, 0, L"1,000"},
                    FormatCase{"GeneralPrecision", 123.456, ffGeneral, 4, 0, L"123.5"},
                    FormatCase{"GeneralExponentDigits", 0.00001234, ffGeneral, 3, 2, L"1.23E-05"},
                    FormatCase{"GeneralPrecisionOverflowsToExponent", 12345.0, ffGeneral, 3, 0,
                               L"1.23E4"}),
    [](const auto& p) { return std::string(p.param.name); });

// The words stand alone in each format: the two decimals asked for add no ".00" to them.
TEST(FloatToStrF, NonFiniteValuesInEveryFormat)
{
    for (TFloatFormat format : {ffGeneral, ffExponent, ffFixed, ffNumber})
    {
        EXPECT_EQ(FloatToStrF(NaN, format, 15, 2, Point), L"NAN");
        EXPECT_EQ(FloatToStrF(-Inf, format, 15, 2, Point), L"-INF");
    }
}

// Sizes in messages: rounded up to a tenth, so a size above a limit never reads as the limit.
TEST(MegabyteText, RoundsUpToATenthWithBothSeparators)
{
    constexpr int64_t megabyte = 1 << 20;
    // Division by ten truncates: a tenth of 1048576 is 104857.6, so megabyte / 10 is 104857 bytes,
    // just under a tenth, and one byte more is just over it and reads "0.2". A zero decimal is
    // dropped, hence "2" for one byte less than two megabytes, and large sizes get no thousands
    // separators. The int64_t{2} matters, since 2 << 30 does not fit an int.
    const struct
    {
        int64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},
        {1, L"0.1"},
        {megabyte / 10, L"0.1"},
        {megabyte / 10 + 1, L"0.2"},
        {megabyte, L"1"},
        {megabyte + 1, L"1.1"},
        {megabyte * 3 / 2, L"1.5"},
        {megabyte * 2 - 1, L"2"},
        {int64_t{2} << 30, L"2048"},
        {(int64_t{2} << 30) + 1, L"2048.1"},
        {(int64_t{2} << 30) - 1, L"2048"},
        {int64_t{5} << 40, L"5242880"},
    };
    for (const auto& c : cases)
    {
        // One test walks all the rows, so the byte count is printed to tell which one failed.
        EXPECT_EQ(MegabyteText(c.bytes, Point), c.text) << c.bytes;
        EXPECT_EQ(MegabyteText(c.bytes, Comma), Swapped(c.text)) << c.bytes;
    }
}

struct PatternCase
{
    const char* name;
    const wchar_t* pattern;
    double value;
    const wchar_t* expected;
};

class FormatFloatTable : public testing::TestWithParam<PatternCase>
{
};

TEST_P(FormatFloatTable, AppliesPatternWithBothSeparators)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.pattern, c.value, Point), c.expected);
    // The pattern is the same for both settings: in it '.' and ',' are placeholders, and only the
    // written text takes the separators of the settings.
    EXPECT_EQ(FormatFloat(c.pattern, c.value, Comma), Swapped(c.expected));
}

// A '0' forces a digit and a '#' shows one only where needed, but integer digits beyond the
// pattern are never cut: "#####0.00" still writes all of 1234567.89. Sections stand for positive,
// negative and zero values. A negative section gets the value without its minus, so -1.5 gives
// "(1.50)"; if that section is empty, the first one is used and the minus returns, so -1.25 gives
// "-1.3". "E+" always writes the exponent's sign, "E-" only a minus.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTable,
    testing::Values(PatternCase{"FixedTwo", L"#####0.00", 3.14159, L"3.14"},
                    PatternCase{"FixedZero", L"#####0.00", 0.0, L"0.00"},
                    PatternCase{"FixedNegative", L"#####0.00", -2.5, L"-2.50"},
                    PatternCase{"FixedWiderThanPattern", L"#####0.00", 1234567.891, L"1234567.89"},
                    PatternCase{"FixedNegativeRoundsToZero", L"0.00", -0.004, L"0.00"},
                    PatternCase{"ScientificSmall", L"0.000E+00", 0.00123, L"1.230E-03"},
                    PatternCase{"ScientificRounds", L"0.000E+00", 12345.0, L"1.235E+04"},
                    PatternCase{"ScientificZero", L"0.000E+00", 0.0, L"0.000E+00"},
                    PatternCase{"ScientificMinusOnlyWhenNegative", L"0.0E-0", 250.0, L"2.5E2"},
                    PatternCase{"Thousands", L"#,##0.00", 1234567.891, L"1,234,567.89"},
                    PatternCase{"OptionalDecimalsKept", L"0.##", 2.5, L"2.5"},
                    PatternCase{"OptionalDecimalsDropped", L"0.##", 2.0, L"2"},
                    PatternCase{"NoIntegerDigit", L"#.##", 0.5, L".5"},
                    PatternCase{"LeadingZeros", L"000", 5.0, L"005"},
                    PatternCase{"QuotedLiteral", L"0 'px'", 12.4, L"12 px"},
                    PatternCase{"NegativeSection", L"0.00;(0.00);zero", -1.5, L"(1.50)"},
                    PatternCase{"ZeroSection", L"0.00;(0.00);zero", 0.0, L"zero"},
                    PatternCase{"EmptyNegativeSectionUsesFirst", L"0.0;;z", -1.25, L"-1.3"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FormatFloat, EmptyPatternIsGeneralFormat)
{
    EXPECT_EQ(FormatFloat(L"", 1.0 / 3, Point), L"0.333333333333333");
}

struct ParseCase
{
    const char* name;
    const wchar_t* text;
    wchar_t separator;
    bool valid;
    // Read only when the row is valid; rejected rows put 0 here as a filler.
    double value;
};

class StrToFloatTable : public testing::TestWithParam<ParseCase>
{
};

TEST_P(StrToFloatTable, ParsesOrRejects)
{
    const ParseCase& c = GetParam();
    const TFormatSettings fs = c.separator == L',' ? Comma : Point;
    // No row parses to this number, so finding it afterwards proves that a failed parse wrote
    // nothing.
    double value = -999;
    EXPECT_EQ(TryStrToFloat(c.text, value, fs), c.valid);
    if (c.valid)
    {
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_DOUBLE_EQ(StrToFloat(c.text, fs), c.value);
    }
    else
    {
        EXPECT_EQ(value, -999) << "a failed parse leaves the target alone";
        EXPECT_THROW(StrToFloat(c.text, fs), EConvertError);
        EXPECT_EQ(StrToFloatDef(c.text, 7.5, fs), 7.5);
    }
}

// Thousands separators are refused even where the settings define them: "1.000,5" fails under
// Comma. Blanks may surround a number but not split it, digits may be missing on one side of the
// separator, and a value too large for a double is an error, not infinity.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToFloatTable,
    testing::Values(
        ParseCase{"Point", L"1.5", L'.', true, 1.5}, ParseCase{"Comma", L"1,5", L',', true, 1.5},
        ParseCase{"CommaInPointLocale", L"1,5", L'.', false, 0},
        ParseCase{"PointInCommaLocale", L"1.5", L',', false, 0},
        ParseCase{"SurroundingBlanks", L"  -3,25 \t", L',', true, -3.25},
        ParseCase{"PlusSign", L"+3", L'.', true, 3},
        ParseCase{"Exponent", L"-2.5E-2", L'.', true, -0.025},
        ParseCase{"LowerExponent", L"1e3", L'.', true, 1000},
        ParseCase{"LeadingSeparator", L".5", L'.', true, 0.5},
        ParseCase{"TrailingSeparator", L"5,", L',', true, 5},
        ParseCase{"TwoSeparators", L"1.2.3", L'.', false, 0},
        ParseCase{"ThousandsSeparator", L"1.000,5", L',', false, 0},
        ParseCase{"InnerBlank", L"1 000", L'.', false, 0}, ParseCase{"Empty", L"", L'.', false, 0},
        ParseCase{"Blanks", L"   ", L'.', false, 0}, ParseCase{"Letters", L"abc", L'.', false, 0},
        ParseCase{"OnlyExponent", L"e5", L'.', false, 0},
        ParseCase{"OpenExponent", L"1e", L'.', false, 0},
        ParseCase{"OutOfRange", L"1e999", L'.', false, 0},
        ParseCase{"TrailingLetter", L"12a", L'.', false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Fifteen digits do not identify every double, so the comparison allows a relative error: -1.0 / 3
// comes back about 3e-16 off, within its allowance of 3e-15. For 0.0 the allowance is zero, so it
// must return exactly.
TEST(StrToFloat, ReadsBackEveryGeneralText)
{
    for (double value : {12.5, -1.0 / 3, 1e-5, 6.02214076e23, 0.0})
        for (const TFormatSettings* fs : {&Point, &Comma})
            EXPECT_NEAR(StrToFloat(FloatToStr(value, *fs), *fs), value, std::fabs(value) * 1e-14);
}

struct IntCase
{
    const char* name;
    const wchar_t* text;
    bool valid;
    int value;
};

class StrToIntTable : public testing::TestWithParam<IntCase>
{
};

TEST_P(StrToIntTable, ParsesOrRejects)
{
    const IntCase& c = GetParam();
    int value = -999;
    EXPECT_EQ(TryStrToInt(c.text, value), c.valid);
    // The HexBitPattern row expects -1 too, the same as the default, so there only the other
    // checks tell a parse from a fallback.
    EXPECT_EQ(StrToIntDef(c.text, -1), c.valid ? c.value : -1);
    if (c.valid)
        EXPECT_EQ(StrToInt(c.text), c.value);
    else
        EXPECT_THROW(StrToInt(c.text), EConvertError);
}

// Hexadecimal text is read as the 32 bits of an int, so "$FFFFFFFF" is -1, whereas decimal text
// one past either limit is rejected. The minimum is spelled -2147483647 - 1 because 2147483648 by
// itself does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTable,
    testing::Values(IntCase{"Plain", L"42", true, 42}, IntCase{"Blanks", L" -7 ", true, -7},
                    IntCase{"Dollar", L"$1F", true, 31}, IntCase{"ZeroX", L"0x1f", true, 31},
                    IntCase{"HexBitPattern", L"$FFFFFFFF", true, -1},
                    IntCase{"Maximum", L"2147483647", true, 2147483647},
                    IntCase{"Minimum", L"-2147483648", true, -2147483647 - 1},
                    IntCase{"Overflow", L"2147483648", false, 0},
                    IntCase{"Underflow", L"-2147483649", false, 0},
                    IntCase{"Decimal", L"1.0", false, 0}, IntCase{"SignOnly", L"-", false, 0},
                    IntCase{"Empty", L"", false, 0}, IntCase{"HexPrefixOnly", L"0x", false, 0},
                    IntCase{"TrailingLetter", L"12a", false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(IntText, IntToStrAndHex)
{
    EXPECT_EQ(IntToStr(-2147483647 - 1), L"-2147483648");
    // This is 2^53 + 1, which a double cannot hold; a detour through floating point would end in
    // 2.
    EXPECT_EQ(IntToStr(int64_t{9007199254740993}), L"9007199254740993");
    EXPECT_EQ(IntToHex(255, 4), L"00FF");
    // The second argument is a least width: shorter numbers are filled with zeros, longer ones are
    // not cut.
    EXPECT_EQ(IntToHex(0x12345, 2), L"12345");
    // Sixteen digits, because the negative number is written as 64 bits although the argument is
    // an int.
    EXPECT_EQ(IntToHex(-1, 2), L"FFFFFFFFFFFFFFFF");
    EXPECT_EQ(StrToInt64(L"-9223372036854775808"), INT64_MIN);
    // One past the largest 64-bit value, so the default comes back instead of a wrapped number.
    EXPECT_EQ(StrToInt64Def(L"9223372036854775808", 5), 5);
}
