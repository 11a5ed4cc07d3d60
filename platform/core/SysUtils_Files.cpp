// File and path functions on POSIX calls; names cross the OS boundary through ToFileName and
// FromFileName.

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string Native(const String& name)
{
    return ToFileName(name);
}

// The lookup follows symbolic links, so a link counts as its target and a dangling link fails. st
// holds meaningful data only when the result is true.
bool Stat(const String& name, struct stat& st)
{
    return !name.empty() && ::stat(Native(name).c_str(), &st) == 0;
}

// A result of 0 stands for a time that could not be converted.
TDateTime LocalDateTime(const struct timespec& ts)
{
    struct tm local = {};
    const time_t seconds = ts.tv_sec;
    if (localtime_r(&seconds, &local) == nullptr)
        return 0;
    TDateTime date = 0;
    TDateTime time = 0;
    // tm_year counts from 1900 and tm_mon from 0, so March 2024 arrives as 124 and 2. A leap
    // second arrives as 60 and is held at 59, and nanoseconds are cut to whole milliseconds.
    if (!TryEncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                       static_cast<Word>(local.tm_mday), date) ||
        !TryEncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                       static_cast<Word>(std::min(local.tm_sec, 59)),
                       static_cast<Word>(ts.tv_nsec / 1000000), time))
        return 0;
    return date + time;
}

// A finished list of matches with a read position. TSearchRec holds it through FindHandle, which
// keeps it alive between calls.
struct SearchState
{
    std::vector<TSearchRec> matches;
    size_t next = 0;
};

int TakeNext(TSearchRec& rec)
{
    auto* state = static_cast<SearchState*>(rec.FindHandle.get());
    // A record with no open search is answered like an exhausted one.
    if (state == nullptr || state->next >= state->matches.size())
        return ENOENT;
    TSearchRec& match = state->matches[state->next++];
    // The fields are copied one by one because assigning the whole match would overwrite
    // rec.FindHandle with the match's empty handle and end the search.
    rec.Name = match.Name;
    rec.Size = match.Size;
    rec.Attr = match.Attr;
    rec.Time = match.Time;
    return 0;
}

int AttributesOf(const String& name, const struct stat& st, const std::string& path)
{
    int attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
    if (!name.empty() && name[0] == L'.')
        attr |= faHidden;
    // access asks about the calling process, not the mode bits alone, so a file that only another
    // user may write counts as read-only.
    if (::access(path.c_str(), W_OK) != 0)
        attr |= faReadOnly;
    return attr;
}

// Letters outside A to Z are left as they are, so accented letters match only in the same case.
wchar_t FoldAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
}

bool Match(const wchar_t* name, const wchar_t* mask)
{
    // Iterative wildcard match with one backtrack point for the last '*'.
    const wchar_t* star = nullptr;
    const wchar_t* resume = nullptr;
    while (*name != 0)
    {
        // Tested before the literal comparison, so a '*' in the mask is a wildcard even where the
        // name holds a '*' too.
        if (*mask == L'*')
        {
            star = mask++;
            resume = name;
        }
        else if (*mask != 0 && (*mask == L'?' || FoldAscii(*mask) == FoldAscii(*name)))
        {
            ++mask;
            ++name;
        }
        else if (star != nullptr)
        {
            // On a mismatch the last '*' takes in one more character and the mask restarts behind
            // it. With "*.txt" and "a.b.txt", the first dot fits, 'b' fails against 't', and the
            // retry reaches the second dot.
            mask = star + 1;
            name = ++resume;
        }
        else
            return false;
    }
    while (*mask == L'*')
        ++mask;
    return *mask == 0;
}
} // namespace

