/*
 * Pins down the text functions, with their 1-based positions and tolerance for out-of-range
 * arguments, and the date functions, which keep a moment as days in a floating-point number. Dates
 * are encoded, decoded and formatted with explicit settings, so the machine's locale has no say.
 * The last test installs a manual clock to show that Now, Date and Time read the clock service,
 * then restores the previous clock.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

TEST(TextFunctions, PosAndCopyStayInsideTheText)
{
    // Positions start at 1, which leaves 0 free to mean "not found".
    EXPECT_EQ(Pos(L"b", L"abcb"), 2);
    // The third argument is where the search starts, but the result still counts from the start of
    // the text.
    EXPECT_EQ(Pos(L"b", L"abcb", 3), 4);
    EXPECT_EQ(Pos(L"", L"abc"), 0);
    EXPECT_EQ(Pos(L"x", L"abc"), 0);
    // A start outside the text, before it or behind it, finds nothing rather than being moved
    // inside.
    EXPECT_EQ(Pos(L"a", L"abc", 0), 0);
    EXPECT_EQ(Pos(L"a", L"abc", 9), 0);

    EXPECT_EQ(Copy(L"abcdef", 2, 3), L"bcd");
    // The count stays whole when the index is raised to 1: two characters from index 0 give "ab",
    // not "a".
    EXPECT_EQ(Copy(L"abcdef", 0, 2), L"ab") << "index below 1 counts from the start";
    EXPECT_EQ(Copy(L"abcdef", -5, 2), L"ab");
    EXPECT_EQ(Copy(L"abcdef", 5, 100), L"ef");
    EXPECT_EQ(Copy(L"abcdef", 7, 1), L"");
    EXPECT_EQ(Copy(L"abcdef", 2, -1), L"");
    // Index plus count would overflow an int here, so the count has to be limited by what remains
    // of the text.
    EXPECT_EQ(Copy(L"abc", 2, 2147483647), L"bc");
}

TEST(TextFunctions, TrimRemovesBlanksAndControlCharacters)
{
    EXPECT_EQ(Trim(L" \t\r\n a b \x01"), L"a b");
    EXPECT_EQ(TrimLeft(L"  a "), L"a ");
    EXPECT_EQ(TrimRight(L"  a "), L"  a");
    EXPECT_EQ(Trim(L"\u00A0a"), L"\u00A0a") << "only characters up to the blank are trimmed";
    EXPECT_EQ(Trim(L"   "), L"");
}

TEST(TextFunctions, CaseRulesOfThePlatform)
{
    EXPECT_EQ(UpperCase(L"abc\u00E4"), L"ABC\u00E4") << "ASCII only";
    EXPECT_EQ(AnsiUpperCase(L"abc\u00E4"), L"ABC\u00C4");
    EXPECT_EQ(LowerCase(L"ABC"), L"abc");
    EXPECT_TRUE(SameText(L"Program", L"PROGRAM"));
    // SameText folds only ASCII letters; the Ansi variant below also matches the umlauts.
    EXPECT_FALSE(SameText(L"\u00E4", L"\u00C4"));
    EXPECT_TRUE(AnsiSameText(L"\u00E4", L"\u00C4"));
    // Without regard to case, a comes before b. The ordinal CompareStr below orders by code
    // instead, where 'B' is 66 and 'a' is 97.
    EXPECT_LT(CompareText(L"apple", L"Banana"), 0);
    EXPECT_GT(CompareText(L"ab", L"A"), 0);
    EXPECT_EQ(CompareText(L"ABC", L"abc"), 0);
    EXPECT_GT(CompareStr(L"a", L"B"), 0) << "ordinal: 'a' after 'B'";
}

TEST(TextFunctions, StringReplaceFlags)
{
    EXPECT_EQ(StringReplace(L"a-b-c", L"-", L"+", rfNone), L"a+b-c");
    EXPECT_EQ(StringReplace(L"a-b-c", L"-", L"+", rfReplaceAll), L"a+b+c");
    EXPECT_EQ(StringReplace(L"aXbxc", L"x", L"", rfReplaceAll | rfIgnoreCase), L"abc");
    // Without rfIgnoreCase the capital X stays and only the small x goes.
    EXPECT_EQ(StringReplace(L"aXbxc", L"x", L"", rfReplaceAll), L"aXbc");
    EXPECT_EQ(StringReplace(L"aaa", L"a", L"aa", rfReplaceAll), L"aaaaaa") << "no rescanning";
    // An empty pattern leaves the text alone; it would match everywhere without moving forward.
    EXPECT_EQ(StringReplace(L"abc", L"", L"x", rfReplaceAll), L"abc");
}

TEST(TextFunctions, QuotingAndDelimiters)
{
    // A quote inside the text is doubled, so it can't be taken for the closing one.
    EXPECT_EQ(AnsiQuotedStr(L"say \"hi\"", L'"'), L"\"say \"\"hi\"\"\"");
    EXPECT_EQ(QuotedStr(L"it's"), L"'it''s'");
    // The first argument is a set of single characters, not a substring. The last '.' or '/' in
    // the path is the dot before "txt", at position 7.
    EXPECT_EQ(LastDelimiter(L"./", L"/a.b/c.txt"), 7);
    EXPECT_EQ(LastDelimiter(L"x", L"abc"), 0);
    EXPECT_EQ(StringOfChar(L'-', 3), L"---");
    EXPECT_EQ(StringOfChar(L'-', -1), L"");
}

TEST(DateTime, EncodeAndDecodeRoundTrip)
{
    // Day 0 is 1899-12-30. Later dates count up and earlier ones down, so the day before is -1.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError) << "1900 was no leap year";
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);

    Word y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    // Whole days and the fraction of a day simply add up to one value.
    const TDateTime value = EncodeDate(2026, 3, 7) + EncodeTime(9, 5, 3, 42);
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2026, 3, 7, 9, 5, 3, 42}));
}

TEST(DateTime, DecodeEdges)
{
    Word y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    // Just below midnight rounds to the next day's 00:00:00.000, not to 24:00.
    const TDateTime almostMidnight = EncodeDate(2020, 12, 31) + 0.99999999999;
    // The missing 1e-11 day is less than a thousandth of a millisecond. Date and time must round
    // alike, otherwise the result would be 31 December at 00:00, a day too early.
    DecodeDate(almostMidnight, y, m, d);
    DecodeTime(almostMidnight, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{2021, 1, 1, 0}));
    // Before the epoch the time of day still counts forward.
    DecodeDate(-1.25, y, m, d);
    // -1.25 is day -1 plus a quarter day, not minus one: 29 December 1899, 06:00.
    DecodeTime(-1.25, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));
    // NaN is no date and decodes to zeros instead of throwing.
    DecodeDate(std::nan(""), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{0, 0, 0}));
    // Days run from Sunday as 1 to Saturday as 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 15)), 3); // a Tuesday
    EXPECT_EQ(DayOfWeek(0), 7);                        // 1899-12-30, a Saturday
}

TEST(DateTime, FormatDateTimePatterns)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    // A '/' in a pattern stands for this separator, which is why "d/m/yy" below gives 7.3.26.
    fs.DateSeparator = L'.';
    fs.ShortDateFormat = L"dd/mm/yyyy";
    fs.LongTimeFormat = L"hh:nn:ss";
    const TDateTime morning = EncodeDate(2026, 3, 7) + EncodeTime(9, 5, 3, 42);
    const TDateTime afternoon = EncodeDate(2026, 3, 7) + EncodeTime(15, 30, 0, 0);

    EXPECT_EQ(FormatDateTime(L"yyyy-mm-dd hh:nn:ss.zzz", morning, fs), L"2026-03-07 09:05:03.042");
    EXPECT_EQ(FormatDateTime(L"d/m/yy", morning, fs), L"7.3.26");
    EXPECT_EQ(FormatDateTime(L"hh:mm", morning, fs), L"09:05") << "m after h is minutes";
    // An am/pm marker anywhere in the pattern switches the hours to the 12-hour clock, so 15
    // becomes 3 even though h comes first. The marker's case is kept in the output.
    EXPECT_EQ(FormatDateTime(L"h:nn am/pm", afternoon, fs), L"3:30 pm");
    EXPECT_EQ(FormatDateTime(L"h:nn AMPM", morning, fs), L"9:05 AM");
    EXPECT_EQ(FormatDateTime(L"dddd, mmmm d", morning, fs), L"Saturday, March 7");
    EXPECT_EQ(FormatDateTime(L"ddd mmm", morning, fs), L"Sat Mar");
    // Text in either kind of quotes is copied as it is; unquoted, the d of "day" would be replaced
    // by the day number.
    EXPECT_EQ(FormatDateTime(L"\"day\" d 'of' m", morning, fs), L"day 7 of 3");
    EXPECT_EQ(DateToStr(morning, fs), L"07.03.2026");
    EXPECT_EQ(TimeToStr(morning, fs), L"09:05:03");
    EXPECT_EQ(DateTimeToStr(morning, fs), L"07.03.2026 09:05:03");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 7), fs), L"07.03.2026") << "midnight shows no time";
}

TEST(DateTime, NowComesFromTheClockService)
{
    TManualClock clock;
    clock.SetNow(EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 0));
    IClock* previous = SetClock(&clock);
    // Exact comparison works because the manual clock stands still between the two calls.
    EXPECT_EQ(Now(), clock.Now());
    EXPECT_EQ(Date(), EncodeDate(2026, 1, 2));
    // Time is what remains of a value of some 46000 days, so it has fewer exact digits than a
    // freshly encoded time. The tolerance is below a tenth of a millisecond.
    EXPECT_NEAR(Time(), EncodeTime(3, 4, 5, 0), 1e-9);
    clock.Advance(60000);
    Word h = 0, n = 0, s = 0, z = 0;
    DecodeTime(Now(), h, n, s, z);
    // 60000 ms carry the minute from 4 to 5.
    EXPECT_EQ(n, 5);
    EXPECT_EQ(SetClock(previous), &clock);
}
