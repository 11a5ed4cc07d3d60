#pragma once
// Whole-file reads and atomic whole-file writes. A replacing write goes to a new temporary file
// in the target's folder, is flushed to disk and then renamed over the target, so a reader sees
// either the old or the new contents, never a part.

#include "platform/core/BulkMemory.h"
#include "platform/core/String.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Opens a named file without waiting and keeps it only when it is a regular file: the open of a
// FIFO would block until its other end comes, and a device is nothing the program reads or
// writes. flags as for open(2) (O_CLOEXEC is added); the descriptor blocks as usual. -1 with
// errno set on failure: EISDIR for a folder, EINVAL for anything else that is no regular file.
int OpenRegularFile(const String& fileName, int flags, mode_t mode = 0666);
// The read-only attribute: no write bit at all. It binds the superuser too, whom the system
// lets write such a file.
bool IsReadOnlyMode(mode_t mode);

// Reads all bytes of a regular file, at most its size when opened; false (bytes unchanged) when
// it cannot be opened or read, with errno set: EISDIR for a folder, EINVAL for anything else
// that is not a regular file (a pipe, a device, a socket: never waited on nor read), EFBIG for
// a file larger than maxBytes (refused before a byte is read). Raises EOutOfMemory when its
// contents do not fit in memory. sizeWhenOpened (may be null) takes the size the open file had,
// also when it was refused for it.
bool ReadFileBytes(const String& fileName, std::string& bytes, size_t maxBytes = SIZE_MAX,
                   int64_t* sizeWhenOpened = nullptr);
bool ReadFileBytes(const String& fileName, TBulkBytes& bytes);
// Reads the last count bytes of a regular file (all of a shorter one), none of one larger than
// maxSize; size takes the file's size. Refuses what ReadFileBytes refuses, and puts back a
// rewrite a kill cut off first, as every read does. False with errno set.
bool ReadFileTail(const String& fileName, size_t count, uint64_t maxSize, std::string& tail,
                  uint64_t& size);

// How an append starts, decided under its lock by a TAppendCheck: a header for an empty file
// before the bytes, and the bytes in another form where the file wants one (its line ends).
struct TAppendStart
{
    std::string Prefix;
    std::optional<std::string> Bytes; // none: the bytes as given
};
// Called with the file (a descriptor to read with pread, -1 when we may only write it), its
// size and the bytes to add, it fills in the start, or refuses the append by returning false
// (errno as it leaves it; nothing is written).
using TAppendCheck =
    std::function<bool(int file, off_t size, std::string_view bytes, TAppendStart& start)>;
// Whether the file a TAppendCheck is given holds no text yet, the one rule of every header: it
// is empty, or holds nothing but a UTF-8 byte order mark (as an editor saves an empty file). A
// file we may only write (-1) is empty only at size 0.
bool IsEmptyTextFile(int file, off_t size);
// Appends bytes that end a line to a text file, creating it (0666 less the umask) when it is
// missing and following a link to its file. Either all bytes are added in one write or the
// file stays as it was: their space is reserved first where the file system can, a write that
// fails (a full disk) cuts the file back to its old size, and a file the append created is
// removed again (unless another program saved into it meanwhile). A file whose last line has
// no line end gets one first (CR LF where the bytes end so), so the bytes start a line of their
// own; a file of nothing but a UTF-8 byte order mark counts as empty. An exclusive advisory lock
// (flock) is held from the look at the file's end to the last byte, so appends of several processes
// never interleave. With a recovery folder set, the append notes itself there while its write runs,
// so that what a kill inside the write left is cut off by the next start, read or write of the file
// (only bytes that are provably that append's). Another program holding the lock for longer than a
// few seconds refuses the append (EWOULDBLOCK); where the file system keeps no locks, the append
// goes on without. Refuses what OpenRegularFile refuses and a
// read-only file (EACCES), also for the superuser. False with errno set.
bool AppendFileBytes(const String& fileName, std::string_view bytes,
                     const TAppendCheck& check = nullptr);
// Why a read or open failed, for messages: the errno of ReadFileBytes in words.
String FileFaultText(int error);

