// What becomes of a journal whose file is not there: it waits a bounded number of starts and then
// keeps its old bytes aside, a save of another file at its name moves it aside instead of being
// refused, and the start tells why it could not take the save back.

#include "platform/core/FileHold.h"
#include "platform/core/FileIO.h"
#include "platform/core/FileJournal.h"
#include "tests/platform/core/ClosedFolder.h"
#include "tests/platform/core/JournalFiles.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TracedProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

std::string Pages(char letter, size_t pages)
{
    std::string bytes;
    for (int i = 0; bytes.size() < pages * FileJournal::HashedPage; ++i)
        bytes += std::string(1, letter) + std::to_string(i) + "\n";
    bytes.resize(pages * FileJournal::HashedPage);
    return bytes;
}

// Gives the one field of the journal's line of sizes and identity another value.
void SetJournalField(const fs::path& journal, int field, const std::string& value)
{
    const String path = FromUtf8(journal.string());
    const std::string bytes = ReadWholeFile(path);
    size_t at = NumbersLine(bytes).begin;
    for (int skipped = 0; skipped < field; ++skipped)
        at = bytes.find(' ', at) + 1;
    WriteWholeFile(path, bytes.substr(0, at) + value + bytes.substr(bytes.find(' ', at)));
}

constexpr int DeviceField = 2, FileSystemField = 3;

// As a medium away leaves its file: the mount point's own folder, on another device and file
// system than the file was, with nothing at the file's name. The file waits beside it.
fs::path TakeTheMediumAway(const fs::path& journal, const String& file)
{
    SetJournalField(journal, DeviceField, "12345");
    SetJournalField(journal, FileSystemField, "12345");
    const fs::path away = ToUtf8(file) + ".on the medium";
    fs::rename(ToUtf8(file), away);
    return away;
}

// The medium back, under whatever device number: its file at its name again.
void BringTheMediumBack(const fs::path& away, const String& file)
{
    fs::rename(away, ToUtf8(file));
}

// A rewrite in place killed after its first page: the journal stays, nobody holds it.
class WaitingJournal : public testing::Test
{
protected:
    void SetUp() override
    {
        VX_SKIP_UNLESS_LOCKING(folder.Native());
        WriteWholeFile(file, older);
        const TDescriptor target{::open(ToUtf8(file).c_str(), O_RDWR | O_CLOEXEC)};
        const TDescriptor newBytes{::memfd_create("newer", MFD_CLOEXEC)};
        ASSERT_TRUE(WriteAllBytes(newBytes.fd, newer));
        FileJournal::TRewriteJournal journal;
        ASSERT_TRUE(journal.Write(FileJournal::KnownName(ToUtf8(file)), target.fd, newBytes.fd))
            << std::strerror(errno);
        ASSERT_EQ(::pwrite(target.fd, newer.data(), FileJournal::HashedPage, 0),
                  FileJournal::HashedPage);
        cut = ReadWholeFile(file);
        journal_ = OnlyJournal(recovery);
    }
    TRecoveryFolder recovery;
    ScratchFolder folder;
    String file = folder.File("results.xlsx");
    String keptAside = recovery.File("results (alt).xlsx");
    std::string older = Pages('o', 5), newer = Pages('n', 5), cut;
    fs::path journal_;

    void ExpectToldUnwritableThenPutBack(const std::vector<TRecoveredFile>& told);
};

