// Text functions with the platform's 1-based positions and its ASCII-only case rules.

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace
{
// Only a to z change; a small ASCII letter lies 32 above its capital, so 'a' (97) becomes 'A' (65)
// while 'é' passes through unchanged.
wchar_t AsciiUpper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
}

wchar_t AsciiLower(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
}

// A UTF-8 C locale object for the Unicode case mapping; the process locale is left alone.
locale_t UnicodeLocale()
{
    // Built on the first call and kept for the life of the process; the language makes this first
    // initialisation thread-safe.
    static const locale_t locale = []
    {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        // newlocale returns null where the system has no C.UTF-8 locale. The plain "C" locale then
        // takes its place, so towupper_l and towlower_l still get a locale to work with.
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

wchar_t UnicodeUpper(wchar_t c)
{
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), UnicodeLocale()));
}

wchar_t UnicodeLower(wchar_t c)
{
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), UnicodeLocale()));
}

// Maps one character to one character, so the result is exactly as long as the input.
// StringReplace depends on this when it uses positions found in an upper-cased copy on the
// original text.
template <typename Map> String Mapped(const String& s, Map map)
{
    String out(s);
    std::transform(out.begin(), out.end(), out.begin(), map);
    return out;
}

int Sign(int64_t v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The first position whose mapped values differ decides; if there is none, the shorter string
// comes first. "ab" against "abc" has no difference in two characters, so the lengths 2 and 3 give
// -1.
template <typename Map> int CompareMapped(const String& a, const String& b, Map map)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        // Widening through uint32_t to int64_t keeps the subtraction from overflowing and orders
        // characters as unsigned values.
        const auto ca = static_cast<int64_t>(static_cast<uint32_t>(map(a[i])));
        const auto cb = static_cast<int64_t>(static_cast<uint32_t>(map(b[i])));
        if (ca != cb)
            return Sign(ca - cb);
    }
    return Sign(static_cast<int64_t>(a.size()) - static_cast<int64_t>(b.size()));
}

bool IsTrimmed(wchar_t c)
{
    // Tabs, line breaks and other control characters are trimmed along with the space. The
    // unsigned cast keeps a negative wchar_t from counting as small.
    return static_cast<uint32_t>(c) <= L' ';
}
} // namespace

String UpperCase(const String& s)
{
    return Mapped(s, AsciiUpper);
}
String LowerCase(const String& s)
{
    return Mapped(s, AsciiLower);
}
String AnsiUpperCase(const String& s)
{
    return Mapped(s, UnicodeUpper);
}
String AnsiLowerCase(const String& s)
{
    return Mapped(s, UnicodeLower);
}

// Folding to capitals also decides the order against signs between 'Z' and 'a': "a" sorts before
// "_" here (65 < 95), but after it in CompareStr (97 > 95).
int CompareText(const String& a, const String& b)
{
    return CompareMapped(a, b, AsciiUpper);
}
int CompareStr(const String& a, const String& b)
{
    return CompareMapped(a, b, [](wchar_t c) { return c; });
}
int AnsiCompareText(const String& a, const String& b)
{
    return CompareMapped(a, b, UnicodeUpper);
}
bool SameText(const String& a, const String& b)
{
    // Strings of unequal length can never compare as 0, so the cheap length test may answer first.
    return a.size() == b.size() && CompareText(a, b) == 0;
}
bool AnsiSameText(const String& a, const String& b)
{
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

String TrimLeft(const String& s)
{
    const auto first = std::find_if_not(s.begin(), s.end(), IsTrimmed);
    return String(first, s.end());
}

String TrimRight(const String& s)
{
    // base() points one past the last kept character. For "ab  " it stands at index 2, giving
    // "ab"; when everything is trimmed it equals begin() and the result is empty.
    const auto last = std::find_if_not(s.rbegin(), s.rend(), IsTrimmed);
    return String(s.begin(), last.base());
}

String Trim(const String& s)
{
    return TrimLeft(TrimRight(s));
}

int Pos(const String& sub, const String& s, int offset)
{
    // These tests come before offset - 1 is made unsigned, where a zero or negative offset would
    // wrap. An empty sub gives 0, although find would report a match for it.
    if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size())
        return 0;
    const size_t found = s.find(sub, static_cast<size_t>(offset - 1));
    return found == String::npos ? 0 : static_cast<int>(found) + 1;
}

String Copy(const String& s, int index, int count)
{
    // An index below 1 moves to 1 without shortening count: Copy("abcd", -1, 2) gives "ab".
    if (index < 1)
        index = 1;
    if (count <= 0 || static_cast<size_t>(index) > s.size())
        return String();
    // substr cuts count at the end of the string, so Copy("abcd", 3, 10) gives "cd".
    return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

String StringOfChar(wchar_t ch, int count)
{
    return count > 0 ? String(static_cast<size_t>(count), ch) : String();
}

int LastDelimiter(const String& delimiters, const String& s)
{
    // Looks for any single character of delimiters, not for the whole string: "/." in "a/b.c"
    // gives 4.
    const size_t found = s.find_last_of(delimiters);
    return found == String::npos ? 0 : static_cast<int>(found) + 1;
}

String StringReplace(const String& s, const String& oldPattern, const String& newPattern,
                     TReplaceFlags flags)
{
    // An empty pattern would match without moving forward, and rfReplaceAll would then loop for
    // ever.
    if (oldPattern.empty())
        return s;
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    // The search runs on upper-cased copies but the output is taken from s, so untouched text
    // keeps its case.
    const String haystack = ignoreCase ? AnsiUpperCase(s) : s;
    const String needle = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
    String out;
    size_t from = 0;
    while (true)
    {
        const size_t found = haystack.find(needle, from);
        if (found == String::npos)
            break;
        out.append(s, from, found - from);
        out += newPattern;
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: replacing "a" by "aa" in "aa" gives "aaaa" and ends.
        from = found + needle.size();
        if ((flags & rfReplaceAll) == 0)
            break;
    }
    out.append(s, from, String::npos);
    return out;
}

String AnsiQuotedStr(const String& s, wchar_t quote)
{
    String out(1, quote);
    for (wchar_t c : s)
    {
        // A quote inside the text is doubled: it's becomes 'it''s' with the single quote.
        out += c;
        if (c == quote)
            out += c;
    }
    out += quote;
    return out;
}

String QuotedStr(const String& s)
{
    return AnsiQuotedStr(s, L'\'');
}
