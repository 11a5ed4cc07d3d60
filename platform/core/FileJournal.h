#pragma once
// The journals of the recovery folder. A file rewritten in place has one that keeps its old
// bytes; an append has a note that keeps the bytes it adds. Each is held (locked) by its writer
// while the change runs and removed once it is done; one still there tells of a change a kill
// cut off, which the next start, read or write of the file settles. A journal knows its file by
// its identity, not by its name alone: it changes only that file, and an append's note only
// bytes that are provably the append's own.

#include "platform/core/FileSupport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace FileJournal
{
// The recovery folder with its final slash; empty: none is set.
const std::string& RecoveryFolder();
void SetRecoveryFolder(std::string folder);
// The name a file is known by in the journals: its links followed, its folder made absolute.
std::string KnownName(const std::string& path);
// Settles the journal of the file known as known, if there is one; false when it must be tried
// again later (its writer still runs, or the file cannot be put right now).
bool Recover(const std::string& known);
// Recover for the file at path, whose name is only looked up where a recovery folder is set.
bool RecoverFile(const std::string& path);
// Settles every journal in the recovery folder and removes unfinished ones nobody holds.
void RecoverAll();

struct TJournal
{
    std::string target; // the known name
    TFileIdentity identity;
    bool identified = true; // false: an earlier release's journal, which names no identity
    off_t oldSize = 0;
    off_t newSize = 0;
    uint64_t newHash = 0; // a rewrite's, of all its new bytes; an append keeps its bytes instead
    off_t header = 0;     // where the kept bytes begin
    bool append = false;
    // An append's: where its first byte lay in a page of the memory it was written from. A
    // kill ends a write only at a page, of the file or of that memory.
    uint64_t pagePhase = 0;

    // Whether a write of the append could have been cut at that size.
    bool CouldEndAt(off_t size) const;

    // A rewrite keeps the old bytes, an append the bytes it adds.
    off_t KeptSize() const { return append ? newSize - oldSize : oldSize; }
    std::string Header() const;
};

// The journal of one rewrite in place, held from before the first old byte is overwritten until
// Remove, so that no other program's recovery takes the running rewrite for a cut one. Left
// without Remove, it stays for the next start.
class TRewriteJournal
{
public:
    // Keeps the old bytes of target and the size and hash of newBytes (read from 0 to its end).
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
    void Remove();

private:
    std::string path_;
    TDescriptor held_;
};
} // namespace FileJournal
