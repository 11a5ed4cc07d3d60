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