// The start tells at every start how many more it waits, and the last keeps the old bytes aside,
// tells so once, and drops the journal, so that a lost medium blocks its name no longer.
TEST_F(WaitingJournal, OfAMediumAwayWaitsItsStartsThenKeepsItsOldBytesAside)
{
    const fs::path away = TakeTheMediumAway(journal_, file);
    for (int start = 1; start < RecoveryWaitingStarts; ++start)
    {
        const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
        ASSERT_EQ(told.size(), 1u) << "start " << start;
        EXPECT_EQ(told[0].Cause, TRecoveryCause::FileAway);
        EXPECT_EQ(told[0].StartsLeft, RecoveryWaitingStarts - start);
        EXPECT_TRUE(told[0].OldBytesPath.empty());
        EXPECT_EQ(told[0].RecoveryFolder, recovery.File(""));
        ASSERT_EQ(recovery.EntryCount(), 1) << "start " << start;
    }
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Cause, TRecoveryCause::WaitedTooLong);
    EXPECT_EQ(told[0].OldBytesPath, keptAside);
    EXPECT_TRUE(ReadWholeFile(keptAside) == older);
    EXPECT_EQ(recovery.EntryCount(), 1) << "the journal stays beside its kept bytes";
    EXPECT_TRUE(RecoverInterruptedSaves().empty()) << "told twice";
    BringTheMediumBack(away, file);
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == cut);
}

// The count lives in the journal, which a start replaces whole: a start killed while it writes
// the next count leaves the journal as it was, and the next start counts on.
TEST_F(WaitingJournal, CountsItsStartsThroughAKill)
{
    VX_SKIP_UNLESS_TRACEABLE();
    const fs::path away = TakeTheMediumAway(journal_, file);
    ASSERT_EQ(RecoverInterruptedSaves().size(), 1u);
    TTracedProcess starter(
        []
        {
            RecoverInterruptedSaves();
            return true;
        });
    ASSERT_TRUE(starter.Traced());
    ASSERT_TRUE(starter.RunToEntryOf(SYS_fsync)) << "the start wrote no count";
    starter.Kill();
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].StartsLeft, RecoveryWaitingStarts - 2);
    EXPECT_EQ(recovery.EntryCount(), 1) << "the killed start's copy was left";
    BringTheMediumBack(away, file);
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// Another medium mounted where the file's was, with a file at its name: its save in place goes
// on with its own journal, the waiting one moves aside whole, and when the first medium is back
// a read of its file puts the old bytes back; they never come over the other medium's file.
TEST_F(WaitingJournal, OfAMediumAwayMovesAsideForASaveOfAnotherFileAtTheName)
{
    const fs::path away = TakeTheMediumAway(journal_, file);
    ASSERT_EQ(RecoverInterruptedSaves().size(), 1u);
    WriteWholeFile(file, "the other medium's workbook");
    {
        const TClosedFolder closed(folder.Native());
        if (!closed.Closed())
            GTEST_SKIP() << closed.Reason();
        EXPECT_TRUE(WriteFileAtomic(file, "mine")) << std::strerror(errno);
        EXPECT_TRUE(ReadWholeFile(file) == "mine");
        const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Cause, TRecoveryCause::FileAway);
        EXPECT_TRUE(ReadWholeFile(file) == "mine") << "the old bytes came over the new file";
    }
    const fs::path aside = OnlyJournal(recovery);
    EXPECT_NE(aside, journal_);
    BringTheMediumBack(away, file);
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_TRUE(bytes == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// A file system may give a file back under another statfs id: the journal then seems away, but
// the file at the name is its own by device and inode, and its save never moves it aside.
TEST_F(WaitingJournal, OfTheFileSavedNeverMovesAside)
{
    SetJournalField(journal_, FileSystemField, "12345");
    const TClosedFolder closed(folder.Native());
    if (!closed.Closed())
        GTEST_SKIP() << closed.Reason();
    static_cast<void>(WriteFileAtomic(file, "mine"));
    EXPECT_FALSE(fs::exists(FileJournal::AsideJournalPath(journal_.string(), 2)));
}

// A save that holds the file's lock goes on past a journal that waits with another file at the
// name, as a save without the hold does, instead of waiting for its own lock and being refused.
TEST_F(WaitingJournal, RefusesNoSaveThatHoldsTheFile)
{
    WriteWholeFile(file, "another workbook");
    const TFileStamp read = StampOfFile(file);
    TFileHold hold;
    ASSERT_TRUE(hold.Take(file)) << std::strerror(errno);
    EXPECT_TRUE(hold.Replace("mine", read)) << std::strerror(errno);
    EXPECT_TRUE(ReadWholeFile(file) == "mine");
}

// A journal another program put at the name while a start settled the one that had it (a save
// moving a waiting journal aside) is not the start's to remove.
TEST_F(WaitingJournal, PutAtTheNameWhileAStartSettlesAnotherStays)
{
    VX_SKIP_UNLESS_TRACEABLE();
    TTracedProcess starter(
        []
        {
            RecoverInterruptedSaves();
            return true;
        });
    ASSERT_TRUE(starter.Traced());
    // The file's lock, then the journal's.
    ASSERT_TRUE(starter.RunToEntryOf(SYS_flock) && starter.RunToEntryOf(SYS_flock));
    const std::string bytes = ReadWholeFile(FromUtf8(journal_.string()));
    fs::rename(journal_, FileJournal::AsideJournalPath(journal_.string(), 2));
    WriteWholeFile(FromUtf8(journal_.string()), bytes);
    EXPECT_TRUE(starter.Finish());
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_TRUE(fs::exists(journal_)) << "the start removed another's journal";
}

// Whatever many copies of a file's old bytes are kept aside already, another one finds a name.
TEST_F(WaitingJournal, KeepsOldBytesAsidePastTheHundredthCopy)
{
    WriteWholeFile(keptAside, "kept");
    for (int n = 2; n < 100; ++n)
        WriteWholeFile(recovery.File(("results (alt " + std::to_string(n) + ").xlsx").c_str()),
                       "kept");
    WriteWholeFile(file, "another workbook");
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].OldBytesPath, recovery.File("results (alt 100).xlsx"));
    EXPECT_TRUE(ReadWholeFile(told[0].OldBytesPath) == older);
}

