// KvUtil file names: data folder, temporary names, relative paths, write test, line appends.
// Temporary names follow prefix_P<pid>_<n><ext>; n is a process-wide sequence that grows with
// every name tried and is never reset. Inside the private temporary folder a name is claimed by
// creating the file exclusively, so a name handed out is never handed out again, also not to
// another process; elsewhere only the existence of an entry is tested.

#include "support/KvUtil_Files.h"

#include "platform/core/FileIO.h"
#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Longest folder + prefix + extension before the prefix is cut.
constexpr size_t kMaxNameBase = 220;
// A bound for the search, far beyond any real number of leftover files.
constexpr int kMaxNameAttempts = 1000000;

int32_t tempFileSequence = 0;

int32_t NextSequenceNumber()
{
    const int32_t current = tempFileSequence;
    tempFileSequence = static_cast<int32_t>(static_cast<uint32_t>(tempFileSequence) + 1u);
    return current;
}

bool IsAbsolute(const String& name)
{
    return !name.empty() && name.front() == PathDelim;
}

bool EntryExists(const String& path)
{
    struct stat st
    {
    };
    return ::lstat(ToFileName(path).c_str(), &st) == 0;
}

String NormalizedExtension(const String& extension)
{
    String ext = extension;
    if (!ext.empty() && ext.front() != L'.')
        ext.insert(ext.begin(), L'.');
    return Trim(ext);
}

// The fixed part of every candidate: folder/prefix_P<pid>_
String CandidateBase(const String& folder, const String& prefix, const String& extension)
{
    const String dir = IncludeTrailingPathDelimiter(folder);
    String cutPrefix = prefix;
    const size_t fixed = dir.size() + extension.size();
    if (fixed + cutPrefix.size() > kMaxNameBase)
        cutPrefix.resize(fixed < kMaxNameBase ? kMaxNameBase - fixed : 0);
    return dir + cutPrefix + L"_P" + IntToStr(static_cast<int64_t>(::getpid())) + L"_";
}

// Tries candidates until one is free; with claim the free one is created exclusively.
String NextFreeName(const String& folder, const String& prefix, const String& extension, bool claim)
{
    const String ext = NormalizedExtension(extension);
    const String base = CandidateBase(folder, prefix, ext);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt)
    {
        const String name = base + IntToStr(NextSequenceNumber()) + ext;
        if (!claim)
        {
            if (!EntryExists(name))
                return name;
            continue;
        }
        const int fd = CreateFileExclusive(name);
        if (fd >= 0)
        {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return String();
    }
    return String();
}

bool IsReadOnlyFile(const String& fileName)
{
    struct stat st
    {
    };
    const std::string path = ToFileName(fileName);
    if (::stat(path.c_str(), &st) != 0)
        return true;
    return IsReadOnlyMode(st.st_mode) || ::access(path.c_str(), W_OK) != 0;
}

// Creates the probe exclusively so that only a file made here is removed again.
bool ProbeNewFile(const String& fileName)
{
    const int fd = CreateFileExclusive(fileName);
    if (fd < 0)
        return errno == EEXIST && FileExists(fileName) && !IsReadOnlyFile(fileName);
    FILE* stream = ::fdopen(fd, "a");
    if (stream == nullptr)
    {
        ::close(fd);
        ::unlink(ToFileName(fileName).c_str());
        return false;
    }
    const bool written = WriteTextLine(stream, L"KvUtilTestWritable");
    const bool closed = std::fclose(stream) == 0;
    ::unlink(ToFileName(fileName).c_str());
    return written && closed;
}
} // namespace

String GetSpecialFolder(int csidl)
{
    switch (csidl)
    {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
    {
        const String root = DataFolderRoot();
        return root.empty() ? String(1, PathDelim) : IncludeTrailingPathDelimiter(root);
    }
    default:
        return String(1, PathDelim);
    }
}