// Anything that is not a directory counts, including devices and sockets.
bool FileExists(const String& fileName)
{
    struct stat st = {};
    return Stat(fileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& dirName)
{
    struct stat st = {};
    return Stat(dirName, st) && S_ISDIR(st.st_mode);
}

// Makes one level and fails if the name exists. The process umask reduces the 0777 mode.
bool CreateDir(const String& dirName)
{
    return !dirName.empty() && ::mkdir(Native(dirName).c_str(), 0777) == 0;
}

bool ForceDirectories(const String& dirName)
{
    const String dir = ExcludeTrailingPathDelimiter(dirName);
    if (dir.empty())
        return false;
    if (DirectoryExists(dir))
        return true;
    const String parent = ExtractFileDir(dir);
    // Parents are made first: "a/b/c" recurses to "a/b" and then "a", whose empty parent ends the
    // descent. The comparison with dir stops it at the root, which is its own parent.
    if (parent != dir && !parent.empty() && !ForceDirectories(parent))
        return false;
    // The second test accepts a directory that another process made after the check above.
    return CreateDir(dir) || DirectoryExists(dir);
}

bool RemoveDir(const String& dirName)
{
    return !dirName.empty() && ::rmdir(Native(dirName).c_str()) == 0;
}

bool DeleteFile(const String& fileName)
{
    // A link to a directory is refused because DirectoryExists follows it. For other links unlink
    // removes the link, not its target.
    return !fileName.empty() && !DirectoryExists(fileName) &&
           ::unlink(Native(fileName).c_str()) == 0;
}

bool RenameFile(const String& oldName, const String& newName)
{
    // The platform's rename does not replace an existing target.
    struct stat st = {};
    // POSIX rename would silently replace the target, hence this test. lstat does not follow
    // links, so a dangling link also counts as an existing target.
    if (oldName.empty() || newName.empty() || ::lstat(Native(newName).c_str(), &st) == 0)
        return false;
    return ::rename(Native(oldName).c_str(), Native(newName).c_str()) == 0;
}

bool CopyFile(const String& source, const String& target, bool failIfExists)
{
    std::string bytes;
    // The source is read completely into memory before the target is touched, so a failed read
    // leaves the target as it was.
    if ((failIfExists && FileExists(target)) || !ReadFileBytes(source, bytes))
        return false;
    return WriteFileAtomic(target, bytes);
}

String ExtractFilePath(const String& fileName)
{
    // The position is one-based, with 0 for no match, so it serves directly as a length:
    // "/a/b.txt" gives 3 and "/a/".
    return fileName.substr(0, static_cast<size_t>(LastDelimiter(L"/", fileName)));
}

String ExtractFileDir(const String& fileName)
{
    const int last = LastDelimiter(L"/", fileName);
    if (last <= 1)
        return fileName.substr(0, static_cast<size_t>(last)); // "" or the root "/"
    return fileName.substr(0, static_cast<size_t>(last - 1));
}

String ExtractFileName(const String& fileName)
{
    return fileName.substr(static_cast<size_t>(LastDelimiter(L"/", fileName)));
}

String ExtractFileExt(const String& fileName)
{
    // Searching for '/' as well keeps a dot in a folder name from being taken: in "/a.b/c" the
    // slash is found last and the result is empty.
    const int dot = LastDelimiter(L"./", fileName);
    if (dot > 0 && fileName[static_cast<size_t>(dot - 1)] == L'.')
        return fileName.substr(static_cast<size_t>(dot - 1));
    return String();
}

String ExtractFileDrive(const String& /*fileName*/)
{
    return String();
}

// The extension must bring its own dot: "a.txt" with ".bak" gives "a.bak".
String ChangeFileExt(const String& fileName, const String& extension)
{
    const int dot = LastDelimiter(L"./", fileName);
    if (dot > 0 && fileName[static_cast<size_t>(dot - 1)] == L'.')
        return fileName.substr(0, static_cast<size_t>(dot - 1)) + extension;
    return fileName + extension;
}

String IncludeTrailingPathDelimiter(const String& path)
{
    return (!path.empty() && path.back() == PathDelim) ? path : path + PathDelim;
}

String ExcludeTrailingPathDelimiter(const String& path)
{
    // The size test keeps the root "/" intact.
    if (path.size() > 1 && path.back() == PathDelim)
        return path.substr(0, path.size() - 1);
    return path;
}

String GetCurrentDir()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) != nullptr ? FromFileName(buffer) : String();
}

