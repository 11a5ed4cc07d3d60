// The program, data and private temporary folders, and exclusive file creation.

#include "platform/core/Folders.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pwd.h>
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

String PrivateTempFolder()
{
    std::lock_guard lock(tempMutex);
    if (!tempFolder.empty() && tempFolderMaker == ::getpid() && DirectoryExists(tempFolder))
        return tempFolder;
    String root = EnvironmentFolder("TMPDIR");
    if (root.empty() || !DirectoryExists(root))
        root = L"/tmp";
    const std::string pattern = ToFileName(IncludeTrailingPathDelimiter(root)) + "vendrix-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (::mkdtemp(path.data()) == nullptr)
        return String();
    [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveAtExit) == 0;
    tempFolder = IncludeTrailingPathDelimiter(FromFileName(path.data()));
    tempFolderMaker = ::getpid();
    return tempFolder;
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
