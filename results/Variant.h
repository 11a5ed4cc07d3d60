#pragma once
// A tagged value as the data frames hold it: Empty, Null, a 32-bit integer, a double, a
// Boolean or a text. The type codes are those of the old platform's Variants, since files and
// callers of the data frames use them. The two text codes hold the same String and differ only
// in the code they report.
//
// Conversion rules (VarAsType, VarToStr, VarToDouble):
// - Null converts to Null for every target type: a missing value stays missing.
// - Empty converts to 0, 0.0, false or the empty text.
// - double -> integer: rounded to the nearest integer, halves away from zero (2.5 -> 3,
//   -2.5 -> -3); NaN, infinities and values outside 32 bits cannot be converted.
// - integer or double -> Boolean: non-zero is true; NaN cannot be converted.
// - Boolean -> integer or double: 1 and 0. Boolean -> text: "True" and "False".
// - integer -> text: decimal digits; double -> text: 15 significant digits in general format
//   with the decimal separator of the given settings ("1,5" with ',').
// - text -> double: a number with the decimal separator of the given settings (surrounding
//   blanks, sign and exponent allowed, no thousands separators); "1.5" does not convert with ','.
// - text -> integer: a decimal (or "$"/"0x" hexadecimal) integer within 32 bits, else a number
//   as for double, then rounded as above.
// - text -> Boolean: "True" or "False" in any case (trimmed), else a number, non-zero true.
// - Anything -> text type 256 or 258: the text above. Other targets cannot be converted.
// The overloads without settings use the process-wide FormatSettings.
//
// Arithmetic (VarAdd, VarSubtract, VarMultiply, VarDivide): Null on either side gives Null;
// Empty counts as 0, Booleans as 1 and 0, texts are converted to double; an operand that is no
// number gives Null. Two integers give an integer for +, - and x when the result fits in 32
// bits, else a double; division always gives a double, and dividing by 0 gives Null.
//
// Equality (VarSameValue): Null equals Null and Empty equals Empty; numbers (integers, doubles,
// Booleans) compare by value, NaN equals nothing; texts compare exactly, case-sensitively; a
// text never equals a number. VarHash agrees with it.

#include "platform/core/String.h"

#include <cstddef>
#include <cstdint>

struct TFormatSettings;

// Type codes of Variant::VarType().
constexpr int varEmpty = 0;
constexpr int varNull = 1;
constexpr int varInteger = 3;
constexpr int varDouble = 5;
constexpr int varBoolean = 11;
constexpr int varString = 256;  // the old platform's 8-bit text
constexpr int varUString = 258; // the old platform's wide text

class Variant
{
public:
    Variant() = default; // Empty
    Variant(int32_t value) : type_(varInteger), int_(value) {}
    Variant(double value) : type_(varDouble), double_(value) {}
    Variant(bool value) : type_(varBoolean), int_(value ? 1 : 0) {}
    Variant(const String& text, int textType = varUString);
    Variant(const wchar_t* text) : Variant(String(text)) {}
    // Any other pointer would silently become a Boolean.
    template <typename T> Variant(const T*) = delete;

    static Variant Null();

    int VarType() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }
    bool IsText() const { return type_ == varString || type_ == varUString; }
    // Integer, double or Boolean.
    bool IsNumber() const;

    // The stored value of that type; 0, 0.0, false or "" for a value of another type.
    int32_t Integer() const { return type_ == varInteger ? int_ : 0; }
    double Double() const { return type_ == varDouble ? double_ : 0.0; }
    bool Boolean() const { return type_ == varBoolean && int_ != 0; }
    const String& Text() const { return text_; }

private:
    int type_ = varEmpty;
    int32_t int_ = 0;
    double double_ = 0.0;
    String text_;
};

// The value converted to type; false (result untouched) when it cannot be converted.
bool VarAsType(const Variant& value, int type, Variant& result, const TFormatSettings& fs);
bool VarAsType(const Variant& value, int type, Variant& result);
// The text form; Null gives the empty text.
String VarToStr(const Variant& value, const TFormatSettings& fs);
String VarToStr(const Variant& value);
// The value as a double; false for Null and values that are no number.
bool VarToDouble(const Variant& value, double& result, const TFormatSettings& fs);
bool VarToDouble(const Variant& value, double& result);

Variant VarAdd(const Variant& a, const Variant& b);
Variant VarSubtract(const Variant& a, const Variant& b);
Variant VarMultiply(const Variant& a, const Variant& b);
Variant VarDivide(const Variant& a, const Variant& b);

bool VarSameValue(const Variant& a, const Variant& b);
size_t VarHash(const Variant& value);
