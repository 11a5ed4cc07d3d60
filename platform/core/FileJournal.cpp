// The journals of the recovery folder: their names, their format and their writers.
// A rewrite's journal "<hash of the known name>.rewrite" and an append's note "<hash>.append" are
// a header line naming the kind and version, the file, its identity, the sizes and the starts
// that found its file away, then (a rewrite's) the hash of every page of the new bytes, then the
// kept bytes, then (an append's, once its write has returned) one end byte. Each is written as
// ".rewrite.XXXXXX", locked from its first byte, and put at its name once complete without
// replacing another there (a start counting its wait replaces its own); one left behind by a
// kill guards nothing and goes. Earlier releases wrote both kinds as ".rewrite" and count no
// starts. A rewrite's journal whose file is away moves aside to "<hash>.<n>.rewrite" for a save
// of another file at the name.

#include "platform/core/FileJournal.h"

#include "platform/core/FileIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
// names its file without the identity; the second has one hash of all new bytes.
constexpr std::string_view JournalKind = "vx-rewrite ";
constexpr std::string_view AppendNoteKind = "vx-append ";
constexpr std::string_view JournalExtension = ".rewrite";
constexpr std::string_view AppendNoteExtension = ".append";
constexpr char WriteEndedMark = 'E';
constexpr uint64_t HashBasis = 0xcbf29ce484222325ull;

uint64_t HashBytes(uint64_t hash, const char* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ull;
    return hash;
}

// The page hashes of the bytes of a file from 0 to size; false when they cannot be read.
bool HashPages(int fd, off_t size, std::vector<uint64_t>& hashes)
{
    constexpr off_t ReadPiece = 16 * HashedPage;
    hashes.clear();
    std::vector<char> piece(ReadPiece);
    for (off_t at = 0; at < size; at += ReadPiece)
    {
        const auto length = static_cast<size_t>(std::min(ReadPiece, size - at));
        if (ReadAt(fd, piece.data(), length, at) != static_cast<ssize_t>(length))
            return false;
        for (size_t page = 0; page < length; page += HashedPage)
            hashes.push_back(HashPage(piece.data() + page,
                                      std::min(length - page, static_cast<size_t>(HashedPage))));
    }
    return true;
}

size_t PageCount(off_t size)
{
    return static_cast<size_t>((size + HashedPage - 1) / HashedPage);
}

// The line of sizes and identity, as each version wrote it.
bool ReadNumbers(const char* line, int version, TJournal& journal, size_t& pages)
{
    unsigned long long newSize = 0, oldSize = 0, device = 0, fileSystem = 0, inode = 0,
                       generation = 0, phase = 0, newHash = 0, pageCount = 0;
    long long bornSeconds = 0;
    unsigned bornNanoseconds = 0;
    int startsWaited = 0; // not in the journals of releases that counted none
    const bool read =
        version == JournalVersion
            ? std::sscanf(line, "%llu %llu %llu %llu %llu %lld %u %llu %llu %llu %d", &newSize,
                          &oldSize, &device, &fileSystem, &inode, &bornSeconds, &bornNanoseconds,
                          &generation, &phase, &pageCount, &startsWaited) >= 10
            : std::sscanf(line, "%llu %llu %llu %llu %llu %lld %u %llu", &newSize, &newHash,
                          &oldSize, &device, &inode, &bornSeconds, &bornNanoseconds,
                          &phase) >= (version == 2 ? 8 : 3);
    journal.newSize = static_cast<off_t>(newSize);
    journal.oldSize = static_cast<off_t>(oldSize);
    journal.identity = {device, fileSystem, inode, bornSeconds, bornNanoseconds, generation};
    journal.pagePhase = phase;
    journal.startsWaited = std::max(startsWaited, 0);
    pages = static_cast<size_t>(pageCount);
    return read && journal.oldSize >= 0 &&
           journal.newSize >= (journal.append ? journal.oldSize : 0);
}

bool ReadPageHashes(int fd, off_t at, size_t pages, off_t journalSize, TJournal& journal)
{
    const auto bytes = static_cast<off_t>(pages * sizeof(uint64_t));
    if (pages != (journal.append ? 0 : PageCount(journal.newSize)) || at + bytes > journalSize)
        return false;
    journal.newPageHashes.resize(pages);
    return ReadAt(fd, reinterpret_cast<char*>(journal.newPageHashes.data()),
                  static_cast<size_t>(bytes), at) == bytes;
}

// Whether the append's end byte follows its kept bytes.
bool HasEndMark(int fd, const TJournal& journal, off_t journalSize)
{
    const off_t at = journal.keptBytesOffset + journal.KeptSize();
    char mark = 0;
    return journalSize > at && ReadAt(fd, &mark, 1, at) == 1 && mark == WriteEndedMark;
}