// What the start kept aside, and why, as the notice must tell it.
struct TKeptAsideCase
{
    const char* name;
    void (*change)(const String& file, const TRecoveryFolder& recovery);
    TRecoveryCause cause;
};

class KeptAside : public WaitingJournal, public testing::WithParamInterface<TKeptAsideCase>
{
};

const TKeptAsideCase keptAsideCases[] = {
    {"FileChanged",
     [](const String& file, const TRecoveryFolder&) { WriteWholeFile(file, "another workbook"); },
     TRecoveryCause::FileChanged},
    {"FileDeleted", [](const String& file, const TRecoveryFolder&) { fs::remove(ToUtf8(file)); },
     TRecoveryCause::FileGone},
    {"EarlierReleasesJournal",
     [](const String&, const TRecoveryFolder& recovery) { MakeEarlierReleasesJournal(recovery); },
     TRecoveryCause::EarlierRelease},
};

TEST_P(KeptAside, TellsWhatHappened)
{
    GetParam().change(file, recovery);
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Cause, GetParam().cause);
    EXPECT_EQ(told[0].OldBytesPath, keptAside);
    EXPECT_TRUE(ReadWholeFile(keptAside) == older);
}

INSTANTIATE_TEST_SUITE_P(Causes, KeptAside, testing::ValuesIn(keptAsideCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Old bytes that find no room wait in the journal, and the start names the folder to clear.
TEST_F(WaitingJournal, WithoutRoomForItsOldBytesNamesTheFolder)
{
    WriteWholeFile(file, "another workbook");
    const TClosedFolder closed(ToUtf8(recovery.File("")));
    if (!closed.Closed())
        GTEST_SKIP() << closed.Reason();
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Cause, TRecoveryCause::NoRoom);
    EXPECT_TRUE(told[0].OldBytesPath.empty());
    EXPECT_EQ(told[0].RecoveryFolder, recovery.File(""));
}

// Makes a file take no write, for root too (the immutable flag); false where it cannot.
bool SetImmutable(const String& file, bool on)
{
    const TDescriptor opened{::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC)};
    int flags = 0;
    if (opened.fd < 0 || ::ioctl(opened.fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ::ioctl(opened.fd, FS_IOC_SETFLAGS, &flags) == 0;
}

// What a start told of a file that took no write, which takes writes again now: its journal
// waited for it, said why, and puts the old bytes back at the next start.
void WaitingJournal::ExpectToldUnwritableThenPutBack(const std::vector<TRecoveredFile>& told)
{
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Cause, TRecoveryCause::FileUnwritable);
    EXPECT_TRUE(told[0].OldBytesPath.empty());
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == older);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// A file that takes no write is still there: its journal waits for it.
TEST_F(WaitingJournal, OfAFileThatTakesNoWriteWaitsAndSaysWhy)
{
    if (!SetImmutable(file, true))
        GTEST_SKIP() << "cannot make the file immutable: " << std::strerror(errno);
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_TRUE(SetImmutable(file, false));
    ExpectToldUnwritableThenPutBack(told);
}

// The fixture's file on a small file system of its own, which can be mounted read-only.
class WaitingJournalOnAMedium : public WaitingJournal
{
protected:
    void SetUp() override
    {
        const fs::path at = folder.Native() / "medium";
        fs::create_directory(at);
        if (::mount("tmpfs", at.c_str(), "tmpfs", MountFlags, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        medium = at;
        file = FromUtf8((at / "results.xlsx").string());
        WaitingJournal::SetUp();
    }
    void TearDown() override
    {
        if (!medium.empty())
            ::umount2(medium.c_str(), MNT_DETACH);
    }
    bool SetReadOnly(bool on) const
    {
        return ::mount(nullptr, medium.c_str(), nullptr,
                       MS_REMOUNT | MountFlags | (on ? MS_RDONLY : 0), nullptr) == 0;
    }
    static constexpr unsigned long MountFlags = MS_NOSUID | MS_NODEV;
    fs::path medium;
};

// A file on a medium mounted read-only is still there too, and is not taken for deleted.
TEST_F(WaitingJournalOnAMedium, ReadOnlyWaitsAndSaysWhy)
{
    ASSERT_TRUE(SetReadOnly(true)) << std::strerror(errno);
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_TRUE(SetReadOnly(false)) << std::strerror(errno);
    ExpectToldUnwritableThenPutBack(told);
}

// An append's note whose file stays away waits as long, then goes, and the start says it gave up:
// it keeps no old bytes, and the file, when it comes back, is left as it is.
TEST(WaitingNote, OfAMediumAwayGoesAfterItsStarts)
{
    TRecoveryFolder recovery;
    ScratchFolder folder;
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    const String file = folder.File("details.txt");
    const std::string lines = Pages('d', 3);
    WriteWholeFile(file, "File\tCount\n" + lines.substr(0, FileJournal::HashedPage));
    {
        const TDescriptor target{::open(ToUtf8(file).c_str(), O_RDWR | O_CLOEXEC)};
        FileJournal::TAppendNote note;
        ASSERT_TRUE(note.Write(FileJournal::KnownName(ToUtf8(file)), target.fd, 11, lines));
    }
    const fs::path away = TakeTheMediumAway(OnlyJournal(recovery), file);
    for (int start = 1; start < RecoveryWaitingStarts; ++start)
    {
        const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Cause, TRecoveryCause::FileAway);
        EXPECT_TRUE(told[0].Append);
    }
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Cause, TRecoveryCause::WaitedTooLong);
    EXPECT_TRUE(told[0].OldBytesPath.empty());
    EXPECT_EQ(recovery.EntryCount(), 0);
    BringTheMediumBack(away, file);
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_EQ(ReadWholeFile(file).size(), 11 + FileJournal::HashedPage) << "cut after it gave up";
}
} // namespace
