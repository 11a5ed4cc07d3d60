// KvUtil file and folder inspection.
// ScanFolder: lists a folder's matching entries, then descends into its visible subfolders one
// after the other (depth first), so a folder's entries come before those of its subfolders.
// Cost: one listing per folder and mask. Links to folders are not descended into, so a link
// loop cannot recurse without end. CompareFiles maps both files read-only and compares bytes.

#include "support/KvUtil_Folders.h"

#include <boost/iostreams/device/mapped_file.hpp>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace
{
constexpr int64_t kKiloByte = 1024;
constexpr int64_t kMegaByte = 1024 * 1024;

String SizeText(int64_t size)
{
    const double bytes = static_cast<double>(size);
    if (size > kMegaByte)
        return FloatToStrF(bytes / kMegaByte, ffFixed, 6, 1) + L" MB";
    if (size > kKiloByte)
        return FloatToStrF(bytes / kKiloByte, ffFixed, 6, 1) + L" KB";
    return FloatToStrF(bytes, ffFixed, 6, 0) + L" Byte";
}

// Windows wildcard meaning kept: "x.*" also matches "x", so "*.*" matches every name.
bool MatchesScanMask(const String& name, const String& mask)
{
    if (MatchesMask(name, mask))
        return true;
    const size_t n = mask.size();
    return n >= 2 && mask[n - 2] == L'.' && mask[n - 1] == L'*' &&
           name.find(L'.') == String::npos && MatchesMask(name, mask.substr(0, n - 2));
}

bool KindAllows(int kind, bool isFolder)
{
    switch (kind)
    {
    case skFolders:
        return isFolder;
    case skFiles:
        return !isFolder;
    case skAll:
        return true;
    default:
        return false;
    }
}

bool IsRealFolder(const String& path)
{
    struct stat st
    {
    };
    return ::lstat(ToFileName(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Closes the listing on every path out of the scope.
class TListing
{
public:
    TListing(const String& pattern, int attr) : found_(FindFirst(pattern, attr, rec_) == 0) {}
    ~TListing() { FindClose(rec_); }
    TListing(const TListing&) = delete;
    TListing& operator=(const TListing&) = delete;
    bool Found() const { return found_; }
    const TSearchRec& Entry() const { return rec_; }
    void Next() { found_ = FindNext(rec_) == 0; }

private:
    TSearchRec rec_;
    bool found_ = false;
};

void AddMatches(const String& folder, TStrings& list, const String& mask, int kind)
{
    for (TListing listing(folder + PathDelim + L"*", faAnyFile); listing.Found(); listing.Next())
    {
        const TSearchRec& entry = listing.Entry();
        if (!MatchesScanMask(entry.Name, mask) || list.IndexOf(entry.Name) >= 0)
            continue;
        if (KindAllows(kind, (entry.Attr & faDirectory) != 0))
            list.Add(folder + PathDelim + entry.Name);
    }
}

void ScanInto(const String& folder, TStrings& list, const String& mask, int kind, bool recursive)
{
    if (!DirectoryExists(folder.empty() ? String(1, PathDelim) : folder))
        return;
    AddMatches(folder, list, mask, kind);
    if (!recursive)
        return;
    for (TListing listing(folder + PathDelim + L"*", faDirectory | faReadOnly | faArchive);
         listing.Found(); listing.Next())
    {
        const String path = folder + PathDelim + listing.Entry().Name;
        if ((listing.Entry().Attr & faDirectory) != 0 && IsRealFolder(path))
            ScanInto(path, list, mask, kind, recursive);
    }
}
} // namespace

TFileInfo GetFileInfo(const String& fileName)
{
    TFileInfo info;
    info.FileName = fileName;
    if (!FileExists(fileName))
        return info;
    for (TListing listing(fileName, faReadOnly | faArchive); listing.Found(); listing.Next())
    {
        const TSearchRec& entry = listing.Entry();
        if ((entry.Attr & faDirectory) != 0)
            continue;
        info.Date = entry.Time;
        info.DateText = DateTimeToStr(entry.Time);
        info.Size = entry.Size;
        info.SizeText = SizeText(entry.Size);
    }
    return info;
}

int CompareFiles(const String& fileA, const String& fileB)
{
    const bool hasA = FileExists(fileA);
    const bool hasB = FileExists(fileB);
    if (!hasA && !hasB)
        return 5;
    if (!hasA)
        return 3;
    if (!hasB)
        return 4;

    const std::string pathA = ToFileName(fileA);
    const std::string pathB = ToFileName(fileB);
    const auto sizeA = std::filesystem::file_size(pathA);
    const auto sizeB = std::filesystem::file_size(pathB);
    // An empty file cannot be mapped; two of them are equal.
    if (sizeA == 0 && sizeB == 0)
        return 0;
    if (sizeA == 0 || sizeB == 0)
        return 1;
    const boost::iostreams::mapped_file_source viewA(pathA);
    const boost::iostreams::mapped_file_source viewB(pathB);
    if (viewA.size() != viewB.size())
        return 1;
    return std::memcmp(viewA.data(), viewB.data(), viewA.size()) == 0 ? 0 : 2;
}

int ScanFolder(const String& folder, TStrings* list, const String& mask, int kind, bool recursive)
{
    if (list == nullptr)
        return 0;
    const int before = list->Count();
    ScanInto(ExcludeTrailingPathDelimiter(folder), *list, mask, kind, recursive);
    return list->Count() - before;
}

bool IsFolderEmpty(const String& folder)
{
    std::error_code error;
    const std::filesystem::path path(ToFileName(folder));
    if (!std::filesystem::is_directory(path, error))
        return false;
    std::filesystem::directory_iterator it(path, error);
    return !error && it == std::filesystem::directory_iterator();
}
