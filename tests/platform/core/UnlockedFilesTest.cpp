// Saves where the file system keeps no locks, and saves whose reason for failing lies in the
// recovery folder rather than in the file's own folder or disk.

#include "platform/core/FileIO.h"
#include "platform/core/FileSupport.h"
#include "platform/core/WaitObserver.h"
#include "tests/platform/core/ClosedFolder.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TracedProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The folder a descriptor's file is in.
fs::path FolderOfDescriptor(pid_t pid, long fd)
{
    std::error_code error;
    const fs::path file =
        fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    return error ? fs::path() : file.parent_path();
}

// While it lives, the files of one folder are on a file system that keeps no locks: every
// lock call on them fails with the error such a system gives (ENOLCK on an NFS share without
// its lock service); files elsewhere, the recovery folder's among them, lock as before.
class TLocklessFolder
{
public:
    TLocklessFolder(fs::path folder, int error) : previous_(LockCall)
    {
        Folder() = std::move(folder);
        Error() = error;
        LockCall = Refuse;
    }
    ~TLocklessFolder() { LockCall = previous_; }
    TLocklessFolder(const TLocklessFolder&) = delete;
    TLocklessFolder& operator=(const TLocklessFolder&) = delete;

private:
    static fs::path& Folder()
    {
        static fs::path folder;
        return folder;
    }
    static int& Error()
    {
        static int error = 0;
        return error;
    }
    static int Refuse(int fd, int operation)
    {
        if (FolderOfDescriptor(::getpid(), fd) != Folder())
            return ::flock(fd, operation);
        errno = Error();
        return -1;
    }

    TLockCall previous_;
};

struct TLocklessCase
{
    const char* name;
    int error;
};

class LocklessFileSystem : public testing::TestWithParam<TLocklessCase>
{
protected:
    TRecoveryFolder recovery;
    ScratchFolder folder;
    String results = folder.File("results.txt");
    String options = folder.File("options.ini");
};

// Appends, replacing writes and rewrites in place all save, and leave no journal behind.
TEST_P(LocklessFileSystem, SavesWithoutLocks)
{
    ASSERT_TRUE(WriteFileAtomic(options, "old options"));
    const TLocklessFolder lockless(folder.Native(), GetParam().error);
    EXPECT_TRUE(AppendFileBytes(results, "a\t1\n")) << std::strerror(errno);
    EXPECT_TRUE(AppendFileBytes(results, "b\t2\n")) << std::strerror(errno);
    EXPECT_EQ(ReadWholeFile(results), "a\t1\nb\t2\n");
    EXPECT_TRUE(WriteFileAtomic(options, "replaced")) << std::strerror(errno);
    EXPECT_EQ(ReadWholeFile(options), "replaced");
    const TClosedFolder closed(folder.Native());
    if (!closed.Closed())
        GTEST_SKIP() << closed.Reason();
    EXPECT_TRUE(WriteFileAtomic(options, "rewritten in place")) << std::strerror(errno);
    EXPECT_EQ(ReadWholeFile(options), "rewritten in place");
    EXPECT_TRUE(AppendFileBytes(results, "c\t3\n")) << std::strerror(errno);
    EXPECT_EQ(ReadWholeFile(results), "a\t1\nb\t2\nc\t3\n");
    EXPECT_EQ(recovery.EntryCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Refusals, LocklessFileSystem,
                         testing::Values(TLocklessCase{"no_lock_service", ENOLCK},
                                         TLocklessCase{"no_flock", EOPNOTSUPP},
                                         TLocklessCase{"no_lock_call", ENOSYS}),
                         [](const auto& row) { return std::string(row.param.name); });

// Lets a traced process go on once a wait of this one begins.
class TReleaseOnWait : public IWaitObserver
{
public:
    explicit TReleaseOnWait(TTracedProcess& held) : held_(held), previous_(SetWaitObserver(this)) {}
    ~TReleaseOnWait() override { SetWaitObserver(previous_); }
    TReleaseOnWait(const TReleaseOnWait&) = delete;
    TReleaseOnWait& operator=(const TReleaseOnWait&) = delete;
    void WaitBegins() override { finished = held_.Finish(); }
    void WaitEnds() override {}
    bool finished = false;

private:
    TTracedProcess& held_;
    IWaitObserver* previous_;
};

// Where the file's lock keeps nothing apart, the journal's lock in the recovery folder still
// does: a read meeting another program's running rewrite waits for its journal, and reads the
// new bytes, instead of being refused as in use at once or taking the rewrite for a cut one.
TEST_F(LocklessFileSystem, AReadWaitsForTheJournalOfARunningRewrite)
{
    VX_SKIP_UNLESS_TRACEABLE();
    VX_SKIP_UNLESS_LOCKING(recovery.Native());
    const std::string older(1 << 20, 'o'), newer(1 << 20, 'n');
    ASSERT_TRUE(WriteFileAtomic(options, older));
    const TLocklessFolder lockless(folder.Native(), ENOLCK);
    const TClosedFolder closed(folder.Native());
    if (!closed.Closed())
        GTEST_SKIP() << closed.Reason();
    TTracedProcess writer([&] { return WriteFileAtomic(options, newer); });
    ASSERT_TRUE(writer.Traced() && writer.RunToEntryOf(SYS_fallocate) &&
                writer.RunToEntryOf(SYS_pwrite64))
        << "the rewrite ended before its copy";
    const TReleaseOnWait release(writer);
    std::string read;
    EXPECT_TRUE(ReadFileBytes(options, read)) << std::strerror(errno);
    EXPECT_TRUE(release.finished) << "the read did not wait, or the rewrite failed";
    EXPECT_TRUE(read == newer) << std::count(read.begin(), read.end(), 'n') << " new bytes read";
    EXPECT_EQ(recovery.EntryCount(), 0);
}

enum class TWhere
{
    TheRecoveryFolder, // a descriptor of a file in it
    TheFile,           // the file's descriptor
    AnyName,           // a call on names, which only the recovery folder gets here
};

struct TRefusalCase
{
    const char* name;
    std::vector<TTracedProcess::TFailure> failures;
    TWhere where;
    int reported;                      // 0: the save goes through
    const char* after = "old options"; // the file's bytes after the save
};

class RefusedRewriteInPlace : public testing::TestWithParam<TRefusalCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFileAtomic(file, "old options"));
        closed = std::make_unique<TClosedFolder>(folder.Native());
        if (!closed->Closed())
            GTEST_SKIP() << closed->Reason();
    }
    void ExpectNoJournalAndTheFile(const char* bytes) const
    {
        EXPECT_EQ(ReadWholeFile(file), bytes);
        EXPECT_EQ(recovery.EntryCount(), 0);
    }

    TRecoveryFolder recovery;
    ScratchFolder folder;
    String file = folder.File("options.ini");
    std::unique_ptr<TClosedFolder> closed;
};

