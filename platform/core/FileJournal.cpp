// The journals of the recovery folder.
// A journal "<hash of the known name>.rewrite" is a header naming the file, its identity and
// the sizes, then the kept bytes. It is written as ".rewrite.XXXXXX", locked from its first
// byte, and renamed into place once complete; one left behind by a kill guards nothing and goes.

#include "platform/core/FileJournal.h"

#include "platform/core/FileIO.h"
#include "platform/core/String.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FileJournal
{
namespace
{
std::string& FolderPath()
{
    static std::string folder;
    return folder;
}

// A journal begins with its kind and version. The first version, which earlier releases wrote,
// names its file without the identity.
constexpr std::string_view JournalKind = "vx-rewrite ";
constexpr std::string_view AppendNoteKind = "vx-append ";
constexpr int JournalVersion = 2;
constexpr std::string_view JournalExtension = ".rewrite";
constexpr const char* JournalTemporaryName = "rewrite";
constexpr uint64_t HashBasis = 0xcbf29ce484222325ull;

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
        const ssize_t n = ReadAt(fd, buffer.data(),
                                 static_cast<size_t>(std::min<off_t>(end - done, 1 << 16)), done);
        if (n <= 0)
            return false;
        hash = HashBytes(hash, buffer.data(), static_cast<size_t>(n));
        done += n;
    }
    return true;
}

std::string JournalPath(const std::string& known)
{
    char name[32];
    std::snprintf(
        name, sizeof name, "%016llx",
        static_cast<unsigned long long>(HashBytes(HashBasis, known.data(), known.size())));
    return FolderPath() + name + std::string(JournalExtension);
}

