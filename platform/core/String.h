#pragma once
// The program's text type and its conversions at file and OS boundaries.
// String holds one code point per element (wchar_t is 32 bits on Linux), so character
// positions are those of the original platform's 1-based string functions.

#include <string>
#include <string_view>

using String = std::wstring;

// UTF-8 <-> String. Invalid UTF-8 bytes become U+FFFD; code points above U+10FFFF and lone
// surrogates are written as U+FFFD.
std::string ToUtf8(std::wstring_view text);
String FromUtf8(std::string_view bytes);

// File names at the OS boundary. Linux names are bytes that need not be UTF-8: a byte that does
// not decode becomes one code point of the private range U+10FD80..U+10FDFF and goes back to the
// same byte, so every name the system lists opens again. A valid sequence that would decode into
// that range is escaped byte by byte too, which keeps the mapping one-to-one.
std::string ToFileName(std::wstring_view name);
String FromFileName(std::string_view bytes);
