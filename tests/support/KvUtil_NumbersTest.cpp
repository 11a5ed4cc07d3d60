/*
 * Pins the number helpers: parsing and rewriting text with either decimal separator, formatting
 * durations, the stopwatch, the hex form of a double and the line fit. Most groups are tables of
 * inputs with exact expected texts or values. The stopwatch reads a process-wide clock, which its
 * test replaces and puts back, and the separator tests check that the process-wide format settings
 * stay untouched.
 */
#include "support/KvUtil_Numbers.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// The thousand separator is set to the opposite character, so "1.000,5" is a well-formed grouped
// number under a comma and its rejection is a real check.
TFormatSettings WithSeparator(wchar_t separator)
{
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.DecimalSeparator = separator;
    settings.ThousandSeparator = separator == L',' ? L'.' : L',';
    return settings;
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which == on doubles does not.
uint64_t Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

// value is ignored when ok is false; the test then expects the fallback 99.0.
struct TParseCase
{
    const char* label;
    const wchar_t* text;
    bool ok;
    double value;
};

class KvUtilStrToDoubleDef : public ::testing::TestWithParam<std::tuple<TParseCase, wchar_t>>
{
};

TEST_P(KvUtilStrToDoubleDef, AcceptsPointOrCommaUnderEitherSeparator)
{
    const auto& [c, separator] = GetParam();
    bool failed = false;
    const double value = StrToDoubleDef(c.text, 99.0, &failed, WithSeparator(separator));
    EXPECT_EQ(failed, !c.ok);
    // Exact comparison works because values such as 3.25 and 0.5 have exact binary forms.
    EXPECT_EQ(value, c.ok ? c.value : 99.0);
}

// Combine runs the 14 texts under both separators, giving 28 tests. Signs are accepted just in
// front, and blanks, exponents and a second separator make the whole text fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvUtilStrToDoubleDef,
    ::testing::Combine(
        ::testing::Values(
            TParseCase{"blanks", L"   ", false, 0}, TParseCase{"empty", L"", false, 0},
            TParseCase{"digits", L"12", true, 12}, TParseCase{"comma", L"-3,25", true, -3.25},
            TParseCase{"point", L"-3.25", true, -3.25}, TParseCase{"plus", L"+0.5", true, 0.5},
            TParseCase{"thousandsAndDecimal", L"1.000,5", false, 0},
            TParseCase{"exponent", L"1E5", false, 0}, TParseCase{"trailingBlank", L"12 ", false, 0},
            TParseCase{"leadingBlank", L" 12", false, 0}, TParseCase{"letters", L"abc", false, 0},
            TParseCase{"joinedByMinus", L"3-2", false, 0}, TParseCase{"signsOnly", L"+-", false, 0},
            TParseCase{"otherCharacter", L"3;5", false, 0}),
        ::testing::Values(L'.', L',')),
    [](const auto& testCase)
    {
        // The suffix keeps the names unique, since each label occurs once per separator.
        return std::string(std::get<0>(testCase.param).label) +
               (std::get<1>(testCase.param) == L',' ? "_comma" : "_point");
    });

TEST(KvUtilStrToDoubleDef, NullFlagAndTryForm)
{
    EXPECT_EQ(StrToDoubleDef(L"2,5", -1.0), 2.5);
    EXPECT_EQ(StrToDoubleDef(L"x", -1.0), -1.0);
    double value = 0;
    EXPECT_TRUE(TryStrToDouble(L"7.25", value, -1.0));
    EXPECT_EQ(value, 7.25);
    EXPECT_FALSE(TryStrToDouble(L"7 25", value, -1.0));
    // A failed call overwrites the output with the fallback; the 7.25 from before is not kept.
    EXPECT_EQ(value, -1.0);
}

struct TSeparatorCase
{
    const char* label;
    const wchar_t* text;
    const wchar_t* withComma;
    const wchar_t* withPoint;
};

class KvUtilNumberTextWithSeparator : public ::testing::TestWithParam<TSeparatorCase>
{
};

TEST_P(KvUtilNumberTextWithSeparator, ChangesOnlyTheSeparatorOfANumber)
{
    const TSeparatorCase& c = GetParam();
    EXPECT_EQ(NumberTextWithSeparator(c.text, L','), c.withComma);
    EXPECT_EQ(NumberTextWithSeparator(c.text, L'.'), c.withPoint);
}

