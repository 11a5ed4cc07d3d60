// Appends to text files: one write under an exclusive lock, noted in the recovery folder while
// it runs.

#include "platform/core/FileIO.h"
#include "platform/core/FileJournal.h"
#include "platform/core/FileSupport.h"
#include "platform/core/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// The file an append writes, held under an exclusive lock from the look at its end to the last
// byte, so that appenders in other processes wait for each other. A file this append created is
// removed again when the append fails and nobody else wrote into it, so a failed save leaves no
// empty file and takes no other program's save with it; where the file system keeps no locks,
// that cannot be told, and the empty file stays.
class TAppendTarget
{
public:
    explicit TAppendTarget(std::string target) : path_(std::move(target)) {}
    ~TAppendTarget() { Fail(); }
    TAppendTarget(const TAppendTarget&) = delete;
    TAppendTarget& operator=(const TAppendTarget&) = delete;

    int Descriptor() const { return fd_; }
    bool Readable() const { return readable_; }

    bool OpenLocked()
    {
        for (;;)
        {
            if (!Open())
                return false;
            const TLock lock = LockWithin(fd_);
            if (lock == TLock::Refused)
                return Fail();
            locked_ = lock == TLock::Held;
            struct stat st = {};
            if (::fstat(fd_, &st) != 0)
                return Fail();
            if (st.st_nlink > 0)
                return true;
            // A failed append that created the file removed it while we waited: open afresh.
            ::close(std::exchange(fd_, -1));
            locked_ = false;
        }
    }
    // Takes back what a kill inside an earlier append left (see Note).
    bool Recover()
    {
        if (FileJournal::RecoveryFolder().empty())
            return true;
        known_ = FileJournal::KnownName(path_);
        return FileJournal::Recover(known_, locked_);
    }
    // Notes in the recovery folder the bytes that go after the first oldSize ones, so that the
    // next start or append cuts off what a kill inside the write left of them. The recovery
    // reads the file, so a file we may only write gets no note. A note that cannot be written
    // (the recovery folder full or gone) does not stop the save: its one write alone is then
    // what keeps the lines together.
    void Note(off_t oldSize, std::string_view added)
    {
        if (!FileJournal::RecoveryFolder().empty() && readable_)
            note_.Write(known_, fd_, oldSize, added);
    }
    // The write returned: from here on nothing of it is cut, even where the note outlives a kill.
    void Written() { note_.WriteEnded(); }
    bool Close()
    {
        note_.Remove();
        created_ = locked_ = false;
        return ::close(std::exchange(fd_, -1)) == 0;
    }
    // Leaves the file as it was (removing it when this append made it and it is still empty);
    // false, errno kept.
    bool Fail()
    {
        const int saved = errno;
        note_.Remove();
        if (created_ && locked_ && IsStillTheEmptyFileCreated())
            ::unlink(path_.c_str());
        created_ = locked_ = false;
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
        errno = saved;
        return false;
    }

private:
    // Decided under the lock: another program may have opened the new file before we locked it,
    // and saved into it.
    bool IsStillTheEmptyFileCreated() const
    {
        struct stat opened = {};
        return ::fstat(fd_, &opened) == 0 && opened.st_size == 0 && NamesFile(path_, fd_);
    }
    bool Open()
    {
        const String name = FromFileName(path_);
        readable_ = true;
        fd_ = OpenRegularFile(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL);
        created_ = fd_ >= 0;
        if (fd_ >= 0 || errno != EEXIST)
            return created_;
        fd_ = OpenRegularFile(name, O_RDWR | O_APPEND);
        if (fd_ < 0 && errno == EACCES)
        {
            readable_ = false;
            fd_ = OpenRegularFile(name, O_WRONLY | O_APPEND);
        }
        return fd_ >= 0;
    }

    std::string path_;
    int fd_ = -1;
    bool readable_ = true; // false: we may only write it, so its end is not read
    bool created_ = false;
    bool locked_ = false;           // false also where the file system keeps no locks
    std::string known_;             // the name the recovery folder knows the file by
    FileJournal::TAppendNote note_; // held until the append ends, so no one takes it for a cut one
};

// The line end a file whose last line has none needs first, so the bytes start a line of their
// own: the one the bytes end with. A file of nothing but a byte order mark has no line yet.
std::string LineStart(const TAppendTarget& file, off_t size, std::string_view bytes)
{
    std::string last(Utf8ByteOrderMark.size(), '\0');
    if (!file.Readable() || size == 0)
        return "";
    const auto tail = std::min<off_t>(size, static_cast<off_t>(last.size()));
    if (ReadAt(file.Descriptor(), last.data(), static_cast<size_t>(tail), size - tail) != tail)
        return "";
    last.resize(static_cast<size_t>(tail));
    if (last.back() == '\n' || last.back() == '\r' || last == Utf8ByteOrderMark)
        return "";
    return bytes.ends_with("\r\n") ? "\r\n" : "\n";
}
} // namespace

bool AppendFileBytes(const String& fileName, std::string_view bytes, const TAppendCheck& check)
{
    TAppendTarget file(FollowLinks(ToFileName(fileName)));
    if (!file.OpenLocked())
        return false;
    // An append a kill cut off is taken back before the file's end is looked at.
    if (!file.Recover())
        return file.Fail();
    struct stat st = {};
    if (::fstat(file.Descriptor(), &st) != 0)
        return file.Fail();
    if (IsReadOnlyMode(st.st_mode))
    {
        errno = EACCES;
        return file.Fail();
    }
    const off_t oldSize = st.st_size;
    TAppendStart start;
    if (check && !check(file.Readable() ? file.Descriptor() : -1, oldSize, bytes, start))
        return file.Fail();
    if (start.Bytes)
        bytes = *start.Bytes;
    std::string head = LineStart(file, oldSize, bytes) + start.Prefix;
    const std::string_view added = head.empty() ? bytes : std::string_view(head.append(bytes));
    if (added.empty())
        return file.Close();
    // Reserving the blocks beyond the end (the size stays) refuses a full disk before a byte
    // is written; a file system without it still has the cut below.
    const bool reserved = ::fallocate(file.Descriptor(), FALLOC_FL_KEEP_SIZE, oldSize,
                                      static_cast<off_t>(added.size())) == 0 ||
                          errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
    // One write, so the lines go in together; what a kill inside it leaves, the note takes back.
    if (reserved)
        file.Note(oldSize, added);
    if (reserved && WriteAllBytes(file.Descriptor(), added))
    {
        file.Written();
        return file.Close();
    }
    const int error = errno;
    const int cut = ::ftruncate(file.Descriptor(), oldSize); // also frees blocks reserved beyond
    static_cast<void>(cut);
    errno = error;
    return file.Fail();
}
