/*
 * Checks how text files are turned into String and back. DecodeText looks for a byte order mark
 * first, then accepts valid UTF-8, and otherwise reads the bytes as Windows-1252; it reports the
 * encoding along with the text, so that EncodeText can reproduce it. The file functions build on
 * this: reading takes different encodings and normalizes line breaks, writing produces UTF-8
 * without a mark.
 */
#include "platform/core/TextCodec.h"

#include "platform/core/FileIO.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

struct DecodeCase
{
    const char* name;
    std::string bytes;
    String text;
    TEncoding encoding;
};

class DecodeTextTable : public testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeTextTable, ChoosesTheEncodingFromTheBytes)
{
    const TDecodedText decoded = DecodeText(GetParam().bytes);
    EXPECT_EQ(decoded.Text, GetParam().text);
    EXPECT_EQ(decoded.Encoding, GetParam().encoding);
}

// The s suffix keeps zero bytes in the UTF-16 cases; a plain literal would end at the first one.
// In Utf16Pair the units D83D and DE00 join to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
// EncodedReplacementIsUtf8 holds a genuine U+FFFD, so finding that character in decoded text is no
// proof of invalid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodeTextTable,
    testing::Values(
        DecodeCase{"Utf8Bom",
                   "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F"
                   "e",
                   L"Gr\u00F6\u00DFe", TEncoding::UTF8},
        DecodeCase{"Utf8", "\xE2\x82\xAC\r\n", L"\u20AC\r\n", TEncoding::UTF8NoBOM},
        DecodeCase{"Ascii", "[Program]", L"[Program]", TEncoding::UTF8NoBOM},
        DecodeCase{"Utf16LE",
                   "\xFF\xFE"
                   "a\0\xAC\x20"s,
                   L"a\u20AC", TEncoding::Unicode},
        DecodeCase{"Utf16BE", "\xFE\xFF\0a\x20\xAC"s, L"a\u20AC", TEncoding::BigEndianUnicode},
        DecodeCase{"Utf16Pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, L"\U0001F600", TEncoding::Unicode},
        DecodeCase{"Utf16OddByte",
                   "\xFF\xFE"
                   "a\0b"s,
                   L"a\uFFFD", TEncoding::Unicode},
        DecodeCase{"InvalidUtf8IsWindows1252",
                   "Gr\xF6\xDF"
                   "e \x80",
                   L"Gr\u00F6\u00DFe \u20AC", TEncoding::ANSI},
        DecodeCase{"TruncatedUtf8IsWindows1252", "ab\xC3", L"ab\u00C3", TEncoding::ANSI},
        DecodeCase{"EncodedReplacementIsUtf8", "\xEF\xBF\xBD", L"\uFFFD", TEncoding::UTF8NoBOM},
        DecodeCase{"Empty", "", L"", TEncoding::UTF8NoBOM}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TextCodec, EncodeAndDecodeRoundTripEveryEncoding)
{
    // Each character exists in Windows-1252, or the ANSI round would lose it. The umlaut's byte F6
    // is also invalid as UTF-8 here; pure ASCII would be reported as UTF8NoBOM instead of ANSI.
    const String text = L"Gr\u00F6\u00DFe \u20AC\nline";
    for (TEncoding encoding : {TEncoding::UTF8, TEncoding::UTF8NoBOM, TEncoding::Unicode,
                               TEncoding::BigEndianUnicode, TEncoding::ANSI})
    {
        const TDecodedText decoded = DecodeText(EncodeText(text, encoding));
        EXPECT_EQ(decoded.Text, text);
        EXPECT_EQ(decoded.Encoding, encoding);
    }
}

TEST(TextCodec, Windows1252CoversItsPunctuationAndReplacesTheRest)
{
    EXPECT_EQ(ToWindows1252(L"\u20AC\u201E\u0178\u00FF"), "\x80\x84\x9F\xFF");
    // One question mark per code point, even for one beyond the 16-bit range.
    EXPECT_EQ(ToWindows1252(L"\u0416\U0001F600"), "??");
    EXPECT_EQ(FromWindows1252("\x81\x9D"), L"\u0081\u009D") << "unassigned bytes keep their value";
}

TEST(TextCodec, Utf16SurrogatesAndInvalidCodePoints)
{
    EXPECT_EQ(ToUtf16(L"\U0001F600"), u"\xD83D\xDE00");
    EXPECT_EQ(FromUtf16(u"\xD83D"), L"\uFFFD") << "a lone high surrogate";
    // A low surrogate with nothing before it is replaced alone; the character after it survives.
    EXPECT_EQ(FromUtf16(u"\xDE00"
                        u"a"),
              L"\uFFFDa");
    // 0x110000 is one past the last code point, so no surrogate pair can express it.
    EXPECT_EQ(ToUtf16(String(1, static_cast<wchar_t>(0x110000))), u"\xFFFD");
}

TEST(TextCodec, LineBreaksBecomeLf)
{
    // CR LF counts as one break and a lone CR as one too, so the closing "\n\r\n" gives two.
    EXPECT_EQ(NormalizeLineBreaks(L"a\r\nb\rc\n\r\n"), L"a\nb\nc\n\n");
}

TEST(TextCodec, TextFilesReadAnyEncodingAndWriteUtf8)
{
    ScratchFolder folder;
    const String file = folder.File(L"t.txt");
    // Written as raw UTF-16 bytes, so that ReadTextFile has to detect the encoding and convert the
    // line breaks itself.
    ASSERT_TRUE(WriteFileAtomic(file, EncodeText(L"a\r\n\u00E4\r\n", TEncoding::Unicode)));
    String text;
    ASSERT_TRUE(ReadTextFile(file, text));
    EXPECT_EQ(text, L"a\n\u00E4\n");

    ASSERT_TRUE(WriteTextFile(file, L"\u00E4\n"));
    // Read back as bytes, since ReadTextFile would hide a byte order mark or changed line breaks.
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes, "\xC3\xA4\n");
    EXPECT_FALSE(ReadTextFile(folder.File(L"missing"), text));
}
