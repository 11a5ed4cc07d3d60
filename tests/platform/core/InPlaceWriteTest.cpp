// Replacing writes where a rename cannot be used: a folder that takes no new file (the file is
// rewritten in place), a full disk under such a folder, and a read-only file.
#include "platform/core/Classes.h"
#include "platform/core/FileIO.h"
#include "tests/platform/core/ClosedFolder.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{
std::string Bytes(size_t count, char c)
{
    return std::string(count, c);
}

class InPlaceWrite : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFileAtomic(file, "old contents"));
        closed = std::make_unique<TClosedFolder>(folder.Native());
        if (!closed->Closed())
            GTEST_SKIP() << closed->Reason();
    }

    TRecoveryFolder recovery;
    ScratchFolder folder;
    String file = folder.File("options.ini");
    std::unique_ptr<TClosedFolder> closed;
};

// Until Commit the file keeps its old bytes (a kill while the writer works leaves them);
// Commit puts the new ones in place, longer or shorter, without a file left beside it.
TEST_F(InPlaceWrite, TheOldBytesStandUntilCommit)
{
    {
        TAtomicFile abandoned;
        ASSERT_TRUE(abandoned.Open(file));
        ASSERT_TRUE(WriteAllBytes(abandoned.Descriptor(), "never committed"));
        EXPECT_EQ(ReadWholeFile(file), "old contents");
    }
    EXPECT_EQ(ReadWholeFile(file), "old contents") << "an abandoned rewrite changes nothing";

    TAtomicFile longer;
    ASSERT_TRUE(longer.Open(file));
    ASSERT_TRUE(WriteAllBytes(longer.Descriptor(), "new and longer contents"));
    EXPECT_EQ(ReadWholeFile(file), "old contents");
    ASSERT_TRUE(longer.Commit());
    EXPECT_EQ(ReadWholeFile(file), "new and longer contents");

    ASSERT_TRUE(WriteFileAtomic(file, "short"));
    EXPECT_EQ(ReadWholeFile(file), "short");
    ASSERT_TRUE(WriteFileAtomic(file, ""));
    EXPECT_EQ(ReadWholeFile(file), "");
    EXPECT_EQ(folder.EntryCount(), 1);
}

// A replacing stream reads back what it wrote also where it rewrites in place.
TEST_F(InPlaceWrite, AReplacingStreamReadsBackItsBytes)
{
    {
        TFileStream stream(file, fmCreate);
        stream.WriteBuffer("new", 3);
        EXPECT_EQ(ReadWholeFile(file), "old contents");
        stream.Seek(0, soBeginning);
        char back[3] = {};
        EXPECT_EQ(stream.Read(back, 3), 3);
        EXPECT_EQ(std::string(back, 3), "new");
        stream.Commit();
    }
    EXPECT_EQ(ReadWholeFile(file), "new");
}

// A kill in the middle of the copy over the old bytes (here: as soon as the first new bytes
// are in the file) leaves the old bytes in the recovery folder; the next read puts them back,
// so the file holds its old or its new bytes, never a mix.
TEST_F(InPlaceWrite, AKillDuringTheCopyLeavesTheOldBytesRecoverable)
{
    const std::string older = Bytes(48 << 20, 'o'), newer = Bytes(48 << 20, 'n');
    ASSERT_TRUE(WriteFileAtomic(file, older));
    ASSERT_EQ(recovery.EntryCount(), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(WriteFileAtomic(file, newer) ? 0 : 1);
    const int fd = ::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC);
    KillChildOnceSeen(child,
                      [fd]
                      {
                          char first = 'o';
                          return ::pread(fd, &first, 1, 0) != 1 || first != 'o';
                      });
    ::close(fd);
    std::string now;
    ASSERT_TRUE(ReadFileBytes(file, now));
    EXPECT_TRUE(now == older || now == newer)
        << std::count(now.begin(), now.end(), 'n') << " new bytes of " << now.size();
    EXPECT_EQ(recovery.EntryCount(), 0) << "the copy outlived the recovery";
}

// A kill while the copy of the old bytes is still being written leaves it unfinished beside
// the journals; the file is untouched then, and the next start removes the copy.
TEST_F(InPlaceWrite, AKillWhileTheCopyIsWrittenLeavesNothingAfterTheNextStart)
{
    VX_SKIP_UNLESS_LOCKING(recovery.Native());
    const std::string older = Bytes(48 << 20, 'o');
    ASSERT_TRUE(WriteFileAtomic(file, older));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(WriteFileAtomic(file, "new") ? 0 : 1);
    KillChildOnceSeen(child, [this] { return !recovery.UnfinishedCopy().empty(); });
    if (recovery.UnfinishedCopy().empty())
        GTEST_SKIP() << "the copy was finished before the kill";
    RecoverInterruptedSaves();
    EXPECT_EQ(recovery.EntryCount(), 0) << recovery.UnfinishedCopy();
    EXPECT_TRUE(ReadWholeFile(file) == older);
}