// Works on the text alone: links are not resolved and the file need not exist.
String ExpandFileName(const String& fileName)
{
    if (fileName.empty())
        return String();
    const String absolute = fileName[0] == PathDelim
                                ? fileName
                                : IncludeTrailingPathDelimiter(GetCurrentDir()) + fileName;
    std::vector<String> parts;
    size_t start = 1;
    while (start <= absolute.size())
    {
        size_t end = absolute.find(PathDelim, start);
        if (end == String::npos)
            end = absolute.size();
        const String part = absolute.substr(start, end - start);
        if (part == L"..")
        {
            // A ".." at the root is dropped, so "/a/../../b" becomes "/b".
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != L".")
            parts.push_back(part);
        start = end + 1;
    }
    String out;
    for (const String& part : parts)
        out += PathDelim + part;
    const bool trailing = absolute.back() == PathDelim && !parts.empty();
    return out.empty() ? String(1, PathDelim) : (trailing ? out + PathDelim : out);
}

bool FileAge(const String& fileName, TDateTime& age)
{
    struct stat st = {};
    if (!Stat(fileName, st) || S_ISDIR(st.st_mode))
        return false;
    age = LocalDateTime(st.st_mtim);
    return true;
}

int64_t FileSize(const String& fileName)
{
    struct stat st = {};
    // The -1 keeps a missing file or a directory apart from an empty file, which gives 0.
    if (!Stat(fileName, st) || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool MatchesMask(const String& name, const String& mask)
{
    return Match(name.c_str(), mask.c_str());
}

// Reads the whole folder at once, so later changes on disk do not show up in FindNext. The result
// is 0 or an errno value.
int FindFirst(const String& path, int attr, TSearchRec& rec)
{
    FindClose(rec);
    const String folder = ExtractFilePath(path);
    const String mask = ExtractFileName(path);
    // The folder keeps its trailing slash, which lets entry names be appended directly below.
    const std::string nativeFolder = Native(folder.empty() ? String(L"./") : folder);
    DIR* dir = ::opendir(nativeFolder.c_str());
    if (dir == nullptr)
        return errno != 0 ? errno : ENOENT;
    auto state = std::make_shared<SearchState>();
    while (const dirent* entry = ::readdir(dir))
    {
        const String name = FromFileName(entry->d_name);
        if (name == L"." || name == L".." || !MatchesMask(name, mask))
            continue;
        const std::string full = nativeFolder + entry->d_name;
        struct stat st = {};
        if (::stat(full.c_str(), &st) != 0)
            continue; // dangling link
        const int attributes = AttributesOf(name, st, full);
        // Directories and hidden entries appear only when attr asks for them; the read-only and
        // archive bits do not filter.
        if (((attributes & faDirectory) && !(attr & faDirectory)) ||
            ((attributes & faHidden) && !(attr & faHidden)))
            continue;
        TSearchRec match;
        match.Name = name;
        match.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
        match.Attr = attributes;
        match.Time = LocalDateTime(st.st_mtim);
        state->matches.push_back(std::move(match));
    }
    ::closedir(dir);
    // readdir promises no order, so sorting makes the sequence repeatable.
    std::sort(state->matches.begin(), state->matches.end(),
              [](const TSearchRec& a, const TSearchRec& b) { return a.Name < b.Name; });
    rec.FindHandle = state;
    return TakeNext(rec);
}

int FindNext(TSearchRec& rec)
{
    return TakeNext(rec);
}

void FindClose(TSearchRec& rec)
{
    rec.FindHandle.reset();
}
