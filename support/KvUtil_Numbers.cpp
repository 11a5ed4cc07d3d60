// KvUtil numbers: tolerant parsing, separator-chosen number text, stopwatch, duration text,
// hexadecimal doubles and the straight-line fit.
// Parsing: a text of digits, signs and at most one other character, which must be '.' or ',',
// is converted with that character taken as the decimal separator; everything else gives the
// caller's default. The straight-line fit uses the closed-form least-squares sums, O(n).

#include "support/KvUtil_Numbers.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Services.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Converts between text, numbers and times, and fits a straight line. Text input goes through the
// StrToDoubleDef overload that takes settings; the shorter overload and TryStrToDouble both lead
// to it. The two stopwatch readers subtract a stored time from Now and hand the span to
// FormatDuration. These two times are the only state the code keeps between calls, and they are
// process-wide, so StopwatchStart has to run before a reading means anything.
TDateTime stopwatchStartTime = 0;
TDateTime stopwatchLapTime = 0;

bool IsPlainNumberChar(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || c == L'+' || c == L'-';
}

// Parses up to eight hexadecimal digits; false for an empty or non-hexadecimal group.
bool ParseHexGroup(const String& group, uint32_t& value)
{
    // Eight digits fill the 32 bits exactly, so the shift below cannot push a set bit out. A
    // shorter group is accepted and read as a smaller number.
    if (group.empty() || group.size() > 8)
        return false;
    value = 0;
    for (const wchar_t c : group)
    {
        uint32_t digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<uint32_t>(c - L'0');
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<uint32_t>(c - L'A' + 10);
        else if (c >= L'a' && c <= L'f')
            digit = static_cast<uint32_t>(c - L'a' + 10);
        else
            return false;
        // Each digit moves the earlier ones up by four bits: "1F" goes from 0 to 1, then to 1 * 16
        // + 15 = 31.
        value = (value << 4) | digit;
    }
    return true;
}

String Hex8(uint32_t value)
{
    static const wchar_t digits[] = L"0123456789ABCDEF";
    String text(8, L'0');
    // Fills from the right, lowest four bits first, so a small value gets leading zeros: 31 gives
    // "0000001F".
    for (int i = 7; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = digits[value & 0xFu];
    return text;
}

// The width is a minimum: 7 at width 3 gives "007", and a longer number keeps all its digits. The
// zeros go in front of the whole text, a minus sign included, so callers pass no negative value.
String Padded(int value, int width)
{
    String text = IntToStr(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), L'0');
    return text;
}
} // namespace

double StrToDoubleDef(const String& text, double defaultValue, bool* failed)
{
    return StrToDoubleDef(text, defaultValue, failed, FormatSettings);
}

double StrToDoubleDef(const String& text, double defaultValue, bool* failed,
                      const TFormatSettings& settings)
{
    // Failure is assumed first, so each early return below reports it.
    if (failed != nullptr)
        *failed = true;
    if (Trim(text).empty())
        return defaultValue;

    int otherCount = 0;
    size_t lastOther = 0;
    // Signs pass wherever they stand, so "1-2" is left for TryStrToFloat to judge. "1,234.5" has
    // two other characters and ends at the default.
    for (size_t i = 0; i < text.size(); ++i)
        if (!IsPlainNumberChar(text[i]))
        {
            ++otherCount;
            lastOther = i;
        }
    if (otherCount > 1)
        return defaultValue;

    String number = text;
    if (otherCount == 1)
    {
        const wchar_t c = text[lastOther];
        if (c != settings.DecimalSeparator && c != L'.' && c != L',')
            return defaultValue;
        // When the settings use a comma, "1.5" becomes "1,5" here, so TryStrToFloat meets the
        // separator it expects.
        number[lastOther] = settings.DecimalSeparator;
    }
    double value = 0;
    if (!TryStrToFloat(number, value, settings))
        return defaultValue;
    if (failed != nullptr)
        *failed = false;
    return value;
}

bool TryStrToDouble(const String& text, double& value, double defaultValue)
{
    bool failed = true;
    value = StrToDoubleDef(text, defaultValue, &failed);
    return !failed;
}

String NumberTextWithSeparator(const String& text, wchar_t separator)
{
    for (const wchar_t mark : {L'.', L','})
    {
        TFormatSettings settings = FormatSettings;
        settings.DecimalSeparator = mark;
        const size_t at = text.find(mark);
        double value = 0;
        // The conversion is only a test and its value is dropped. Replacing one character of the
        // original text avoids the rounding that printing the number again could bring.
        if (at != String::npos && TryStrToFloat(text, value, settings))
        {
            String result = text;
            result[at] = separator;
            return result;
        }
    }
    return text;
}

