// What the next start makes of a journal whose file is on a medium that was away or came back
// another way: a cut its bytes prove is taken back on whatever file system the file is found,
// and nothing is dropped or kept aside unless the name provably leads where the file was. The
// journal's identity is changed as the medium gives its file: XFS (vfat, f2fs, UDF) make their
// statfs id of the device number; FAT through FUSE keeps no birth time or generation, hands out
// inode numbers per mount and gives no statfs id.

#include "platform/core/FileIO.h"
#include "platform/core/FileSupport.h"
#include "tests/platform/core/ClosedFolder.h"
#include "tests/platform/core/CutSaves.h"
#include "tests/platform/core/JournalFiles.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TracedProcess.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct TMediumCase
{
    const char* name;
    void (*comeBack)(TFileIdentity& identity);
};

void FatStick(TFileIdentity& identity, uint64_t otherDevice)
{
    identity.device += otherDevice;
    identity.fileSystem = 0;
    identity.inode += 7;
    identity.bornSeconds = 0;
    identity.bornNanoseconds = 0;
    identity.generation = 0;
}

const TMediumCase mediumCases[] = {
    {"XfsOnAnotherLoopDevice",
     [](TFileIdentity& identity)
     {
         ++identity.device;
         ++identity.fileSystem;
     }},
    {"FatStickAtAnotherPort", [](TFileIdentity& identity) { FatStick(identity, 1); }},
    {"FatStickAtTheSamePort", [](TFileIdentity& identity) { FatStick(identity, 0); }},
};

// While a medium is away, the mount point's folder is on another device than the medium.
const TMediumCase awayCases[] = {mediumCases[0], mediumCases[1]};

std::string MediumCaseName(const testing::TestParamInfo<TMediumCase>& info)
{
    return info.param.name;
}

// A details file on the medium whose last save a kill cut inside its write, its note left.
class CutAppendOnAMedium : public LeftNote, public testing::WithParamInterface<TMediumCase>
{
protected:
    void SetUp() override
    {
        LeftNote::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fs::resize_file(ToUtf8(file), CutSize);
        ChangeJournalIdentity(recovery, GetParam().comeBack);
    }
};

// The note's bytes prove the cut wherever the file is found: the torn record goes, and the
// next save begins where the last whole one ended.
TEST_P(CutAppendOnAMedium, IsTakenBackWhenTheMediumIsBack)
{
    EXPECT_TRUE(RecoverInterruptedSaves().empty()) << "the start told of a note that waits";
    EXPECT_TRUE(ReadWholeFile(file) == OldLines) << fs::file_size(ToUtf8(file)) << " bytes";
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// Away at one start, the medium's file is not in its folder (the mount point's own, which
// resolves), or the mount point holds a file of its own at the name: the note waits, says so,
// and takes the cut back at the start after the medium is back.
class CutAppendOnAMediumAway : public CutAppendOnAMedium
{
};

TEST_P(CutAppendOnAMediumAway, WaitsAndIsTakenBackOnItsReturn)
{
    const fs::path away = folder.Native() / "on the medium.txt";
    fs::rename(ToUtf8(file), away);
    for (const bool mountPointHoldsAFile : {false, true})
    {
        if (mountPointHoldsAFile)
            WriteWholeFile(file, "the mount point's own\n");
        const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
        ASSERT_EQ(told.size(), 1u) << "the note went while its medium was away";
        EXPECT_EQ(told[0].FileName, file);
        EXPECT_EQ(recovery.EntryCount(), 1);
    }
    EXPECT_TRUE(ReadWholeFile(file) == "the mount point's own\n");
    fs::rename(away, ToUtf8(file));
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == OldLines);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Media, CutAppendOnAMedium, testing::ValuesIn(mediumCases), MediumCaseName);
INSTANTIATE_TEST_SUITE_P(Media, CutAppendOnAMediumAway, testing::ValuesIn(awayCases),
                         MediumCaseName);

