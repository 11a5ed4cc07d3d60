// The system calls under the file module.

#include "platform/core/FileSupport.h"

#include "platform/core/WaitObserver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// Wraps the Linux file calls a save needs: telling files apart, following links, reserving space,
// copying and comparing ranges, locking, and putting a finished file at its name.
// MakeLockedTemporary hands out a file that is already locked where the file system allows it, and
// that lock keeps RemoveStaleTemporaries away, so the descriptor has to stay open until the
// rename. PlaceWithoutReplacing tries a rename, then a link, then a locked placeholder. Failures
// reach the caller through errno, so cleanup on the way out must not disturb it.
void TDescriptor::Close()
{
    const int saved = errno;
    // The member becomes -1 before the close, so an explicit Close followed by the destructor
    // cannot close a number the system has since given to another file.
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
    errno = saved;
}

// Hands ownership to the caller, who must close the descriptor; the destructor then finds -1 and
// does nothing.
int TDescriptor::Release()
{
    return std::exchange(fd, -1);
}

namespace
{
uint64_t FileSystemId(const struct statfs& fs)
{
    uint64_t id = 0;
    // The fields of f_fsid have no portable names, so its bytes are copied whole; the assertion
    // stops the build where the sizes differ.
    static_assert(sizeof fs.f_fsid == sizeof id);
    std::memcpy(&id, &fs.f_fsid, sizeof id);
    return id;
}

bool BothKeepGenerations(const TFileIdentity& one, const TFileIdentity& other)
{
    return one.generation != 0 && other.generation != 0;
}

bool BothKeepBirthTimes(const TFileIdentity& one, const TFileIdentity& other)
{
    // Either part being nonzero counts as kept, so a birth within second 0 of the epoch still
    // counts if it has nanoseconds.
    return (one.bornSeconds != 0 || one.bornNanoseconds != 0) &&
           (other.bornSeconds != 0 || other.bornNanoseconds != 0);
}
} // namespace

