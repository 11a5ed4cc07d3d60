// The scanner keeps no more than one incomplete tag between pieces; text between tags is handed
// on straight from the piece it arrived in.

#include "platform/xlsx/XlsxScan.h"

#include <array>
#include <cstring>

namespace
{

bool IsNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A quote, '>' or a NUL byte, by table: this runs for every byte of a sheet's tags.
bool IsTagDelimiter(char c)
{
    static constexpr auto delimiters = []
    {
        std::array<bool, 256> is{};
        is['"'] = is['\''] = is['>'] = is[0] = true;
        return is;
    }();
    return delimiters[static_cast<unsigned char>(c)];
}

// The characters of XML names, ASCII as XML has them and every byte of a UTF-8 sequence.
constexpr auto NameChars = []
{
    std::array<char, 256> kind{}; // 0 none, 1 inside a name, 2 also at its start
    for (int c = 0; c < 256; ++c)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80)
            kind[static_cast<size_t>(c)] = 2;
        else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            kind[static_cast<size_t>(c)] = 1;
    return kind;
}();

// Steps over the name at tag[i]; false when none starts there.
bool SkipName(std::string_view tag, size_t& i)
{
    if (i >= tag.size() || NameChars[static_cast<unsigned char>(tag[i])] != 2)
        return false;
    while (i < tag.size() && NameChars[static_cast<unsigned char>(tag[i])] != 0)
        ++i;
    return true;
}

void SkipBlanks(std::string_view tag, size_t& i)
{
    while (i < tag.size() && IsBlank(tag[i]))
        ++i;
}

// Steps over name="value" (or 'value') at tag[i], blanks around "=" allowed; false when it is
// not written so.
bool SkipAttribute(std::string_view tag, size_t& i)
{
    if (!SkipName(tag, i))
        return false;
    SkipBlanks(tag, i);
    if (i >= tag.size() || tag[i] != '=')
        return false;
    ++i;
    SkipBlanks(tag, i);
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
        return false;
    const size_t end = tag.find(tag[i], i + 1);
    if (end == std::string_view::npos)
        return false;
    i = end + 1;
    return true;
}

// A start, empty or end tag as XML writes it: its name, then (not in an end tag) attributes,
// each after a blank, and nothing else but blanks before ">" or "/>". What the tree parser of
// a row refuses is refused here, in the first pass.
bool IsWellFormedElementTag(std::string_view tag)
{
    const bool end = tag.starts_with("</");
    size_t i = end ? 2 : 1;
    if (!SkipName(tag, i))
        return false;
    const size_t last = tag.size() - 1; // the '>'
    const size_t close = !end && tag.ends_with("/>") ? last - 1 : last;
    while (true)
    {
        const size_t before = i;
        SkipBlanks(tag, i);
        if (i == close)
            return true;
        if (end || i == before || !SkipAttribute(tag, i))
            return false;
    }
}

// A processing instruction names its target; the one named "xml" declares the part and comes
// first.
bool IsWellFormedInstruction(std::string_view tag, bool first)
{
    size_t i = 2;
    if (!SkipName(tag, i))
        return false;
    const std::string_view target = tag.substr(2, i - 2);
    const bool declaration = target.size() == 3 && (target[0] | 0x20) == 'x' &&
                             (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
    return !declaration || first;
}

// Where a markup construct that starts at text[0] ends (one past its last byte); npos when it
// does not end within text.
size_t EndOf(std::string_view text, std::string_view closing, size_t from)
{
    const size_t at = text.find(closing, from);
    return at == std::string_view::npos ? at : at + closing.size();
}

} // namespace

size_t TXmlTagScanner::CompleteTagLength(std::string_view text) const
{
    if (text.size() < 2)
        return 0;
    size_t end = std::string_view::npos;
    if (text.starts_with("<!--"))
        end = EndOf(text, "-->", 4);
    else if (text.starts_with("<![CDATA["))
        end = EndOf(text, "]]>", 9);
    else if (text[1] == '?')
        end = EndOf(text, "?>", 2);
    else if (text[1] == '!')
    {
        if (std::string_view("<!--").starts_with(text) ||
            std::string_view("<![CDATA[").starts_with(text))
            return 0; // undecided yet
        throw EXlsxError(L"Der Teil " + FromUtf8(partName_) +
                         L" enthält eine Dokumenttyp-Deklaration, die eine Arbeitsmappe nicht hat");
    }
    else
    {
        // Most bytes are neither a quote nor '>'.
        char quote = 0;
        for (size_t i = 1; i < text.size(); ++i)
        {
            const char c = text[i];
            if (!IsTagDelimiter(c))
                continue;
            if (c == 0)
                RefuseNul();
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c != '>')
                quote = c;
            else
            {
                end = i + 1;
                break;
            }
        }
    }
    return end == std::string_view::npos ? 0 : end;
}

void TXmlTagScanner::RefuseOversizedElement() const
{
    throw EXlsxError(L"Der Teil " + FromUtf8(partName_) + L" enthält ein übergroßes Element");
}

