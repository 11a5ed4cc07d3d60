// Number text as the platform produced it, and its parsers.
// Algorithm: a value is first reduced to at most 15 significant decimal digits (correctly
// rounded by std::to_chars), then rounded half away from zero to the digits the format keeps,
// so 2.675 with two decimals gives "2.68" as typed, not the "2.67" of its binary value.
// std::to_chars/from_chars never look at the process locale, which a GUI toolkit may change.
// Edges: NaN and infinities print as "NAN", "INF", "-INF"; a value that rounds to zero prints
// without a minus sign.

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace
{
// A double carries any decimal number of up to 15 significant digits there and back unchanged;
// further digits would show binary noise.
constexpr int MaxSignificant = 15;

// value = 0.d1 d2 d3 ... x 10^exponent; no trailing zeros; empty digits is zero.
struct Decimal
{
    // May stay set for a zero; Signed then ignores it.
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Establishes the normal form that the rest relies on: zero has no digits and exponent 0, so
// testing digits.empty() is enough to detect it.
void StripTrailingZeros(Decimal& d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

void RoundTo(Decimal& d, int keep);

// Ties are broken away from zero on the 15-digit form, not to even on the binary value.
Decimal ToDecimal(double value, int precision)
{
    precision = std::clamp(precision, 1, MaxSignificant);
    Decimal d;
    // signbit is also true for -0.0, which a comparison with 0 would miss.
    d.negative = std::signbit(value);
    char buffer[64];
    // The value must be finite, since the text of an infinity or NaN has no exponent to find
    // below. 2.675 becomes "2.67500000000000e+00".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, MaxSignificant - 1);
    const std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    // The text has one digit before the point and Decimal has none, hence the added 1: 2.675 ends
    // as digits "2675" with exponent 1.
    d.exponent = std::atoi(text.c_str() + e + 1) + 1;
    StripTrailingZeros(d);
    RoundTo(d, precision);
    return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundTo(Decimal& d, int keep)
{
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    // The first digit lies more than one place below the last one kept, so the value is under half
    // a unit and becomes zero. For 0.001 at one decimal, exponent -2 gives keep -1.
    if (keep < 0)
    {
        d.digits.clear();
        StripTrailingZeros(d);
        return;
    }
    // With keep 0 this looks at the first digit, so 0.05 at one decimal can still round up to 0.1.
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up)
    {
        // The carry runs left through nines. 9.99 kept to two digits turns "99" into "00"; the
        // inserted 1 and the raised exponent then make it 10.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            d.digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            ++d.digits[static_cast<size_t>(i)];
        else
        {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    StripTrailingZeros(d);
}

// Positions outside the stored digits read as zero. Callers rely on this for the zeros after the
// point in 0.05 and for those at the end of 1200.
char DigitAt(const Decimal& d, int index)
{
    return index >= 0 && index < static_cast<int>(d.digits.size())
               ? d.digits[static_cast<size_t>(index)]
               : '0';
}

// Converts character by character, so the input must be plain ASCII.
String Widen(const std::string& ascii)
{
    return String(ascii.begin(), ascii.end());
}

// The integer digits of d, padded to minDigits, with thousands separators when one is given.
String IntegerPart(const Decimal& d, wchar_t thousands, int minDigits)
{
    std::string digits;
    // With an exponent of 0 or less the loop adds nothing, and minDigits decides whether 0.5 gets
    // "0" or an empty integer part.
    for (int i = 0; i < d.exponent; ++i)
        digits += DigitAt(d, i);
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    if (thousands == 0)
        return Widen(digits);
    String out;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A separator goes wherever the number of digits left is a multiple of three: "1234567" is
        // split before the '2' and the '5'. Padding zeros are grouped as well.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += thousands;
        out += static_cast<wchar_t>(digits[i]);
    }
    return out;
}

std::string FractionPart(const Decimal& d, int decimals)
{
    std::string out;
    // The first decimal sits at index d.exponent. For 0.05, with digits "5" and exponent -1,
    // indexes -1 and 0 give "05".
    for (int i = 0; i < decimals; ++i)
        out += DigitAt(d, d.exponent + i);
    return out;
}

// minDigits pads with zeros but does not shorten a longer exponent.
String ExponentText(int exponent, int minDigits, bool plusSign)
{
    String out = exponent < 0 ? L"-" : (plusSign ? L"+" : L"");
    String digits = Widen(std::to_string(std::abs(exponent)));
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), L'0');
    return out + digits;
}

String Signed(const Decimal& d, const String& text)
{
    return d.negative && !d.digits.empty() ? L"-" + text : text;
}

String SpecialText(double value)
{
    if (std::isnan(value))
        return L"NAN";
    return value < 0 ? L"-INF" : L"INF";
}

String FixedText(double value, int precision, int decimals, wchar_t thousands,
                 const TFormatSettings& fs)
{
    Decimal d = ToDecimal(value, precision);
    // Integer digits plus decimals is the number of significant digits to keep: 1234.567 with two
    // decimals keeps 4 + 2 and gives 1234.57. A carry may raise d.exponent, and the calls below
    // read the updated value.
    RoundTo(d, d.exponent + decimals);
    String text = IntegerPart(d, thousands, 1);
    if (decimals > 0)
        text += fs.DecimalSeparator + Widen(FractionPart(d, decimals));
    return Signed(d, text);
}

String MantissaText(const Decimal& d, int digits, const TFormatSettings& fs)
{
    String text(1, static_cast<wchar_t>(DigitAt(d, 0)));
    if (digits > 1)
    {
        text += fs.DecimalSeparator;
        for (int i = 1; i < digits; ++i)
            text += static_cast<wchar_t>(DigitAt(d, i));
    }
    return text;
}

String ExponentFormText(double value, int precision, int expDigits, const TFormatSettings& fs)
{
    // Clamped here as well as in ToDecimal, because MantissaText must print the same number of
    // digits as the value was rounded to.
    precision = std::clamp(precision, 1, MaxSignificant);
    const Decimal d = ToDecimal(value, precision);
    // One digit stands before the point, so the printed exponent is one less than the stored one:
    // 1234.5 at precision 3 has exponent 4 and prints "1.23E+3".
    const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    return Signed(d,
                  MantissaText(d, precision, fs) + L"E" + ExponentText(exponent, expDigits, true));
}

String GeneralText(double value, int precision, int expDigits, const TFormatSettings& fs)
{
    precision = std::clamp(precision, 1, MaxSignificant);
    const Decimal d = ToDecimal(value, precision);
    if (d.digits.empty())
        return L"0";
    const int count = static_cast<int>(d.digits.size());
    // Numbers from 0.0001 upward stay in plain notation while their integer digits fit the
    // precision. 0.0001 has exponent -3 and stays plain; 0.00001 has -4 and prints "1E-5". At
    // precision 15, 1E14 is still written out and 1E15 is not.
    if (d.exponent > precision || d.exponent < -3)
        return Signed(d, MantissaText(d, count, fs) + L"E" +
                             ExponentText(d.exponent - 1, expDigits, false));
    // Just enough decimals to show the stored digits: "125" with exponent 1 needs two, for 1.25,
    // while exponent 5 needs none, for 12500.
    const int decimals = std::max(0, count - d.exponent);
    String text = IntegerPart(d, 0, 1);
    if (decimals > 0)
        text += fs.DecimalSeparator + Widen(FractionPart(d, decimals));
    return Signed(d, text);
}

// ---- FormatFloat ----

struct FormatSection
{
    String pattern;
    int intPlaceholders = 0;
    // Counts the integer placeholders from the first '0' onward, so "#0##" requires three digits.
    int minInt = 0;
    // The position of the last '0' after the point; decimals beyond it, up to maxDecimals, are
    // optional.
    int minDecimals = 0;
    int maxDecimals = 0;
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;
    int expDigits = 0;
};

// Returns at least one section, even for an empty format. Quotes stay in the text because Analyse
// and ApplyPattern must recognise them again.
std::vector<String> SplitSections(const String& format)
{
    std::vector<String> sections(1);
    wchar_t quote = 0;
    for (wchar_t c : format)
    {
        // A quote is closed by the same character that opened it, so the other kind can appear
        // inside, and a quoted ';' does not split.
        if (quote != 0)
            quote = c == quote ? 0 : quote;
        else if (c == L'"' || c == L'\'')
            quote = c;
        else if (c == L';')
        {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// An 'E' without a sign behind it is ordinary text.
bool IsExponentAt(const String& p, size_t i)
{
    return (p[i] == L'E' || p[i] == L'e') && i + 1 < p.size() &&
           (p[i + 1] == L'+' || p[i + 1] == L'-');
}

// Collects the counts in one pass without producing output. "#,##0.0#" gives four integer
// placeholders, minInt 1, minDecimals 1, maxDecimals 2 and the thousands flag.
FormatSection Analyse(const String& pattern)
{
    FormatSection s;
    s.pattern = pattern;
    bool afterPoint = false;
    bool seenZero = false;
    wchar_t quote = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const wchar_t c = pattern[i];
        if (quote != 0)
        {
            quote = c == quote ? 0 : quote;
            continue;
        }
        if (c == L'"' || c == L'\'')
            quote = c;
        else if (c == L'.')
            afterPoint = true;
        else if (c == L',' && !afterPoint)
            s.thousands = true;
        else if (c == L'0' || c == L'#')
        {
            if (afterPoint)
            {
                ++s.maxDecimals;
                // A later '0' also makes the '#' places before it mandatory: "0.#0" requires two
                // decimals.
                if (c == L'0')
                    s.minDecimals = s.maxDecimals;
            }
            else
            {
                ++s.intPlaceholders;
                seenZero = seenZero || c == L'0';
                if (seenZero)
                    ++s.minInt;
            }
        }
        else if (IsExponentAt(pattern, i) && !s.scientific)
        {
            s.scientific = true;
            s.expPlus = pattern[i + 1] == L'+';
            size_t j = i + 2;
            while (j < pattern.size() && pattern[j] == L'0')
                ++j, ++s.expDigits;
            // The zeros of the exponent are skipped here, otherwise the loop would count them as
            // digit placeholders.
            i = j - 1;
        }
    }
    return s;
}

struct NumberParts
{
    // The rounded value, kept so that FormatFloat can tell whether anything but zero was printed.
    Decimal decimal;
    String integer;
    std::string fraction;
    String exponent;
};

void TrimOptionalDecimals(std::string& fraction, int minDecimals)
{
    while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0')
        fraction.pop_back();
}

// Expects a finite value without a sign; FormatFloat adds the minus afterwards.
NumberParts Render(double magnitude, const FormatSection& s, const TFormatSettings& fs)
{
    NumberParts parts;
    const wchar_t thousands = s.thousands ? fs.ThousandSeparator : 0;
    if (s.scientific)
    {
        // The mantissa gets as many integer digits as the pattern has placeholders, at least one.
        // 1234 under "00.0E+0" keeps 2 + 1 digits, and its exponent 4 less 2 gives "12.3E+2".
        const int intDigits = std::max(1, s.intPlaceholders);
        Decimal d = ToDecimal(magnitude, intDigits + s.maxDecimals);
        RoundTo(d, intDigits + s.maxDecimals);
        const int exponent = d.digits.empty() ? 0 : d.exponent - intDigits;
        // Moves the point behind the integer digits of the mantissa; the power removed this way is
        // already held in exponent.
        d.exponent = d.digits.empty() ? 0 : intDigits;
        parts.integer = IntegerPart(d, thousands, intDigits);
        parts.fraction = FractionPart(d, s.maxDecimals);
        parts.exponent = ExponentText(exponent, s.expDigits, s.expPlus);
        parts.decimal = d;
    }
    else
    {
        Decimal d = ToDecimal(magnitude, MaxSignificant);
        RoundTo(d, d.exponent + s.maxDecimals);
        // With minInt 0 a value below one has no integer part, so 0.5 under "#.##" prints ".5".
        parts.integer = IntegerPart(d, thousands, s.minInt);
        parts.fraction = FractionPart(d, s.maxDecimals);
        parts.decimal = d;
    }
    // Runs after rounding, so zeros produced by rounding are dropped too when the pattern marks
    // their places as optional.
    TrimOptionalDecimals(parts.fraction, s.minDecimals);
    return parts;
}

// Must read quotes and exponents as Analyse does, or the counts would not fit the output. Digits
// are not spread over the placeholders: the whole integer part appears at the first one.
String ApplyPattern(const FormatSection& s, const NumberParts& parts, const TFormatSettings& fs)
{
    String out;
    const String& p = s.pattern;
    bool integerDone = false;
    bool afterPoint = false;
    for (size_t i = 0; i < p.size(); ++i)
    {
        const wchar_t c = p[i];
        if (c == L'"' || c == L'\'')
        {
            // A quote that is not closed runs to the end of the pattern.
            const size_t end = p.find(c, i + 1);
            out += p.substr(i + 1, (end == String::npos ? p.size() : end) - i - 1);
            i = end == String::npos ? p.size() : end;
        }
        else if ((c == L'0' || c == L'#') && !afterPoint)
        {
            if (!integerDone)
                out += parts.integer;
            integerDone = true;
        }
        else if (c == L'.' && !afterPoint)
        {
            afterPoint = true;
            // A pattern such as ".00" has no integer placeholder, but the integer digits are still
            // written: 12.5 gives "12.50".
            if (!integerDone)
                out += parts.integer;
            integerDone = true;
            // The separator disappears with the last optional decimal, so 3 under "0.##" prints
            // "3".
            if (!parts.fraction.empty())
                out += fs.DecimalSeparator + Widen(parts.fraction);
        }
        else if (c == L'0' || c == L'#' || c == L',')
            continue; // placeholders already filled, or the thousands flag
        else if (s.scientific && IsExponentAt(p, i))
        {
            // Keeps the letter case of the pattern. The sign and zeros skipped next are already
            // represented in parts.exponent.
            out += c;
            out += parts.exponent;
            i += 1;
            while (i + 1 < p.size() && p[i + 1] == L'0')
                ++i;
        }
        else
            out += c;
    }
    return out;
}

void ReplaceWithLocaleName(String& target, const char* text)
{
    // An empty locale entry leaves the default name in place.
    if (text != nullptr && *text != '\0')
        target = FromUtf8(text);
}

// Turns a strftime pattern into the platform's date-time pattern; the first separator found
// becomes the settings' separator.
String PatternFromStrftime(const std::string& format, wchar_t& separator, wchar_t placeholder)
{
    // Minutes are "nn" because "mm" already means the month.
    static const struct
    {
        char conversion;
        const wchar_t* pattern;
    } table[] = {{'d', L"dd"},        {'e', L"d"},        {'m', L"mm"},    {'y', L"yy"},
                 {'Y', L"yyyy"},      {'b', L"mmm"},      {'h', L"mmm"},   {'B', L"mmmm"},
                 {'a', L"ddd"},       {'A', L"dddd"},     {'H', L"hh"},    {'k', L"h"},
                 {'I', L"hh"},        {'l', L"h"},        {'M', L"nn"},    {'S', L"ss"},
                 {'p', L"ampm"},      {'T', L"hh:nn:ss"}, {'R', L"hh:nn"}, {'D', L"mm/dd/yy"},
                 {'F', L"yyyy/mm/dd"}};
    String out;
    bool haveSeparator = false;
    for (size_t i = 0; i < format.size(); ++i)
    {
        // "%d.%m.%Y" with placeholder '/' gives "dd/mm/yyyy" and sets the separator to '.'. A
        // conversion that is not in the table adds nothing.
        if (format[i] == '%' && i + 1 < format.size())
        {
            const char conversion = format[++i];
            for (const auto& entry : table)
                if (entry.conversion == conversion)
                    out += entry.pattern;
            continue;
        }
        const wchar_t c = static_cast<unsigned char>(format[i]) < 0x80 ? format[i] : L'?';
        // Literal letters are quoted below, otherwise they would be read as pattern codes.
        const bool isLetter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        // Once a separator is chosen, other punctuation stays literal; spaces and commas are not
        // taken as separators.
        if (!isLetter && c != L' ' && c != L',' && (!haveSeparator || c == separator))
        {
            if (!haveSeparator)
                separator = c;
            haveSeparator = true;
            out += placeholder;
        }
        else if (isLetter)
            out += String(L"\"") + c + L"\"";
        else
            out += c;
    }
    return out;
}

TFormatSettings SettingsFromLocale(locale_t locale)
{
    // Starting from the invariant settings gives a usable value to whatever the locale does not
    // supply.
    TFormatSettings fs = TFormatSettings::Invariant();
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    const String radix = FromUtf8(nl_langinfo_l(RADIXCHAR, locale));
    const String thousands = FromUtf8(nl_langinfo_l(THOUSEP, locale));
    // The setting holds a single character, so an empty or longer text keeps the default.
    if (radix.size() == 1)
        fs.DecimalSeparator = radix[0];
    // A locale without a usable thousands separator gets whichever of '.' and ',' does not clash
    // with a decimal comma.
    fs.ThousandSeparator = thousands.size() == 1         ? thousands[0]
                           : fs.DecimalSeparator == L',' ? L'.'
                                                         : L',';
    // Equal separators would make a number such as 1,234 ambiguous, so the thousands separator
    // gives way.
    if (fs.ThousandSeparator == fs.DecimalSeparator)
        fs.ThousandSeparator = fs.DecimalSeparator == L',' ? L'.' : L',';
    fs.ShortDateFormat = PatternFromStrftime(nl_langinfo_l(D_FMT, locale), fs.DateSeparator, L'/');
    fs.LongTimeFormat = PatternFromStrftime(nl_langinfo_l(T_FMT, locale), fs.TimeSeparator, L':');
    // The names below are decoded as UTF-8, so with another character set the default names stay.
    if (!utf8)
        return fs;
    for (int i = 0; i < 12; ++i)
    {
        ReplaceWithLocaleName(fs.ShortMonthNames[i], nl_langinfo_l(ABMON_1 + i, locale));
        ReplaceWithLocaleName(fs.LongMonthNames[i], nl_langinfo_l(MON_1 + i, locale));
    }
    for (int i = 0; i < 7; ++i)
    {
        ReplaceWithLocaleName(fs.ShortDayNames[i], nl_langinfo_l(ABDAY_1 + i, locale));
        ReplaceWithLocaleName(fs.LongDayNames[i], nl_langinfo_l(DAY_1 + i, locale));
    }
    ReplaceWithLocaleName(fs.TimeAMString, nl_langinfo_l(AM_STR, locale));
    ReplaceWithLocaleName(fs.TimePMString, nl_langinfo_l(PM_STR, locale));
    return fs;
}

// ---- Parsing ----

bool IsDigit(wchar_t c)
{
    // Accepts ASCII digits alone, since the accepted characters are narrowed to char for
    // from_chars.
    return c >= L'0' && c <= L'9';
}

// The ASCII form of a float text for from_chars, or empty when it is not one.
std::string NormalisedFloat(const String& text, wchar_t decimalSeparator)
{
    const String s = Trim(text);
    std::string out;
    size_t i = 0;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
    {
        // A leading plus is dropped because from_chars does not accept one.
        if (s[i] == L'-')
            out += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < s.size(); ++i)
    {
        if (IsDigit(s[i]))
        {
            out += static_cast<char>(s[i]);
            ++mantissaDigits;
        }
        else if (s[i] == decimalSeparator && !point)
        {
            out += '.';
            point = true;
        }
        else
            break;
    }
    // Rejects an empty text, a lone sign and a lone separator. Words such as "inf" and "nan",
    // which from_chars would accept, also end here.
    if (mantissaDigits == 0)
        return {};
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E'))
    {
        out += 'e';
        ++i;
        if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
            out += static_cast<char>(s[i++]);
        int exponentDigits = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i, ++exponentDigits)
            out += static_cast<char>(s[i]);
        // from_chars would read "1e" as 1 and stop before the 'e', so an exponent without digits
        // is rejected here.
        if (exponentDigits == 0)
            return {};
    }
    // Any remaining character makes the whole text invalid, including thousands separators.
    return i == s.size() ? out : std::string();
}

// Accepts an optional sign, then an optional "$" or "0x" prefix, so "-$10" is -16. value is
// written only on success.
bool ParseInteger(const String& text, int64_t minimum, int64_t maximum, int64_t& value)
{
    const String s = Trim(text);
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == L'-';
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        ++i;
    int base = 10;
    if (i < s.size() && s[i] == L'$')
        base = 16, ++i;
    else if (i + 1 < s.size() && s[i] == L'0' && (s[i + 1] == L'x' || s[i + 1] == L'X'))
        base = 16, i += 2;
    // Catches an empty text and a sign or prefix with nothing behind it.
    if (i == s.size())
        return false;
    std::string ascii;
    for (; i < s.size(); ++i)
    {
        // Checked before narrowing, because the cast could turn a foreign character into a digit:
        // U+0131 would become 0x31, which is '1'.
        if (static_cast<uint32_t>(s[i]) >= 0x80)
            return false;
        ascii += static_cast<char>(s[i]);
    }
    uint64_t magnitude = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), magnitude, base);
    // Fails on overflow beyond 64 bits and on trailing characters. A second sign fails too, as an
    // unsigned parse accepts none.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return false;
    // Hexadecimal texts may give the bit pattern of a negative number ("$FFFFFFFF" is -1).
    if (base == 16 && !negative && maximum == INT32_MAX && magnitude <= UINT32_MAX)
    {
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
        return true;
    }
    if (base == 16 && !negative && maximum == INT64_MAX)
    {
        value = static_cast<int64_t>(magnitude);
        return true;
    }
    // Negating INT64_MIN directly would overflow, so 1 is added before the negation and again
    // afterwards as unsigned. For 32 bits this gives 2147483648.
    const uint64_t limit =
        negative ? static_cast<uint64_t>(-(minimum + 1)) + 1 : static_cast<uint64_t>(maximum);
    if (magnitude > limit)
        return false;
    // The subtraction is unsigned and wraps, so a magnitude of 2^63 becomes INT64_MIN without
    // signed overflow.
    value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}
} // namespace