String GetDataFolder()
{
    const String root = GetSpecialFolder(CSIDL_COMMON_APPDATA);
    // Without a data root the folder would land at the file system's root: refuse instead.
    if (root.size() <= 1)
        return String();
    const String programName = ChangeFileExt(ExtractFileName(GetProgramFileName()), String());
    const String folder = IncludeTrailingPathDelimiter(root + L"Kelvane" + PathDelim + programName);
    return ForceDirectories(folder) ? folder : String();
}

String GetProgramFileName()
{
    return ProgramFilePath();
}

String GetTempFolder()
{
    const String folder = PrivateTempFolder();
    return folder.empty() ? String() : IncludeTrailingPathDelimiter(folder);
}

String GetUniqueTempFileName(const String& prefix, const String& extension)
{
    const String folder = GetTempFolder();
    if (folder.empty())
        return String();
    return NextFreeName(folder, prefix, extension, true);
}

String GetUniqueFileName(const String& folder, const String& prefix, const String& extension)
{
    return NextFreeName(folder, prefix, extension, false);
}

String GetUniqueFileNameLike(const String& fileName)
{
    const int split = LastDelimiter(String(1, PathDelim) + DriveDelim, fileName);
    const String folder = Copy(fileName, 1, split);
    const String name = Copy(fileName, split + 1, static_cast<int>(fileName.size()));
    const String extension = ExtractFileExt(name);
    return GetUniqueFileName(folder, ChangeFileExt(name, String()), extension);
}

int32_t TempFileSequenceValue()
{
    return tempFileSequence;
}

String MakeFilePath(const String& fileName, const String& folder)
{
    const String name = Trim(fileName);
    if (name.empty() || IsAbsolute(name))
        return name;
    // An empty folder (a data folder that could not be made) leaves the name relative to the
    // current folder rather than placing it at the file system's root.
    if (folder.empty())
        return ExpandFileName(name);
    return ExpandFileName(IncludeTrailingPathDelimiter(folder) + name);
}

String GetDataFilePath(const String& fileName)
{
    return MakeFilePath(fileName, GetDataFolder());
}

String MakeFolderPath(const String& name, const String& folder)
{
    const String trimmed = Trim(name);
    if (trimmed.empty())
        return String();
    if (IsAbsolute(trimmed))
        return IncludeTrailingPathDelimiter(trimmed);
    return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(folder) + trimmed);
}

String GetProgramFilePath(const String& name)
{
    return MakeFilePath(name, ExtractFilePath(GetProgramFileName()));
}

String GetProgramFolderPath(const String& name)
{
    return MakeFolderPath(name, ExtractFilePath(GetProgramFileName()));
}

String GetDataFolderPath(const String& name)
{
    return MakeFolderPath(name, GetDataFolder());
}

bool IsFileWritable(const String& fileName)
{
    if (!DirectoryExists(ExtractFilePath(fileName)))
        return false;
    if (FileExists(fileName))
        return !IsReadOnlyFile(fileName);
    if (EntryExists(fileName)) // a folder, or a link to nothing
        return false;
    return ProbeNewFile(fileName);
}

bool AppendLineToFile(const String& fileName, const String& text)
{
    if (fileName.empty())
        return false;
    FILE* stream = OpenTextFileForAppend(fileName);
    if (stream == nullptr)
        return false;
    const bool written = WriteTextLine(stream, text);
    return std::fclose(stream) == 0 && written;
}

FILE* OpenTextFileForAppend(const String& fileName)
{
    const int fd = OpenRegularFile(fileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
    if (fd < 0)
        return nullptr;
    FILE* stream = ::fdopen(fd, "a");
    if (stream == nullptr)
        ::close(fd);
    return stream;
}

bool WriteTextLine(FILE* stream, const String& text)
{
    if (stream == nullptr)
        return false;
    const std::string line = ToUtf8(text) + '\n';
    return std::fwrite(line.data(), 1, line.size(), stream) == line.size() &&
           std::fflush(stream) == 0;
}
