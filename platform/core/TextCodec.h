#pragma once
// Text encodings at file boundaries: UTF-16, Windows-1252 and the decoding of a text file's
// bytes. Files are read in UTF-8 (with or without BOM), UTF-16 LE/BE with BOM, else
// Windows-1252; they are written in UTF-8 with LF line ends unless a caller asks otherwise.

#include "platform/core/String.h"

#include <string>
#include <string_view>

enum class TEncoding
{
    UTF8, // with BOM (the platform's TEncoding::UTF8)
    UTF8NoBOM,
    Unicode,          // UTF-16 little endian with BOM
    BigEndianUnicode, // UTF-16 big endian with BOM
    ANSI,             // Windows-1252
};

// The byte order mark of UTF-8, which editors may put before a text file's first line.
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

std::u16string ToUtf16(std::wstring_view text);    // astral code points become pairs
String FromUtf16(std::u16string_view text);        // lone surrogates become U+FFFD
std::string ToWindows1252(std::wstring_view text); // characters it lacks become '?'
String FromWindows1252(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

struct TDecodedText
{
    String Text;
    TEncoding Encoding = TEncoding::UTF8NoBOM;
};

// Chooses the encoding by BOM, then by UTF-8 validity, else Windows-1252; line ends are kept.
TDecodedText DecodeText(std::string_view bytes);
// The bytes of text in encoding, with its BOM where the encoding has one.
std::string EncodeText(std::wstring_view text, TEncoding encoding);

// CR LF and lone CR become LF.
String NormalizeLineBreaks(std::wstring_view text);

// Reads a text file in any of the encodings above with line ends made LF; false when it
// cannot be read.
bool ReadTextFile(const String& fileName, String& text);
// Writes text as UTF-8 without BOM, replacing the file atomically; false on failure.
bool WriteTextFile(const String& fileName, const String& text);