TFormatSettings TFormatSettings::Invariant()
{
    return TFormatSettings();
}

TFormatSettings TFormatSettings::FromUserLocale()
{
    // The empty name selects the locale from the user's environment. newlocale builds a separate
    // object and leaves the process locale unchanged.
    const locale_t locale = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK | LC_CTYPE_MASK, "",
                                      static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return Invariant();
    // The texts from nl_langinfo_l belong to the locale object, so they must be copied into fs
    // before it is freed.
    TFormatSettings fs = SettingsFromLocale(locale);
    freelocale(locale);
    return fs;
}

// Initialised before ordinary globals, so their initialisers may already format numbers.
__attribute__((init_priority(101))) TFormatSettings FormatSettings =
    TFormatSettings::FromUserLocale();

String IntToStr(int64_t value)
{
    return Widen(std::to_string(value));
}

// Negative values print as 64-bit two's complement, so -1 gives sixteen F's whatever digits says.
// digits is a minimum: 255 with 4 gives "00FF".
String IntToHex(int64_t value, int digits)
{
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value), 16);
    std::string text(buffer, result.ptr);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' ? c - 32 : c); });
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return Widen(text);
}

bool TryStrToInt64(const String& s, int64_t& value)
{
    return ParseInteger(s, INT64_MIN, INT64_MAX, value);
}