// True for the names JournalPath gives: sixteen hex digits and the extension.
bool IsJournalName(std::string_view name)
{
    return name.size() == 16 + JournalExtension.size() && name.ends_with(JournalExtension) &&
           std::all_of(name.begin(), name.begin() + 16,
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool ReadJournal(int fd, TJournal& journal)
{
    std::string head(8192, '\0');
    const ssize_t n = ReadAt(fd, head.data(), head.size(), 0);
    if (n <= 0)
        return false;
    head.resize(static_cast<size_t>(n));
    journal.append = head.starts_with(AppendNoteKind);
    if (!journal.append && !head.starts_with(JournalKind))
        return false;
    size_t at = (journal.append ? AppendNoteKind : JournalKind).size();
    const int version = std::atoi(head.c_str() + at);
    at = head.find('\n', at);
    if ((version != 1 && version != JournalVersion) || at == std::string::npos)
        return false;
    const size_t lengthEnd = head.find('\n', ++at);
    if (lengthEnd == std::string::npos)
        return false;
    const size_t length = std::strtoull(head.c_str() + at, nullptr, 10);
    at = lengthEnd + 1;
    if (length > head.size() - at)
        return false;
    journal.target = head.substr(at, length);
    at += length;
    const size_t end = head.find('\n', at);
    unsigned long long newSize = 0, newHash = 0, oldSize = 0, device = 0, inode = 0, phase = 0;
    long long bornSeconds = 0;
    unsigned bornNanoseconds = 0;
    journal.identified = version == JournalVersion;
    const int numbers = journal.identified ? 8 : 3;
    if (end == std::string::npos ||
        std::sscanf(head.c_str() + at, "%llu %llu %llu %llu %llu %lld %u %llu", &newSize, &newHash,
                    &oldSize, &device, &inode, &bornSeconds, &bornNanoseconds, &phase) < numbers)
        return false;
    journal.pagePhase = phase;
    journal.newSize = static_cast<off_t>(newSize);
    journal.newHash = newHash;
    journal.oldSize = static_cast<off_t>(oldSize);
    journal.identity = {device, inode, bornSeconds, bornNanoseconds};
    journal.header = static_cast<off_t>(end + 1);
    return journal.oldSize >= 0 && journal.newSize >= (journal.append ? journal.oldSize : 0);
}

// Writes a journal with its kept bytes (put at the offset given by keep) and puts it in place,
// held. A rewrite's journal is synced; an append's note is not.
bool WriteJournal(TJournal& journal, const std::function<bool(int file, off_t at)>& keep,
                  TDescriptor& held)
{
    const std::string& folder = FolderPath();
    if (!journal.append) // an append leaves them to the next start, to stay cheap
        RemoveStaleTemporaries(folder, JournalTemporaryName);
    std::string temporary;
    TDescriptor file{
        MakeLockedTemporary(folder + "." + JournalTemporaryName + ".XXXXXX", temporary)};
    if (file.fd < 0)
        return false;
    const std::string header = journal.Header();
    journal.header = static_cast<off_t>(header.size());
    const bool written = WriteAllBytes(file.fd, header) && keep(file.fd, journal.header) &&
                         (journal.append || ::fsync(file.fd) == 0) &&
                         ::rename(temporary.c_str(), JournalPath(journal.target).c_str()) == 0;
    if (!written)
    {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        return false;
    }
    held.Close();
    held.fd = file.Release();
    return journal.append || SyncFolder(folder);
}

// Unlinks the journal while its lock is still held, so a waiting recoverer finds it finished.
// An append's note goes unsynced, as it came.
void RemoveJournal(const std::string& path, TDescriptor& held, bool sync)
{
    if (held.fd < 0)
        return;
    ::unlink(path.c_str());
    if (sync)
        SyncFolder(FolderPath());
    held.Close();
}

// The file the journal was made for, opened by its name (links followed) only when it is still
// that file; -1 with ESTALE when another file has taken the name.
int OpenJournalsFile(const TJournal& journal, int flags)
{
    TDescriptor file{::open(journal.target.c_str(), flags | O_CLOEXEC | O_NONBLOCK)};
    TFileIdentity now;
    if (file.fd < 0 || !IdentityOf(file.fd, now))
        return -1;
    if (now != journal.identity)
    {
        errno = ESTALE;
        return -1;
    }
    return file.Release();
}

// No file of that identity is at the name any more.
bool IsGone(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EISDIR ||
           error == ESTALE;
}

bool PutOldBytesBack(int target, int journalFile, const TJournal& journal)
{
    struct stat now = {};
    return ::fstat(target, &now) == 0 && ReserveSpace(target, journal.oldSize, now.st_size) &&
           CopyRange(journalFile, journal.header, target, 0, journal.oldSize) &&
           ::ftruncate(target, journal.oldSize) == 0 && ::fsync(target) == 0;
}

// A file that holds exactly the new bytes was finished; any other gets its old bytes back.
bool SettleRewrite(int journalFile, const TJournal& journal)
{
    TDescriptor target{OpenJournalsFile(journal, O_RDWR)};
    struct stat now = {};
    if (target.fd < 0 || ::fstat(target.fd, &now) != 0)
        return false;
    uint64_t hash = 0;
    if (now.st_size == journal.newSize && HashFile(target.fd, 0, now.st_size, hash) &&
        hash == journal.newHash)
        return true;
    return PutOldBytesBack(target.fd, journalFile, journal);
}

// The bytes past the old size are cut off only when they are a part of what the append wrote,
// from its start, ending where a kill can end a write: what anybody else wrote or changed there
// stays (a line deleted from the end, say), and so does a finished append.
bool SettleAppend(int journalFile, const TJournal& journal)
{
    TDescriptor target{OpenJournalsFile(journal, O_RDONLY)};
    struct stat now = {};
    if (target.fd < 0 || ::fstat(target.fd, &now) != 0)
        return false;
    if (now.st_size <= journal.oldSize || now.st_size >= journal.newSize ||
        !journal.CouldEndAt(now.st_size))
        return true;
    bool ours = false;
    if (!ReadSameBytes(target.fd, journal.oldSize, journalFile, journal.header,
                       now.st_size - journal.oldSize, ours))
        return false;
    if (!ours)
        return true;
    target.Close();
    target.fd = OpenJournalsFile(journal, O_WRONLY);
    return target.fd >= 0 && ::ftruncate(target.fd, journal.oldSize) == 0 &&
           ::fsync(target.fd) == 0;
}

// A rewrite whose file is gone, or has another file at its name, keeps its old bytes beside the
// journals under the file's name with " (alt)" before its extension, where the user finds them.
bool KeepOldBytes(int journalFile, const TJournal& journal)
{
    const std::string name = NameOf(journal.target);
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (int n = 1; n < 100; ++n)
    {
        const std::string path = FolderPath() + stem +
                                 (n == 1 ? " (alt)" : " (alt " + std::to_string(n) + ")") +
                                 extension;
        TDescriptor kept{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
        if (kept.fd < 0 && errno == EEXIST)
            continue;
        if (kept.fd >= 0 && CopyRange(journalFile, journal.header, kept.fd, 0, journal.oldSize) &&
            ::fsync(kept.fd) == 0)
            return SyncFolder(FolderPath());
        const int saved = errno;
        if (kept.fd >= 0)
            ::unlink(path.c_str());
        errno = saved;
        return false;
    }
    errno = EEXIST;
    return false;
}

bool Settle(int journalFile, const TJournal& journal)
{
    if (journal.identified)
    {
        const bool settled = journal.append ? SettleAppend(journalFile, journal)
                                            : SettleRewrite(journalFile, journal);
        if (settled || !IsGone(errno))
            return settled;
    }
    // Nothing of the file at the name is provably the journal's to change.
    return journal.append || KeepOldBytes(journalFile, journal);
}

bool RecoverFromJournal(const std::string& journalPath, const std::string* expected)
{
    TDescriptor journalFile{::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (journalFile.fd < 0)
        return errno == ENOENT;
    // A running writer holds its journal; once we hold it, one removed meanwhile was finished.
    struct stat held = {};
    if (!LockWithin(journalFile.fd) || ::fstat(journalFile.fd, &held) != 0)
        return false;
    if (held.st_nlink == 0)
        return true;
    TJournal journal;
    if (!ReadJournal(journalFile.fd, journal) ||
        (expected != nullptr && journal.target != *expected))
        return true; // not a journal of this file
    if (!Settle(journalFile.fd, journal))
        return false;
    RemoveJournal(journalPath, journalFile, true);
    return true;
}
} // namespace

const std::string& RecoveryFolder()
{
    return FolderPath();
}

void SetRecoveryFolder(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    FolderPath() = std::move(folder);
}

std::string KnownName(const std::string& path)
{
    const std::string target = FollowLinks(path);
    std::vector<char> folder(PATH_MAX + 1);
    const std::string parent = FolderOf(target);
    if (::realpath(parent.empty() ? "." : parent.c_str(), folder.data()) == nullptr)
        return target;
    return std::string(folder.data()) + "/" + NameOf(target);
}

bool Recover(const std::string& known)
{
    return FolderPath().empty() || RecoverFromJournal(JournalPath(known), &known);
}

bool RecoverFile(const std::string& path)
{
    return FolderPath().empty() || Recover(KnownName(path));
}

void RecoverAll()
{
    const std::string& folder = FolderPath();
    if (folder.empty())
        return;
    RemoveStaleTemporaries(folder, JournalTemporaryName);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> journals;
    while (const dirent* entry = ::readdir(dir))
        if (IsJournalName(entry->d_name))
            journals.push_back(folder + entry->d_name);
    ::closedir(dir);
    for (const std::string& journal : journals)
        RecoverFromJournal(journal, nullptr);
}

std::string TJournal::Header() const
{
    return std::string(append ? AppendNoteKind : JournalKind) + std::to_string(JournalVersion) +
           "\n" + std::to_string(target.size()) + "\n" + target + std::to_string(newSize) + " " +
           std::to_string(newHash) + " " + std::to_string(oldSize) + " " +
           std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
           std::to_string(identity.bornSeconds) + " " + std::to_string(identity.bornNanoseconds) +
           " " + std::to_string(pagePhase) + "\n";
}

bool TJournal::CouldEndAt(off_t size) const
{
    const auto page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    const auto written = static_cast<uint64_t>(size - oldSize);
    return static_cast<uint64_t>(size) % page == 0 || (written + pagePhase) % page == 0;
}

bool TRewriteJournal::Write(const std::string& known, int target, int newBytes)
{
    struct stat now = {}, old = {};
    if (::fstat(newBytes, &now) != 0 || ::fstat(target, &old) != 0 ||
        !IdentityOf(target, journal_.identity))
        return false;
    journal_.target = known;
    journal_.newSize = now.st_size;
    journal_.oldSize = old.st_size;
    return HashFile(newBytes, 0, now.st_size, journal_.newHash) &&
           WriteJournal(
               journal_,
               [&](int file, off_t at) { return CopyRange(target, 0, file, at, journal_.oldSize); },
               held_);
}

bool TRewriteJournal::PutBack(int target) const
{
    return PutOldBytesBack(target, held_.fd, journal_);
}

void TRewriteJournal::Remove()
{
    RemoveJournal(JournalPath(journal_.target), held_, true);
}

bool TAppendNote::Write(const std::string& known, int target, off_t oldSize, std::string_view added)
{
    TJournal note;
    note.target = known;
    note.append = true;
    note.oldSize = oldSize;
    note.newSize = oldSize + static_cast<off_t>(added.size());
    note.pagePhase =
        reinterpret_cast<uintptr_t>(added.data()) % static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    path_ = JournalPath(known);
    return IdentityOf(target, note.identity) &&
           WriteJournal(
               note, [&](int file, off_t) { return WriteAllBytes(file, added); }, held_);
}

void TAppendNote::Remove()
{
    RemoveJournal(path_, held_, false);
}
} // namespace FileJournal

void SetRewriteRecoveryFolder(const String& folder)
{
    FileJournal::SetRecoveryFolder(ToFileName(folder));
}

bool RecoverInterruptedRewrite(const String& fileName)
{
    return FileJournal::RecoverFile(ToFileName(fileName));
}

void RecoverInterruptedRewrites()
{
    FileJournal::RecoverAll();
}