// Replaces (or creates) fileName with bytes atomically and durably (the file and its folder
// are synced). An existing file keeps its mode and, where allowed, its owner; a new one gets
// 0666 less the umask. A link is written through to the file it points to. A read-only file
// (no write bit, or not writable by us) is refused with EACCES, as writing it in place would
// be. Where the folder cannot take a new file but the file itself is writable, the file is
// rewritten in place once all its new bytes are known and their space is reserved (ENOSPC
// leaves it unchanged), with a copy of its old bytes in the recovery folder while the rewrite
// runs; without a recovery folder the rewrite is refused (EACCES, as the folder refused), and
// where the recovery folder takes no copy (full, closed, or unable to place one) with
// ENOTRECOVERABLE. A file system that keeps no locks is written without them.
// Temporary files of this naming that a killed writer of ours left are removed. On failure
// the old file is unchanged (after an I/O error in the middle of an in-place rewrite: its copy
// is put back by the next write or RecoverInterruptedSave), no temporary file is left, and
// false is returned with errno set.
bool WriteFileAtomic(const String& fileName, std::string_view bytes);
// Where copies of files rewritten in place wait until their rewrite is complete, and appends
// note themselves (the program sets a folder of its data folder at start); empty: rewriting in
// place is refused, and appends go unnoted.
void SetRewriteRecoveryFolder(const String& folder);
// The recovery folder set, without its final slash, as messages name it; empty: none.
String RewriteRecoveryFolder();
// Puts back the old bytes of fileName when a rewrite in place of it was cut off (the process
// killed, the machine down) before all new bytes were written, and the file holds nothing but
// its old and new bytes; a finished rewrite only loses its copy; an append cut off loses the
// part of it that was written. Reading or writing a file through this module does it first;
// false (EWOULDBLOCK) only when another program's change of the file still runs after the
// lock's bound.
bool RecoverInterruptedSave(const String& fileName);
// Why a start could not simply take a cut save back: the first four keep the old bytes aside
// (a note that waited too long goes), the others leave the journal for a later start.
enum class TRecoveryCause
{
    FileChanged,    // the file at the name is not provably the rewrite's
    FileGone,       // nothing is at the name any more
    EarlierRelease, // an earlier release's journal proves nothing of its file
    WaitedTooLong,  // the file stayed away for RecoveryWaitingStarts starts
    FileAway,       // the file's folder does not resolve, or is on another medium
    FileUnwritable, // the old bytes cannot be written back into the file
    NoRoom,         // the recovery folder takes no copy of the old bytes
};
// How many starts a journal waits for its file before its old bytes are kept aside.
constexpr int RecoveryWaitingStarts = 10;
// What a start tells the user of: a file whose cut save it kept aside, its old bytes at
// OldBytesPath (empty for an append's note, which goes); or, with OldBytesPath empty and a
// waiting cause, a file whose journal waits, with its old bytes inside it in RecoveryFolder, for
// StartsLeft more starts (none for NoRoom, which waits until there is room).
struct TRecoveredFile
{
    String FileName;
    String OldBytesPath;
    TRecoveryCause Cause = TRecoveryCause::FileChanged;
    int StartsLeft = 0;
    String RecoveryFolder = String();
    bool Append = false; // the note of an append, which keeps no old bytes
};
// RecoverInterruptedSave for every journal in the recovery folder that no running program
// holds; journals a kill cut off before they were complete are removed.
std::vector<TRecoveredFile> RecoverInterruptedSaves();

// The file behind WriteFileAtomic, for writers that produce their bytes piece by piece: Open
// makes the temporary file (or, where the folder takes no new file, a file in memory that
// Commit copies over the writable target), the caller writes through Descriptor, and Commit
// puts the file in place. Without a successful Commit the temporary file goes and the target
// stays as it was.
class TAtomicFile
{
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // False, with errno set, when no file can be written for fileName. heldTarget: the target,
    // open for reading and writing under a lock the caller holds (TFileHold); a rewrite in place
    // goes through it, as a lock of its own would wait for the caller's.
    bool Open(const String& fileName, int heldTarget = -1);
    int Descriptor() const { return fd_; }
    // False, with errno set, when the file could not be synced or put in place. replacing false:
    // the file takes its name only where no file has it (EEXIST otherwise).
    bool Commit(bool replacing = true);

private:
    void Abandon();
    bool CommitInPlace();

    std::string target_;
    std::string temporary_; // empty while the bytes wait in memory for an in-place rewrite
    int fd_ = -1;
    int inPlace_ = -1; // the target, open for the in-place rewrite
};

// WriteFileAtomic that raises EFCreateError naming the file and the reason when it fails.
void SaveFileAtomic(const String& fileName, std::string_view bytes);
// Writes all bytes to an open descriptor, retrying short writes; false on an error.
bool WriteAllBytes(int fd, std::string_view bytes);
