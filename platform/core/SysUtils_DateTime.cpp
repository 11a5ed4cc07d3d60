// Dates and times as the platform's TDateTime: days since 1899-12-30, the fraction the time of
// day. A negative value counts days before that date with a positive time of day
// (-1.25 is 1899-12-29 06:00). Decoding rounds to the millisecond, carrying into the day.
// Values outside the years 1..9999 or NaN decode as all zeros.

#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"

#include <cmath>

namespace
{
constexpr int64_t MsPerDay = 86400000;
constexpr double MaxDateTime = 2958466.0; // 9999-12-31 + 1
// Split accepts values down to just above one day below this, because the fraction of a negative
// value runs forward: -693594.75 is still 0001-01-01, at 18:00.
constexpr double MinDateTime = -693594.0; // 0001-01-01

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month lengths before it regular.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down to their
    // 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days. For 1970-01-01 the year becomes 1969, era 4, year of era 369 and day
    // of year 306, so the sum is 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, using the same years that begin in March. The year goes up by one
// again at the end for January and February.
void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days passed so far, so that dividing by 365 gives the year
    // of the era, 0 to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// This is -25569, so 1970-01-01 encodes as 25569. Encoding subtracts it and decoding adds it.
constexpr int64_t EpochOffset = DaysFromCivil(1899, 12, 30);

struct Parts
{
    int64_t day = 0; // days since 1899-12-30
    int64_t ms = 0;  // milliseconds of the day
    bool valid = false;
};

// Rounds the magnitude to whole milliseconds before dividing, so 0.9999999999 becomes day 1 at
// midnight instead of a time of 24:00. The sign goes back on the day alone, which makes -0.75 and
// 0.75 the same moment, day 0 at 18:00. Callers must check valid, since a rejected value looks
// like day 0.
Parts Split(TDateTime value)
{
    Parts p;
    if (!std::isfinite(value) || value <= MinDateTime - 1 || value >= MaxDateTime)
        return p;
    const auto total =
        static_cast<int64_t>(std::llround(std::fabs(value) * static_cast<double>(MsPerDay)));
    p.day = total / MsPerDay;
    p.ms = total % MsPerDay;
    if (value < 0)
        p.day = -p.day;
    p.valid = true;
    return p;
}

// Only the text is lowered, so token must be given in lower case. A token running past the end of
// s does not match.
bool StartsWithNoCase(const String& s, size_t i, const wchar_t* token)
{
    for (size_t k = 0; token[k] != 0; ++k)
        if (i + k >= s.size() || AnsiLowerCase(String(1, s[i + k]))[0] != token[k])
            return false;
    return true;
}

String TwoDigits(int v)
{
    return v < 10 ? L"0" + IntToStr(v) : IntToStr(v);
}

String Padded(int v, int width)
{
    String text = IntToStr(v);
    return static_cast<int>(text.size()) < width
               ? StringOfChar(L'0', width - static_cast<int>(text.size())) + text
               : text;
}

// True when an am/pm marker follows in the rest of the format (12-hour clock).
bool HasAmPmAfter(const String& f, size_t i)
{
    // The search begins at the hour, so a marker placed before it does not switch to the 12-hour
    // clock.
    for (; i < f.size(); ++i)
        if (StartsWithNoCase(f, i, L"am/pm") || StartsWithNoCase(f, i, L"a/p") ||
            StartsWithNoCase(f, i, L"ampm"))
            return true;
    return false;
}

// Setting bit 0x20 folds ASCII case, so "Hh" is a run of two. lowerLetter must be a lower-case
// ASCII letter.
size_t RunLength(const String& f, size_t i, wchar_t lowerLetter)
{
    size_t n = 0;
    while (i + n < f.size() && (f[i + n] | 0x20) == lowerLetter)
        ++n;
    return n;
}

// Decodes the value once, then Format walks the pattern and reads only the stored fields. It calls
// itself for specifiers that stand for a whole pattern from the settings.
class DateTimeFormatter
{
public:
    DateTimeFormatter(TDateTime value, const TFormatSettings& fs) : fs_(fs)
    {
        const Parts p = Split(value);
        // A rejected value keeps the zero fields: with the default settings "c" then gives
        // "0000-00-00" and no time.
        if (p.valid)
        {
            DecodeDate(value, year_, month_, day_);
            DecodeTime(value, hour_, min_, sec_, msec_);
            weekDay_ = DayOfWeek(value);
            timeIsZero_ = p.ms == 0;
        }
    }

