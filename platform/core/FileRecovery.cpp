// What a journal left by a kill makes of its file. Locks are taken in one order, the file's
// first and then its journal's, as every writer takes them, so that a recovery never takes a
// running change for a cut one and two of them never wait for each other.
// A rewrite's file is put back only when each page holds the rewrite's old bytes (zeros past
// them, where its space was reserved) or its new ones: that is all a cut copy can leave, and
// whatever else is there is another program's. An append's bytes are cut off only when they
// are not provably another file's, a part of the note's bytes from their start, end where a kill
// can end a write, and the write never returned. Such proof settles a journal on whatever file
// system its file is found; without it, a journal goes only where the name provably leads where
// the file was, and waits for a medium that may be away, counting the starts that found it so:
// after RecoveryWaitingStarts its old bytes are kept aside, as a medium lost or a folder renamed
// for good ends. Meanwhile a save of another file at the name moves it aside, whole, under a name
// of its own.

#include "platform/core/FileIO.h"
#include "platform/core/FileJournal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileJournal
{
namespace
{
enum class TOutcome
{
    Settled,   // the journal goes
    KeptAside, // its old bytes went beside the journals, and it goes
    GivenUp,   // a note whose file stayed away too long goes, and the start tells
    Waits,     // it stays for a later start
    Busy,      // a running program holds it
};

struct TSettling
{
    TOutcome outcome = TOutcome::Settled;
    std::string oldBytesPath;
    TRecoveryCause cause = TRecoveryCause::FileChanged;
    int startsLeft = 0; // that a journal whose file is away still waits
};

// The journal's file by its name (links followed), open to write where it may be; -1 when
// nothing regular is at the name. A file that takes no write (its mode, an immutable flag that
// binds root too, or a medium mounted read-only) is still there.
int OpenTarget(const std::string& target)
{
    TDescriptor file{::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        file.fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st = {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return file.Release();
}

// The file may be on a medium not there yet: its folder does not resolve.
bool IsAway(const TJournal& journal)
{
    struct stat st = {};
    return ::stat(FolderOf(journal.target).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

// Whether the name provably leads where the file was: its folder is on the file system the file
// was on, or the file at the name (target, -1 for none) is the journal's by its identity. A
// medium's mount point resolves while the medium is away, with a folder and files of its own;
// the medium may come back under another device number, and some file systems make their
// statfs id of it. A journal of the first version names no identity and is taken as there.
bool IsWhereItWas(int target, const TJournal& journal)
{
    if (!journal.Identified())
        return true;
    TDescriptor folder{::open(FolderOf(journal.target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    TFileIdentity here, file;
    return (folder.fd >= 0 && IdentityOf(folder.fd, here) &&
            here.IsOnFileSystemOf(journal.identity)) ||
           (target >= 0 && IdentityOf(target, file) && file.IsSameFile(journal.identity));
}

// Whether bytes of the file at offset at are as the rewrite found them: its old bytes, and
// zeros past them (the space reserved for longer new bytes).
bool IsUntouched(const char* bytes, off_t at, size_t size, int journalFile, const TJournal& journal,
                 std::vector<char>& old)
{
    const auto oldPart = static_cast<size_t>(std::clamp<off_t>(journal.oldSize - at, 0, size));
    old.resize(oldPart);
    if (oldPart > 0 && (ReadAt(journalFile, old.data(), oldPart, journal.keptBytesOffset + at) !=
                            static_cast<ssize_t>(oldPart) ||
                        std::memcmp(bytes, old.data(), oldPart) != 0))
        return false;
    return std::all_of(bytes + oldPart, bytes + size, [](char c) { return c == 0; });
}

enum class TRewriteState
{
    Finished, // every page holds the new bytes
    Cut,      // every page holds the old or the new bytes
    Foreign,  // anything else: not the rewrite's to change
};

// The sizes a rewrite leaves: the old one, the new one, and where the new bytes are longer any
// between, as a file system that reserves by writing zeros leaves when cut (glibc does so where
// there is no fallocate, as on FUSE).
bool IsSizeOfTheRewrite(off_t size, const TJournal& journal)
{
    return size == journal.oldSize || size == journal.newSize ||
           (size > journal.oldSize && size < journal.newSize);
}

TRewriteState RewriteStateOf(int target, int journalFile, const TJournal& journal)
{
    struct stat st = {};
    if (::fstat(target, &st) != 0 || !IsSizeOfTheRewrite(st.st_size, journal))
        return TRewriteState::Foreign;
    bool finished = st.st_size == journal.newSize;
    std::vector<char> page(HashedPage), old;
    for (off_t at = 0; at < st.st_size; at += HashedPage)
    {
        const auto size = static_cast<size_t>(std::min(HashedPage, st.st_size - at));
        if (ReadAt(target, page.data(), size, at) != static_cast<ssize_t>(size))
            return TRewriteState::Foreign;
        // The page's part within the new bytes by its hash, the rest as found.
        const auto newPart = static_cast<size_t>(std::clamp<off_t>(journal.newSize - at, 0, size));
        const bool isNew = newPart > 0 &&
                           HashPage(page.data(), newPart) ==
                               journal.newPageHashes[static_cast<size_t>(at / HashedPage)] &&
                           IsUntouched(page.data() + newPart, at + static_cast<off_t>(newPart),
                                       size - newPart, journalFile, journal, old);
        if (!isNew && !IsUntouched(page.data(), at, size, journalFile, journal, old))
            return TRewriteState::Foreign;
        finished = finished && isNew;
    }
    return finished ? TRewriteState::Finished : TRewriteState::Cut;
}

// Gives a complete file the first free name of nameOf(first), nameOf(first + 1), …, without
// replacing any; the name, or empty.
std::string PlaceUnderFreeName(const std::string& from,
                               const std::function<std::string(int)>& nameOf, int first)
{
    for (int n = first; n < INT_MAX; ++n)
    {
        std::string name = nameOf(n);
        if (PlaceWithoutReplacing(from, name))
            return name;
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

// Copies the old bytes of a rewrite beside the journals under the file's name with " (alt)"
// before its extension (then "(alt 2)", …, as many as it takes), whole or not at all; the path,
// or empty.
std::string KeepOldBytes(int journalFile, const TJournal& journal)
{
    std::string temporary;
    TDescriptor copy{MakeLockedTemporary(RecoveryTemporaryPattern(), temporary)};
    if (copy.fd < 0)
        return std::string();
    const std::string name = NameOf(journal.target);
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    const auto altName = [&](int n)
    {
        return RecoveryFolder() + stem + (n == 1 ? " (alt)" : " (alt " + std::to_string(n) + ")") +
               extension;
    };
    if (::fchmod(copy.fd, 0666 & ~CurrentUmask()) == 0 &&
        CopyRange(journalFile, journal.keptBytesOffset, copy.fd, 0, journal.oldSize) &&
        ::fsync(copy.fd) == 0)
        if (std::string path = PlaceUnderFreeName(temporary, altName, 1); !path.empty())
            return SyncFolder(RecoveryFolder()) ? path : std::string();
    ::unlink(temporary.c_str());
    return std::string();
}

// A journal whose file is not provably its own (cause tells why): an append's note goes (it
// guards nothing then); a rewrite's old bytes are kept aside by the start, and a read or write
// of the file leaves the journal waiting for it, so that every kept copy is told of.
TSettling KeepAsideUnproven(int journalFile, const TJournal& journal, bool atStart,
                            TRecoveryCause cause)
{
    if (journal.append)
        return {TOutcome::Settled, {}, cause};
    if (!atStart)
        return {TOutcome::Waits, {}, cause};
    std::string kept = KeepOldBytes(journalFile, journal);
    if (kept.empty())
        return {TOutcome::Waits, {}, TRecoveryCause::NoRoom};
    return {TOutcome::KeptAside, kept, cause};
}

// KeepAsideUnproven where the name provably leads where the file was (target, -1 for none);
// elsewhere the journal waits for its medium.
TSettling SettleUnproven(int target, int journalFile, const TJournal& journal, bool atStart,
                         TRecoveryCause cause)
{
    if (!IsWhereItWas(target, journal))
        return {TOutcome::Waits, {}, TRecoveryCause::FileAway};
    return KeepAsideUnproven(journalFile, journal, atStart, cause);
}

TSettling SettleRewrite(int target, int journalFile, const TJournal& journal, bool atStart)
{
    const bool earlier = journal.newPageHashes.empty() && journal.newSize > 0;
    const TRewriteState state = earlier ? TRewriteState::Foreign // an earlier release's: no proof
                                        : RewriteStateOf(target, journalFile, journal);
    if (state == TRewriteState::Finished)
        return {TOutcome::Settled, {}};
    if (state == TRewriteState::Foreign)
        return SettleUnproven(target, journalFile, journal, atStart,
                              earlier ? TRecoveryCause::EarlierRelease
                                      : TRecoveryCause::FileChanged);
    if (PutOldBytesBack(target, journalFile, journal))
        return {TOutcome::Settled, {}};
    return {TOutcome::Waits, {}, TRecoveryCause::FileUnwritable};
}

enum class TAppendState
{
    Finished,   // the file holds all the note's bytes past the old size
    Cut,        // a part of them from their start, ending where a kill can end a write
    Foreign,    // anything else: not the append's to change
    Unreadable, // its bytes could not be read
};

TAppendState AppendStateOf(int target, int journalFile, const TJournal& journal, off_t size)
{
    if (size <= journal.oldSize || size > journal.newSize ||
        (size < journal.newSize && !journal.CouldEndAt(size)))
        return TAppendState::Foreign;
    bool ours = false;
    if (!ReadSameBytes(target, journal.oldSize, journalFile, journal.keptBytesOffset,
                       size - journal.oldSize, ours))
        return TAppendState::Unreadable;
    if (!ours)
        return TAppendState::Foreign;
    return size == journal.newSize ? TAppendState::Finished : TAppendState::Cut;
}

// The bytes past the old size go only when the write was cut: a finished one, and whatever
// anybody else wrote or changed there (a line deleted from the end, say), stays. The bytes are
// the proof, on whatever file system the file is found now; its identity only tells it another.
TSettling SettleAppend(int target, int journalFile, const TJournal& journal, bool atStart)
{
    TFileIdentity now;
    struct stat st = {};
    if (!journal.Identified() || journal.writeEnded || !IdentityOf(target, now) ||
        ::fstat(target, &st) != 0)
        return {TOutcome::Settled, {}};
    const TAppendState state = AppendStateOf(target, journalFile, journal, st.st_size);
    if (state == TAppendState::Finished)
        return {TOutcome::Settled, {}};
    if (state == TAppendState::Unreadable)
        return {TOutcome::Waits, {}, TRecoveryCause::FileUnwritable};
    if (state == TAppendState::Cut && !now.IsOtherFile(journal.identity))
    {
        if (::ftruncate(target, journal.oldSize) == 0 && ::fsync(target) == 0)
            return {TOutcome::Settled, {}};
        return {TOutcome::Waits, {}, TRecoveryCause::FileUnwritable};
    }
    return SettleUnproven(target, journalFile, journal, atStart, TRecoveryCause::FileChanged);
}

TSettling Settle(int target, int journalFile, const TJournal& journal, bool atStart)
{
    if (IsAway(journal))
        return {TOutcome::Waits, {}, TRecoveryCause::FileAway};
    if (target < 0)
        return SettleUnproven(target, journalFile, journal, atStart, TRecoveryCause::FileGone);
    return journal.append ? SettleAppend(target, journalFile, journal, atStart)
                          : SettleRewrite(target, journalFile, journal, atStart);
}

// A start that finds the journal's file away counts it in the journal, and the last of the
// starts it waits keeps its old bytes aside (a note goes). An earlier release's journal counts
// no start; as it proves nothing of its file, it ends at once.
TSettling CountTheWait(const std::string& journalPath, TDescriptor& journalFile, TJournal& journal)
{
    const bool earlier = journal.version != JournalVersion;
    if (earlier && journal.append)
        return {TOutcome::Settled, {}}; // it would cut nothing of its file
    ++journal.startsWaited;
    if (!earlier && journal.startsWaited < RecoveryWaitingStarts)
    {
        if (!RewriteJournal(journalPath, journalFile, journal))
            --journal.startsWaited; // without room, this start counts not
        return {TOutcome::Waits,
                {},
                TRecoveryCause::FileAway,
                RecoveryWaitingStarts - journal.startsWaited};
    }
    const TRecoveryCause cause =
        earlier ? TRecoveryCause::EarlierRelease : TRecoveryCause::WaitedTooLong;
    if (journal.append)
        return {TOutcome::GivenUp, {}, cause};
    return KeepAsideUnproven(journalFile.fd, journal, true, cause);
}

// Settles one journal, read into journal. expected: the known name the caller asks for (a
// journal of another name that hashes alike is left alone); null at the start, which waits for
// no lock.
TSettling RecoverFromJournal(const std::string& journalPath, const std::string* expected,
                             bool fileLocked, TJournal& journal)
{
    const bool atStart = expected == nullptr;
    TDescriptor journalFile{::open(journalPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (journalFile.fd < 0)
        return {TOutcome::Settled, {}}; // gone meanwhile, or not ours to open
    bool unknownVersion = false;
    const bool readable = ReadJournal(journalFile.fd, journal, unknownVersion);
    if (unknownVersion || (readable && expected != nullptr && journal.target != *expected))
        return {TOutcome::Settled, {}}; // not this release's, or not a journal of this file
    TDescriptor target{readable ? OpenTarget(journal.target) : -1};
    bool fileHeld = fileLocked;
    if (target.fd >= 0 && !fileLocked)
    {
        const TLock lock = Lock(target.fd, !atStart);
        if (lock == TLock::Refused)
            return {TOutcome::Busy, {}};
        fileHeld = lock == TLock::Held;
    }
    // Every writer of ours holds the file's lock as long as its journal's, so a journal is only
    // worth a wait where its file's lock is not held (no file, or one on a file system that keeps
    // no locks). Where the recovery folder keeps none either, nothing tells a running change
    // from a cut one.
    struct stat held = {};
    if (Lock(journalFile.fd, !atStart && !fileHeld) == TLock::Refused ||
        ::fstat(journalFile.fd, &held) != 0)
        return {TOutcome::Busy, {}};
    if (held.st_nlink == 0)
        return {TOutcome::Settled, {}}; // finished while we waited
    // Read again under the lock: an append marks the end of its write while it holds its note.
    TSettling settling;
    if (readable && ReadJournal(journalFile.fd, journal, unknownVersion))
        settling = Settle(target.fd, journalFile.fd, journal, atStart);
    if (atStart && settling.cause == TRecoveryCause::FileAway)
        settling = CountTheWait(journalPath, journalFile, journal);
    // An empty or damaged journal nobody holds (an unsynced note after a power cut) guards
    // nothing.
    if (settling.outcome != TOutcome::Waits)
        RemoveJournal(journalPath, journalFile, !journal.append);
    return settling;
}

// Whether the held journal at path waits for its file's medium while target, the file at the
// name now, is another.
bool WaitsForAnotherMedium(int held, const std::string& path, int target)
{
    TJournal journal;
    bool unknownVersion = false;
    TFileIdentity now;
    return NamesFile(path, held) && ReadJournal(held, journal, unknownVersion) &&
           (IsAway(journal) || !IsWhereItWas(target, journal)) && IdentityOf(target, now) &&
           !now.IsSameFile(journal.identity);
}

// The paths of the recovery folder's entries whose names pass keep.
std::vector<std::string> RecoveryEntries(const std::function<bool(std::string_view name)>& keep)
{
    std::vector<std::string> paths;
    DIR* dir = ::opendir(RecoveryFolder().c_str());
    if (!dir)
        return paths;
    while (const dirent* entry = ::readdir(dir))
        if (keep(entry->d_name))
            paths.push_back(RecoveryFolder() + entry->d_name);
    ::closedir(dir);
    return paths;
}

// The journal and the note a file may have, and the journals moved aside while it was away.
std::vector<std::string> JournalPathsOf(const std::string& known)
{
    std::vector<std::string> paths = {JournalPath(known, false), JournalPath(known, true)};
    const std::vector<std::string> aside = RecoveryEntries(
        [&paths](std::string_view name) { return IsAsideJournalOf(name, paths[0]); });
    paths.insert(paths.end(), aside.begin(), aside.end());
    return paths;
}
} // namespace

bool MoveAsideWhileAway(const std::string& path, int target)
{
    // Held while it moves, so that no start or save settles it meanwhile.
    TDescriptor held{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    const auto asideName = [&path](int n) { return AsideJournalPath(path, n); };
    const bool moved = held.fd >= 0 && Lock(held.fd, false) != TLock::Refused &&
                       WaitsForAnotherMedium(held.fd, path, target) &&
                       !PlaceUnderFreeName(path, asideName, 2).empty() &&
                       SyncFolder(RecoveryFolder());
    if (!moved)
        errno = EEXIST;
    return moved;
}

bool Recover(const std::string& known, bool fileLocked)
{
    if (RecoveryFolder().empty())
        return true;
    for (const std::string& path : JournalPathsOf(known))
        if (TJournal journal;
            RecoverFromJournal(path, &known, fileLocked, journal).outcome == TOutcome::Busy)
        {
            errno = EWOULDBLOCK;
            return false;
        }
    return true;
}

bool RecoverFile(const std::string& path, bool fileLocked)
{
    return RecoveryFolder().empty() || Recover(KnownName(path), fileLocked);
}

std::vector<TNotice> RecoverAll()
{
    const std::string& folder = RecoveryFolder();
    std::vector<TNotice> notices;
    if (folder.empty())
        return notices;
    RemoveStaleTemporaries(folder, RecoveryTemporaryName);
    std::vector<std::string> journals = RecoveryEntries(IsJournalName);
    std::sort(journals.begin(), journals.end());
    for (const std::string& path : journals)
    {
        TJournal journal;
        const TSettling settling = RecoverFromJournal(path, nullptr, false, journal);
        if (settling.outcome == TOutcome::KeptAside || settling.outcome == TOutcome::GivenUp ||
            settling.outcome == TOutcome::Waits)
            notices.push_back({journal.target, settling.oldBytesPath, settling.cause,
                               settling.startsLeft, journal.append});
    }
    return notices;
}
} // namespace FileJournal

bool RecoverInterruptedSave(const String& fileName)
{
    return FileJournal::RecoverFile(ToFileName(fileName));
}

std::vector<TRecoveredFile> RecoverInterruptedSaves()
{
    std::vector<TRecoveredFile> recovered;
    const String folder = FromFileName(FileJournal::RecoveryFolder());
    for (const FileJournal::TNotice& notice : FileJournal::RecoverAll())
        recovered.push_back({FromFileName(notice.file), FromFileName(notice.oldBytesPath),
                             notice.cause, notice.startsLeft, folder, notice.append});
    return recovered;
}
