// Whole-file reads and atomic replacing writes.
// Algorithm of WriteFileAtomic: follow a link to its file, mkstemp a hidden sibling
// ".name.XXXXXX" in that file's folder (so rename stays on one file system), write all bytes,
// give it the old file's mode and owner (a new file: 0666 less the umask), fsync, rename over
// the target, fsync the folder. Any failure unlinks the temporary file.
// Where the folder takes no new file, the bytes are gathered in a memory file and copied over
// the target at Commit, after its whole new size has been reserved on disk.

#include "platform/core/FileIO.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/mman.h>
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

bool RecoverTarget(const std::string& path);

// Refuses anything that is not a regular file before a byte is read, and one larger than
// maxBytes.
template <class Bytes>
bool ReadWholeFile(const String& fileName, Bytes& bytes, size_t maxBytes, int64_t* sizeWhenOpened)
{
    RecoverTarget(ToFileName(fileName));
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
// no longer locked (every writer holds a lock on its temporary file until it is renamed).
void RemoveStaleTemporaries(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        if (!IsOurTemporary(entry->d_name, name))
            continue;
        const std::string path = folder + entry->d_name;
        TDescriptor file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat opened = {}, named = {};
        if (file.fd >= 0 && ::fstat(file.fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            opened.st_uid == ::geteuid() && ::flock(file.fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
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

// No write bit at all is the read-only attribute, which holds for the superuser too; rename
// would replace such a file without asking, so it is refused before anything is written.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return IsReadOnlyMode(st.st_mode) || ::access(path.c_str(), W_OK) != 0;
}

// Reserves the disk space of a file of size bytes without changing a byte it holds; ENOSPC
// (or the file system's refusal) leaves the file at its old size.
bool ReserveSpace(int fd, off_t size, off_t oldSize)
{
    if (size == 0)
        return true;
    const int error = ::posix_fallocate(fd, 0, size);
    if (error == 0)
        return true;
    // The attempt may have grown the file; cutting it back fails only where nothing was added.
    const int cut = ::ftruncate(fd, oldSize);
    static_cast<void>(cut);
    errno = error;
    return false;
}

// Copies size bytes from one file at fromOffset over another at toOffset.
bool CopyRange(int from, off_t fromOffset, int to, off_t toOffset, off_t size)
{
    std::vector<char> buffer(1 << 16);
    for (off_t done = 0; done < size;)
    {
        const size_t chunk = static_cast<size_t>(std::min<off_t>(size - done, 1 << 16));
        const ssize_t n = ::pread(from, buffer.data(), chunk, fromOffset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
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

// ---- Copies of files rewritten in place ----------------------------------------------------
// While a file is rewritten in place, the recovery folder holds a journal "<hash>.rewrite":
// a header naming the file and the size and hash of its new bytes, then its old bytes. It is
// complete (renamed into place and synced) before the first old byte is overwritten and goes
// once the new bytes are synced. A journal still there tells of a rewrite cut off: a file that
// holds exactly the new bytes was finished, any other gets its old bytes back.
// An append notes itself there the same way ("vx-append"), without old bytes: its one write
// may end short at a page when a kill comes, and the next start or append cuts such a file back.

std::string& RecoveryFolderPath()
{
    static std::string folder;
    return folder;
}

constexpr std::string_view JournalMagic = "vx-rewrite 1\n";
constexpr std::string_view AppendNoteMagic = "vx-append 1\n";
// An append's note hashes only the last bytes it adds: a cut write ends short, so at the full
// size they tell a finished append from a file someone changed since, and a save stays cheap.
constexpr off_t AppendHashedTail = 1024;
constexpr uint64_t HashBasis = 0xcbf29ce484222325ull;
// A journal is written as ".rewrite.XXXXXX" and renamed once complete, before the first old
// byte is overwritten: one left behind by a kill guards nothing and goes.
constexpr const char* JournalTemporaryName = "rewrite";

uint64_t HashBytes(uint64_t hash, const char* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ull;
    return hash;
}

// FNV-1a of the bytes of a file from one offset to another; false when they cannot be read.
bool HashFile(int fd, off_t from, off_t end, uint64_t& hash)
{
    hash = HashBasis;
    std::vector<char> buffer(1 << 16);
    for (off_t done = from; done < end;)
    {
        const ssize_t n = ::pread(fd, buffer.data(),
                                  static_cast<size_t>(std::min<off_t>(end - done, 1 << 16)), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        hash = HashBytes(hash, buffer.data(), static_cast<size_t>(n));
        done += n;
    }
    return true;
}

std::string JournalPath(const std::string& target)
{
    char name[32];
    std::snprintf(
        name, sizeof name, "%016llx.rewrite",
        static_cast<unsigned long long>(HashBytes(HashBasis, target.data(), target.size())));
    return RecoveryFolderPath() + name;
}

struct TJournal
{
    std::string target;
    off_t newSize = 0;
    uint64_t newHash = 0;
    off_t oldSize = 0;
    off_t header = 0;    // where the old bytes begin
    bool append = false; // an append's note: the first oldSize bytes stay, none are kept

    // The old bytes from here on are kept; the hash is of the new bytes from HashedFrom on.
    off_t KeptFrom() const { return append ? oldSize : 0; }
    off_t HashedFrom() const { return append ? std::max(oldSize, newSize - AppendHashedTail) : 0; }
    std::string Header() const
    {
        return std::string(append ? AppendNoteMagic : JournalMagic) +
               std::to_string(target.size()) + "\n" + target + std::to_string(newSize) + " " +
               std::to_string(newHash) + " " + std::to_string(oldSize) + "\n";
    }
};

bool ReadJournal(int fd, TJournal& journal)
{
    std::string head(8192, '\0');
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    if (n <= 0)
        return false;
    head.resize(static_cast<size_t>(n));
    journal.append = head.starts_with(AppendNoteMagic);
    if (!journal.append && !head.starts_with(JournalMagic))
        return false;
    size_t at = (journal.append ? AppendNoteMagic : JournalMagic).size();
    const size_t lengthEnd = head.find('\n', at);
    if (lengthEnd == std::string::npos)
        return false;
    const size_t length = std::strtoull(head.c_str() + at, nullptr, 10);
    at = lengthEnd + 1;
    if (length > head.size() - at)
        return false;
    journal.target = head.substr(at, length);
    at += length;
    const size_t end = head.find('\n', at);
    unsigned long long newSize = 0, newHash = 0, oldSize = 0;
    if (end == std::string::npos ||
        std::sscanf(head.c_str() + at, "%llu %llu %llu", &newSize, &newHash, &oldSize) != 3)
        return false;
    journal.newSize = static_cast<off_t>(newSize);
    journal.newHash = newHash;
    journal.oldSize = static_cast<off_t>(oldSize);
    journal.header = static_cast<off_t>(end + 1);
    return true;
}

// Writes the journal of a change of target (open for reading) and puts it in place; held
// keeps it open and locked. A rewrite's journal is synced; an append's note is not, as the
// append itself is not: a killed process leaves the page cache.
bool WriteJournal(const TJournal& journal, int target, TDescriptor& held)
{
    const std::string path = JournalPath(journal.target);
    if (!journal.append) // an append leaves them to the next start, to stay cheap
        RemoveStaleTemporaries(RecoveryFolderPath(), JournalTemporaryName);
    std::string temporary = RecoveryFolderPath() + "." + JournalTemporaryName + ".XXXXXX";
    TDescriptor file{::mkstemp(temporary.data())};
    if (file.fd < 0)
        return false;
    // Held from before the rename, as the replacing writers hold theirs.
    ::flock(file.fd, LOCK_EX);
    const std::string header = journal.Header();
    const bool written =
        WriteAllBytes(file.fd, header) &&
        CopyRange(target, journal.KeptFrom(), file.fd, static_cast<off_t>(header.size()),
                  journal.oldSize - journal.KeptFrom()) &&
        (journal.append || ::fsync(file.fd) == 0) && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written)
    {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    held.fd = std::exchange(file.fd, -1);
    return journal.append || SyncFolder(RecoveryFolderPath());
}

void RemoveJournal(const std::string& target)
{
    ::unlink(JournalPath(target).c_str());
    SyncFolder(RecoveryFolderPath());
}

// The path a file is known by in the journals: its links followed, its folder made absolute.
std::string JournalTarget(const std::string& path)
{
    const std::string target = FollowLinks(path);
    std::vector<char> folder(PATH_MAX + 1);
    const std::string parent = FolderOf(target);
    if (::realpath(parent.empty() ? "." : parent.c_str(), folder.data()) == nullptr)
        return target;
    return std::string(folder.data()) + "/" + NameOf(target);
}

bool RecoverFromJournal(const std::string& journalPath, const std::string* expectedTarget)
{
    TDescriptor journalFile{::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (journalFile.fd < 0)
        return errno == ENOENT;
    // A running append holds its note; once we hold it, one removed meanwhile was finished.
    struct stat held = {};
    while (::flock(journalFile.fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    if (::fstat(journalFile.fd, &held) != 0 || held.st_nlink == 0)
        return true;
    TJournal journal;
    if (!ReadJournal(journalFile.fd, journal) ||
        (expectedTarget != nullptr && journal.target != *expectedTarget))
        return true; // not a journal of this file
    TDescriptor target{::open(journal.target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW)};
    struct stat now = {};
    if (target.fd < 0 || ::fstat(target.fd, &now) != 0)
        return false;
    uint64_t hash = 0;
    const bool finished = now.st_size == journal.newSize &&
                          HashFile(target.fd, journal.HashedFrom(), now.st_size, hash) &&
                          hash == journal.newHash;
    // An append's file that got none of its bytes, or grew past them (someone appended since),
    // stays as it is.
    const bool stays =
        journal.append && (now.st_size <= journal.oldSize || now.st_size > journal.newSize);
    if (!finished && !stays &&
        !(ReserveSpace(target.fd, journal.oldSize, now.st_size) &&
          CopyRange(journalFile.fd, journal.header, target.fd, journal.KeptFrom(),
                    journal.oldSize - journal.KeptFrom()) &&
          ::ftruncate(target.fd, journal.oldSize) == 0 && ::fsync(target.fd) == 0))
        return false;
    ::unlink(journalPath.c_str());
    SyncFolder(RecoveryFolderPath());
    return true;
}

bool RecoverTarget(const std::string& path)
{
    if (RecoveryFolderPath().empty())
        return true;
    const std::string target = JournalTarget(path);
    return RecoverFromJournal(JournalPath(target), &target);
}

// The file an append writes, held under an exclusive lock from the look at its end to the last
// byte, so that appenders in other processes wait for each other. A file this append created is
// removed again when the append fails, so a failed save leaves no empty file.
struct TAppendTarget
{
    std::string path;
    int fd = -1;
    bool readable = true; // false: we may only write it, so its end is not read
    bool created = false;
    std::string known; // the name the recovery folder knows the file by
    std::string notePath;
    TDescriptor note; // held until the append ends, so no one takes it for a cut one

    ~TAppendTarget() { Fail(); }

    bool OpenLocked(std::string target)
    {
        path = std::move(target);
        for (;;)
        {
            if (!Open())
                return false;
            while (::flock(fd, LOCK_EX) != 0)
                if (errno != EINTR)
                    return Fail();
            struct stat st = {};
            if (::fstat(fd, &st) != 0)
                return Fail();
            if (st.st_nlink > 0)
                return true;
            // A failed append that created the file removed it while we waited: open afresh.
            ::close(std::exchange(fd, -1));
        }
    }
    // Takes back what a kill inside an earlier append left (see Note).
    bool Recover()
    {
        if (RecoveryFolderPath().empty())
            return true;
        known = JournalTarget(path);
        notePath = JournalPath(known);
        return RecoverFromJournal(notePath, &known);
    }
    // Notes in the recovery folder that added bytes go after the first oldSize ones, so that
    // the next start or append cuts off what a kill inside the write left of them. The
    // recovery reads the file, so a file we may only write gets no note. A note that cannot be
    // written (the recovery folder full or gone) does not stop the save: its one write alone
    // is then what keeps the lines together.
    void Note(off_t oldSize, std::string_view added)
    {
        if (RecoveryFolderPath().empty() || !readable)
            return;
        TJournal journal;
        journal.target = known;
        journal.append = true;
        journal.oldSize = oldSize;
        journal.newSize = oldSize + static_cast<off_t>(added.size());
        const std::string_view tail = added.substr(
            added.size() - static_cast<size_t>(journal.newSize - journal.HashedFrom()));
        journal.newHash = HashBytes(HashBasis, tail.data(), tail.size());
        WriteJournal(journal, fd, note);
    }
    bool Close()
    {
        RemoveNote();
        created = false;
        return ::close(std::exchange(fd, -1)) == 0;
    }
    // Leaves the file as it was (removing it when this append made it); false, errno kept.
    bool Fail()
    {
        const int saved = errno;
        RemoveNote();
        struct stat opened = {}, named = {};
        if (created && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
            ::unlink(path.c_str());
        created = false;
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
        errno = saved;
        return false;
    }

private:
    void RemoveNote()
    {
        if (note.fd < 0)
            return;
        ::unlink(notePath.c_str());
        ::close(std::exchange(note.fd, -1));
    }
    bool Open()
    {
        const String name = FromFileName(path);
        readable = true;
        fd = OpenRegularFile(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL);
        created = fd >= 0;
        if (fd >= 0 || errno != EEXIST)
            return created;
        fd = OpenRegularFile(name, O_RDWR | O_APPEND);
        if (fd < 0 && errno == EACCES)
        {
            readable = false;
            fd = OpenRegularFile(name, O_WRONLY | O_APPEND);
        }
        return fd >= 0;
    }
};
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
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    if ((flags & O_NONBLOCK) == 0 &&
        ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return -1;
    return std::exchange(file.fd, -1);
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

bool AppendFileBytes(const String& fileName, std::string_view bytes, const TAppendPrefix& prefix)
{
    TAppendTarget file;
    if (!file.OpenLocked(FollowLinks(ToFileName(fileName))))
        return false;
    // An append a kill cut off is taken back before the file's end is looked at.
    if (!file.Recover())
        return file.Fail();
    struct stat st = {};
    if (::fstat(file.fd, &st) != 0)
        return file.Fail();
    if (IsReadOnlyMode(st.st_mode))
    {
        errno = EACCES;
        return file.Fail();
    }
    const off_t oldSize = st.st_size;
    char last = '\n';
    if (file.readable && oldSize > 0 && ::pread(file.fd, &last, 1, oldSize - 1) != 1)
        last = '\n';
    std::string head = last == '\n' || last == '\r' ? "" : "\n";
    std::string before;
    if (prefix && !prefix(file.readable ? file.fd : -1, oldSize, before))
        return file.Fail();
    head += before;
    const std::string_view added = head.empty() ? bytes : std::string_view(head.append(bytes));
    if (added.empty())
        return file.Close();
    // Reserving the blocks beyond the end (the size stays) refuses a full disk before a byte
    // is written; a file system without it still has the cut below.
    const bool reserved =
        ::fallocate(file.fd, FALLOC_FL_KEEP_SIZE, oldSize, static_cast<off_t>(added.size())) == 0 ||
        errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
    // One write, so the lines go in together; what a kill inside it leaves, the note takes back.
    if (reserved)
        file.Note(oldSize, added);
    const bool written = reserved && WriteAllBytes(file.fd, added);
    if (written)
        return file.Close();
    const int error = errno;
    const int cut = ::ftruncate(file.fd, oldSize); // also frees blocks reserved beyond the end
    static_cast<void>(cut);
    errno = error;
    return file.Fail();
}

void SetRewriteRecoveryFolder(const String& folder)
{
    std::string path = ToFileName(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    RecoveryFolderPath() = path;
}

bool RecoverInterruptedRewrite(const String& fileName)
{
    return RecoverTarget(ToFileName(fileName));
}

void RecoverInterruptedRewrites()
{
    const std::string& folder = RecoveryFolderPath();
    if (folder.empty())
        return;
    RemoveStaleTemporaries(folder, JournalTemporaryName);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> journals;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name).ends_with(".rewrite") && entry->d_name[0] != '.')
            journals.push_back(folder + entry->d_name);
    ::closedir(dir);
    for (const std::string& journal : journals)
        RecoverFromJournal(journal, nullptr);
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
    if (IsReadOnlyFile(target_))
    {
        errno = EACCES;
        return false;
    }
    if (!RecoverTarget(target_))
        return false; // a cut-off rewrite whose old bytes cannot be put back yet
    const std::string folder = FolderOf(target_), name = NameOf(target_);
    RemoveStaleTemporaries(folder, name);
    std::string path = folder + "." + name + ".XXXXXX";
    fd_ = ::mkstemp(path.data());
    if (fd_ >= 0)
    {
        temporary_ = path;
        // Held until the rename: a temporary nobody holds is a killed writer's leftover.
        ::flock(fd_, LOCK_EX);
        return true;
    }
    // The folder refuses new files but the file may be writable: gather the bytes in memory
    // and rewrite the file where it is at Commit; until then it stays as it was.
    const int refused = errno;
    if ((refused != EACCES && refused != EPERM) || ::access(target_.c_str(), W_OK) != 0 ||
        RecoveryFolderPath().empty())
    {
        errno = refused;
        return false;
    }
    inPlace_ = OpenRegularFile(FromFileName(target_), O_RDWR | O_NOFOLLOW);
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
    TJournal journal;
    journal.target = JournalTarget(target_);
    bool done = ::fstat(fd_, &now) == 0 && ::fstat(inPlace_, &old) == 0;
    if (done)
    {
        journal.newSize = now.st_size;
        journal.oldSize = old.st_size;
        // Not held while the copy runs: its failure puts the old bytes back below.
        TDescriptor held;
        done =
            HashFile(fd_, 0, now.st_size, journal.newHash) && WriteJournal(journal, inPlace_, held);
    }
    if (done)
    {
        done = ReserveSpace(inPlace_, now.st_size, old.st_size) &&
               CopyRange(fd_, 0, inPlace_, 0, now.st_size) &&
               (now.st_size >= old.st_size || ::ftruncate(inPlace_, now.st_size) == 0) &&
               ::fsync(inPlace_) == 0;
        const int saved = errno;
        // Where the copy failed half-way, the journal puts the old bytes back now.
        if (done || RecoverFromJournal(JournalPath(journal.target), &journal.target))
            RemoveJournal(journal.target);
        errno = saved;
    }
    const int saved = errno;
    const bool closed = ::close(std::exchange(inPlace_, -1)) == 0;
    ::close(std::exchange(fd_, -1));
    errno = saved;
    return done && closed;
}

bool TAtomicFile::Commit()
{
    if (fd_ < 0)
    {
        errno = EBADF;
        return false;
    }
    if (inPlace_ >= 0)
        return CommitInPlace();
    // The descriptor, and with it the lock, stays until the rename is done.
    if (!TakeOverAttributes(fd_, target_) || ::fsync(fd_) != 0 ||
        ::rename(temporary_.c_str(), target_.c_str()) != 0)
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
