#include "platform/core/String.h"

#include <gtest/gtest.h>

struct Utf8Case
{
    const char* name;
    std::string bytes;
    String text;
};

class Utf8RoundTrip : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8RoundTrip, DecodesAndEncodes)
{
    EXPECT_EQ(FromUtf8(GetParam().bytes), GetParam().text);
    EXPECT_EQ(ToUtf8(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8RoundTrip,
                         testing::Values(Utf8Case{"ascii", "Hafer", L"Hafer"},
                                         Utf8Case{"umlaut",
                                                  "Gr\xC3\xB6\xC3\x9F"
                                                  "e",
                                                  L"Gr\u00F6\u00DFe"},
                                         Utf8Case{"euro", "\xE2\x82\xAC", L"\u20AC"},
                                         Utf8Case{"astral", "\xF0\x9F\x98\x80", L"\U0001F600"},
                                         Utf8Case{"empty", "", L""}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Utf8, InvalidBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b"),
              L"a\uFFFD"
              L"b");
    EXPECT_EQ(FromUtf8("\xC3"), L"\uFFFD");                     // truncated sequence
    EXPECT_EQ(FromUtf8("\xC0\x80"), L"\uFFFD\uFFFD");           // overlong NUL
    EXPECT_EQ(FromUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD"); // encoded surrogate
}