String FormatFloatWithSeparator(double value, int decimals, char separator)
{
    TFormatSettings settings = FormatSettings;
    // A char above 127 can be negative; going through unsigned char keeps its code, so -73 becomes
    // 183 and not a huge wide character.
    if (separator != ' ')
        settings.DecimalSeparator = static_cast<wchar_t>(static_cast<unsigned char>(separator));
    return FloatToStrF(value, ffFixed, 15, decimals, settings);
}

void StopwatchStart()
{
    stopwatchStartTime = Now();
    stopwatchLapTime = stopwatchStartTime;
}

String StopwatchElapsed(bool resetLap, int mode)
{
    const TDateTime now = Now();
    // Only the lap restarts. The start time stays, so later totals still count from
    // StopwatchStart.
    if (resetLap)
        stopwatchLapTime = now;
    return FormatDuration(now - stopwatchStartTime, mode);
}

String StopwatchLap(bool resetLap, int mode)
{
    const TDateTime now = Now();
    // The old lap time is saved before the reset, which would otherwise make the span zero. The
    // same reading ends this lap and starts the next, so no time is lost between them.
    const TDateTime lap = stopwatchLapTime;
    if (resetLap)
        stopwatchLapTime = now;
    return FormatDuration(now - lap, mode);
}

String FormatDuration(TDateTime span, int mode)
{
    if (!std::isfinite(span) || mode < 0 || mode > 3)
        return String();
    double wholeDays = 0;
    // modf gives the fraction the sign of the span, so fabs is needed for negative spans: -1.25
    // days leaves 0.25, which is 21600000 ms or "06:00:00" in mode 1.
    const double dayFraction = std::fabs(std::modf(span, &wholeDays));
    constexpr int64_t msPerDay = 86400000;
    // The fraction is below one, so the product fits; rounding up to a full day wraps to 0.
    const int64_t total = std::llround(dayFraction * MSecsPerDay) % msPerDay;
    // For 3723004 ms this gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms:
    // "01:02:03:004" in mode 2. Mode 0 leaves the hour out and gives "02:03:004".
    const int hours = static_cast<int>(total / 3600000);
    const int minutes = static_cast<int>(total / 60000 % 60);
    const int seconds = static_cast<int>(total / 1000 % 60);
    const int milliseconds = static_cast<int>(total % 1000);
    switch (mode)
    {
    case 0:
        return Padded(minutes, 2) + L":" + Padded(seconds, 2) + L":" + Padded(milliseconds, 3);
    case 1:
        return Padded(hours, 2) + L":" + Padded(minutes, 2) + L":" + Padded(seconds, 2);
    case 2:
        return Padded(hours, 2) + L":" + Padded(minutes, 2) + L":" + Padded(seconds, 2) + L":" +
               Padded(milliseconds, 3);
    default:
        return IntToStr(total);
    }
}

String DoubleToHex(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The value 1.0 has the bits 3FF0000000000000, so the text is "000000003FF00000".
    return Hex8(static_cast<uint32_t>(bits)) + Hex8(static_cast<uint32_t>(bits >> 32));
}

double HexToDouble(const String& text)
{
    uint32_t low = 0;
    uint32_t high = 0;
    // Copy counts from 1. A text of eight characters or fewer leaves the second group empty, which
    // ParseHexGroup refuses.
    if (!ParseHexGroup(Copy(text, 1, 8), low) || !ParseHexGroup(Copy(text, 9, 8), high))
        throw EConvertError(L"'" + text + L"' is not a valid hexadecimal double");
    const uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool LinearRegression(const double* x, const double* y, int n, double& slope, double& intercept,
                      double& rmse, double* fitted)
{
    slope = 0;
    intercept = 0;
    rmse = DBL_MAX;
    if (n < 1 || x == nullptr || y == nullptr)
        return false;

    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = 0; i < n; ++i)
    {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    // This is n times the variance of x; it goes to zero when all x are equal, and the slope would
    // then be a division by zero.
    const double denominator = sxx - sx * sx / n;
    const bool lineFound = n > 1 && std::fabs(denominator) > 1e-38;
    if (lineFound)
    {
        // The points (0,1), (1,3), (2,5) give sums 3, 9, 13 and 5, a denominator of 5 - 9 / 3 = 2,
        // a slope of (13 - 9) / 2 = 2 and an intercept of (9 - 6) / 3 = 1.
        slope = (sxy - sy * sx / n) / denominator;
        intercept = (sy - slope * sx) / n;
    }

    std::vector<double> scratch;
    if (fitted == nullptr)
    {
        scratch.resize(static_cast<size_t>(n));
        fitted = scratch.data();
    }
    double squares = 0;
    for (int i = 0; i < n; ++i)
    {
        // Without a line the fitted values are 0 and rmse is the root mean square of y. fitted
        // must not be the y array, since each entry is stored before y[i] is read.
        fitted[i] = slope * x[i] + intercept;
        squares += (fitted[i] - y[i]) * (fitted[i] - y[i]);
    }
    rmse = std::sqrt(squares / n);
    return lineFound;
}

void IgnoreText(const String& /*text*/)
{
}