// Text is changed when it reads as one number with a single separator. Exponents and surrounding
// blanks are allowed here, unlike in StrToDoubleDef, so " 1,5 " becomes " 1.5 " with its blanks
// kept. "2.5.txt" and "2.200,0" hold too much and come back as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, KvUtilNumberTextWithSeparator,
    ::testing::Values(TSeparatorCase{"point", L"1.70", L"1,70", L"1.70"},
                      TSeparatorCase{"comma", L"-3,25", L"-3,25", L"-3.25"},
                      TSeparatorCase{"trailingZerosKept", L"+0.500", L"+0,500", L"+0.500"},
                      TSeparatorCase{"integer", L"10000", L"10000", L"10000"},
                      TSeparatorCase{"empty", L"", L"", L""},
                      TSeparatorCase{"placeholder", L"-       ", L"-       ", L"-       "},
                      TSeparatorCase{"name", L"KvQ001", L"KvQ001", L"KvQ001"},
                      TSeparatorCase{"fileName", L"2.5.txt", L"2.5.txt", L"2.5.txt"},
                      TSeparatorCase{"exponent", L"1,5e2", L"1,5e2", L"1.5e2"},
                      TSeparatorCase{"exponentWithSign", L"1.5E-3", L"1,5E-3", L"1.5E-3"},
                      TSeparatorCase{"blankAround", L" 1,5 ", L" 1,5 ", L" 1.5 "},
                      TSeparatorCase{"twoSeparators", L"2.200,0", L"2.200,0", L"2.200,0"}),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilFormatFloatWithSeparator, UsesTheGivenSeparatorAndLeavesTheProcessOne)
{
    const wchar_t before = FormatSettings.DecimalSeparator;
    EXPECT_EQ(FormatFloatWithSeparator(3.14159, 2, ','), L"3,14");
    EXPECT_EQ(FormatFloatWithSeparator(-0.5, 3, '.'), L"-0.500");
    // A blank stands for no choice, so the process's own separator is used.
    EXPECT_EQ(FormatFloatWithSeparator(2.0, 1, ' '), String(L"2") + before + L"0");
    EXPECT_EQ(FormatSettings.DecimalSeparator, before);
}

struct TDurationCase
{
    const char* label;
    double seconds;
    int mode;
    const wchar_t* expected;
};

class KvUtilFormatDuration : public ::testing::TestWithParam<TDurationCase>
{
};

TEST_P(KvUtilFormatDuration, FormatsTheTimeOfDayPart)
{
    // FormatDuration takes days, so the table's seconds are divided first: 90.5 seconds is passed
    // as 90.5 / 86400.
    EXPECT_EQ(FormatDuration(GetParam().seconds / SecsPerDay, GetParam().mode),
              GetParam().expected);
}

