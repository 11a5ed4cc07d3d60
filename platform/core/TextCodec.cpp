// Text encodings: UTF-16 and Windows-1252 conversion, BOM and UTF-8 detection of file bytes.

#include "platform/core/TextCodec.h"

#include "platform/core/FileIO.h"

#include <cstdint>

namespace
{
constexpr char32_t ReplacementCharacter = 0xFFFD;

// Windows-1252 0x80..0x9F; the five unassigned bytes map to the same C1 code point, as the
// platform's conversion does.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool StartsWith(std::string_view bytes, std::string_view prefix)
{
    // substr clips to the length there is, so input shorter than prefix compares unequal instead
    // of being read past its end.
    return bytes.substr(0, prefix.size()) == prefix;
}

String DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Only whole pairs are read; an odd last byte is left for the test after the loop.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 41 00 give U+0041 in little endian and U+4100 in big endian. They were made
        // unsigned above, so a byte from 0x80 up does not spread its sign bit into the other half.
        units += static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    }
    String text = FromUtf16(units);
    if (bytes.size() % 2 != 0)
        text += static_cast<wchar_t>(ReplacementCharacter); // a dangling odd byte
    return text;
}

std::string EncodeUtf16(std::wstring_view text, bool bigEndian)
{
    const std::u16string units = ToUtf16(text);
    std::string out;
    out.reserve(2 + units.size() * 2);
    // The mark goes out even for empty text, so the result has at least two bytes.
    out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units)
    {
        const auto hi = static_cast<char>(u >> 8);
        const auto lo = static_cast<char>(u & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}
} // namespace

std::u16string ToUtf16(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t ch : text)
    {
        auto cp = static_cast<char32_t>(static_cast<uint32_t>(ch));
        // UTF-16 cannot express values above 0x10FFFF, and a surrogate value is no character by
        // itself. A negative wchar_t becomes a large unsigned number and is caught by the first
        // test.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = ReplacementCharacter;
        if (cp >= 0x10000)
        {
            // U+1F600 becomes 0xF600 after the subtraction; its upper ten bits 0x3D give 0xD83D
            // and its lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        }
        else
            out += static_cast<char16_t>(cp);
    }
    return out;
}

String FromUtf16(std::u16string_view text)
{
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t u = text[i];
        // A high surrogate counts only with a low one directly behind it, and the length test must
        // come before text[i + 1] is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            // The reverse of ToUtf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            // The extra step of i then skips the low half, which would otherwise be taken for a
            // lone surrogate.
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
            out += static_cast<wchar_t>(ReplacementCharacter);
        else
            out += static_cast<wchar_t>(u);
    }
    return out;
}

std::string ToWindows1252(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text)
    {
        const auto cp = static_cast<uint32_t>(ch);
        // Stays '?' unless one of the two branches below finds a byte for the character.
        char byte = '?';
        // 0x80 to 0x9F is left out because those bytes mean what the table says: U+20AC is found
        // at k = 0 and becomes byte 0x80, while U+0080 is not in the table and stays '?'.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            byte = static_cast<char>(cp);
        else
            for (int k = 0; k < 32; ++k)
                if (Cp1252High[k] == cp)
                    byte = static_cast<char>(0x80 + k);
        out += byte;
    }
    return out;
}

String FromWindows1252(std::string_view bytes)
{
    String out;
    out.reserve(bytes.size());
    for (char c : bytes)
    {
        const auto b = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F go through the table: byte 0x93 reads entry 0x13, which is U+201C.
        // Other bytes equal their code points.
        out += static_cast<wchar_t>(b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : b);
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    // Valid exactly when decoding replaces nothing that was not already U+FFFD in the input.
    const String decoded = FromUtf8(bytes);
    size_t replacements = 0;
    for (wchar_t c : decoded)
        replacements += c == static_cast<wchar_t>(ReplacementCharacter);
    size_t encodedReplacements = 0;
    // EF BF BD is U+FFFD written in UTF-8. One real U+FFFD counts 1 on both sides and passes; a
    // bad byte beside it adds a replacement only to the decoded side, and the counts differ.
    for (size_t at = bytes.find("\xEF\xBF\xBD"); at != std::string_view::npos;
         at = bytes.find("\xEF\xBF\xBD", at + 3))
        ++encodedReplacements;
    return replacements == encodedReplacements;
}

TDecodedText DecodeText(std::string_view bytes)
{
    // The marks are tested before UTF-8 validity because the UTF-8 mark is itself valid UTF-8 and
    // would otherwise be decoded as part of the text.
    if (StartsWith(bytes, Utf8ByteOrderMark))
        return {FromUtf8(bytes.substr(3)), TEncoding::UTF8};
    if (StartsWith(bytes, "\xFF\xFE"))
        return {DecodeUtf16(bytes.substr(2), false), TEncoding::Unicode};
    if (StartsWith(bytes, "\xFE\xFF"))
        return {DecodeUtf16(bytes.substr(2), true), TEncoding::BigEndianUnicode};
    // Plain ASCII ends here. Windows-1252 has to come last, since it gives a character for every
    // byte and so could never be ruled out.
    if (IsValidUtf8(bytes))
        return {FromUtf8(bytes), TEncoding::UTF8NoBOM};
    return {FromWindows1252(bytes), TEncoding::ANSI};
}

std::string EncodeText(std::wstring_view text, TEncoding encoding)
{
    switch (encoding)
    {
    case TEncoding::UTF8:
        return std::string(Utf8ByteOrderMark) + ToUtf8(text);
    case TEncoding::Unicode:
        return EncodeUtf16(text, false);
    case TEncoding::BigEndianUnicode:
        return EncodeUtf16(text, true);
    case TEncoding::ANSI:
        return ToWindows1252(text);
    case TEncoding::UTF8NoBOM:
    // A value outside the enumeration is also written as UTF-8 without a mark.
    default:
        return ToUtf8(text);
    }
}

String NormalizeLineBreaks(std::wstring_view text)
{
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == L'\r')
        {
            out += L'\n';
            // The LF of a CR LF is skipped because its line end is already written. "\r\n\n" gives
            // two line ends, and so does "\n\r".
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        }
        else
            out += text[i];
    }
    return out;
}

bool ReadTextFile(const String& fileName, String& text)
{
    std::string bytes;
    // On failure text keeps its old content.
    if (!ReadFileBytes(fileName, bytes))
        return false;
    // The detected encoding is dropped here; a caller that wants to write the file back in it must
    // call DecodeText itself.
    text = NormalizeLineBreaks(DecodeText(bytes).Text);
    return true;
}

bool WriteTextFile(const String& fileName, const String& text)
{
    // Line ends go out as they stand in text; a CR in it is not changed here.
    return WriteFileAtomic(fileName, ToUtf8(text));
}