void TXmlTagScanner::RefuseNul() const
{
    throw EXlsxError(L"Der Teil " + FromUtf8(partName_) +
                     L" ist kein gültiges XML: Er enthält ein Nullzeichen");
}

void TXmlTagScanner::RefuseMalformed(std::string_view tag) const
{
    constexpr size_t Shown = 60;
    const std::string shown =
        tag.size() <= Shown ? std::string(tag) : std::string(tag.substr(0, Shown)) + "…";
    throw EXlsxError(L"Der Teil " + FromUtf8(partName_) + L" ist kein gültiges XML: Das Element " +
                     FromUtf8(shown) + L" ist falsch gebildet");
}

void TXmlTagScanner::Emit(std::string_view raw, TXmlTagHandler& handler)
{
    TXmlTag tag;
    tag.raw = raw;
    tag.offset = offset_;
    offset_ += raw.size();
    const bool first = !sawTag_;
    sawTag_ = true;
    if (raw[1] == '!' || raw[1] == '?')
    {
        if (raw.find('\0') != std::string_view::npos)
            RefuseNul();
        if (raw[1] == '?' && !IsWellFormedInstruction(raw, first))
            RefuseMalformed(raw);
        handler.Tag(tag);
        return;
    }
    if (!IsWellFormedElementTag(raw))
        RefuseMalformed(raw);
    // One pass over the name finds its prefix too: this runs for every tag of a sheet.
    const bool end = raw[1] == '/';
    const size_t nameStart = end ? 2 : 1;
    size_t nameEnd = nameStart, localStart = nameStart;
    for (; nameEnd < raw.size() && !IsNameEnd(raw[nameEnd]); ++nameEnd)
        if (raw[nameEnd] == ':' && localStart == nameStart)
            localStart = nameEnd + 1;
    tag.name = raw.substr(nameStart, nameEnd - nameStart);
    tag.localName = raw.substr(localStart, nameEnd - localStart);
    tag.kind = end                                      ? TXmlTag::End
               : raw.size() >= 2 && raw.ends_with("/>") ? TXmlTag::Empty
                                                        : TXmlTag::Start;
    handler.Tag(tag);
}

void TXmlTagScanner::Feed(std::string_view piece, TXmlTagHandler& handler)
{
    while (!piece.empty())
    {
        if (!carry_.empty())
        {
            // Complete the tag begun in an earlier piece; tags are small, so this rarely runs.
            const size_t before = carry_.size();
            const size_t look = std::min(piece.size(), MaxTagBytes);
            carry_.append(piece.substr(0, look));
            const size_t length = CompleteTagLength(carry_);
            if (length == 0)
            {
                if (carry_.size() > MaxTagBytes)
                    RefuseOversizedElement();
                piece.remove_prefix(look);
                continue;
            }
            const std::string tag = carry_.substr(0, length);
            carry_.clear();
            piece.remove_prefix(length - before);
            Emit(tag, handler);
            continue;
        }
        const size_t open = piece.find('<');
        if (open != 0)
        {
            const std::string_view text = piece.substr(0, open);
            if (text.find('\0') != std::string_view::npos)
                RefuseNul();
            handler.Text(text);
            offset_ += text.size();
            piece.remove_prefix(text.size());
            continue;
        }
        const size_t length = CompleteTagLength(piece);
        if (length == 0)
        {
            if (piece.size() > MaxTagBytes)
                RefuseOversizedElement();
            carry_.assign(piece);
            return;
        }
        Emit(piece.substr(0, length), handler);
        piece.remove_prefix(length);
    }
}

void TXmlTagScanner::Finish() const
{
    if (!carry_.empty())
        throw EXlsxError(L"Der Teil " + FromUtf8(partName_) + L" endet mitten in einem Element");
}

std::string_view TagAttribute(std::string_view tag, std::string_view name, bool* found)
{
    if (found != nullptr)
        *found = false;
    size_t i = 1;
    while (i < tag.size() && !IsNameEnd(tag[i]))
        ++i;
    while (i < tag.size())
    {
        while (i < tag.size() && (IsNameEnd(tag[i]) && tag[i] != '>'))
            ++i;
        const size_t nameStart = i;
        while (i < tag.size() && tag[i] != '=' && !IsNameEnd(tag[i]))
            ++i;
        const std::string_view attribute = tag.substr(nameStart, i - nameStart);
        while (i < tag.size() && tag[i] != '=' && tag[i] != '>')
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            return {};
        ++i;
        while (i < tag.size() && tag[i] != '"' && tag[i] != '\'')
            ++i;
        if (i >= tag.size())
            return {};
        const char quote = tag[i++];
        const size_t valueEnd = tag.find(quote, i);
        if (valueEnd == std::string_view::npos)
            return {};
        if (attribute == name)
        {
            if (found != nullptr)
                *found = true;
            return tag.substr(i, valueEnd - i);
        }
        i = valueEnd + 1;
    }
    return {};
}

std::string_view TagPrefix(std::string_view raw)
{
    const size_t start = raw.starts_with("</") ? 2 : 1;
    size_t end = start;
    while (end < raw.size() && !IsNameEnd(raw[end]))
        ++end;
    const std::string_view name = raw.substr(start, end - start);
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1);
}