bool IdentityOf(int fd, TFileIdentity& identity)
{
    struct statx st = {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself. Only this call can fail
    // the function; the later ones just leave their field zero.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return false;
    // The major number fills the upper half: device 8:1 becomes 0x800000001. This is not the
    // encoding of st_dev, so the two must not be compared.
    identity.device = (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    identity.inode = st.stx_ino;
    const bool born = (st.stx_mask & STATX_BTIME) != 0;
    identity.bornSeconds = born ? st.stx_btime.tv_sec : 0;
    identity.bornNanoseconds = born ? st.stx_btime.tv_nsec : 0;
    struct statfs fs = {};
    identity.fileSystem = ::fstatfs(fd, &fs) == 0 ? FileSystemId(fs) : 0;
    int generation = 0;
    // The cast through uint32_t keeps a negative int from spreading its sign over 64 bits: -1 is
    // stored as 4294967295.
    identity.generation =
        ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0 ? static_cast<uint32_t>(generation) : 0;
    return true;
}

bool TFileIdentity::IsOnFileSystemOf(const TFileIdentity& other) const
{
    // Two unknown ids are both zero and would otherwise match.
    return device == other.device || (fileSystem != 0 && fileSystem == other.fileSystem);
}

bool TFileIdentity::IsSameFile(const TFileIdentity& other) const
{
    // Without generations on both sides the answer is false even if nothing differs. IsOtherFile
    // may be false for the same pair, so a caller must treat "neither" as undecided.
    return BothKeepGenerations(*this, other) && !IsOtherFile(other);
}

bool TFileIdentity::IsOtherFile(const TFileIdentity& other) const
{
    const bool otherBirth =
        BothKeepBirthTimes(*this, other) &&
        (bornSeconds != other.bornSeconds || bornNanoseconds != other.bornNanoseconds);
    // Inode 12 with generation 7 against inode 12 with generation 9 is another file; inodes 12 and
    // 13 with a generation missing decide nothing here.
    const bool otherInode = BothKeepGenerations(*this, other) &&
                            (inode != other.inode || generation != other.generation);
    return otherBirth || otherInode;
}

std::string FolderOf(const std::string& path)
{
    // "/a/b" gives "/a/", "/b" gives "/" and "b" gives nothing, so folder plus name always
    // rebuilds the path.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FollowLinks(std::string path)
{
    // The bound ends a circle of links; the path reached by then is returned.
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
        // A relative target counts from the link's own folder: "/a/link" naming "b/c" leads to
        // "/a/b/c".
        path = next.front() == '/' ? next : FolderOf(path) + next;
    }
    return path;
}

mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The value is octal, so "0022" is read as 18; 022 is assumed where the line cannot be found.
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    return 022;
}

bool SyncFolder(const std::string& folder)
{
    TDescriptor dir{
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    // Some file systems cannot sync a folder (EINVAL); the rename stands there all the same.
    return dir.fd >= 0 && (::fsync(dir.fd) == 0 || errno == EINVAL);
}

bool NamesFile(const std::string& path, int fd)
{
    // lstat looks at the name itself, so a link put there does not pass for the file it points at.
    struct stat opened = {}, named = {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

namespace
{
int RenameWithoutReplacing(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Our savers that meet the empty file wait for its lock, then find the renamed one at the name;
// one that took the lock first finds the file changed since its look at it.
bool ReplaceOwnPlaceholder(const std::string& from, const std::string& to)
{
    // O_EXCL makes this fail if anything has the name, so the rename below replaces only a file
    // made here.
    TDescriptor placeholder{
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (placeholder.fd < 0)
        return false;
    static_cast<void>(Lock(placeholder.fd, false));
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int error = errno;
    // The name is checked again so that a file someone else has put there is not deleted.
    if (NamesFile(to, placeholder.fd))
        ::unlink(to.c_str());
    errno = error;
    return false;
}
} // namespace

bool PlaceWithoutReplacing(const std::string& from, const std::string& to)
{
    if (RenameWithoutReplacingCall(from.c_str(), to.c_str()) == 0)
        return true;
    // Only these two errors mean the call is unsupported; others, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename so (NFS) can still link, which never replaces either.
    if (LinkCall(from.c_str(), to.c_str()) != 0)
        return (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) &&
               ReplaceOwnPlaceholder(from, to);
    ::unlink(from.c_str()); // a name left over goes with the next removal of leftovers
    return true;
}

bool ReserveSpace(int fd, off_t size, off_t oldSize)
{
    // posix_fallocate rejects a length of zero.
    if (size == 0)
        return true;
    const int error = ::posix_fallocate(fd, 0, size);
    if (error == 0)
        return true;
    // The attempt may have grown the file; cutting it back fails only where nothing was added.
    const int cut = ::ftruncate(fd, oldSize);
    static_cast<void>(cut);
    // posix_fallocate returns its error instead of setting errno, and ftruncate may have changed
    // errno since.
    errno = error;
    return false;
}

namespace
{
constexpr size_t CopyPiece = 1 << 16;
} // namespace

ssize_t ReadAt(int fd, char* buffer, size_t size, off_t offset)
{
    for (;;)
    {
        const ssize_t n = ::pread(fd, buffer, size, offset);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool CopyRange(int from, off_t fromOffset, int to, off_t toOffset, off_t size)
{
    std::vector<char> buffer(CopyPiece);
    // 100000 bytes go as pieces of 65536 and 34464; a short read only makes for more rounds.
    for (off_t done = 0; done < size;)
    {
        const ssize_t n =
            ReadAt(from, buffer.data(),
                   static_cast<size_t>(std::min<off_t>(size - done, CopyPiece)), fromOffset + done);
        if (n <= 0)
        {
            // Reading at the end of a file sets no errno, so the caller would see a stale one.
            if (n == 0)
                errno = EIO;
            return false;
        }
        for (ssize_t written = 0; written < n;)
        {
            const ssize_t w = ::pwrite(to, buffer.data() + written,
                                       static_cast<size_t>(n - written), toOffset + done + written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            written += w;
        }
        done += n;
    }
    return true;
}

bool ReadSameBytes(int one, off_t oneOffset, int other, off_t otherOffset, off_t size, bool& same)
{
    std::vector<char> mine(CopyPiece), theirs(CopyPiece);
    same = false;
    for (off_t done = 0; done < size;)
    {
        const auto piece = static_cast<size_t>(std::min<off_t>(size - done, CopyPiece));
        const ssize_t a = ReadAt(one, mine.data(), piece, oneOffset + done);
        const ssize_t b = ReadAt(other, theirs.data(), piece, otherOffset + done);
        if (a < 0 || b < 0)
            return false;
        // Two files that both end early are unequal too. The result is true because reading
        // worked; the answer is in same.
        if (a != b || a == 0 || std::memcmp(mine.data(), theirs.data(), static_cast<size_t>(a)))
            return true;
        done += a;
    }
    same = true;
    return true;
}

TLockCall LockCall = ::flock;
TModeCall ModeCall = ::fchmod;
TOwnerCall OwnerCall = ::fchown;
TNamingCall RenameWithoutReplacingCall = RenameWithoutReplacing;
TNamingCall LinkCall = ::link;

namespace
{
// One try: NotKept where the file system takes no lock at all.
TLock TryLock(int fd)
{
    if (LockCall(fd, LOCK_EX | LOCK_NB) == 0)
        return TLock::Held;
    return errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS ? TLock::NotKept
                                                                     : TLock::Refused;
}
} // namespace

TLock Lock(int fd, bool wait)
{
    return wait ? LockWithin(fd) : TryLock(fd);
}

TLock LockWithin(int fd)
{
    using namespace std::chrono;
    // The steady clock is unmoved by changes to the system time.
    const auto deadline = steady_clock::now() + milliseconds(LockWaitMilliseconds);
    auto pause = milliseconds(1);
    TObservedWait wait;
    for (;;)
    {
        // Only a lock held elsewhere or an interrupted call is tried again.
        if (const TLock lock = TryLock(fd);
            lock != TLock::Refused || (errno != EWOULDBLOCK && errno != EINTR))
            return lock;
        const auto now = steady_clock::now();
        if (now >= deadline)
        {
            // The last try may have ended with EINTR, which would not read as a lock still held.
            errno = EWOULDBLOCK;
            return TLock::Refused;
        }
        wait.Begin();
        // Pauses run 1, 2, 4, 8, 16, 32, then 50 ms, the last one cut to end at the deadline.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, milliseconds(50));
    }
}

namespace
{
// True for a name mkstemp makes from ".name.XXXXXX".
bool IsOurTemporary(const std::string& entry, const std::string& name)
{
    const std::string prefix = "." + name + ".";
    // For "a.txt" the prefix has 7 characters, so ".a.txt.Ab12Cd" matches at 13, while
    // ".a.txt.bak.Ab12Cd" belongs to another name.
    return entry.size() == prefix.size() + 6 && entry.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

int MakeLockedTemporary(const std::string& pattern, std::string& path)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        // mkostemp overwrites the X's in place, so each attempt needs a fresh copy.
        path = pattern;
        TDescriptor file{::mkostemp(path.data(), O_CLOEXEC)};
        if (file.fd < 0)
            return -1;
        // Between mkostemp and the lock the file is nobody's to a remover of leftovers: once
        // we hold it, a name it took meanwhile is no longer ours, and another is made. A file
        // system without locks has no remover to fear.
        const TLock lock = Lock(file.fd, false);
        if (lock == TLock::Refused && errno == EWOULDBLOCK)
            continue;
        if (lock != TLock::Held || NamesFile(path, file.fd))
            return file.Release();
    }
    // Not EAGAIN: that is EWOULDBLOCK here, which reads as a lock another program holds.
    errno = ECANCELED;
    return -1;
}

void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        if (!IsOurTemporary(entry->d_name, name))
            continue;
        // The folder is joined as it stands, so it must be empty or end in a slash, as FolderOf
        // gives it.
        const std::string path = folder + entry->d_name;
        // O_NONBLOCK keeps the open from hanging on a FIFO with such a name.
        TDescriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat opened = {};
        // The lock comes before the name check, since a writer may have renamed its file after the
        // open. Where no locks are kept, nothing is removed, as a living writer could not be told
        // from a dead one.
        if (file.fd >= 0 && ::fstat(file.fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_uid == ::geteuid() && Lock(file.fd, false) == TLock::Held &&
            NamesFile(path, file.fd))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}
