/*
 * Answers version queries from a fixed table in memory and reads no version data from the file
 * asked about. A query turns an index into a key and the key into its text, but only when the
 * named file is the program's own. Other files give an empty text.
 */
#include "support/Version.h"

#include "platform/core/SysUtils.h"
#include "support/KvUtil_Files.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

namespace
{
// Keep FileVersion and ProductVersion in step with the project version in CMakeLists.txt.
constexpr std::array<std::pair<const wchar_t*, const wchar_t*>, 10> kVersionTable{{
    {L"CompanyName", L"Kelvane"},
    {L"FileDescription", L"Vendrix - counting and measuring objects in pictures"},
    {L"FileVersion", L"1.0.0.0"},
    {L"InternalName", L"Vendrix"},
    {L"LegalCopyright", L"Copyright (C) Kelvane"},
    {L"LegalTrademarks", L""},
    {L"OriginalFilename", L"Vendrix"},
    {L"ProductName", L"Vendrix"},
    {L"ProductVersion", L"1.0.0.0"},
    {L"Comments", L""},
}};

bool IsProgramFile(const String& fileName)
{
    std::error_code error;
    // Compares file identity, so a link or another spelling of the path matches too. With the
    // error code passed, a failed lookup gives false instead of throwing.
    return std::filesystem::equivalent(std::filesystem::path(ToFileName(fileName)),
                                       std::filesystem::path(ToFileName(GetProgramFileName())),
                                       error);
}
} // namespace

String ProgramVersionValue(const String& key)
{
    // Keys match exactly, case included; an unknown key gives the same empty text as "Comments".
    for (const auto& [name, value] : kVersionTable)
        if (key == name)
            return value;
    return String();
}

String VersionKeyOfIndex(int index)
{
    // Row order defines the indexes; -1 or 10 falls back to the file version.
    if (index < 0 || index >= static_cast<int>(kVersionTable.size()))
        return L"FileVersion";
    return kVersionTable[static_cast<size_t>(index)].first;
}

String GetVersionInfoString(const String& fileName, int index)
{
    const String file = fileName.empty() ? GetProgramFileName() : fileName;
    if (!FileExists(file))
        return String();
    return ReadVersionInfoString(file, index);
}

String ReadVersionInfoString(const String& fileName, int index)
{
    if (!IsProgramFile(fileName))
        return String();
    return ProgramVersionValue(VersionKeyOfIndex(index));
}

String GetVersionProductName(const String& fileName)
{
    // 7 is the zero-based row of "ProductName", so reordering the table breaks this.
    return GetVersionInfoString(fileName, 7);
}