    String Format(const String& f, int depth = 0)
    {
        String out;
        // Patterns from the settings may themselves contain c, t or ddddd. The limit ends such
        // recursion with empty text.
        if (depth > 2)
            return out;
        bool afterHour = false;
        for (size_t i = 0; i < f.size();)
        {
            const wchar_t c = f[i];
            const wchar_t lower = c | 0x20;
            if (c == L'"' || c == L'\'')
            {
                // A quote without its partner runs to the end of the format. Quoted text,
                // separators and am/pm markers leave afterHour alone, which is why the mm in
                // "hh:mm" means minutes.
                const size_t end = f.find(c, i + 1);
                out += f.substr(i + 1, (end == String::npos ? f.size() : end) - i - 1);
                i = end == String::npos ? f.size() : end + 1;
                continue;
            }
            if (c == L'/')
            {
                out += fs_.DateSeparator;
                ++i;
                continue;
            }
            if (c == L':')
            {
                out += fs_.TimeSeparator;
                ++i;
                continue;
            }
            if (StartsWithNoCase(f, i, L"am/pm") || StartsWithNoCase(f, i, L"a/p"))
            {
                // The text is cut from the format itself, which preserves its case: "AM/PM" gives
                // "PM" where "am/pm" gives "pm". The ampm form below uses the strings of the
                // settings.
                const bool full = StartsWithNoCase(f, i, L"am/pm");
                const String text = hour_ < 12 ? (full ? f.substr(i, 2) : f.substr(i, 1))
                                               : (full ? f.substr(i + 3, 2) : f.substr(i + 2, 1));
                out += text;
                i += full ? 5 : 3;
                continue;
            }
            if (StartsWithNoCase(f, i, L"ampm"))
            {
                out += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
                i += 4;
                continue;
            }
            // Characters other than ASCII letters count as a run of one, so the loop always
            // advances.
            const size_t run = (lower >= L'a' && lower <= L'z') ? RunLength(f, i, lower) : 1;
            bool hourToken = false;
            switch (lower)
            {
            case L'c':
                out += Format(fs_.ShortDateFormat, depth + 1);
                if (!timeIsZero_)
                    out += L" " + Format(fs_.LongTimeFormat, depth + 1);
                break;
            case L'd':
                out += DayText(run, depth);
                break;
            case L'm':
                out += afterHour ? (run >= 2 ? TwoDigits(min_) : IntToStr(min_)) : MonthText(run);
                break;
            case L'y':
                // One or two letters give 2007 as "07", three or more as "2007".
                out += run <= 2 ? TwoDigits(year_ % 100) : Padded(year_, 4);
                break;
            case L'h':
            {
                int hour = hour_;
                // On the 12-hour clock both 0 and 12 show as 12, and 15 shows as 3.
                if (HasAmPmAfter(f, i))
                    hour = hour % 12 == 0 ? 12 : hour % 12;
                out += run >= 2 ? TwoDigits(hour) : IntToStr(hour);
                hourToken = true;
                break;
            }
            case L'n':
                out += run >= 2 ? TwoDigits(min_) : IntToStr(min_);
                break;
            case L's':
                out += run >= 2 ? TwoDigits(sec_) : IntToStr(sec_);
                break;
            case L'z':
                // Seven milliseconds read "7" with z or zz and "007" from zzz on.
                out += run >= 3 ? Padded(msec_, 3) : IntToStr(msec_);
                break;
            case L't':
                out += Format(run >= 2 ? fs_.LongTimeFormat : fs_.ShortTimeFormat, depth + 1);
                break;
            default:
                out += String(f, i, run);
                i += run;
                continue; // literals keep an m after an h a minute
            }
            // Any specifier but the hour ends the minute reading: in "h:m m" the second m is the
            // month.
            afterHour = hourToken;
            i += run;
        }
        return out;
    }

private:
    String DayText(size_t run, int depth)
    {
        switch (run)
        {
        case 1:
            return IntToStr(day_);
        case 2:
            return TwoDigits(day_);
        case 3:
            // weekDay_ is 0 for a rejected value and would index before the array.
            return weekDay_ > 0 ? fs_.ShortDayNames[weekDay_ - 1] : String();
        case 4:
            return weekDay_ > 0 ? fs_.LongDayNames[weekDay_ - 1] : String();
        case 5:
            return Format(fs_.ShortDateFormat, depth + 1);
        default:
            return Format(fs_.LongDateFormat, depth + 1);
        }
    }

