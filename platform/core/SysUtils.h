#pragma once
// The platform's runtime functions: text, number text, date and time, files and paths.
// Text positions are 1-based as on the original platform. Paths use '/' as the path delimiter
// (PathDelim); where the program's texts speak of "\" as the folder separator, it is PathDelim.
// Number and date functions take an explicit TFormatSettings; the overloads without one use the
// process-wide FormatSettings, read once at start from the user's locale.

#include "platform/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

// ---- Text ------------------------------------------------------------------------------------

constexpr wchar_t PathDelim = L'/';
constexpr wchar_t DriveDelim = L':';
constexpr wchar_t PathSep = L':';

// ASCII-only case mapping, as the platform's UpperCase/LowerCase/SameText/CompareText.
String UpperCase(const String& s);
String LowerCase(const String& s);
bool SameText(const String& a, const String& b);
int CompareText(const String& a, const String& b); // <0, 0, >0
int CompareStr(const String& a, const String& b);  // ordinal
// Full Unicode case mapping (the platform's Ansi* family).
String AnsiUpperCase(const String& s);
String AnsiLowerCase(const String& s);
bool AnsiSameText(const String& a, const String& b);
int AnsiCompareText(const String& a, const String& b);

// Trim removes leading/trailing characters <= ' ' (blanks and control characters).
String Trim(const String& s);
String TrimLeft(const String& s);
String TrimRight(const String& s);

// 1-based position of sub in s, 0 when not found or sub is empty; offset is where the search
// starts (1 = the whole text).
int Pos(const String& sub, const String& s, int offset = 1);
// Copy(s, index, count): index below 1 is taken as 1, counts run out at the end of s.
String Copy(const String& s, int index, int count);
String StringOfChar(wchar_t ch, int count);
// 1-based position of the last character of s that is one of delimiters, 0 if none.
int LastDelimiter(const String& delimiters, const String& s);

enum TReplaceFlags : unsigned
{
    rfNone = 0,
    rfReplaceAll = 1,
    rfIgnoreCase = 2,
};
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b)
{
    return static_cast<TReplaceFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
String StringReplace(const String& s, const String& oldPattern, const String& newPattern,
                     TReplaceFlags flags);

// Quotes s with quote, doubling every quote inside ("a""b").
String AnsiQuotedStr(const String& s, wchar_t quote);
String QuotedStr(const String& s); // with '

// ---- Number text -----------------------------------------------------------------------------

struct TFormatSettings
{
    wchar_t DecimalSeparator = L'.';
    wchar_t ThousandSeparator = L',';
    wchar_t DateSeparator = L'-';
    wchar_t TimeSeparator = L':';
    // Date and time patterns of FormatDateTime; '/' and ':' stand for the separators above.
    String ShortDateFormat = L"yyyy/mm/dd";
    String LongDateFormat = L"dddd, d mmmm yyyy";
    String ShortTimeFormat = L"hh:nn";
    String LongTimeFormat = L"hh:nn:ss";
    String TimeAMString = L"AM";
    String TimePMString = L"PM";
    String ShortMonthNames[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                  L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    String LongMonthNames[12] = {L"January",   L"February", L"March",    L"April",
                                 L"May",       L"June",     L"July",     L"August",
                                 L"September", L"October",  L"November", L"December"};
    String ShortDayNames[7] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    String LongDayNames[7] = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                              L"Thursday", L"Friday", L"Saturday"};

    // '.' as decimal separator, ISO-like dates; the same on every machine.
    static TFormatSettings Invariant();
    // The settings of the user's locale (LC_NUMERIC and LC_TIME through a newlocale object;
    // the process locale is never changed). Falls back to Invariant() without a locale.
    static TFormatSettings FromUserLocale();
};

// Read once at start from the user's locale. Program code never changes it; tests may.
extern TFormatSettings FormatSettings;

String IntToStr(int64_t value);
String IntToHex(int64_t value, int digits); // upper-case, at least digits digits
// Decimal with optional sign and surrounding blanks; "$1F" and "0x1F" are hexadecimal.
// StrToInt throws EConvertError for other texts and values outside 32 bits.
int StrToInt(const String& s);
int StrToIntDef(const String& s, int defaultValue);
bool TryStrToInt(const String& s, int& value);
int64_t StrToInt64(const String& s);
int64_t StrToInt64Def(const String& s, int64_t defaultValue);
bool TryStrToInt64(const String& s, int64_t& value);

// Accepts surrounding blanks, a sign, digits with at most one decimal separator of the settings
// and an exponent ("1,5E-3" with ','); no thousands separators. StrToFloat throws EConvertError.
double StrToFloat(const String& s);
double StrToFloat(const String& s, const TFormatSettings& fs);
double StrToFloatDef(const String& s, double defaultValue);
double StrToFloatDef(const String& s, double defaultValue, const TFormatSettings& fs);
bool TryStrToFloat(const String& s, double& value);
bool TryStrToFloat(const String& s, double& value, const TFormatSettings& fs);

enum TFloatFormat
{
    ffGeneral,
    ffExponent,
    ffFixed,
    ffNumber,
};

// General format with 15 significant digits: "12.5", "1E20", "1.5E-7", "0.333333333333333".
String FloatToStr(double value);
String FloatToStr(double value, const TFormatSettings& fs);
// precision: significant digits (1..15 used); digits: decimals for ffFixed/ffNumber, minimum
// exponent digits (0..4) for ffGeneral/ffExponent. NaN and infinities give "NAN", "INF", "-INF".
String FloatToStrF(double value, TFloatFormat format, int precision, int digits);
String FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                   const TFormatSettings& fs);
// A size in bytes as megabytes (2^20 bytes) with at most one decimal, rounded up, so that a size
// above a limit never reads as the limit: 2 GB and a byte is "2048.1", 2 GB "2048".
String MegabyteText(int64_t bytes);
String MegabyteText(int64_t bytes, const TFormatSettings& fs);
// Patterns of '0' (digit), '#' (optional digit), '.' (decimal separator), ',' (thousands),
// "E+00"/"E-00" (exponent), quoted literals and ';'-separated sections (positive;negative;zero).
String FormatFloat(const String& format, double value);
String FormatFloat(const String& format, double value, const TFormatSettings& fs);

