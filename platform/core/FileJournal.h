#pragma once
// The journals of the recovery folder. A file rewritten in place has one that keeps its old
// bytes and a hash of every page of its new ones; an append has a note that keeps the bytes it
// adds. Each is held (locked) by its writer, who also holds the file's lock, while the change
// runs, and removed once it is done; one still there tells of a change a kill cut off, which the
// next start, read or write of the file settles. A journal changes only bytes it can prove its
// own: a rewrite's file must hold, page by page, either its old bytes or its new ones; an
// append's, past the old size, a part of the bytes it adds. What it cannot prove stays, and a
// rewrite's old bytes are then kept aside where the user finds them.

#include "platform/core/FileIO.h"
#include "platform/core/FileSupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace FileJournal
{
// The recovery folder with its final slash; empty: none is set.
const std::string& RecoveryFolder();
void SetRecoveryFolder(std::string folder);
// The name a file is known by in the journals: its links followed, its folder made absolute.
std::string KnownName(const std::string& path);
// Settles the journals of the file known as known. False, with EWOULDBLOCK, only when a running
// program still holds them beyond the lock's bound: the file is in use. fileLocked: the caller
// holds the file's lock. A journal that proves nothing of the file at the name stays for the
// next start, which keeps its old bytes aside and tells.
bool Recover(const std::string& known, bool fileLocked = false);
// Recover for the file at path, whose name is only looked up where a recovery folder is set.
bool RecoverFile(const std::string& path, bool fileLocked = false);

// What a start did that the user must hear of: the old bytes of a cut rewrite kept aside (the
// file at its name was not provably the rewrite's, or stayed away too long), a note given up,
// or a journal kept for a later start (its file's medium is away, or the old bytes could not be
// put anywhere).
struct TNotice
{
    std::string file;
    std::string oldBytesPath; // where the old bytes now are; empty: the journal waits
    TRecoveryCause cause = TRecoveryCause::FileChanged;
    int startsLeft = 0; // of a journal whose file is away
    bool append = false;
};
// Settles every journal in the recovery folder that no running program holds (without waiting
// for those), removes unfinished and unreadable ones nobody holds, and tells what the user must
// hear of. A journal whose file is away waits RecoveryWaitingStarts starts (counted in the
// journal), then its old bytes are kept aside and it goes.
std::vector<TNotice> RecoverAll();
// Moves the journal at path aside under another name of the file's, whole, where its file is
// away and target, the file at the name now, is another: its save in place needs the name.
// False, with EEXIST, where the journal stays.
bool MoveAsideWhileAway(const std::string& path, int target);

// The version this release writes; earlier ones prove less (FileJournal.cpp).
constexpr int JournalVersion = 3;
// The bytes a journal's page hashes cover, one hash each.
constexpr off_t HashedPage = 4096;

struct TJournal
{
    std::string target; // the known name
    TFileIdentity identity;
    int version = 0;
    bool append = false;
    off_t oldSize = 0;
    off_t newSize = 0;
    // A rewrite's: the hashes of its new bytes, page by page (none before the third version).
    std::vector<uint64_t> newPageHashes;
    off_t keptBytesOffset = 0; // where the kept bytes begin in the journal
    // An append's: where its first byte lay in a page of the memory it was written from. A
    // kill ends a write only at a page, of the file or of that memory.
    uint64_t pagePhase = 0;
    bool writeEnded = false; // an append's: its write returned before the kill
    int startsWaited = 0;    // the starts that found its file away

    // Whether the journal names its file's identity (earlier releases' first version did not).
    bool Identified() const { return version >= 2; }
    // Whether a write of the append could have been cut at that size.
    bool CouldEndAt(off_t size) const;
    // A rewrite keeps the old bytes, an append the bytes it adds.
    off_t KeptSize() const { return append ? newSize - oldSize : oldSize; }
    std::string HeaderText() const;
};

// Under the recovery: the journal paths of a file, its reading, removal and the old bytes' copy.
std::string JournalPath(const std::string& known, bool append);
// A rewrite's journal moved aside from its name (JournalPath's): "<hash>.<aside>.rewrite", aside
// from 2 on.
std::string AsideJournalPath(const std::string& journalPath, int aside);
// Whether name (in the recovery folder) is one of those moved aside from journalPath.
bool IsAsideJournalOf(std::string_view name, const std::string& journalPath);
bool IsJournalName(std::string_view name);
// False for what is no journal of a version this release reads; unknownVersion tells a later
// release's journal from one that is damaged or empty.
bool ReadJournal(int fd, TJournal& journal, bool& unknownVersion);
// Unlinks the journal while its lock is held, and only while its name still names it.
void RemoveJournal(const std::string& path, TDescriptor& held, bool sync);
// Puts a copy of the held journal at path, whole, with the fields of journal (read from it), in
// its place while the name still names it; held then holds the copy.
bool RewriteJournal(const std::string& path, TDescriptor& held, TJournal& journal);
bool PutOldBytesBack(int target, int journalFile, const TJournal& journal);
uint64_t HashPage(const char* data, size_t size);
// The temporaries of the recovery folder, whatever they become (a rewrite's journal, an append's
// note, old bytes kept aside): ".rewrite.XXXXXX", the name earlier releases gave them all.
std::string RecoveryTemporaryPattern();
constexpr const char* RecoveryTemporaryName = "rewrite";

// The journal of one rewrite in place, written while the file's lock is held, and held itself
// from before the first old byte is overwritten until Remove, so that no other program's
// recovery takes the running rewrite for a cut one. Left without Remove, it stays for the next
// start.
class TRewriteJournal
{
public:
    // Keeps the old bytes of target and the page hashes of newBytes (read from 0 to its end).
    // ENOTRECOVERABLE: the recovery folder takes no copy (full, closed, unable to place one), or
    // a journal of an earlier cut rewrite of the file is still unsettled (one whose file is away
    // moves aside instead: its file is not this one).
    bool Write(const std::string& known, int target, int newBytes);
    // Puts the old bytes back after a copy that failed half-way.
    bool PutBack(int target) const;
    void Remove();

private:
    TJournal journal_;
    TDescriptor held_;
};

// The note of one append, held while its write runs. Cheap and unsynced, as the append is: a
// killed process leaves the page cache. Write is false when the folder takes no note.
class TAppendNote
{
public:
    bool Write(const std::string& known, int target, off_t oldSize, std::string_view added);
    // Marks the write as returned, so that nothing of the file is ever cut for it.
    void WriteEnded();
    void Remove();

private:
    std::string path_;
    off_t endAt_ = 0;
    TDescriptor held_;
};
} // namespace FileJournal
