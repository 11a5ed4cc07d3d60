// What becomes of a rewrite in place that a kill cut off inside its copy, in a folder that takes
// no new file: the next start puts the old bytes back over a file that holds nothing but the
// rewrite's old and new bytes, and keeps them aside (and tells) for anything else at the name.

#include "platform/core/FileIO.h"
#include "tests/platform/core/ClosedFolder.h"
#include "tests/platform/core/CutSaves.h"
#include "tests/platform/core/JournalFiles.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TracedProcess.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class CutRewrite : public testing::Test
{
protected:
    void SetUp() override
    {
        VX_SKIP_UNLESS_TRACEABLE();
        VX_SKIP_UNLESS_LOCKING(folder.Native());
        ASSERT_TRUE(WriteFileAtomic(file, older));
        closed = std::make_unique<TClosedFolder>(folder.Native());
        if (!closed->Closed())
            GTEST_SKIP() << closed->Reason();
    }
    // Starts the rewrite and stops it once it has overwritten the first of the old bytes.
    std::unique_ptr<TTracedProcess> StopInsideTheCopy(const std::string& bytes)
    {
        return ::StopInsideTheCopy(file, bytes);
    }
    std::unique_ptr<TTracedProcess> StopInsideTheCopy() { return StopInsideTheCopy(newer); }
    // Another program saves its own workbook at the name as most do: open with O_TRUNC, write.
    // The file keeps its inode and birth time.
    void SaveOverInPlace(const std::string& bytes) { WriteWholeFile(file, bytes); }

    TRecoveryFolder recovery;
    ScratchFolder folder;
    String file = folder.File("results.xlsx");
    String keptAside = recovery.File("results (alt).xlsx");
    std::unique_ptr<TClosedFolder> closed;
    std::string older = std::string(1 << 20, 'o'), newer = std::string(1 << 20, 'n');
};

// A cut copy leaves the new bytes' first pages and the old ones from there on; where the new
// bytes are longer, their space was reserved as zeros first; where shorter, the file is not yet
// cut to them.
struct TSizes
{
    const char* name;
    size_t older;
    size_t newer;
};

class CutCopies : public CutRewrite, public testing::WithParamInterface<TSizes>
{
protected:
    CutCopies()
    {
        older = Lines('o', GetParam().older);
        newer = Lines('n', GetParam().newer);
    }
    static std::string Lines(char letter, size_t size)
    {
        std::string bytes;
        for (int i = 0; bytes.size() < size; ++i)
            bytes += std::string(1, letter) + std::to_string(i) + "\n";
        bytes.resize(size);
        return bytes;
    }
};

TEST_P(CutCopies, AreTakenBackByTheNextStart)
{
    StopInsideTheCopy()->Kill();
    ASSERT_NE(ReadWholeFile(file), older);
    EXPECT_TRUE(RecoverInterruptedSaves().empty()) << "a start that took it back tells";
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CutCopies,
                         testing::Values(TSizes{"Same", 1 << 20, 1 << 20},
                                         TSizes{"Longer", 300000, (1 << 20) + 123},
                                         TSizes{"Shorter", (1 << 20) + 77, 300001}),
                         [](const auto& p) { return std::string(p.param.name); });

// Where the file system has no fallocate (FUSE), the new size is reserved by writing zeros past
// the old bytes; a kill inside that leaves the old bytes and some zeros, which are the rewrite's.
TEST_F(CutRewrite, CutWhileReservingByWritingIsTakenBack)
{
    TTracedProcess writer([&] { return WriteFileAtomic(file, newer + newer); });
    ASSERT_TRUE(writer.Traced() && writer.RunToEntryOf(SYS_fallocate));
    writer.Kill();
    fs::resize_file(ToUtf8(file), older.size() + 5000);
    EXPECT_TRUE(RecoverInterruptedSaves().empty()) << "a start that took it back tells";
    EXPECT_TRUE(ReadWholeFile(file) == older) << fs::file_size(ToUtf8(file)) << " bytes";
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// The damaged file moved aside and another saved at its name: the other file stays as it is,
// the old bytes wait in the recovery folder under the file's name, and the start says where.
TEST_F(CutRewrite, OfAFileReplacedSinceKeepsItsOldBytesAside)
{
    StopInsideTheCopy()->Kill();
    closed.reset();
    fs::rename(ToUtf8(file), folder.Native() / "damaged.xlsx");
    WriteWholeFile(file, "another workbook");
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    EXPECT_TRUE(ReadWholeFile(file) == "another workbook") << "the old bytes were put over it";
    EXPECT_TRUE(ReadWholeFile(keptAside) == older);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].FileName, file);
    EXPECT_EQ(told[0].OldBytesPath, keptAside);
    EXPECT_EQ(recovery.EntryCount(), 1) << "the journal is tried again";
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_EQ(recovery.EntryCount(), 1);
    EXPECT_TRUE(ReadWholeFile(file) == "another workbook");
}

