// The program, data and private temporary folders, and exclusive file creation.

#include "platform/core/Folders.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
String EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? FromFileName(value) : String();
}

String HomeFolder()
{
    String home = EnvironmentFolder("HOME");
    if (!home.empty())
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? FromFileName(entry->pw_dir)
                                                        : String(L"/tmp");
}

std::mutex tempMutex;
String tempFolder;
pid_t tempFolderMaker = 0; // a forked child that exits leaves its parent's folder alone
int tempFolderLock = -1;   // the marker, locked while the folder is ours

constexpr std::string_view kTempPrefix = "vendrix-";
constexpr const char* kOwnerMarker = "owner.lock";

// The marker of a living owner: a file locked for the process's life (the kernel lets go of
// the lock however the process ends). It is locked under another name and then renamed, so a
// cleaner never finds it unlocked while its owner lives.
int LockOwnerMarker(const std::string& folder)
{
    const std::string pending = folder + "/" + kOwnerMarker + ".new";
    const int fd =
        ::open(pending.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::rename(pending.c_str(), (folder + "/" + kOwnerMarker).c_str()) == 0)
        return fd;
    ::close(fd);
    ::unlink(pending.c_str());
    return -1;
}

// A name mkdtemp gives: the prefix and six letters or digits.
bool IsPrivateFolderName(std::string_view name)
{
    if (name.size() != kTempPrefix.size() + 6 || !name.starts_with(kTempPrefix))
        return false;
    for (const char c : name.substr(kTempPrefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Whether the folder entry is a private folder of the owner whose marker nobody holds.
bool IsAbandonedFolder(int rootFd, const char* name, unsigned owner)
{
    struct stat folder = {};
    if (::fstatat(rootFd, name, &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != owner || (folder.st_mode & 07777) != 0700)
        return false;
    const int folderFd = ::openat(rootFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    const int marker = ::openat(folderFd, kOwnerMarker, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folderFd);
    if (marker < 0)
        return false;
    struct stat st = {};
    const bool abandoned = ::fstat(marker, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == owner &&
                           ::flock(marker, LOCK_EX | LOCK_NB) == 0;
    ::close(marker);
    return abandoned;
}

void RemoveAtExit()
{
    RemovePrivateTempFolder();
}
} // namespace

bool InPrivateTempFolder(const String& path)
{
    std::lock_guard lock(tempMutex);
    return !tempFolder.empty() && tempFolderMaker == ::getpid() && path.starts_with(tempFolder);
}

void RemovePrivateTempFolder()
{
    std::lock_guard lock(tempMutex);
    if (tempFolder.empty() || tempFolderMaker != ::getpid())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(ToFileName(tempFolder), ignored);
    tempFolder.clear();
    if (tempFolderLock >= 0)
        ::close(tempFolderLock);
    tempFolderLock = -1;
}

String ProgramPathFromLink(const std::string& target)
{
    constexpr std::string_view deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted))
        return FromFileName(target.substr(0, target.size() - deleted.size()));
    return FromFileName(target);
}

String ProgramFilePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? ProgramPathFromLink(std::string(buffer, static_cast<size_t>(n))) : String();
}

String ProgramFolder()
{
    return ExtractFilePath(ProgramFilePath());
}

String UserHomeFolder()
{
    return IncludeTrailingPathDelimiter(HomeFolder());
}

String DataFolderRoot()
{
    const String xdg = EnvironmentFolder("XDG_DATA_HOME");
    if (!xdg.empty())
        return IncludeTrailingPathDelimiter(xdg);
    return IncludeTrailingPathDelimiter(HomeFolder()) + L".local/share/";
}

String TempFolderRoot()
{
    const String root = EnvironmentFolder("TMPDIR");
    return IncludeTrailingPathDelimiter(root.empty() || !DirectoryExists(root) ? L"/tmp" : root);
}

String PrivateTempFolder()
{
    std::lock_guard lock(tempMutex);
    if (!tempFolder.empty() && tempFolderMaker == ::getpid() && DirectoryExists(tempFolder))
        return tempFolder;
    const std::string pattern = ToFileName(TempFolderRoot()) + std::string(kTempPrefix) + "XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (::mkdtemp(path.data()) == nullptr)
        return String();
    [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveAtExit) == 0;
    // A forked child's copy of its parent's marker is no marker of its own.
    if (tempFolderLock >= 0 && tempFolderMaker != ::getpid())
        ::close(tempFolderLock);
    // Without a marker the folder is never taken for abandoned; it still goes at exit.
    tempFolderLock = LockOwnerMarker(path.data());
    tempFolder = IncludeTrailingPathDelimiter(FromFileName(path.data()));
    tempFolderMaker = ::getpid();
    return tempFolder;
}

int RemoveAbandonedTempFolders(const String& root, unsigned owner)
{
    const std::string base = ToFileName(IncludeTrailingPathDelimiter(root));
    DIR* folder = ::opendir(base.c_str());
    if (folder == nullptr)
        return 0;
    std::vector<std::string> abandoned;
    while (const dirent* entry = ::readdir(folder))
        if (IsPrivateFolderName(entry->d_name) &&
            IsAbandonedFolder(::dirfd(folder), entry->d_name, owner))
            abandoned.emplace_back(entry->d_name);
    ::closedir(folder);
    int removed = 0;
    for (const std::string& name : abandoned)
    {
        // remove_all takes links themselves, never what they point at.
        std::error_code error;
        std::filesystem::remove_all(base + name, error);
        removed += error ? 0 : 1;
    }
    return removed;
}

int CreateFileExclusive(const String& fileName)
{
    return ::open(ToFileName(fileName).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool WriteNewFile(const String& fileName, std::string_view bytes)
{
    const int fd = CreateFileExclusive(fileName);
    if (fd < 0)
        return false;
    const bool written = WriteAllBytes(fd, bytes);
    const bool ok = (::close(fd) == 0) && written;
    if (!ok)
        ::unlink(ToFileName(fileName).c_str());
    return ok;
}
