/*
 * Converts tagged values between types and does arithmetic, equality and hashing on them.
 * VarAsType picks a helper by target type, and the helper then switches on the type stored in the
 * value. The arithmetic functions first reduce both sides to a TOperand, which keeps an exact
 * integer beside the double so that the result type can be chosen. Failure shows as a false return
 * or, in arithmetic, as Null. Arithmetic and the overloads without settings read the process-wide
 * FormatSettings, so a changed decimal separator changes what a text operand is worth.
 */
#include "results/Variant.h"

#include "platform/core/SysUtils.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{

bool RoundToInteger(double value, int32_t& result)
{
    // NaN needs this test of its own: comparisons with it are false, so the range test below would
    // let it through.
    if (!std::isfinite(value))
        return false;
    const double rounded = std::round(value); // halves away from zero
    // The range is tested after rounding and in double, where both 32-bit limits are exact:
    // 2147483647.4 rounds to 2147483647 and passes, 2147483647.5 rounds to 2147483648 and is
    // refused. Casting an out-of-range double is undefined behaviour, so the test must stay ahead
    // of the cast.
    if (rounded < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return false;
    result = static_cast<int32_t>(rounded);
    return true;
}

bool TextToDouble(const String& text, double& result, const TFormatSettings& fs)
{
    return TryStrToFloat(text, result, fs);
}

bool TextToInteger(const String& text, int32_t& result, const TFormatSettings& fs)
{
    int value = 0;
    if (TryStrToInt(text, value))
    {
        result = value;
        return true;
    }
    // Reached by fractions and by whole numbers too large for the integer parse. With '.' as
    // separator "2.5" becomes 3 here, while "3000000000" parses as a double and is then refused by
    // the range test.
    double number = 0.0;
    return TextToDouble(text, number, fs) && RoundToInteger(number, result);
}

bool TextToBoolean(const String& text, bool& result, const TFormatSettings& fs)
{
    const String trimmed = Trim(text);
    if (SameText(trimmed, L"True") || SameText(trimmed, L"False"))
    {
        result = SameText(trimmed, L"True");
        return true;
    }
    // The number is not rounded first, so "0.2" gives true although the same text converts to the
    // integer 0.
    double number = 0.0;
    if (!TextToDouble(trimmed, number, fs))
        return false;
    result = number != 0.0;
    return true;
}

bool ToInteger(const Variant& value, int32_t& result, const TFormatSettings& fs)
{
    switch (value.VarType())
    {
    case varEmpty:
        result = 0;
        return true;
    case varInteger:
        result = value.Integer();
        return true;
    case varBoolean:
        result = value.Boolean() ? 1 : 0;
        return true;
    case varDouble:
        return RoundToInteger(value.Double(), result);
    case varString:
    case varUString:
        return TextToInteger(value.Text(), result, fs);
    default:
        return false;
    }
}

bool ToBoolean(const Variant& value, bool& result, const TFormatSettings& fs)
{
    switch (value.VarType())
    {
    case varEmpty:
        result = false;
        return true;
    case varInteger:
        result = value.Integer() != 0;
        return true;
    case varBoolean:
        result = value.Boolean();
        return true;
    case varDouble:
        // NaN compares unequal to 0.0, so without this test it would turn into true.
        if (std::isnan(value.Double()))
            return false;
        result = value.Double() != 0.0;
        return true;
    case varString:
    case varUString:
        return TextToBoolean(value.Text(), result, fs);
    default:
        return false;
    }
}

// Numbers of an arithmetic operand: integer when it is one (Booleans and Empty included).
struct TOperand
{
    // Check this first: the numbers below mean nothing while it is false.
    bool valid = false;
    // Follows the stored type, not the value: the double 2.0 and the text "2" are not integral.
    // The integer field is filled only when this is true, the double in both cases.
    bool integral = false;
    int64_t integer = 0;
    double number = 0.0;
};

TOperand Operand(const Variant& value)
{
    TOperand operand;
    switch (value.VarType())
    {
    // Empty has to be caught here because VarToDouble refuses it. No text takes this path, so the
    // settings passed to ToInteger have no effect.
    case varEmpty:
    case varInteger:
    case varBoolean:
    {
        int32_t integer = 0;
        operand.valid = ToInteger(value, integer, FormatSettings);
        operand.integral = true;
        operand.integer = integer;
        operand.number = integer;
        return operand;
    }
    default:
        operand.valid = VarToDouble(value, operand.number);
        return operand;
    }
}

// The operands are 32-bit values widened to 64 bits, so their sum, difference or product cannot
// overflow before this choice; the largest product, -2147483648 squared, is 2^62. 2147483647 + 1
// arrives as 2147483648 and leaves as a double instead of wrapping.
Variant IntegerOrDouble(int64_t value)
{
    if (value >= std::numeric_limits<int32_t>::min() &&
        value <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(value));
    return Variant(static_cast<double>(value));
}

// Takes the operation in both forms and runs one of them: 2 + 3 uses the integer form and gives
// the integer 5, 2 + "3" uses the double form and gives 5.0.
template <typename IntegerOp, typename DoubleOp>
Variant Arithmetic(const Variant& a, const Variant& b, IntegerOp integerOp, DoubleOp doubleOp)
{
    if (a.IsNull() || b.IsNull())
        return Variant::Null();
    const TOperand left = Operand(a);
    const TOperand right = Operand(b);
    if (!left.valid || !right.valid)
        return Variant::Null();
    if (left.integral && right.integral)
        return IntegerOrDouble(integerOp(left.integer, right.integer));
    return Variant(doubleOp(left.number, right.number));
}

} // namespace

