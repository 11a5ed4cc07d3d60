#pragma once
// The system calls under the file module: descriptors, paths, locks, copies and temporaries.

#include <cstdint>
#include <string>
#include <sys/types.h>

// Closes the descriptor on every way out, keeping errno for the caller.
struct TDescriptor
{
    int fd = -1;
    TDescriptor() = default;
    explicit TDescriptor(int opened) : fd(opened) {}
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    ~TDescriptor() { Close(); }
    void Close();
    int Release();
};

// What tells one file from another that took its name or, after it was deleted, its inode
// number: its file system, inode, birth time and the inode's generation (each zero where the
// file system keeps none).
struct TFileIdentity
{
    uint64_t device = 0;
    uint64_t fileSystem = 0; // statfs's id: some file systems make it of the device number
    uint64_t inode = 0;
    int64_t bornSeconds = 0;
    uint32_t bornNanoseconds = 0;
    // Handed out anew with a freed inode number, also where birth times are not kept; zero: not
    // known (on this file system, or to the journal of an earlier release).
    uint64_t generation = 0;
    // Whether both lie on one file system: the same device, or the same statfs id.
    bool IsOnFileSystemOf(const TFileIdentity& other) const;
    // Whether other is provably this very file, under whatever device number its medium came
    // back: the same inode, birth time and generation, which only a file system that keeps
    // inodes across mounts hands out.
    bool IsSameFile(const TFileIdentity& other) const;
    // Whether other is provably another file: a birth time, or an inode or generation where
    // both keep a generation, differs. Inode numbers alone prove nothing: FAT and FUSE hand
    // them out anew at each mount.
    bool IsOtherFile(const TFileIdentity& other) const;
};
// The identity of an open file, or (of an O_PATH descriptor) of a folder's file system.
bool IdentityOf(int fd, TFileIdentity& identity);

std::string FolderOf(const std::string& path); // with its final slash; empty for a bare name
std::string NameOf(const std::string& path);
// The file a chain of links ends at (the path itself when it is no link); a dangling link
// gives the path the link names, so the write creates that file.
std::string FollowLinks(std::string path);
bool SyncFolder(const std::string& folder);
// The process's umask, read without changing it (umask(2) can only read by setting).
mode_t CurrentUmask();
// Whether the name still stands for the open file.
bool NamesFile(const std::string& path, int fd);
// Gives a complete file its name without replacing a file that has it (EEXIST), so that two
// programs never take one name for two files. Where the file system can neither rename so nor
// link (FAT through FUSE), the name is taken by an empty file made exclusively and locked, and
// the rename replaces only that; a kill between the two leaves that empty file at the name.
bool PlaceWithoutReplacing(const std::string& from, const std::string& to);

// Reserves the disk space of a file of size bytes without changing a byte it holds; ENOSPC
// (or the file system's refusal) leaves the file at its old size.
bool ReserveSpace(int fd, off_t size, off_t oldSize);
// pread that retries an interrupted read: up to size bytes at offset, -1 on an error.
ssize_t ReadAt(int fd, char* buffer, size_t size, off_t offset);
// Copies size bytes from one file at fromOffset over another at toOffset.
bool CopyRange(int from, off_t fromOffset, int to, off_t toOffset, off_t size);
// Whether size bytes of one file at one offset equal those of another at another; false when
// they cannot be read (a file that ends before is unequal, not unreadable).
bool ReadSameBytes(int one, off_t oneOffset, int other, off_t otherOffset, off_t size, bool& same);

// How long a save waits for a lock another program holds before it gives up.
constexpr int LockWaitMilliseconds = 5000;
// What a lock call gave. NotKept: the file system keeps no locks (ENOLCK, as an NFS share
// without its lock service, or no flock at all: EOPNOTSUPP, ENOSYS); nothing keeps programs
// apart there, and the caller goes on without. Refused: errno set, EWOULDBLOCK where another
// holds it.
enum class TLock
{
    Refused,
    Held,
    NotKept,
};
// Takes an exclusive advisory lock (flock), waiting at most LockWaitMilliseconds for another
// holder; Refused with EWOULDBLOCK when it stayed taken. A wait, once the first try failed, is
// told to the wait observer (WaitObserver.h).
TLock LockWithin(int fd);
// LockWithin, or only one try where wait is false.
TLock Lock(int fd, bool wait);
// The call under every lock of the module, flock(2); tests put in one that fails as a file
// system without locks does.
using TLockCall = int (*)(int fd, int operation);
extern TLockCall LockCall;
// The calls that give a written file its mode and owner, fchmod(2) and fchown(2); tests put in
// ones that fail as a file system that keeps neither does.
using TModeCall = int (*)(int fd, mode_t mode);
extern TModeCall ModeCall;
using TOwnerCall = int (*)(int fd, uid_t owner, gid_t group);
extern TOwnerCall OwnerCall;
// The calls that place a file without replacing another, renameat2(2) with RENAME_NOREPLACE
// and link(2); tests put in ones that fail as FAT through FUSE does.
using TNamingCall = int (*)(const char* from, const char* to);
extern TNamingCall RenameWithoutReplacingCall;
extern TNamingCall LinkCall;

// mkostemp of a pattern ending in XXXXXX, locked before it is handed out and made anew when a
// remover of leftovers (RemoveStaleTemporaries) took the name first; path takes the name. -1
// with errno set on failure: ECANCELED when removers took every one of 16 names in turn.
int MakeLockedTemporary(const std::string& pattern, std::string& path);
// Removes temporaries ".name.XXXXXX" in folder that a killed writer left: ours (same owner),
// and no longer locked (every writer holds a lock on its temporary until it is renamed).
void RemoveStaleTemporaries(const std::string& folder, const std::string& name);
