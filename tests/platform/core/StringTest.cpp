/*
 * Checks the conversions between byte strings and String, where one wide character holds a whole
 * code point. FromUtf8 is lossy for invalid input and puts U+FFFD in its place, while FromFileName
 * maps such bytes to private code points that ToFileName turns back. Tables drive the round trips;
 * separate tests cover invalid UTF-8 and ordinary text.
 */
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

// Literals are split after some escapes because a hex escape takes every hex digit that follows:
// "\x9Fe" would be read as one value. The euro sign shows the decoding: E2 82 AC carries the bits
// 2, 02 and 2C, which join to 20AC.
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
    // Each rejected byte gets its own replacement character, so the two bytes here give two and
    // the encoded surrogate below gives three.
    EXPECT_EQ(FromUtf8("\xC0\x80"), L"\uFFFD\uFFFD");           // overlong NUL
    EXPECT_EQ(FromUtf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD"); // encoded surrogate
}

struct FileNameCase
{
    const char* name;
    std::string bytes;
    String text;
};

class FileNames : public testing::TestWithParam<FileNameCase>
{
};

// Names that are no UTF-8 keep every byte through the String and back; the undecodable bytes
// take one private code point each.
TEST_P(FileNames, RoundTripEveryByte)
{
    EXPECT_EQ(FromFileName(GetParam().bytes), GetParam().text);
    // Compares bytes, not text: a file can be opened again only if its name comes back unchanged.
    EXPECT_EQ(ToFileName(FromFileName(GetParam().bytes)), GetParam().bytes);
}

// An undecodable byte becomes 0x10FD00 plus its value, so E9 turns into U+10FDE9. The PrivateRange
// bytes are valid UTF-8 for U+10FD80, which is also the escape of byte 80; decoded plainly, they
// would be written back as that single byte instead of four.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNames,
    testing::Values(FileNameCase{"Utf8",
                                 "Gr\xC3\xB6\xC3\x9F"
                                 "e.png",
                                 L"Gr\u00F6\u00DFe.png"},
                    FileNameCase{"Latin1", "caf\xE9.png", L"caf\U0010FDE9.png"},
                    FileNameCase{"Truncated", "a\xC3", L"a\U0010FDC3"},
                    FileNameCase{"Overlong", "\xC0\x80", L"\U0010FDC0\U0010FD80"},
                    FileNameCase{"Surrogate", "\xED\xA0\x80", L"\U0010FDED\U0010FDA0\U0010FD80"},
                    // A name that holds the private range itself is escaped too, so it can't
                    // meet an escaped byte.
                    FileNameCase{"PrivateRange", "\xF4\x8F\xB6\x80",
                                 L"\U0010FDF4\U0010FD8F\U0010FDB6\U0010FD80"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FileNames, TextThatIsNoEscapeWritesAsUtf8)
{
    // Covers ASCII, characters beyond it and the empty string; none contains an escape code point,
    // so both encoders must agree.
    for (const String& text : {String(L"Hafer"), String(L"\u20AC \U0001F600"), String()})
    {
        EXPECT_EQ(ToFileName(text), ToUtf8(text));
        EXPECT_EQ(FromFileName(ToFileName(text)), text);
    }
}
