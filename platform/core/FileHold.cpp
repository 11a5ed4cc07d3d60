// The lock of a file held from a save's look at what it read to its commit.

#include "platform/core/FileHold.h"

#include "platform/core/FileIO.h"
#include "platform/core/FileJournal.h"
#include "platform/core/TextCodec.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
int64_t Nanoseconds(const statx_timestamp& time)
{
    return time.tv_sec * int64_t{1000000000} + time.tv_nsec;
}

// Read-write where we may, so that a rewrite in place can go through the held descriptor; a
// file we may only read is still locked, and its save refused where the write is tried.
int OpenToHold(const std::string& path)
{
    const String name = FromFileName(path);
    const int fd = OpenRegularFile(name, O_RDWR);
    return fd >= 0 || (errno != EACCES && errno != EROFS) ? fd : OpenRegularFile(name, O_RDONLY);
}
} // namespace

TFileStamp StampOfFile(const String& fileName)
{
    struct statx st = {};
    TFileStamp stamp;
    if (::statx(AT_FDCWD, ToFileName(fileName).c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) !=
        0)
    {
        // What cannot be looked at is taken as there.
        stamp.exists = errno != ENOENT && errno != ENOTDIR;
        return stamp;
    }
    stamp.exists = true;
    stamp.device = (static_cast<uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    stamp.inode = st.stx_ino;
    stamp.bornNanoseconds = (st.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(st.stx_btime) : 0;
    stamp.size = static_cast<int64_t>(st.stx_size);
    stamp.modifiedNanoseconds = Nanoseconds(st.stx_mtime);
    stamp.changedNanoseconds = Nanoseconds(st.stx_ctime);
    return stamp;
}

bool TFileHold::Take(const String& fileName)
{
    path_ = FollowLinks(ToFileName(fileName));
    for (;;)
    {
        file_.Close();
        file_.fd = OpenToHold(path_);
        if (file_.fd < 0)
            return errno == ENOENT;
        // Where the file system keeps no locks, the save goes on with the stamps' proof alone.
        const TLock lock = LockWithin(file_.fd);
        if (lock == TLock::Refused)
            return false;
        // A lock of a file that a rename replaced while we waited keeps nobody out.
        if (NamesFile(path_, file_.fd))
            return FileJournal::Recover(FileJournal::KnownName(path_), lock == TLock::Held);
    }
}

bool TFileHold::StillAsRead(const TFileStamp& read) const
{
    return StampOfFile(FromFileName(path_)) == read;
}

bool TFileHold::Replace(std::string_view bytes, const TFileStamp& read)
{
    TAtomicFile file;
    if (!file.Open(FromFileName(path_), file_.fd) || !WriteAllBytes(file.Descriptor(), bytes))
        return false;
    if (!StillAsRead(read))
    {
        errno = ESTALE;
        return false;
    }
    if (file.Commit(file_.fd >= 0))
        return true;
    if (errno == EEXIST)
        errno = ESTALE;
    return false;
}