// Mode 0 gives minutes, seconds and milliseconds, mode 1 hours to seconds, mode 2 adds
// milliseconds, and mode 3 gives plain milliseconds. 3723.25 is 3600 + 2 * 60 + 3.25, hence
// 01:02:03:250 in mode 2. Whole days and the sign are dropped, and an unknown mode gives empty
// text.
INSTANTIATE_TEST_SUITE_P(Cases, KvUtilFormatDuration,
                         ::testing::Values(TDurationCase{"mode0", 90.5, 0, L"01:30:500"},
                                           TDurationCase{"mode3", 90.5, 3, L"90500"},
                                           TDurationCase{"mode1", 3723.25, 1, L"01:02:03"},
                                           TDurationCase{"mode2", 3723.25, 2, L"01:02:03:250"},
                                           TDurationCase{"daysDropped", 86400.0 * 2 + 61, 1,
                                                         L"00:01:01"},
                                           TDurationCase{"negative", -90.5, 0, L"01:30:500"},
                                           TDurationCase{"unknownMode", 10, 4, L""},
                                           TDurationCase{"negativeMode", 10, -1, L""}),
                         [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(KvUtilFormatDuration, NonFiniteSpanGivesEmptyText)
{
    EXPECT_EQ(FormatDuration(std::numeric_limits<double>::quiet_NaN(), 0), L"");
    EXPECT_EQ(FormatDuration(std::numeric_limits<double>::infinity(), 3), L"");
}

TEST(KvUtilStopwatch, ElapsedAndLapFollowTheClock)
{
    TManualClock clock;
    clock.SetNow(45000.5);
    // The clock is a local object, so the previous one must be put back before it goes out of
    // scope.
    IClock* previous = SetClock(&clock);
    StopwatchStart();
    clock.Advance(1500);
    // Passing true also sets the lap mark, here at 1500 ms.
    EXPECT_EQ(StopwatchElapsed(true, 3), L"1500");
    clock.Advance(250);
    EXPECT_EQ(StopwatchLap(false, 3), L"250");
    // Elapsed time still counts from the start: 1500 + 250. Passing false leaves the lap mark
    // alone.
    EXPECT_EQ(StopwatchElapsed(false, 3), L"1750");
    // Still 250, because the earlier lap call with false did not move the mark. This one moves it
    // to 1750, so the next lap is 100.
    EXPECT_EQ(StopwatchLap(true, 3), L"250");
    clock.Advance(100);
    EXPECT_EQ(StopwatchLap(false, 3), L"100");
    SetClock(previous);
}

TEST(KvUtilHexDouble, KnownTexts)
{
    // The low 32 bits are written first: 1.0 is 3FF00000 00000000 in the usual order, and its two
    // halves change places.
    EXPECT_EQ(DoubleToHex(1.0), L"000000003FF00000");
    EXPECT_EQ(DoubleToHex(0.0), L"0000000000000000");
    EXPECT_EQ(DoubleToHex(-2.0), L"00000000C0000000");
    EXPECT_EQ(DoubleToHex(FromBits(0x0123456789ABCDEFull)), L"89ABCDEF01234567");
    EXPECT_EQ(HexToDouble(L"000000003FF00000"), 1.0);
    EXPECT_EQ(HexToDouble(L"000000003ff00000"), 1.0);
    // Characters after the first 16 are ignored.
    EXPECT_EQ(HexToDouble(L"000000003FF00000trailing"), 1.0);
}

TEST(KvUtilHexDouble, RoundTripIsBitExact)
{
    const uint64_t patterns[] = {
        Bits(std::numeric_limits<double>::infinity()),
        Bits(-std::numeric_limits<double>::infinity()),
        0x7FF8000000000000ull, // quiet NaN
        0x7FF0000000000001ull, // signalling NaN payload
        0xFFF8DEADBEEF0001ull, // negative NaN with payload
        Bits(-0.0),
        Bits(DBL_MIN / 4), // subnormal
        Bits(DBL_MAX),
        Bits(0.1),
    };
    // Goes through bits on both sides, so that NaN payloads and the sign of zero count.
    for (const uint64_t bits : patterns)
        EXPECT_EQ(Bits(HexToDouble(DoubleToHex(FromBits(bits)))), bits) << std::hex << bits;
}

TEST(KvUtilHexDouble, BadTextsRaiseConvertError)
{
    EXPECT_THROW(HexToDouble(L"00000000"), EConvertError);
    EXPECT_THROW(HexToDouble(L""), EConvertError);
    EXPECT_THROW(HexToDouble(L"0000000G3FF00000"), EConvertError);
    // The length of 16 is right, but the last character is a blank, which is no hex digit.
    EXPECT_THROW(HexToDouble(L"000000003FF0000 "), EConvertError);
}

TEST(KvUtilLinearRegression, ExactLine)
{
    const double x[] = {1, 2, 3};
    const double y[] = {2, 4, 6};
    double fitted[3] = {};
    // Starting values of -1 differ from the expected results, so an output left unset is noticed.
    double slope = -1, intercept = -1, rmse = -1;
    EXPECT_TRUE(LinearRegression(x, y, 3, slope, intercept, rmse, fitted));
    EXPECT_DOUBLE_EQ(slope, 2.0);
    EXPECT_NEAR(intercept, 0.0, 1e-12);
    EXPECT_NEAR(rmse, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(fitted[2], 6.0);
}

TEST(KvUtilLinearRegression, NoisyLineAgainstClosedForm)
{
    const double x[] = {0, 1, 2, 3};
    const double y[] = {1, 3, 2, 5};
    double slope = 0, intercept = 0, rmse = 0;
    // The fitted array is optional; null skips it.
    EXPECT_TRUE(LinearRegression(x, y, 4, slope, intercept, rmse, nullptr));
    // Sx 6, Sy 11, Sxy 22, Sxx 14: slope 5.5 / 5, intercept (11 - 6.6) / 4.
    EXPECT_NEAR(slope, 1.1, 1e-12);
    EXPECT_NEAR(intercept, 1.1, 1e-12);
    // Fitted value minus y for each point. The squares add up to 2.7, and the error divides by the
    // 4 points, not by the degrees of freedom: the root of 0.675, about 0.82.
    const double residuals[] = {1.1 - 1, 2.2 - 3, 3.3 - 2, 4.4 - 5};
    double squares = 0;
    for (const double r : residuals)
        squares += r * r;
    EXPECT_NEAR(rmse, std::sqrt(squares / 4), 1e-12);
}

TEST(KvUtilLinearRegression, EqualXGivesFalseButFitsZero)
{
    const double x[] = {5, 5};
    const double y[] = {1, 3};
    double fitted[2] = {7, 7};
    double slope = 1, intercept = 1, rmse = 0;
    // With equal x the slope has no solution, so the result is false and the fit is the zero line.
    // The error is still measured against it: (1 + 9) / 2 = 5, then the root.
    EXPECT_FALSE(LinearRegression(x, y, 2, slope, intercept, rmse, fitted));
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(intercept, 0.0);
    EXPECT_EQ(fitted[0], 0.0);
    EXPECT_EQ(fitted[1], 0.0);
    EXPECT_DOUBLE_EQ(rmse, std::sqrt(5.0));
}

TEST(KvUtilLinearRegression, SinglePointAndNoPoints)
{
    const double x[] = {2};
    const double y[] = {3};
    double slope = 1, intercept = 1, rmse = 0;
    EXPECT_FALSE(LinearRegression(x, y, 1, slope, intercept, rmse, nullptr));
    EXPECT_DOUBLE_EQ(rmse, 3.0);
    double fitted[1] = {42};
    EXPECT_FALSE(LinearRegression(x, y, 0, slope, intercept, rmse, fitted));
    // With no points there is no mean to take; the error is DBL_MAX and the fitted array is not
    // touched.
    EXPECT_EQ(rmse, DBL_MAX);
    EXPECT_EQ(fitted[0], 42.0);
}
