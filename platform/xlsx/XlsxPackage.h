#pragma once
// The zip package behind a workbook: its parts by name, in the order they were stored, with
// their uncompressed bytes. Parts nobody changes are written back with exactly those bytes.

#include "platform/core/Exceptions.h"

#include <string>
#include <string_view>
#include <vector>

// A workbook that cannot be read or written; the message names the file and the reason.
VX_EXCEPTION(EXlsxError, Exception)

struct TXlsxPart
{
    std::string Name;
    std::string Bytes;
};

class TXlsxPackage
{
public:
    // Reads every part of a zip file; EXlsxError when it is no readable zip or a part would
    // exceed the size limit.
    static TXlsxPackage Read(const String& fileName);
    // The zip file of every part in order, as bytes.
    std::string ZipBytes() const;

    // The part of that name, or null.
    TXlsxPart* Find(std::string_view name);
    const TXlsxPart* Find(std::string_view name) const;
    void Add(std::string name, std::string bytes);
    std::vector<TXlsxPart>& Parts() { return parts_; }

private:
    std::vector<TXlsxPart> parts_;
};