bool TryStrToInt(const String& s, int& value)
{
    int64_t wide = 0;
    // The range limits guarantee that the cast below loses nothing, and the separate variable
    // keeps value unchanged on failure.
    if (!ParseInteger(s, INT32_MIN, INT32_MAX, wide))
        return false;
    value = static_cast<int>(wide);
    return true;
}

namespace
{
template <typename T> T IntegerOrThrow(const String& s, bool (*tryParse)(const String&, T&))
{
    T value = 0;
    if (!tryParse(s, value))
        throw EConvertError(L"'" + s + L"' is not a valid integer value");
    return value;
}

// The default also replaces numbers that are well formed but out of range.
template <typename T>
T IntegerOrDefault(const String& s, T defaultValue, bool (*tryParse)(const String&, T&))
{
    T value = 0;
    return tryParse(s, value) ? value : defaultValue;
}
} // namespace

int StrToInt(const String& s)
{
    return IntegerOrThrow<int>(s, TryStrToInt);
}
int StrToIntDef(const String& s, int defaultValue)
{
    return IntegerOrDefault(s, defaultValue, TryStrToInt);
}
int64_t StrToInt64(const String& s)
{
    return IntegerOrThrow<int64_t>(s, TryStrToInt64);
}
int64_t StrToInt64Def(const String& s, int64_t defaultValue)
{
    return IntegerOrDefault(s, defaultValue, TryStrToInt64);
}

