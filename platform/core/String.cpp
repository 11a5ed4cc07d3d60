/*
 * Converts between wide text and UTF-8 bytes in two ways: a lossy one for ordinary text and a
 * reversible one for file names. Both directions share their core: AppendUtf8 writes one code
 * point, and Decode walks the bytes through DecodeAt. The callers of Decode differ only in which
 * code points they accept and what they put in place of a bad byte. ToFileName and FromFileName
 * depend on the same escape range and must change together.
 */
#include "platform/core/String.h"

#include <cstdint>
#include <utility>

namespace
{
constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = Replacement;
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        // U+20AC takes this branch and gives E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

std::string ToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text)
        AppendUtf8(out, static_cast<char32_t>(static_cast<uint32_t>(ch)));
    return out;
}

namespace
{
constexpr char32_t EscapeBase = 0x10FD00; // + the byte (0x80..0xFF)

// Bytes below 0x80 always decode by themselves, so only the upper half needs escapes.
bool IsEscape(char32_t cp)
{
    return cp >= EscapeBase + 0x80 && cp <= EscapeBase + 0xFF;
}

// The code point of the UTF-8 sequence at bytes[i] and its length, or length 0 when the bytes
// there are no well-formed sequence.
std::pair<char32_t, int> DecodeAt(std::string_view bytes, size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
    if (length == 0 || i + length > bytes.size())
        return {0, 0};
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
    {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if (!IsContinuation(next))
            return {0, 0};
        cp = (cp << 6) | (next & 0x3F);
    }
    // Indexed by length, this rejects overlong forms: C0 80 decodes to 0, below the 0x80 a
    // two-byte sequence must reach.
    static constexpr char32_t MinimumFor[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MinimumFor[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {0, 0};
    return {cp, length};
}

// Decodes bytes; every byte that starts no acceptable sequence becomes undecodable(byte).
template <class Accept, class Undecodable>
String Decode(std::string_view bytes, Accept accept, Undecodable undecodable)
{
    String out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        const auto [cp, length] = DecodeAt(bytes, i);
        if (length == 0 || !accept(cp))
        {
            // Only one byte is consumed, so decoding resumes at the next: E2 82 41 gives two
            // substitutes and then 'A'.
            out += static_cast<wchar_t>(undecodable(static_cast<unsigned char>(bytes[i])));
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(cp);
        i += static_cast<size_t>(length);
    }
    return out;
}
} // namespace

String FromUtf8(std::string_view bytes)
{
    return Decode(
        bytes, [](char32_t) { return true; }, [](unsigned char) { return Replacement; });
}

std::string ToFileName(std::wstring_view name)
{
    std::string out;
    out.reserve(name.size());
    for (wchar_t ch : name)
    {
        const auto cp = static_cast<char32_t>(static_cast<uint32_t>(ch));
        if (IsEscape(cp))
            out += static_cast<char>(cp - EscapeBase);
        else
            AppendUtf8(out, cp);
    }
    return out;
}

String FromFileName(std::string_view bytes)
{
    // Refusing escape code points keeps them unambiguous: the bytes F4 8F B6 80, which spell
    // U+10FD80, become four escapes and return as the same four bytes.
    return Decode(
        bytes, [](char32_t cp) { return !IsEscape(cp); },
        [](unsigned char byte) { return EscapeBase + byte; });
}