// ---- Date and time ---------------------------------------------------------------------------

using Word = uint16_t;
// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24 * 60 * 60 * 1000.0;

TDateTime Now();  // through the clock service, replaceable in tests
TDateTime Date(); // today, time 0
TDateTime Time(); // time of day only

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// EncodeDate/EncodeTime throw EConvertError for values out of range.
TDateTime EncodeDate(Word year, Word month, Word day);
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& result);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& result);
void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec);
int DayOfWeek(TDateTime value); // 1 = Sunday .. 7 = Saturday

// Specifiers: c, d, dd, ddd, dddd, ddddd, dddddd, m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn,
// s, ss, z, zzz, t, tt, am/pm, a/p, ampm, '/', ':', "..." and '...' literals. An m right after
// h or hh is minutes.
String FormatDateTime(const String& format, TDateTime value);
String FormatDateTime(const String& format, TDateTime value, const TFormatSettings& fs);
String DateToStr(TDateTime value);     // ShortDateFormat
String TimeToStr(TDateTime value);     // LongTimeFormat
String DateTimeToStr(TDateTime value); // date, and the time when it is not midnight
String DateToStr(TDateTime value, const TFormatSettings& fs);
String TimeToStr(TDateTime value, const TFormatSettings& fs);
String DateTimeToStr(TDateTime value, const TFormatSettings& fs);

// ---- Files and paths -------------------------------------------------------------------------

bool FileExists(const String& fileName); // a file (not a folder); links followed
bool DirectoryExists(const String& dirName);
bool ForceDirectories(const String& dirName); // creates every missing folder of the path
bool CreateDir(const String& dirName);
bool RemoveDir(const String& dirName);
bool DeleteFile(const String& fileName);
bool RenameFile(const String& oldName, const String& newName);
// Copies a file's bytes; with failIfExists an existing target is left alone and false returned.
bool CopyFile(const String& source, const String& target, bool failIfExists);

String ExtractFilePath(const String& fileName);  // "/a/b/c.txt" -> "/a/b/"
String ExtractFileDir(const String& fileName);   // "/a/b/c.txt" -> "/a/b"
String ExtractFileName(const String& fileName);  // "c.txt"
String ExtractFileExt(const String& fileName);   // ".txt", "" without extension
String ExtractFileDrive(const String& fileName); // always "" (no drives)
String ChangeFileExt(const String& fileName, const String& extension);
String IncludeTrailingPathDelimiter(const String& path);
String ExcludeTrailingPathDelimiter(const String& path);
// An absolute path with "." and ".." resolved (by text, links are not followed).
String ExpandFileName(const String& fileName);
String GetCurrentDir();

// Modification time of a file in local time; false when it does not exist.
bool FileAge(const String& fileName, TDateTime& age);
int64_t FileSize(const String& fileName); // -1 when it does not exist

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02; // names starting with '.'
constexpr int faSysFile = 0x04;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20; // every regular file
constexpr int faSymLink = 0x400;
constexpr int faAnyFile = 0x1FF;

struct TSearchRec
{
    String Name; // the name without folder
    int64_t Size = 0;
    int Attr = 0;
    TDateTime Time = 0; // modification time, local
    std::shared_ptr<void> FindHandle;
};

// Lists the entries of a folder whose names match the wildcard pattern of the last path part
// ('*' any run, '?' one character, ASCII letters without regard to case). Regular files always
// match the attribute test; folders only with faDirectory, hidden entries only with faHidden.
// "." and ".." are never listed. Returns 0 on a match, non-zero when there is none.
int FindFirst(const String& path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);
bool MatchesMask(const String& name, const String& mask);
