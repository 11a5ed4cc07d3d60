#pragma once
// KvUtil numbers: tolerant number parsing, number text with a chosen decimal separator, the
// stopwatch and duration text, the lossless hexadecimal form of a double, and a least-squares
// straight-line fit.

#include "platform/core/String.h"
#include "platform/core/SysUtils.h"

// Parses text with '.' or ',' as the decimal separator whatever the settings say: the trimmed
// empty text, any blank, letter, exponent or second separator gives defaultValue. failed (may
// be null) is false only after a successful conversion. Never throws.
double StrToDoubleDef(const String& text, double defaultValue, bool* failed = nullptr);
double StrToDoubleDef(const String& text, double defaultValue, bool* failed,
                      const TFormatSettings& settings);
// value := StrToDoubleDef(text, defaultValue); true when the conversion succeeded.
bool TryStrToDouble(const String& text, double& value, double defaultValue);
// A number text with its decimal separator (a point or a comma) made separator: "1.70" and
// "1,70" give "1,70" for ','; a number is what the options read as one (blanks around it and an
// exponent allowed: "1,5e2" gives "1.5e2" for '.'). The digits stay as they are; any other text
// (names, two separators) comes back unchanged.
String NumberTextWithSeparator(const String& text, wchar_t separator);

// Fixed-point text with 15 significant digits and decimals decimals; separator is the decimal
// separator unless it is a blank (then the process's one). No process-wide setting changes.
String FormatFloatWithSeparator(double value, int decimals, char separator);

// Both stopwatch times := now.
void StopwatchStart();
// The time since StopwatchStart; with resetLap the lap time becomes now.
String StopwatchElapsed(bool resetLap, int mode);
// The time since the last lap; with resetLap the lap time becomes now.
String StopwatchLap(bool resetLap, int mode);
// The time-of-day part of span (whole days dropped): mode 0 "mm:ss:zzz", 1 "hh:mm:ss",
// 2 "hh:mm:ss:zzz", 3 the total milliseconds; any other mode, or a span that is not a finite
// number, gives "".
String FormatDuration(TDateTime span, int mode);

// The 64 bits of value: the low 32 bits as 8 upper-case hexadecimal digits, then the high 32.
String DoubleToHex(double value);
// The inverse of DoubleToHex, bit for bit (infinities and NaN included); lower case accepted,
// characters after the 16th ignored. EConvertError when either group is not hexadecimal
// (also when the text has fewer than nine characters).
double HexToDouble(const String& text);

// Fits y = slope * x + intercept over n points. slope and intercept are 0 and the result false
// when n < 2 or all x are (nearly) equal. fitted (n values, may be null) and rmse are computed
// for every n >= 1; with n < 1, rmse is the largest finite double and fitted is untouched.
bool LinearRegression(const double* x, const double* y, int n, double& slope, double& intercept,
                      double& rmse, double* fitted);

// Accepts a text and does nothing with it.
void IgnoreText(const String& text);
