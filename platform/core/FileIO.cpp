// Whole-file reads and atomic replacing writes.
// Algorithm of WriteFileAtomic: follow a link to its file, mkstemp a hidden sibling
// ".name.XXXXXX" in that file's folder (so rename stays on one file system), write all bytes,
// give it the old file's mode and owner (a new file: 0666 less the umask), fsync, rename over
// the target, fsync the folder. Any failure unlinks the temporary file.
// Where the folder takes no new file, the bytes are gathered in a memory file and copied over
// the target at Commit, after its whole new size has been reserved on disk.

#include "platform/core/FileIO.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileJournal.h"
#include "platform/core/FileSupport.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

bool IsEmptyTextFile(int file, off_t size)
{
    if (size == 0)
        return true;
    std::string head(Utf8ByteOrderMark.size(), '\0');
    return file >= 0 && size == static_cast<off_t>(head.size()) &&
           ReadAt(file, head.data(), head.size(), 0) == size && head == Utf8ByteOrderMark;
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
// Refuses anything that is not a regular file before a byte is read, and one larger than
// maxBytes.
template <class Bytes>
bool ReadWholeFile(const String& fileName, Bytes& bytes, size_t maxBytes, int64_t* sizeWhenOpened)
{
    // A rewrite another program still runs is no file to read yet.
    if (!FileJournal::RecoverFile(ToFileName(fileName)))
        return false;
    TDescriptor file{OpenRegularFile(fileName, O_RDONLY)};
    if (file.fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(file.fd, &st) != 0)
        return false;
    if (sizeWhenOpened != nullptr)
        *sizeWhenOpened = st.st_size;
    if (static_cast<uint64_t>(st.st_size) > maxBytes)
    {
        errno = EFBIG;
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

// A refusal to give our own temporary file a mode or owner that only says the file system
// keeps none (FAT through FUSE has no such call) or not this one (FAT holds a write bit at
// most); the file then has the file system's. EPERM of an owner: someone else's file keeps
// its mode, the owner becomes ours.
bool KeepsNoSuchAttribute(int error)
{
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP;
}

// Gives the temporary file the mode and owner the target has, or a new file's mode.
bool TakeOverAttributes(int fd, const std::string& target)
{
    struct stat old = {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && OwnerCall(fd, old.st_uid, old.st_gid) != 0 && !KeepsNoSuchAttribute(errno))
        return false;
    const mode_t mode = replacing ? old.st_mode & 07777 : 0666 & ~CurrentUmask();
    return ModeCall(fd, mode) == 0 || KeepsNoSuchAttribute(errno);
}

int NotRegularFileError(mode_t mode)
{
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

// No write bit at all is the read-only attribute, which holds for the superuser too; rename
// would replace such a file without asking, so it is refused before anything is written, with
// EACCES, or EROFS where the file system is read-only (the reason a new file there gets).
// A pipe, socket, device or folder at the name is another program's, refused as reading it is.
bool RefusesWriting(const std::string& path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode))
    {
        errno = NotRegularFileError(st.st_mode);
        return true;
    }
    if (IsReadOnlyMode(st.st_mode))
    {
        errno = EACCES;
        return true;
    }
    return ::access(path.c_str(), W_OK) != 0;
}

} // namespace

int OpenRegularFile(const String& fileName, int flags, mode_t mode)
{
    TDescriptor file{::open(ToFileName(fileName).c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode)};
    if (file.fd < 0)
    {
        if (errno == ENXIO) // a FIFO opened for writing that no one reads
            errno = EINVAL;
        return -1;
    }
    struct stat st = {};
    if (::fstat(file.fd, &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode))
    {
        errno = NotRegularFileError(st.st_mode);
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0 &&
        ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return -1;
    return file.Release();
}

bool IsReadOnlyMode(mode_t mode)
{
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool ReadFileBytes(const String& fileName, std::string& bytes, size_t maxBytes,
                   int64_t* sizeWhenOpened)
{
    return ReadWholeFile(fileName, bytes, maxBytes, sizeWhenOpened);
}

bool ReadFileBytes(const String& fileName, TBulkBytes& bytes)
{
    return ReadWholeFile(fileName, bytes, SIZE_MAX, nullptr);
}

bool ReadFileTail(const String& fileName, size_t count, uint64_t maxSize, std::string& tail,
                  uint64_t& size)
{
    if (!FileJournal::RecoverFile(ToFileName(fileName)))
        return false;
    TDescriptor file{OpenRegularFile(fileName, O_RDONLY)};
    struct stat st = {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    tail.resize(size > maxSize ? 0 : static_cast<size_t>(std::min<uint64_t>(size, count)));
    const off_t from = st.st_size - static_cast<off_t>(tail.size());
    for (size_t got = 0; got < tail.size();)
    {
        const ssize_t n =
            ReadAt(file.fd, tail.data() + got, tail.size() - got, from + static_cast<off_t>(got));
        if (n < 0)
            return false;
        if (n == 0) // cut shorter meanwhile: what was read is all there is
            tail.resize(got);
        got += static_cast<size_t>(n);
    }
    return true;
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
    if (inPlace_ >= 0)
        ::close(std::exchange(inPlace_, -1));
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool TAtomicFile::Open(const String& fileName, int heldTarget)
{
    Abandon();
    const std::string given = ToFileName(fileName);
    if (given.empty() || given.back() == '/')
    {
        errno = EISDIR;
        return false;
    }
    target_ = FollowLinks(given);
    if (RefusesWriting(target_))
        return false;
    // The lock of a held target is the caller's, which a lock of our own would wait for; taken
    // again through its descriptor, it tells whether the file system keeps it.
    const bool locked = heldTarget >= 0 && Lock(heldTarget, false) == TLock::Held;
    if (!FileJournal::RecoverFile(target_, locked))
        return false; // another program's change of the file still runs
    const std::string folder = FolderOf(target_), name = NameOf(target_);
    RemoveStaleTemporaries(folder, name);
    // Held until the rename: a temporary nobody holds is a killed writer's leftover.
    fd_ = MakeLockedTemporary(folder + "." + name + ".XXXXXX", temporary_);
    if (fd_ >= 0)
        return true;
    temporary_.clear();
    // The folder refuses new files but the file may be writable: gather the bytes in memory
    // and rewrite the file where it is at Commit; until then it stays as it was.
    const int refused = errno;
    if ((refused != EACCES && refused != EPERM) || ::access(target_.c_str(), W_OK) != 0 ||
        FileJournal::RecoveryFolder().empty())
    {
        errno = refused;
        return false;
    }
    inPlace_ = heldTarget >= 0 ? ::fcntl(heldTarget, F_DUPFD_CLOEXEC, 0)
                               : OpenRegularFile(FromFileName(target_), O_RDWR | O_NOFOLLOW);
    if (inPlace_ >= 0)
        fd_ = ::memfd_create("vx-in-place", MFD_CLOEXEC);
    if (fd_ < 0)
    {
        const int saved = errno;
        Abandon();
        errno = saved;
    }
    return fd_ >= 0;
}

// The old bytes go to a journal in the recovery folder first, so a kill or an I/O error
// during the copy leaves a file that the next read or write puts back. The space of the whole
// new size is then reserved before the first old byte is overwritten, so a full disk refuses
// the save and leaves the old file as it was (a file system that allocates anew on every write,
// copy on write, may still run out of space; the journal then restores the file).
bool TAtomicFile::CommitInPlace()
{
    struct stat now = {}, old = {};
    // The file's lock keeps a second rewrite (or append) out until this one is synced; the
    // journal, held as long, keeps other programs' recoveries from taking it for a cut one.
    const std::string known = FileJournal::KnownName(target_);
    FileJournal::TRewriteJournal journal;
    // Where the file system keeps no locks, the rewrite goes on without.
    const TLock lock = LockWithin(inPlace_);
    bool done = lock != TLock::Refused && FileJournal::Recover(known, lock == TLock::Held) &&
                ::fstat(fd_, &now) == 0 && ::fstat(inPlace_, &old) == 0 &&
                journal.Write(known, inPlace_, fd_);
    if (done)
    {
        done = ReserveSpace(inPlace_, now.st_size, old.st_size) &&
               CopyRange(fd_, 0, inPlace_, 0, now.st_size) &&
               (now.st_size >= old.st_size || ::ftruncate(inPlace_, now.st_size) == 0) &&
               ::fsync(inPlace_) == 0;
        const int saved = errno;
        // Where the copy failed half-way, the journal puts the old bytes back now.
        if (done || journal.PutBack(inPlace_))
            journal.Remove();
        errno = saved;
    }
    const int saved = errno;
    ::close(std::exchange(fd_, -1));
    const bool closed = ::close(std::exchange(inPlace_, -1)) == 0;
    if (!done || closed)
        errno = saved; // else the failed close tells why
    return done && closed;
}

bool TAtomicFile::Commit(bool replacing)
{
    if (fd_ < 0)
    {
        errno = EBADF;
        return false;
    }
    if (inPlace_ >= 0 && !replacing)
    {
        errno = EEXIST; // a rewrite in place has a file to rewrite
        return false;
    }
    if (inPlace_ >= 0)
        return CommitInPlace();
    // The descriptor, and with it the lock, stays until the rename is done.
    if (!TakeOverAttributes(fd_, target_) || ::fsync(fd_) != 0 ||
        !(replacing ? ::rename(temporary_.c_str(), target_.c_str()) == 0
                    : PlaceWithoutReplacing(temporary_, target_)))
    {
        const int saved = errno;
        Abandon();
        errno = saved;
        return false;
    }
    temporary_.clear();
    const bool closed = ::close(std::exchange(fd_, -1)) == 0;
    return closed && SyncFolder(FolderOf(target_));
}

String RewriteRecoveryFolder()
{
    return ExcludeTrailingPathDelimiter(FromFileName(FileJournal::RecoveryFolder()));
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
