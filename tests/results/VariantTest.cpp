/*
 * Runs Variant conversion, arithmetic and equality through tables of cases, one loop per table.
 * Described flattens a conversion or arithmetic result into one string such as "5:1.5", so a
 * single comparison covers both type and value. Each conversion row names its decimal separator,
 * which reaches VarAsType as format settings. A trace set for each row tells which case failed.
 */
#include "results/Variant.h"

#include "platform/core/SysUtils.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{

// Changes the decimal separator alone, so rows that differ in it differ in no other setting.
TFormatSettings WithSeparator(wchar_t separator)
{
    TFormatSettings fs = TFormatSettings::Invariant();
    fs.DecimalSeparator = separator;
    return fs;
}

// The result as its type code and its text with '.', or "fails".
String Described(const Variant& value)
{
    // The type code tells apart values whose text is equal: the integer 3 gives "3:3", the double
    // 3 gives "5:3". A text keeps its own characters, so 1.5 converted to text with a comma shows
    // as "258:1,5" despite the invariant settings.
    return IntToStr(value.VarType()) + L":" + VarToStr(value, TFormatSettings::Invariant());
}

struct ConversionRow
{
    const char* name;
    Variant input;
    // The target type code; 9 in the last row is one VarAsType must refuse.
    int type;
    wchar_t separator;
    String expected; // Described(result), or "fails"
};

TEST(VariantTest, ConversionsFollowTheWrittenRules)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ConversionRow rows[] = {
        {"double rounds half up", Variant(2.5), varInteger, L'.', L"3:3"},
        {"negative half away from zero", Variant(-2.5), varInteger, L'.', L"3:-3"},
        {"double rounds down", Variant(2.4), varInteger, L'.', L"3:2"},
        {"NaN is no integer", Variant(nan), varInteger, L'.', L"fails"},
        {"beyond 32 bits", Variant(3e9), varInteger, L'.', L"fails"},
        {"NaN is no Boolean", Variant(nan), varBoolean, L'.', L"fails"},
        {"comma text with comma", Variant(L"1,5"), varDouble, L',', L"5:1.5"},
        {"point text with comma", Variant(L"1.5"), varDouble, L',', L"fails"},
        {"point text with point", Variant(L" 1.5 "), varDouble, L'.', L"5:1.5"},
        {"integer text", Variant(L"42"), varInteger, L'.', L"3:42"},
        {"number text to integer", Variant(L"2,5"), varInteger, L',', L"3:3"},
        {"word to integer", Variant(L"x"), varInteger, L'.', L"fails"},
        {"empty text to double", Variant(L""), varDouble, L'.', L"fails"},
        {"true text", Variant(L"true"), varBoolean, L'.', L"11:True"},
        {"false text", Variant(L" FALSE"), varBoolean, L'.', L"11:False"},
        {"zero text", Variant(L"0"), varBoolean, L'.', L"11:False"},
        {"number text", Variant(L"2"), varBoolean, L'.', L"11:True"},
        {"other word to Boolean", Variant(L"yes"), varBoolean, L'.', L"fails"},
        {"true to text", Variant(true), varString, L'.', L"256:True"},
        {"false to integer", Variant(false), varInteger, L'.', L"3:0"},
        {"true to double", Variant(true), varDouble, L'.', L"5:1"},
        {"integer to Boolean", Variant(7), varBoolean, L'.', L"11:True"},
        {"double to text with comma", Variant(1.5), varUString, L',', L"258:1,5"},
        {"Null stays Null", Variant::Null(), varInteger, L'.', L"1:"},
        {"Empty is 0", Variant(), varInteger, L'.', L"3:0"},
        {"unknown target", Variant(1), 9, L'.', L"fails"},
    };
    for (const ConversionRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A recognisable start value lets the failing rows prove that VarAsType leaves its output
        // alone when it returns false.
        Variant result(L"untouched");
        const bool ok = VarAsType(row.input, row.type, result, WithSeparator(row.separator));
        if (row.expected == L"fails")
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(result.Text(), L"untouched");
        }
        else
        {
            EXPECT_TRUE(ok);
            EXPECT_EQ(Described(result), row.expected);
        }
    }
}

struct ArithmeticRow
{
    const char* name;
    Variant (*op)(const Variant&, const Variant&);
    Variant a;
    Variant b;
    String expected; // Described(result)
};

TEST(VariantTest, ArithmeticKeepsIntegersWhereTheyFit)
{
    // 65536 * 65536 is 4294967296, above the largest 32-bit integer 2147483647, so the product
    // must become a double instead of wrapping to 0. A zero divisor or a word as operand gives
    // Null, shown as "1:".
    const ArithmeticRow rows[] = {
        {"integer product", VarMultiply, Variant(2), Variant(3), L"3:6"},
        {"mixed product", VarMultiply, Variant(3), Variant(0.5), L"5:1.5"},
        {"overflowing product", VarMultiply, Variant(65536), Variant(65536), L"5:4294967296"},
        {"integer quotient is a double", VarDivide, Variant(3), Variant(2), L"5:1.5"},
        {"division by zero", VarDivide, Variant(3.0), Variant(0), L"1:"},
        {"Null operand", VarAdd, Variant::Null(), Variant(1), L"1:"},
        {"Boolean counts as 1", VarAdd, Variant(true), Variant(1), L"3:2"},
        {"number text", VarSubtract, Variant(L"5"), Variant(2), L"5:3"},
        {"word operand", VarAdd, Variant(L"x"), Variant(1), L"1:"},
    };
    for (const ArithmeticRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Described(row.op(row.a, row.b)), row.expected);
    }
}

TEST(VariantTest, EqualityComparesNumbersByValueAndTextsExactly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The text "1" does not equal the number 1, while texts of the two string types are equal when
    // their characters are. NaN differs even from itself.
    struct
    {
        Variant a;
        Variant b;
        bool same;
    } const rows[] = {
        {Variant(1), Variant(1.0), true},         {Variant(true), Variant(1), true},
        {Variant(0.0), Variant(-0.0), true},      {Variant(L"1"), Variant(1), false},
        {Variant(L"a"), Variant(L"A"), false},    {Variant(L"a", varString), Variant(L"a"), true},
        {Variant::Null(), Variant::Null(), true}, {Variant::Null(), Variant(), false},
        {Variant(nan), Variant(nan), false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(ToUtf8(Described(row.a) + L" vs " + Described(row.b)));
        EXPECT_EQ(VarSameValue(row.a, row.b), row.same);
        // Equal values must hash alike or a hash table would miss them: 0.0 and -0.0 differ in
        // their bits, 1 and 1.0 in their type. Unequal rows are left out, since different values
        // may share a hash.
        if (row.same)
        {
            EXPECT_EQ(VarHash(row.a), VarHash(row.b));
        }
    }
}

} // namespace