// Writes a journal with its kept bytes (put at the offset given by keep) and gives it its name
// by place, held. A rewrite's journal is synced; an append's note is not.
bool WriteJournal(TJournal& journal, const std::function<bool(int file, off_t at)>& keep,
                  const std::function<bool(const std::string& temporary)>& place, TDescriptor& held)
{
    const std::string& folder = FolderPath();
    if (!journal.append) // an append leaves them to the next start, to stay cheap
        RemoveStaleTemporaries(folder, RecoveryTemporaryName);
    std::string temporary;
    TDescriptor file{MakeLockedTemporary(RecoveryTemporaryPattern(), temporary)};
    if (file.fd < 0)
        return false;
    journal.version = JournalVersion;
    const std::string header = journal.HeaderText();
    const std::string_view hashes(reinterpret_cast<const char*>(journal.newPageHashes.data()),
                                  journal.newPageHashes.size() * sizeof(uint64_t));
    journal.keptBytesOffset = static_cast<off_t>(header.size() + hashes.size());
    const bool written = WriteAllBytes(file.fd, header) && WriteAllBytes(file.fd, hashes) &&
                         keep(file.fd, journal.keptBytesOffset) &&
                         (journal.append || ::fsync(file.fd) == 0) && place(temporary);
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

// Errors of a rewrite's journal that only the recovery folder gives (the file's own bytes are only
// read for it): full, closed, read-only, unable to place a file without replacing another, or its
// name still held by an earlier cut rewrite's journal (EEXIST).
bool IsRecoveryFolderRefusal(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
    case EACCES:
    case EPERM:
    case EROFS:
    case EMLINK:
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
    case EEXIST:
        return true;
    default:
        return false;
    }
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

std::string JournalPath(const std::string& known, bool append)
{
    char name[32];
    std::snprintf(
        name, sizeof name, "%016llx",
        static_cast<unsigned long long>(HashBytes(HashBasis, known.data(), known.size())));
    return FolderPath() + name + std::string(append ? AppendNoteExtension : JournalExtension);
}

std::string AsideJournalPath(const std::string& journalPath, int aside)
{
    return journalPath.substr(0, journalPath.size() - JournalExtension.size()) + "." +
           std::to_string(aside) + std::string(JournalExtension);
}

namespace
{
bool AllOf(std::string_view text, int (*is)(int))
{
    return std::all_of(text.begin(), text.end(),
                       [is](char c) { return is(static_cast<unsigned char>(c)) != 0; });
}

constexpr size_t HashDigits = 16;

// Whether name is one AsideJournalPath gives: "<hash>.<aside>.rewrite".
bool IsAsideName(std::string_view name)
{
    if (name.size() <= HashDigits + 1 + JournalExtension.size() ||
        !name.ends_with(JournalExtension) || name[HashDigits] != '.')
        return false;
    const std::string_view aside =
        name.substr(HashDigits + 1, name.size() - HashDigits - 1 - JournalExtension.size());
    return AllOf(name.substr(0, HashDigits), std::isxdigit) && AllOf(aside, std::isdigit);
}
} // namespace

bool IsAsideJournalOf(std::string_view name, const std::string& journalPath)
{
    const std::string_view hash =
        std::string_view(journalPath).substr(FolderPath().size(), HashDigits);
    return IsAsideName(name) && name.starts_with(hash);
}

// True for the names JournalPath and AsideJournalPath give: sixteen hex digits, an extension.
bool IsJournalName(std::string_view name)
{
    const auto hashed = [name](std::string_view extension)
    {
        return name.size() == HashDigits + extension.size() && name.ends_with(extension) &&
               AllOf(name.substr(0, HashDigits), std::isxdigit);
    };
    return hashed(JournalExtension) || hashed(AppendNoteExtension) || IsAsideName(name);
}

bool ReadJournal(int fd, TJournal& journal, bool& unknownVersion)
{
    unknownVersion = false;
    struct stat st = {};
    std::string head(8192, '\0');
    const ssize_t n = ReadAt(fd, head.data(), head.size(), 0);
    if (n <= 0 || ::fstat(fd, &st) != 0)
        return false;
    head.resize(static_cast<size_t>(n));
    journal.append = head.starts_with(AppendNoteKind);
    if (!journal.append && !head.starts_with(JournalKind))
        return false;
    size_t at = (journal.append ? AppendNoteKind : JournalKind).size();
    journal.version = std::atoi(head.c_str() + at);
    at = head.find('\n', at);
    if (journal.version < 1 || journal.version > JournalVersion)
    {
        unknownVersion = journal.version > JournalVersion && at != std::string::npos;
        return false;
    }
    if (at == std::string::npos)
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
    size_t pages = 0;
    if (end == std::string::npos ||
        !ReadNumbers(head.c_str() + at, journal.version, journal, pages))
        return false;
    journal.newPageHashes.clear();
    const auto hashesAt = static_cast<off_t>(end + 1);
    if (journal.version == JournalVersion &&
        !ReadPageHashes(fd, hashesAt, pages, st.st_size, journal))
        return false;
    journal.keptBytesOffset = hashesAt + static_cast<off_t>(pages * sizeof(uint64_t));
    journal.writeEnded =
        journal.append && journal.version == JournalVersion && HasEndMark(fd, journal, st.st_size);
    return true;
}

void RemoveJournal(const std::string& path, TDescriptor& held, bool sync)
{
    if (held.fd < 0)
        return;
    // Another program may have put a journal of its own at the name since ours was settled.
    if (NamesFile(path, held.fd))
        ::unlink(path.c_str());
    if (sync)
        SyncFolder(FolderPath());
    held.Close();
}

bool RewriteJournal(const std::string& path, TDescriptor& held, TJournal& journal)
{
    const int from = held.fd;
    const off_t keptAt = journal.keptBytesOffset;
    const off_t kept = journal.KeptSize() + (journal.writeEnded ? 1 : 0);
    // The held one stays at the name until its copy replaces it whole.
    return WriteJournal(
        journal, [&](int file, off_t at) { return CopyRange(from, keptAt, file, at, kept); },
        [&](const std::string& temporary)
        { return NamesFile(path, from) && ::rename(temporary.c_str(), path.c_str()) == 0; },
        held);
}

bool PutOldBytesBack(int target, int journalFile, const TJournal& journal)
{
    struct stat now = {};
    return ::fstat(target, &now) == 0 && ReserveSpace(target, journal.oldSize, now.st_size) &&
           CopyRange(journalFile, journal.keptBytesOffset, target, 0, journal.oldSize) &&
           ::ftruncate(target, journal.oldSize) == 0 && ::fsync(target) == 0;
}

uint64_t HashPage(const char* data, size_t size)
{
    return HashBytes(HashBasis, data, size);
}

std::string RecoveryTemporaryPattern()
{
    return FolderPath() + "." + RecoveryTemporaryName + ".XXXXXX";
}

std::string TJournal::HeaderText() const
{
    const auto number = [](auto value) { return std::to_string(value) + " "; };
    std::string numbers = number(newSize) + number(oldSize) + number(identity.device) +
                          number(identity.fileSystem) + number(identity.inode) +
                          number(identity.bornSeconds) + number(identity.bornNanoseconds) +
                          number(identity.generation) + number(pagePhase) +
                          number(newPageHashes.size()) + std::to_string(startsWaited);
    return std::string(append ? AppendNoteKind : JournalKind) + std::to_string(JournalVersion) +
           "\n" + std::to_string(target.size()) + "\n" + target + numbers + "\n";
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
    const std::string path = JournalPath(known, false);
    // A journal at the name whose file is away is another medium's: it moves aside for ours.
    const auto place = [&](const std::string& temporary)
    {
        return PlaceWithoutReplacing(temporary, path) ||
               (errno == EEXIST && MoveAsideWhileAway(path, target) &&
                PlaceWithoutReplacing(temporary, path));
    };
    const bool written =
        HashPages(newBytes, now.st_size, journal_.newPageHashes) &&
        WriteJournal(
            journal_,
            [&](int file, off_t at) { return CopyRange(target, 0, file, at, journal_.oldSize); },
            place, held_);
    // Told as one, so that a full or closed recovery folder does not read as the file's own
    // disk or folder.
    if (!written && IsRecoveryFolderRefusal(errno))
        errno = ENOTRECOVERABLE;
    return written;
}

bool TRewriteJournal::PutBack(int target) const
{
    return PutOldBytesBack(target, held_.fd, journal_);
}

void TRewriteJournal::Remove()
{
    RemoveJournal(JournalPath(journal_.target, false), held_, true);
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
    path_ = JournalPath(known, true);
    const bool written =
        IdentityOf(target, note.identity) &&
        WriteJournal(
            note, [&](int file, off_t) { return WriteAllBytes(file, added); },
            [&](const std::string& temporary) { return PlaceWithoutReplacing(temporary, path_); },
            held_);
    endAt_ = note.keptBytesOffset + note.KeptSize();
    return written;
}

void TAppendNote::WriteEnded()
{
    if (held_.fd >= 0)
    {
        const ssize_t marked = ::pwrite(held_.fd, &WriteEndedMark, 1, endAt_);
        static_cast<void>(marked); // without the mark, the note's other rules still hold
    }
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