// A workbook on the medium whose rewrite in place a kill cut inside its copy.
class CutRewriteOnAMedium : public testing::TestWithParam<TMediumCase>
{
protected:
    void SetUp() override
    {
        VX_SKIP_UNLESS_TRACEABLE();
        VX_SKIP_UNLESS_LOCKING(folder.Native());
        ASSERT_TRUE(WriteFileAtomic(file, older));
        {
            const TClosedFolder closed(folder.Native());
            if (!closed.Closed())
                GTEST_SKIP() << closed.Reason();
            StopInsideTheCopy(file, newer)->Kill();
        }
        ASSERT_NE(ReadWholeFile(file), older);
        ASSERT_EQ(recovery.EntryCount(), 1);
        ChangeJournalIdentity(recovery, GetParam().comeBack);
    }

    TRecoveryFolder recovery;
    ScratchFolder folder;
    String file = folder.File("results.xlsx");
    std::string older = std::string(1 << 20, 'o'), newer = std::string(1 << 20, 'n');
};

// The pages prove the cut copy on whatever file system it is found.
TEST_P(CutRewriteOnAMedium, IsPutBackWhenTheMediumIsBack)
{
    EXPECT_TRUE(RecoverInterruptedSaves().empty()) << "the start told of a journal that waits";
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// Away, with the mount point's own folder at the name and nothing in it: the old bytes are not
// kept aside (the journal would go, and the cut workbook stay cut on the medium): it waits.
class CutRewriteOnAMediumAway : public CutRewriteOnAMedium
{
};

TEST_P(CutRewriteOnAMediumAway, WaitsAndIsPutBackOnItsReturn)
{
    const fs::path away = folder.Native() / "on the medium.xlsx";
    fs::rename(ToUtf8(file), away);
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].OldBytesPath.empty()) << "its old bytes were kept aside";
    EXPECT_EQ(recovery.EntryCount(), 1);
    fs::rename(away, ToUtf8(file));
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Media, CutRewriteOnAMedium, testing::ValuesIn(mediumCases),
                         MediumCaseName);
INSTANTIATE_TEST_SUITE_P(Media, CutRewriteOnAMediumAway, testing::ValuesIn(awayCases),
                         MediumCaseName);

// Whether the file's file system keeps what tells a file apart across mounts: a birth time and
// an inode generation.
bool KeepsLastingIdentities(const String& file)
{
    const TDescriptor opened{::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC)};
    TFileIdentity identity;
    return IdentityOf(opened.fd, identity) && identity.generation != 0 && identity.bornSeconds != 0;
}

// Back under another device number and saved over in place by another program since: the file
// is provably the journal's by its inode, birth time and generation, so the start keeps the old
// bytes aside and tells, as it does on the file system the file never left.
class SavedOverOnAMedium : public CutRewriteOnAMedium
{
};

TEST_P(SavedOverOnAMedium, KeepsItsOldBytesAside)
{
    if (!KeepsLastingIdentities(file))
        GTEST_SKIP() << "the scratch folder's file system keeps no inode generation or birth time";
    WriteWholeFile(file, "another program's workbook");
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].OldBytesPath, recovery.File("results (alt).xlsx"));
    EXPECT_TRUE(ReadWholeFile(file) == "another program's workbook");
    EXPECT_EQ(recovery.EntryCount(), 1) << "the journal stayed, or no copy was made";
}

INSTANTIATE_TEST_SUITE_P(Media, SavedOverOnAMedium, testing::Values(mediumCases[0]),
                         MediumCaseName);

// A file that took the name and, after the cut file was deleted, its inode number (a file
// system without birth times, as ext4 made with 128-byte inodes): its generation, or else its
// birth time or inode, tells it apart, and its bytes stay as they are.
class CutAppendOfAnotherFile : public CutAppendOnAMedium
{
};

TEST_P(CutAppendOfAnotherFile, StaysAsItIs)
{
    if (!KeepsLastingIdentities(file))
        GTEST_SKIP() << "the scratch folder's file system keeps no inode generation or birth time";
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_EQ(fs::file_size(ToUtf8(file)), CutSize);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

const TMediumCase otherFileCases[] = {
    {"AnotherGeneration", [](TFileIdentity& identity) { ++identity.generation; }},
    {"AnotherBirthTime", [](TFileIdentity& identity) { ++identity.bornSeconds; }},
    {"AnotherInode", [](TFileIdentity& identity) { ++identity.inode; }},
};

INSTANTIATE_TEST_SUITE_P(Identities, CutAppendOfAnotherFile, testing::ValuesIn(otherFileCases),
                         MediumCaseName);
} // namespace
