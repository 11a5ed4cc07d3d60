/*
 * Formats numbers with std::to_chars, which ignores the locale, gathers them in the table's text_
 * and hands the finished text to SaveFileAtomic in one piece.
 */
#include "imaging/QTextTable.h"

#include "platform/core/FileIO.h"

#include <charconv>

std::string FixedSix(double value)
{
    // Room for the 309 integer digits of the largest double, its sign and six decimals.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

namespace
{
template <class T> void AppendDigits(std::string& text, T value)
{
    // The longest 64-bit values, such as -9223372036854775808, take 20 characters, so to_chars
    // cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}
} // namespace

void TQTextTable::AppendInteger(long long value)
{
    AppendDigits(text_, value);
}

void TQTextTable::AppendInteger(unsigned long long value)
{
    AppendDigits(text_, value);
}

void TQTextTable::Save(const String& fileName) const
{
    SaveFileAtomic(fileName, text_);
}