// Another program's workbook saved into the same file keeps its identity, not the bytes of
// the cut copy: the file is not the rewrite's to change, whatever else it holds.
struct TSavedOver
{
    const char* name;
    std::string (*theirs)(const std::string& left);
};

class SavedOver : public CutRewrite, public testing::WithParamInterface<TSavedOver>
{
};

std::string WithByteChanged(std::string bytes, size_t at)
{
    bytes[at] ^= 1;
    return bytes;
}

const TSavedOver savedOverCases[] = {
    {"AnotherWorkbook", [](const std::string&) { return std::string("another workbook"); }},
    {"AByteOfTheNewPagesChanged",
     [](const std::string& left) { return WithByteChanged(left, 100); }},
    {"AByteOfTheOldPagesChanged",
     [](const std::string& left) { return WithByteChanged(left, left.size() - 100); }},
    {"TheCutCopyOneByteLonger", [](const std::string& left) { return left + "!"; }},
};

TEST_P(SavedOver, KeepsItsOldBytesAside)
{
    StopInsideTheCopy()->Kill();
    const std::string theirs = GetParam().theirs(ReadWholeFile(file));
    SaveOverInPlace(theirs);
    EXPECT_EQ(RecoverInterruptedSaves().size(), 1u);
    EXPECT_TRUE(ReadWholeFile(file) == theirs) << "the old bytes were put over it";
    EXPECT_TRUE(ReadWholeFile(keptAside) == older);
}

INSTANTIATE_TEST_SUITE_P(InPlace, SavedOver, testing::ValuesIn(savedOverCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A journal an earlier release left proves nothing of the file: its old bytes wait beside it.
TEST_F(CutRewrite, OfAnEarlierReleaseKeepsItsOldBytesAside)
{
    StopInsideTheCopy()->Kill();
    const std::string left = ReadWholeFile(file);
    MakeEarlierReleasesJournal(recovery);
    RecoverInterruptedSaves();
    EXPECT_TRUE(ReadWholeFile(file) == left);
    EXPECT_TRUE(ReadWholeFile(keptAside) == older);
    EXPECT_EQ(recovery.EntryCount(), 1);
}

// A medium not there at the next start (its folder does not resolve) keeps its journal until
// it is back, and the start says so.
TEST_F(CutRewrite, OfAMediumAwayWaitsForItsReturn)
{
    StopInsideTheCopy()->Kill();
    closed.reset();
    const fs::path away = folder.Native().string() + ".away";
    fs::rename(folder.Native(), away);
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].FileName, file);
    EXPECT_TRUE(told[0].OldBytesPath.empty());
    EXPECT_EQ(recovery.EntryCount(), 1) << "the journal is gone or a copy was made";
    fs::rename(away, folder.Native());
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// A medium's mount point may hold a folder of its own at the name, a file in it too; on another
// file system than the file was, neither is the file's, so the journal waits all the same. A
// link to a folder of another file system stands in for the mount point.
TEST_F(CutRewrite, OfAMediumAwayWaitsThoughItsMountPointHoldsAFileAtTheName)
{
    struct statfs scratch = {}, shared = {};
    if (::statfs(folder.Native().c_str(), &scratch) != 0 || ::statfs("/dev/shm", &shared) != 0 ||
        std::memcmp(&scratch.f_fsid, &shared.f_fsid, sizeof scratch.f_fsid) == 0)
        GTEST_SKIP() << "no other file system at /dev/shm";
    std::string pattern = "/dev/shm/vx_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::unique_ptr<const char, void (*)(const char*)> removed(
        pattern.c_str(), [](const char* path) { fs::remove_all(path); });
    StopInsideTheCopy()->Kill();
    closed.reset();
    const fs::path away = folder.Native().string() + ".away";
    fs::rename(folder.Native(), away);
    fs::create_directory_symlink(pattern, folder.Native());
    WriteWholeFile(file, "the mount point's own");
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].OldBytesPath.empty()) << "its old bytes were kept aside";
    EXPECT_TRUE(ReadWholeFile(file) == "the mount point's own");
    EXPECT_EQ(recovery.EntryCount(), 1) << "the journal is gone or a copy was made";
    fs::remove(folder.Native());
    fs::rename(away, folder.Native());
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// A start killed while it copies old bytes aside leaves no cut copy under the name the user
// is told of; the next start makes it whole.
TEST_F(CutRewrite, AKillWhileKeepingOldBytesAsideLeavesNoCutCopy)
{
    StopInsideTheCopy()->Kill();
    SaveOverInPlace("another workbook");
    TTracedProcess starter(
        []
        {
            RecoverInterruptedSaves();
            return true;
        });
    ASSERT_TRUE(starter.Traced());
    ASSERT_TRUE(starter.RunToEntryOf(SYS_pwrite64) && starter.RunToEntryOf(SYS_pwrite64));
    starter.Kill();
    EXPECT_FALSE(fs::exists(ToUtf8(keptAside))) << "a cut copy has the name";
    EXPECT_EQ(RecoverInterruptedSaves().size(), 1u);
    EXPECT_TRUE(ReadWholeFile(keptAside) == older);
}

