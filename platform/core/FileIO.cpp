// Whole-file reads and atomic replacing writes.
// Algorithm of WriteFileAtomic: mkstemp a hidden sibling ".name.XXXXXX" in the target's folder
// (so rename stays on one file system), write all bytes, copy the old file's mode, fsync,
// rename over the target. Any failure unlinks the temporary file.

#include "platform/core/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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

namespace
{
std::string TempPatternFor(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

// Closes the descriptor on every way out, keeping the errno of a failed read for the caller.
struct TReadDescriptor
{
    int fd = -1;
    ~TReadDescriptor()
    {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
};

// Reads a file to its end. The buffer starts one byte larger than fstat's size, so a file that
// keeps its size is read straight into it and its end seen without growing; a file that grows
// meanwhile, or one without a size (a pipe), doubles the buffer whenever it is full.
template <class Bytes> bool ReadWholeFile(const String& fileName, Bytes& bytes)
{
    TReadDescriptor file{::open(ToUtf8(fileName).c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    constexpr size_t smallestRoom = 4096;
    const size_t statedSize = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    Bytes out;
    out.resize(std::max(statedSize + 1, smallestRoom));
    size_t done = 0;
    while (true)
    {
        if (done == out.size())
            out.resize(out.size() * 2);
        const ssize_t n = ::read(file.fd, out.data() + done, out.size() - done);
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
} // namespace

bool ReadFileBytes(const String& fileName, std::string& bytes)
{
    return ReadWholeFile(fileName, bytes);
}

bool ReadFileBytes(const String& fileName, TBulkBytes& bytes)
{
    return ReadWholeFile(fileName, bytes);
}

bool WriteFileAtomic(const String& fileName, std::string_view bytes)
{
    const std::string target = ToUtf8(fileName);
    if (target.empty() || target.back() == '/')
        return false;
    std::string pattern = TempPatternFor(target);
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return false;
    struct stat old = {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    const bool ok = WriteAllBytes(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed || ::rename(path.data(), target.c_str()) != 0)
    {
        ::unlink(path.data());
        return false;
    }
    return true;
}