// Any code but varString is stored as varUString, so a value built from text cannot carry a
// non-text code.
Variant::Variant(const String& text, int textType)
    : type_(textType == varString ? varString : varUString), text_(text)
{
}

Variant Variant::Null()
{
    Variant value;
    value.type_ = varNull;
    return value;
}

bool Variant::IsNumber() const
{
    return type_ == varInteger || type_ == varDouble || type_ == varBoolean;
}

// Each case works on a temporary and assigns result last. That keeps result unchanged on failure
// and lets value and result be the same object. Null is settled before the switch, so the
// conversion helpers get no Null from here.
bool VarAsType(const Variant& value, int type, Variant& result, const TFormatSettings& fs)
{
    if (value.IsNull() || type == varNull)
    {
        result = Variant::Null();
        return true;
    }
    switch (type)
    {
    case varEmpty:
        result = Variant();
        return true;
    case varInteger:
    {
        int32_t integer = 0;
        if (!ToInteger(value, integer, fs))
            return false;
        result = Variant(integer);
        return true;
    }
    case varDouble:
    {
        double number = 0.0;
        if (value.IsEmpty())
            number = 0.0;
        else if (!VarToDouble(value, number, fs))
            return false;
        result = Variant(number);
        return true;
    }
    case varBoolean:
    {
        bool boolean = false;
        if (!ToBoolean(value, boolean, fs))
            return false;
        result = Variant(boolean);
        return true;
    }
    case varString:
    case varUString:
        result = Variant(VarToStr(value, fs), type);
        return true;
    default:
        return false;
    }
}

bool VarAsType(const Variant& value, int type, Variant& result)
{
    return VarAsType(value, type, result, FormatSettings);
}

String VarToStr(const Variant& value, const TFormatSettings& fs)
{
    switch (value.VarType())
    {
    case varInteger:
        return IntToStr(value.Integer());
    case varDouble:
        return FloatToStr(value.Double(), fs);
    case varBoolean:
        return value.Boolean() ? L"True" : L"False";
    case varString:
    case varUString:
        return value.Text();
    default:
        return String();
    }
}

String VarToStr(const Variant& value)
{
    return VarToStr(value, FormatSettings);
}

// Empty ends in the default branch and returns false, although VarAsType and arithmetic count it
// as 0; a caller that wants 0 must handle Empty before calling.
bool VarToDouble(const Variant& value, double& result, const TFormatSettings& fs)
{
    switch (value.VarType())
    {
    case varInteger:
    case varBoolean:
        result = value.VarType() == varInteger ? value.Integer() : (value.Boolean() ? 1 : 0);
        return true;
    case varDouble:
        result = value.Double();
        return true;
    case varString:
    case varUString:
        return TextToDouble(value.Text(), result, fs);
    default:
        return false;
    }
}

bool VarToDouble(const Variant& value, double& result)
{
    return VarToDouble(value, result, FormatSettings);
}

Variant VarAdd(const Variant& a, const Variant& b)
{
    return Arithmetic(a, b, std::plus<int64_t>(), std::plus<double>());
}

Variant VarSubtract(const Variant& a, const Variant& b)
{
    return Arithmetic(a, b, std::minus<int64_t>(), std::minus<double>());
}

Variant VarMultiply(const Variant& a, const Variant& b)
{
    return Arithmetic(a, b, std::multiplies<int64_t>(), std::multiplies<double>());
}

Variant VarDivide(const Variant& a, const Variant& b)
{
    if (a.IsNull() || b.IsNull())
        return Variant::Null();
    const TOperand left = Operand(a);
    const TOperand right = Operand(b);
    // Testing the double catches integer 0, false, Empty, -0.0 and a text such as "0" alike.
    // Division stays out of Arithmetic because even a whole quotient must be a double: 6 / 3 gives
    // 2.0.
    if (!left.valid || !right.valid || right.number == 0.0)
        return Variant::Null();
    return Variant(left.number / right.number);
}

bool VarSameValue(const Variant& a, const Variant& b)
{
    if (a.IsNumber() && b.IsNumber())
    {
        double x = 0.0;
        double y = 0.0;
        // The return values can be ignored, since IsNumber admits just the types that VarToDouble
        // converts without parsing. A 32-bit integer is exact as a double, so two different
        // integers cannot compare equal.
        VarToDouble(a, x);
        VarToDouble(b, y);
        return x == y;
    }
    if (a.IsText() && b.IsText())
        return a.Text() == b.Text();
    return a.VarType() == b.VarType() && (a.IsNull() || a.IsEmpty());
}

// Equal values must hash alike, so numbers are hashed as doubles: integer 1, 1.0 and true share
// one hash. The text code is left out for the same reason, as VarSameValue ignores it too. Empty
// and Null hash to their type codes.
size_t VarHash(const Variant& value)
{
    if (value.IsNumber())
    {
        double number = 0.0;
        VarToDouble(value, number);
        return std::hash<double>()(number == 0.0 ? 0.0 : number); // -0.0 equals 0.0
    }
    if (value.IsText())
        return std::hash<String>()(value.Text());
    return static_cast<size_t>(value.VarType());
}