// A program that starts while another rewrites in place passes that rewrite by at once: it
// neither takes it for a cut one nor waits for it.
TEST_F(CutRewrite, AStartPassesARunningRewriteBy)
{
    const auto writer = StopInsideTheCopy();
    TTracedProcess starter(
        []
        {
            RecoverInterruptedSaves();
            return true;
        });
    ASSERT_TRUE(starter.Traced());
    EXPECT_TRUE(starter.RunUntilReturns(SYS_flock, -EWOULDBLOCK))
        << "the start did not find the running rewrite's lock";
    EXPECT_FALSE(starter.RunUntilReturns(SYS_flock, -EWOULDBLOCK)) << "the start waited";
    EXPECT_TRUE(starter.Finish());
    EXPECT_TRUE(writer->Finish());
    EXPECT_TRUE(ReadWholeFile(file) == newer);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// A read of a file whose rewrite another program runs is refused as in use once the lock's
// bound is over, instead of reading the half-copied bytes.
TEST_F(CutRewrite, AReadOfARunningRewriteIsRefusedAsInUse)
{
    const auto writer = StopInsideTheCopy();
    std::string bytes;
    EXPECT_FALSE(ReadFileBytes(file, bytes));
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_TRUE(writer->Finish());
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_TRUE(bytes == newer);
}

// Two programs rewriting one file in place at once, the second past its look for a journal
// before the first has put its own in place: the second waits for the first's lock, then saves
// whole or is refused as in use, and never copies into the first's copy.
TEST_F(CutRewrite, TwoAtOnceNeverMix)
{
    TTracedProcess first([&] { return WriteFileAtomic(file, newer); });
    ASSERT_TRUE(first.Traced());
    ASSERT_TRUE(first.RunToEntryOf(SYS_renameat2)) << "the first put no journal in place";
    const std::string third(1 << 20, 't');
    TTracedProcess second([&] { return WriteFileAtomic(file, third); });
    ASSERT_TRUE(second.Traced());
    // Where nothing keeps it out, the second is held inside its copy while the first copies.
    static_cast<void>(second.RunToEntryOf(SYS_fallocate) && second.RunToEntryOf(SYS_pwrite64) &&
                      second.RunToEntryOf(SYS_pwrite64));
    EXPECT_TRUE(first.Finish());
    const bool secondSaved = second.Finish();
    EXPECT_TRUE(ReadWholeFile(file) == (secondSaved ? third : newer)) << "the two saves were mixed";
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// A journal that cannot be settled yet keeps the in-place save of its name out, with a reason
// of its own, since the save's journal needs the name; the file stays.
TEST_F(CutRewrite, AWaitingJournalRefusesTheNextRewriteInPlace)
{
    StopInsideTheCopy()->Kill();
    SaveOverInPlace("another workbook");
    EXPECT_FALSE(WriteFileAtomic(file, "mine"));
    EXPECT_EQ(errno, ENOTRECOVERABLE);
    EXPECT_TRUE(ReadWholeFile(file) == "another workbook");
    EXPECT_EQ(RecoverInterruptedSaves().size(), 1u);
    EXPECT_TRUE(WriteFileAtomic(file, "mine"));
    EXPECT_TRUE(ReadWholeFile(file) == "mine");
}

// A journal whose old bytes find no room (the recovery folder closed) refuses no save that
// replaces the file: it is not the journal's file any more, and the journal waits.
TEST_F(CutRewrite, AWaitingJournalRefusesNoReplacingSave)
{
    StopInsideTheCopy()->Kill();
    closed.reset();
    fs::rename(ToUtf8(file), folder.Native() / "damaged.xlsx");
    WriteWholeFile(file, "another workbook");
    const TClosedFolder closedRecovery(ToUtf8(recovery.File("")));
    ASSERT_TRUE(closedRecovery.Closed()) << closedRecovery.Reason();
    EXPECT_TRUE(WriteFileAtomic(file, "mine")) << std::strerror(errno);
    EXPECT_TRUE(ReadWholeFile(file) == "mine");
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].OldBytesPath.empty()) << "kept aside in a closed folder";
}

// Journals a power cut or a damaged disk left empty or unreadable guard nothing and go at the
// next start, instead of being opened at every start.
TEST(UnreadableJournals, GoAtTheNextStart)
{
    const TRecoveryFolder recovery;
    WriteWholeFile(recovery.File("00000000000000aa.append"), "");
    WriteWholeFile(recovery.File("00000000000000bb.rewrite"), "vx-rewrite 3\n12\n");
    WriteWholeFile(recovery.File("00000000000000cc.rewrite"), std::string(100, '\0'));
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_EQ(recovery.EntryCount(), 0);
}
} // namespace
