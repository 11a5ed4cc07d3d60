// Whole-file reads and atomic replacing writes.
// Algorithm of WriteFileAtomic: follow a link to its file, mkstemp a hidden sibling
// ".name.XXXXXX" in that file's folder (so rename stays on one file system), write all bytes,
// give it the old file's mode and owner (a new file: 0666 less the umask), fsync, rename over
// the target, fsync the folder. Any failure unlinks the temporary file.

#include "platform/core/FileIO.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

bool WriteAllBytes(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

String FileFaultText(int error)
{
    switch (error)
    {
    case EISDIR:
        return L"It is a folder, not a file.";
    case EINVAL:
        return L"It is not a regular file (a pipe, a device or a socket).";
    case 0:
        return L"The file could not be read.";
    default:
        return FromUtf8(std::strerror(error));
    }
}

namespace
{
// Closes the descriptor on every way out, keeping errno for the caller.
struct TDescriptor
{
    int fd = -1;
    ~TDescriptor()
    {
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        errno = saved;
    }
};

// Opens without waiting (a FIFO's open would block until a writer comes) and refuses anything
// that is not a regular file before a byte is read.
template <class Bytes> bool ReadWholeFile(const String& fileName, Bytes& bytes)
{
    TDescriptor file{::open(ToFileName(fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(file.fd, &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
    {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const auto size = static_cast<size_t>(st.st_size);
    Bytes out = GuardAllocation(L"Reading \"" + fileName + L"\"",
                                [&]
                                {
                                    Bytes room;
                                    room.resize(size);
                                    return room;
                                });
    size_t done = 0;
    while (done < size) // bytes appended meanwhile are not read: the size bounds the read
    {
        const ssize_t n = ::read(file.fd, out.data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    bytes = std::move(out);
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of links ends at (the path itself when it is no link); a dangling link
// gives the path the link names, so the write creates that file.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat st = {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), target.data(), PATH_MAX);
        if (n <= 0)
            return path;
        const std::string next(target.data(), static_cast<size_t>(n));
        path = next.front() == '/' ? next : FolderOf(path) + next;
    }
    return path;
}

// The process's umask, read without changing it (umask(2) can only read by setting).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    return 022;
}

// True for a name mkstemp makes from ".name.XXXXXX".
bool IsOurTemporary(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0;
}

// Removes temporaries of the target's name that a killed writer left: ours (same owner), and
// old enough that no running writer can still be filling them.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    constexpr time_t StaleSeconds = 15 * 60;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir))
    {
        if (!IsOurTemporary(entry->d_name, name))
            continue;
        struct stat st = {};
        const std::string path = folder + entry->d_name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_mtime + StaleSeconds < now)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

bool SyncFolder(const std::string& folder)
{
    TDescriptor dir{
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // Some file systems cannot sync a folder (EINVAL); the rename stands there all the same.
    return dir.fd >= 0 && (::fsync(dir.fd) == 0 || errno == EINVAL);
}

// Gives the temporary file the mode and owner the target has, or a new file's mode.
bool TakeOverAttributes(int fd, const std::string& target)
{
    struct stat old = {};
    if (::stat(target.c_str(), &old) != 0)
        return ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        return false; // someone else's file keeps its mode; the owner becomes ours
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}
} // namespace

bool ReadFileBytes(const String& fileName, std::string& bytes)
{
    return ReadWholeFile(fileName, bytes);
}

bool ReadFileBytes(const String& fileName, TBulkBytes& bytes)
{
    return ReadWholeFile(fileName, bytes);
}

TAtomicFile::~TAtomicFile()
{
    const int saved = errno;
    Abandon();
    errno = saved;
}

void TAtomicFile::Abandon()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool TAtomicFile::Open(const String& fileName)
{
    Abandon();
    const std::string given = ToFileName(fileName);
    if (given.empty() || given.back() == '/')
    {
        errno = EISDIR;
        return false;
    }
    target_ = FollowLinks(given);
    const std::string folder = FolderOf(target_), name = NameOf(target_);
    RemoveStaleTemporaries(folder, name);
    std::string path = folder + "." + name + ".XXXXXX";
    fd_ = ::mkstemp(path.data());
    if (fd_ >= 0)
    {
        temporary_ = path;
        return true;
    }
    // The folder refuses new files but the file may be writable: rewrite it where it is.
    const bool folderRefuses = errno == EACCES || errno == EPERM;
    if (folderRefuses && ::access(target_.c_str(), W_OK) == 0)
        fd_ = ::open(target_.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    return fd_ >= 0;
}

bool TAtomicFile::Commit()
{
    if (fd_ < 0)
    {
        errno = EBADF;
        return false;
    }
    if (temporary_.empty())
        return ::fsync(fd_) == 0 && ::close(std::exchange(fd_, -1)) == 0;
    const bool written = TakeOverAttributes(fd_, target_) && ::fsync(fd_) == 0;
    const bool closed = ::close(std::exchange(fd_, -1)) == 0;
    if (!written || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0)
    {
        const int saved = errno;
        Abandon();
        errno = saved;
        return false;
    }
    temporary_.clear();
    return SyncFolder(FolderOf(target_));
}

bool WriteFileAtomic(const String& fileName, std::string_view bytes)
{
    TAtomicFile file;
    return file.Open(fileName) && WriteAllBytes(file.Descriptor(), bytes) && file.Commit();
}

void SaveFileAtomic(const String& fileName, std::string_view bytes)
{
    if (!WriteFileAtomic(fileName, bytes))
    {
        const int error = errno;
        throw EFCreateError(L"Cannot create file \"" + fileName + L"\". " + FileFaultText(error));
    }
}
