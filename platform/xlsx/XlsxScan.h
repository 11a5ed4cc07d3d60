#pragma once
// A streaming scanner of XML tags for parts too large to hold as a tree (worksheets). Bytes
// come in pieces of any size; every byte goes out again exactly once, either as text between
// tags or inside a complete tag, with its position in the part.
// Edges: comments, processing instructions and CDATA are passed on as text of their own kind;
// a document type declaration is refused (no entity of another's making is expanded), and so
// are a single tag longer than MaxTagBytes, a tag that XML does not allow (an attribute without
// a quoted value, one in an end tag, a name that is none) and a NUL byte anywhere.

#include "platform/xlsx/XlsxPackage.h"

#include <cstdint>
#include <string>
#include <string_view>

struct TXmlTag
{
    enum TKind
    {
        Start,
        End,
        Empty,
        Other, // comment, processing instruction, CDATA
    };
    TKind kind = Other;
    std::string_view raw;       // the whole tag, "<" to ">"
    std::string_view name;      // qualified ("x:row"); empty for Other
    std::string_view localName; // without its prefix
    uint64_t offset = 0;        // of its "<" in the part
};

class TXmlTagHandler
{
public:
    virtual ~TXmlTagHandler() = default;
    virtual void Text(std::string_view text) = 0;
    virtual void Tag(const TXmlTag& tag) = 0;
};

class TXmlTagScanner
{
public:
    static constexpr size_t MaxTagBytes = size_t{1} << 20;

    explicit TXmlTagScanner(std::string partName) : partName_(std::move(partName)) {}
    // Raises EXlsxError for a declaration of a document type, a tag beyond MaxTagBytes or not
    // written as XML has it, and a NUL byte.
    void Feed(std::string_view piece, TXmlTagHandler& handler);
    // Raises EXlsxError when the part ends inside a tag.
    void Finish() const;

private:
    // The length of the complete tag at the start of text, or 0 when it is incomplete.
    size_t CompleteTagLength(std::string_view text) const;
    void Emit(std::string_view raw, TXmlTagHandler& handler);
    [[noreturn]] void RefuseOversizedElement() const;
    [[noreturn]] void RefuseNul() const;
    [[noreturn]] void RefuseMalformed(std::string_view tag) const;

    std::string partName_;
    std::string carry_; // an incomplete tag from the previous piece
    uint64_t offset_ = 0;
    bool sawTag_ = false; // only the first tag may declare the part
};

// The value of an attribute in a tag ("r" in <c r="B2" t="s">), entities left as they stand;
// empty when absent. found tells an empty value from a missing one.
std::string_view TagAttribute(std::string_view tag, std::string_view name, bool* found = nullptr);
// The prefix of a qualified name with its colon ("x:" of "x:row"), or "".
std::string_view TagPrefix(std::string_view raw);