bool TryStrToFloat(const String& s, double& value, const TFormatSettings& fs)
{
    const std::string ascii = NormalisedFloat(s, fs.DecimalSeparator);
    if (ascii.empty())
        return false;
    double parsed = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    // A number outside the range of double, such as "1e999", fails here and leaves value
    // unchanged.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return false;
    value = parsed;
    return true;
}

bool TryStrToFloat(const String& s, double& value)
{
    return TryStrToFloat(s, value, FormatSettings);
}

double StrToFloat(const String& s, const TFormatSettings& fs)
{
    double value = 0;
    if (!TryStrToFloat(s, value, fs))
        throw EConvertError(L"'" + s + L"' is not a valid floating point value");
    return value;
}

double StrToFloat(const String& s)
{
    return StrToFloat(s, FormatSettings);
}

double StrToFloatDef(const String& s, double defaultValue, const TFormatSettings& fs)
{
    double value = 0;
    return TryStrToFloat(s, value, fs) ? value : defaultValue;
}

double StrToFloatDef(const String& s, double defaultValue)
{
    return StrToFloatDef(s, defaultValue, FormatSettings);
}

// digits means the minimum number of exponent digits for ffExponent and ffGeneral, but the number
// of decimals for ffFixed and ffNumber, hence the different clamps.
String FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                   const TFormatSettings& fs)
{
    // Must come first, because ToDecimal needs a finite value.
    if (!std::isfinite(value))
        return SpecialText(value);
    precision = std::clamp(precision, 1, MaxSignificant);
    switch (format)
    {
    case ffExponent:
        return ExponentFormText(value, precision, std::clamp(digits, 0, 4), fs);
    case ffFixed:
    case ffNumber:
    {
        // More integer digits than the precision holds: the platform falls back to general.
        const Decimal d = ToDecimal(value, precision);
        // 1234567 at precision 4 has exponent 7 and prints as "1.235E6".
        if (d.exponent > precision)
            return GeneralText(value, precision, 0, fs);
        return FixedText(value, precision, std::clamp(digits, 0, 18),
                         format == ffNumber ? fs.ThousandSeparator : 0, fs);
    }
    case ffGeneral:
    default:
        return GeneralText(value, precision, std::clamp(digits, 0, 4), fs);
    }
}

String FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

String FloatToStr(double value, const TFormatSettings& fs)
{
    // Fifteen digits hide binary noise: the sum of 0.1 and 0.2 prints as 0.3.
    return FloatToStrF(value, ffGeneral, MaxSignificant, 0, fs);
}

String FloatToStr(double value)
{
    return FloatToStr(value, FormatSettings);
}

String MegabyteText(int64_t bytes, const TFormatSettings& fs)
{
    constexpr double megabyte = 1 << 20;
    // Rounds up to a tenth, so a single byte already shows as 0.1 and a small size does not appear
    // as 0.
    return FloatToStr(std::ceil(static_cast<double>(bytes) * 10.0 / megabyte) / 10.0, fs);
}

String MegabyteText(int64_t bytes)
{
    return MegabyteText(bytes, FormatSettings);
}

// Up to three sections separated by ';' serve positive, negative and zero values. The section is
// chosen by the value before rounding, so 0.001 uses the first one even if it prints as zero.
String FormatFloat(const String& format, double value, const TFormatSettings& fs)
{
    if (!std::isfinite(value))
        return SpecialText(value);
    const std::vector<String> sections = SplitSections(format);
    if (format.empty())
        return FloatToStr(value, fs);
    String pattern = sections[0];
    bool withSign = value < 0;
    // A negative section supplies its own marking, so no minus is added: -5 under "0.00;(0.00)"
    // gives "(5.00)". If that section is empty, the first one is used with a minus.
    if (value < 0 && sections.size() > 1 && !sections[1].empty())
    {
        pattern = sections[1];
        withSign = false;
    }
    else if (value == 0 && sections.size() > 2 && !sections[2].empty())
        pattern = sections[2];
    const FormatSection section = Analyse(pattern);
    const NumberParts parts = Render(std::fabs(value), section, fs);
    const String text = ApplyPattern(section, parts, fs);
    // The test looks at the rounded digits, so -0.001 under "0.00" prints "0.00" without a minus.
    return withSign && !parts.decimal.digits.empty() ? L"-" + text : text;
}

String FormatFloat(const String& format, double value)
{
    return FormatFloat(format, value, FormatSettings);
}