    String MonthText(size_t run)
    {
        if (run <= 2)
            return run == 2 ? TwoDigits(month_) : IntToStr(month_);
        // Guards the name arrays against month 0 of a rejected value.
        if (month_ < 1 || month_ > 12)
            return String();
        return run == 3 ? fs_.ShortMonthNames[month_ - 1] : fs_.LongMonthNames[month_ - 1];
    }

    // Held by reference, so the settings must outlive the formatter.
    const TFormatSettings& fs_;
    Word year_ = 0, month_ = 0, day_ = 0, hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
    int weekDay_ = 0;
    bool timeIsZero_ = true;
};
} // namespace

TDateTime Now()
{
    return Clock().Now();
}
TDateTime Date()
{
    return std::floor(Now());
}
TDateTime Time()
{
    // The clock is read once, so both terms belong to the same moment.
    const TDateTime now = Now();
    return now - std::floor(now);
}

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& result)
{
    // The month is checked before DaysInMonth is asked, and result stays untouched on failure.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    result = static_cast<double>(DaysFromCivil(year, month, day) - EpochOffset);
    return true;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& result)
{
    if (hour > 23 || min > 59 || sec > 59 || msec > 999)
        return false;
    // 06:00 is 21600000 ms, which gives 0.25. The largest accepted time stays one millisecond
    // short of a full day.
    const int64_t ms = ((static_cast<int64_t>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
    result = static_cast<double>(ms) / static_cast<double>(MsPerDay);
    return true;
}

TDateTime EncodeDate(Word year, Word month, Word day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(L"Invalid argument to date encode");
    return result;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError(L"Invalid argument to time encode");
    return result;
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day)
{
    // Month and day 0 never occur in a real date, so zeros tell the caller that the value was
    // rejected.
    year = month = day = 0;
    const Parts p = Split(value);
    if (!p.valid)
        return;
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(p.day + EpochOffset, y, m, d);
    year = static_cast<Word>(y);
    month = static_cast<Word>(m);
    day = static_cast<Word>(d);
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec)
{
    const Parts p = Split(value);
    // A rejected value reads as midnight here, so only DecodeDate or DayOfWeek can tell the two
    // apart.
    const int64_t ms = p.valid ? p.ms : 0;
    hour = static_cast<Word>(ms / 3600000);
    min = static_cast<Word>(ms / 60000 % 60);
    sec = static_cast<Word>(ms / 1000 % 60);
    msec = static_cast<Word>(ms % 1000);
}

// Returns 0 for a rejected value. The remainder of a negative day can be negative, hence the
// second +7 and % 7: day 0 gives 7, day -1 gives 6, a Friday.
int DayOfWeek(TDateTime value)
{
    const Parts p = Split(value);
    if (!p.valid)
        return 0;
    // 1899-12-30 was a Saturday (7).
    const int64_t k = ((p.day + 6) % 7 + 7) % 7;
    return static_cast<int>(k) + 1;
}

String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& fs)
{
    return DateTimeFormatter(value, fs).Format(format.empty() ? String(L"c") : format);
}

String FormatDateTime(const String& format, TDateTime value)
{
    // The global settings are read on each call, so a change to them shows in the next result.
    return FormatDateTime(format, value, FormatSettings);
}

String DateToStr(TDateTime value, const TFormatSettings& fs)
{
    // A run of five d's expands to ShortDateFormat, just as "tt" below expands to LongTimeFormat.
    return FormatDateTime(L"ddddd", value, fs);
}
String TimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(L"tt", value, fs);
}
String DateTimeToStr(TDateTime value, const TFormatSettings& fs)
{
    return FormatDateTime(L"c", value, fs);
}
String DateToStr(TDateTime value)
{
    return DateToStr(value, FormatSettings);
}
String TimeToStr(TDateTime value)
{
    return TimeToStr(value, FormatSettings);
}
String DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, FormatSettings);
}