// What the recovery folder refuses reads as its taking no copy (ENOTRECOVERABLE); the same
// error from the file's own disk reads as that error, and a failed close as its own; a folder
// that only names files by replacing refuses nothing. The traced process meets each failure as
// a file system would give it.
TEST_P(RefusedRewriteInPlace, ReadsAsWhereItHappened)
{
    VX_SKIP_UNLESS_TRACEABLE();
    const TRefusalCase& c = GetParam();
    const fs::path recoveryFolder = ToUtf8(RewriteRecoveryFolder());
    const std::string target = ToUtf8(file);
    TTracedProcess writer(
        [&]
        {
            const bool saved = WriteFileAtomic(file, "new options");
            return c.reported == 0 ? saved : !saved && errno == c.reported;
        });
    ASSERT_TRUE(writer.Traced()) << writer.Reason();
    const auto there = [&](long fd)
    {
        switch (c.where)
        {
        case TWhere::TheRecoveryFolder:
            return FolderOfDescriptor(writer.Pid(), fd) == recoveryFolder;
        case TWhere::TheFile:
            return writer.DescriptorIs(fd, target);
        case TWhere::AnyName:
            return true;
        }
        return false;
    };
    EXPECT_TRUE(writer.FinishFailing(c.failures, there))
        << (c.reported == 0 ? "refused" : "not refused with ") << std::strerror(c.reported);
    ExpectNoJournalAndTheFile(c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedRewriteInPlace,
    testing::Values(
        TRefusalCase{"recovery_folder_full",
                     {{SYS_write, ENOSPC}},
                     TWhere::TheRecoveryFolder,
                     ENOTRECOVERABLE},
        TRefusalCase{"recovery_folder_over_quota",
                     {{SYS_write, EDQUOT}},
                     TWhere::TheRecoveryFolder,
                     ENOTRECOVERABLE},
        TRefusalCase{"recovery_folder_read_only",
                     {{SYS_write, EROFS}},
                     TWhere::TheRecoveryFolder,
                     ENOTRECOVERABLE},
        // FAT through FUSE: the journal takes its name through an empty file of its own.
        TRefusalCase{"recovery_folder_neither_renames_without_replacing_nor_links",
                     {{SYS_renameat2, EINVAL}, {SYS_link, EPERM}, {SYS_linkat, EPERM}},
                     TWhere::AnyName,
                     0,
                     "new options"},
        TRefusalCase{"the_files_disk_full", {{SYS_fallocate, ENOSPC}}, TWhere::TheFile, ENOSPC},
        // Synced before: the new bytes stand, the close's error is told all the same.
        TRefusalCase{
            "the_files_close_fails", {{SYS_close, EIO}}, TWhere::TheFile, EIO, "new options"}),
    [](const auto& row) { return std::string(row.param.name); });

// A recovery folder closed to new files takes no copy either.
TEST_F(RefusedRewriteInPlace, ByAClosedRecoveryFolderReadsAsItsTakingNoCopy)
{
    const TClosedFolder closedRecovery(ToUtf8(RewriteRecoveryFolder()));
    if (!closedRecovery.Closed())
        GTEST_SKIP() << closedRecovery.Reason();
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(file, "new options"));
    EXPECT_EQ(errno, ENOTRECOVERABLE) << std::strerror(errno);
    ExpectNoJournalAndTheFile("old options");
}
} // namespace