// An unfinished copy nobody holds goes at the next rewrite; one a running rewrite holds stays.
TEST_F(InPlaceWrite, TheNextRewriteRemovesAnUnfinishedCopyNobodyHolds)
{
    VX_SKIP_UNLESS_LOCKING(recovery.Native());
    WriteWholeFile(recovery.File(".rewrite.Ab12Cd"), "vx-rewrite 1\ncut off");
    const String held = recovery.File(".rewrite.Held00");
    WriteWholeFile(held, "vx-rewrite 1\n");
    const int holder = ::open(ToUtf8(held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    ASSERT_TRUE(WriteFileAtomic(file, "new"));
    EXPECT_EQ(recovery.UnfinishedCopy(), ".rewrite.Held00");
    EXPECT_EQ(recovery.EntryCount(), 1);
    ::close(holder);
    RecoverInterruptedSaves();
    EXPECT_EQ(recovery.EntryCount(), 0);
    EXPECT_EQ(ReadWholeFile(file), "new");
}

// Without a recovery folder a rewrite in place is refused as the folder refused the new file.
TEST_F(InPlaceWrite, WithoutARecoveryFolderTheRewriteIsRefused)
{
    SetRewriteRecoveryFolder(String());
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(file, "new"));
    EXPECT_TRUE(errno == EACCES || errno == EPERM) << std::strerror(errno);
    EXPECT_EQ(ReadWholeFile(file), "old contents");
}

// A temporary file that a killed writer left beside the file goes at the next save, at once;
// one a running writer holds stays.
TEST(AtomicWriteLeftovers, AKilledWritersTemporaryGoesAtTheNextSave)
{
    ScratchFolder folder;
    const String file = folder.File("result.xlsx");
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    TAtomicFile running;
    ASSERT_TRUE(running.Open(file));
    WriteWholeFile(folder.File(".result.xlsx.Ab12Cd"), "left by a kill");
    ASSERT_EQ(folder.EntryCount(), 3);
    ASSERT_TRUE(WriteFileAtomic(file, "new"));
    EXPECT_EQ(folder.EntryCount(), 2) << "the leftover stayed, or the running writer's file went";
    EXPECT_FALSE(std::filesystem::exists(folder.Native() / ".result.xlsx.Ab12Cd"));
    ASSERT_TRUE(WriteAllBytes(running.Descriptor(), "later"));
    EXPECT_TRUE(running.Commit());
    EXPECT_EQ(ReadWholeFile(file), "later");
}

// A small file system of its own, so that it can be filled; null where the test may not mount.
class TSmallDisk
{
public:
    static std::unique_ptr<TSmallDisk> Mount(const std::filesystem::path& at, std::string& reason)
    {
        std::filesystem::create_directory(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0)
        {
            reason = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
            return nullptr;
        }
        return std::unique_ptr<TSmallDisk>(new TSmallDisk(at));
    }
    ~TSmallDisk() { ::umount2(at_.c_str(), MNT_DETACH); }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    // Writes a file that takes every block left.
    void Fill() const
    {
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block = Bytes(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0)
        {
        }
        if (fd >= 0)
            ::close(fd);
    }

private:
    explicit TSmallDisk(std::filesystem::path at) : at_(std::move(at)) {}
    std::filesystem::path at_;
};

const std::string OldPicture = Bytes(20000, 'o');
const std::string NewPicture = Bytes(60000, 'n');

// The new bytes do not fit: the rewrite is refused and the old file is whole.
void ExpectRefusedAndOldFileWhole(const String& file)
{
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(file, NewPicture));
    EXPECT_TRUE(errno == ENOSPC || errno == EFBIG) << std::strerror(errno);
    const std::string now = ReadWholeFile(file);
    EXPECT_TRUE(now == OldPicture)
        << now.size() << " bytes, " << std::count(now.begin(), now.end(), 'n') << " of them new";
}
} // namespace

TEST(InPlaceWriteOnAFullDisk, RefusedBeforeAnOldByteChanges)
{
    const TRecoveryFolder recovery;
    ScratchFolder folder;
    std::string reason;
    const std::filesystem::path at = folder.Native() / "disk";
    const std::unique_ptr<TSmallDisk> disk = TSmallDisk::Mount(at, reason);
    if (!disk)
        GTEST_SKIP() << reason;
    std::filesystem::create_directory(at / "pictures");
    const String file = FromUtf8((at / "pictures" / "marked.bmp").string());
    ASSERT_TRUE(WriteFileAtomic(file, OldPicture));
    disk->Fill();
    const TClosedFolder closed(at / "pictures");
    if (!closed.Closed())
        GTEST_SKIP() << closed.Reason();
    ExpectRefusedAndOldFileWhole(file);
}

TEST(InPlaceWriteOverTheFileSizeLimit, RefusedBeforeAnOldByteChanges)
{
    const TRecoveryFolder recovery;
    ScratchFolder folder;
    const String file = folder.File("marked.bmp");
    ASSERT_TRUE(WriteFileAtomic(file, OldPicture));
    const TClosedFolder closed(folder.Native());
    if (!closed.Closed())
        GTEST_SKIP() << closed.Reason();
    const ScopedFileSizeLimit limit(OldPicture.size() + 4096);
    ExpectRefusedAndOldFileWhole(file);
}

// A file without a write bit is refused as a rewrite in place would be, also for root (rename
// alone would replace it); the writers report it with their usual message.
TEST(ReadOnlyFile, IsRefusedByEveryReplacingWriter)
{
    ScratchFolder folder;
    const String file = folder.File("result.xlsx");
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0444), 0);
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(file, "new"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_THROW(TFileStream(file, fmCreate), EFCreateError);
    try
    {
        SaveFileAtomic(file, "new");
        ADD_FAILURE() << "a read-only file was replaced";
    }
    catch (const EFCreateError& e)
    {
        EXPECT_EQ(e.Message(), L"Cannot create file \"" + file + L"\". " + FileFaultText(EACCES));
    }
    EXPECT_EQ(ReadWholeFile(file), "old");
    EXPECT_EQ(FileModeOf(file) & 07777, 0444u);
    EXPECT_EQ(folder.EntryCount(), 1) << "no temporary file is left";
}
