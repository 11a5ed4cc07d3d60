#pragma once
// A save that reads a file and writes it whole (a workbook that gets rows) holds the file's lock
// from its look at what it read to its commit, so that no save of another program of ours falls
// in between. Programs that take no lock (a spreadsheet program) are caught by the file's stamp:
// where the file at the name is no longer the one read, the save reads it again or is refused.

#include "platform/core/FileSupport.h"
#include "platform/core/String.h"

#include <cstdint>
#include <string_view>

// What tells whether the file at a name changed: which file it is, its size and the times of
// its last write and status change (a rewrite in place, a rename onto the name).
struct TFileStamp
{
    bool exists = false; // false: no file had the name
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t bornNanoseconds = 0;
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedNanoseconds = 0;
    bool operator==(const TFileStamp&) const = default;
};
// The stamp of the file at the name (links followed) now; taken before a read, it tells at the
// commit whether anything changed the file since.
TFileStamp StampOfFile(const String& fileName);

class TFileHold
{
public:
    // Locks the file at the name (links followed), waiting as LockWithin does, and locks anew
    // where another program's save replaced the file meanwhile; then settles what a cut save
    // left of it. A name that names no file holds nothing: the commit then takes only a name
    // still free. False with errno set (EWOULDBLOCK: the lock stayed taken).
    bool Take(const String& fileName);
    // Whether the file at the name is still the one stamped before the read.
    bool StillAsRead(const TFileStamp& read) const;
    // Writes bytes over the held file atomically, as WriteFileAtomic does, while the lock is
    // held. False with errno set; ESTALE: the file at the name was no longer the one read just
    // before the commit, or a file took the free name: nothing was written.
    bool Replace(std::string_view bytes, const TFileStamp& read);

private:
    std::string path_;
    TDescriptor file_;
};
