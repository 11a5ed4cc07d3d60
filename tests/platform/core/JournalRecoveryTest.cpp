// What the next start makes of a journal that a kill left in the recovery folder: it puts right
// the file it was made for, and nothing else, whatever other programs did to the name since.

#include "platform/core/FileIO.h"
#include "platform/core/FileSupport.h"
#include "tests/platform/core/CutSaves.h"
#include "tests/platform/core/JournalFiles.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TracedProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A program killed after its append's write returned, before it removed its note.
void KillAfterTheWrite(const String& file, const std::string& lines)
{
    TTracedProcess saver([&] { return AppendFileBytes(file, lines); });
    ASSERT_TRUE(saver.Traced());
    ASSERT_TRUE(saver.RunToEntryOf(SYS_unlink)) << "the append ended without removing a note";
    saver.Kill();
}

struct TNoteCase
{
    const char* name;
    // What another program does to the file (and the folder it is in) before the next start.
    void (*change)(const String& file, const ScratchFolder& folder);
    // What the file at the name must hold after the start; nullptr: what the change left.
    const char* expected;
};

class LeftNotes : public LeftNote, public testing::WithParamInterface<TNoteCase>
{
};

void CutTheWrite(const String& file)
{
    fs::resize_file(ToUtf8(file), CutSize);
}

void PutAnotherFileAtTheName(const String& file, size_t size)
{
    std::string other = "Name\tAlter\n";
    while (other.size() < size)
        other += "Anna\t" + std::to_string(other.size()) + "\n";
    other.resize(size - 1);
    WriteWholeFile(file + L".other", other + "\n");
    fs::rename(ToUtf8(file + L".other"), ToUtf8(file));
}

void AppendDirectly(const String& file, const std::string& bytes)
{
    std::ofstream(ToUtf8(file), std::ios::app | std::ios::binary) << bytes;
}

const TNoteCase noteCases[] = {
    {"CutWrite", [](const String& file, const ScratchFolder&) { CutTheWrite(file); }, ""},
    {"FinishedWrite", [](const String&, const ScratchFolder&) {}, nullptr},
    {"RenamedOverBetweenOldAndNew",
     [](const String& file, const ScratchFolder&)
     { PutAnotherFileAtTheName(file, OldLines.size() + 5000); },
     nullptr},
    {"RenamedOverAtTheNewSize",
     [](const String& file, const ScratchFolder&)
     { PutAnotherFileAtTheName(file, OldLines.size() + SavedLines().size()); },
     nullptr},
    {"MovedAwayAndAnotherPutThere",
     [](const String& file, const ScratchFolder& folder)
     {
         fs::rename(ToUtf8(file), folder.Native() / "moved.txt");
         PutAnotherFileAtTheName(file, OldLines.size() + 5000);
     },
     nullptr},
    {"TailLineEdited",
     [](const String& file, const ScratchFolder&)
     {
         std::string bytes = ReadWholeFile(file);
         bytes[bytes.size() - 4] = '7';
         WriteWholeFile(file, bytes);
     },
     nullptr},
    {"LastLineDeleted",
     [](const String& file, const ScratchFolder&)
     {
         std::string bytes = ReadWholeFile(file);
         bytes.resize(bytes.rfind('\n', bytes.size() - 2) + 1);
         WriteWholeFile(file, bytes);
     },
     nullptr},
    {"CutThenSavedIntoByAnotherProgram",
     [](const String& file, const ScratchFolder&)
     {
         CutTheWrite(file);
         AppendDirectly(file, "\nsaved 1\nsaved 2\nsaved 3\n");
     },
     nullptr},
    {"CutThenSavedIntoThroughAHardLink",
     [](const String& file, const ScratchFolder& folder)
     {
         CutTheWrite(file);
         const String link = folder.File("hard.txt");
         fs::create_hard_link(ToUtf8(file), ToUtf8(link));
         SetRewriteRecoveryFolder(String()); // another program, without our notes
         ASSERT_TRUE(AppendFileBytes(link, "saved 1\nsaved 2\nsaved 3\n"));
     },
     nullptr},
    {"CutThenMadeALink",
     [](const String& file, const ScratchFolder& folder)
     {
         CutTheWrite(file);
         const fs::path moved = folder.Native() / "moved.txt";
         fs::rename(ToUtf8(file), moved);
         fs::create_symlink(moved, ToUtf8(file));
     },
     ""},
    {"CutThenATailByteChangedInPlace",
     [](const String& file, const ScratchFolder&)
     {
         CutTheWrite(file);
         std::fstream bytes(ToUtf8(file), std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(static_cast<std::streamoff>(CutSize - 100));
         bytes.put('#');
     },
     nullptr},
};

// The next start cuts off only a cut append of the file the note was made for, and the note
// goes either way, so that no start opens it again.
TEST_P(LeftNotes, TouchOnlyTheirOwnAppend)
{
    GetParam().change(file, folder);
    SetRewriteRecoveryFolder(recovery.File(""));
    const std::string left = ReadWholeFile(file);
    RecoverInterruptedSaves();
    const std::string now = ReadWholeFile(file);
    if (GetParam().expected == nullptr)
        EXPECT_TRUE(now == left) << now.size() << " bytes of " << left.size();
    else
        EXPECT_TRUE(now == OldLines + GetParam().expected) << now.size() << " bytes";
    EXPECT_EQ(recovery.EntryCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Changes, LeftNotes, testing::ValuesIn(noteCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A note whose file was moved away, with nothing at its name, goes at the next start and
// changes the moved file no more.
TEST_F(LeftNote, OfAFileMovedAwayGoesAndTheFileStays)
{
    CutTheWrite(file);
    const fs::path moved = folder.Native() / "moved.txt";
    fs::rename(ToUtf8(file), moved);
    RecoverInterruptedSaves();
    EXPECT_EQ(recovery.EntryCount(), 0);
    EXPECT_EQ(fs::file_size(moved), CutSize);
}

// A note whose file's folder does not resolve (a medium not mounted yet) waits for it.
TEST_F(LeftNote, OfAMediumAwayWaitsForItsReturn)
{
    CutTheWrite(file);
    const fs::path away = folder.Native().string() + ".away";
    fs::rename(folder.Native(), away);
    const std::vector<TRecoveredFile> told = RecoverInterruptedSaves();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].FileName, file);
    EXPECT_EQ(recovery.EntryCount(), 1) << "the note went";
    fs::rename(away, folder.Native());
    RecoverInterruptedSaves();
    EXPECT_TRUE(ReadWholeFile(file) == OldLines);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// Gives the note another device number, as a medium mounted again under another one gives its
// files, with the same file system.
void MoveNoteToAnotherDevice(const TRecoveryFolder& recovery)
{
    ChangeJournalIdentity(recovery, [](TFileIdentity& identity) { ++identity.device; });
}

TEST_F(LeftNote, OfAMediumBackUnderAnotherDeviceNumberIsTakenBack)
{
    CutTheWrite(file);
    MoveNoteToAnotherDevice(recovery);
    EXPECT_TRUE(RecoverInterruptedSaves().empty());
    EXPECT_TRUE(ReadWholeFile(file) == OldLines);
}

// A file another program holds locked is not cut under it: the start passes it by, and a later
// one takes the cut back.
TEST_F(LeftNote, OfAFileInUseWaitsForItsLock)
{
    CutTheWrite(file);
    {
        const TDescriptor holder{::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC)};
        ASSERT_EQ(::flock(holder.fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_TRUE(RecoverInterruptedSaves().empty());
        EXPECT_EQ(fs::file_size(ToUtf8(file)), CutSize);
    }
    RecoverInterruptedSaves();
    EXPECT_TRUE(ReadWholeFile(file) == OldLines);
}

// A write that returned is never cut, also where a kill left its note: the user's file keeps
// what is left after deleting the save's last lines down to a page's end.
TEST(FinishedAppend, IsNeverCutByItsLeftNote)
{
    VX_SKIP_UNLESS_TRACEABLE();
    TRecoveryFolder recovery;
    ScratchFolder folder;
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    const String file = folder.File("details.txt");
    WriteWholeFile(file, OldLines);
    KillAfterTheWrite(file, SavedLines());
    ASSERT_EQ(recovery.EntryCount(), 1);
    CutTheWrite(file);
    RecoverInterruptedSaves();
    EXPECT_EQ(fs::file_size(ToUtf8(file)), CutSize);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// A note an earlier release left cannot tell its file from another that took the name: the
// next start changes no file and drops it.
TEST_F(LeftNote, OfAnEarlierReleaseGoesAndTheFileStays)
{
    CutTheWrite(file);
    MakeEarlierReleasesJournal(recovery);
    RecoverInterruptedSaves();
    EXPECT_EQ(fs::file_size(ToUtf8(file)), CutSize);
    EXPECT_EQ(recovery.EntryCount(), 0);
}

// Another program's start removes the temporaries nobody holds; it may come between the making
// of a temporary and its lock. The writer then makes another and is done all the same: the note
// of an append is there while its write runs, and a replacing write puts its bytes in place.
TEST(TakenTemporary, IsMadeAnewForAnAppendsNote)
{
    VX_SKIP_UNLESS_TRACEABLE();
    TRecoveryFolder recovery;
    ScratchFolder folder;
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    const String file = folder.File("details.txt");
    WriteWholeFile(file, OldLines);
    TTracedProcess saver([&] { return AppendFileBytes(file, SavedLines()); });
    ASSERT_TRUE(saver.Traced());
    // The file's lock, then the lock of the note's temporary.
    ASSERT_TRUE(saver.RunToEntryOf(SYS_flock) && saver.RunToEntryOf(SYS_flock));
    ASSERT_EQ(recovery.EntryCount(), 1);
    RecoverInterruptedSaves();
    ASSERT_EQ(recovery.EntryCount(), 0) << "the start left the temporary nobody held";
    ASSERT_TRUE(saver.RunToEntryOf(SYS_write,
                                   [&](long fd) { return saver.DescriptorIs(fd, ToUtf8(file)); }));
    EXPECT_EQ(recovery.EntryCount(), 1) << "the append writes without its note";
    EXPECT_TRUE(saver.Finish());
    EXPECT_TRUE(ReadWholeFile(file) == OldLines + SavedLines());
    EXPECT_EQ(recovery.EntryCount(), 0);
}

TEST(TakenTemporary, IsMadeAnewForAReplacingWrite)
{
    VX_SKIP_UNLESS_TRACEABLE();
    ScratchFolder folder;
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    const String file = folder.File("options.ini");
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    TTracedProcess writer([&] { return WriteFileAtomic(file, "new"); });
    ASSERT_TRUE(writer.Traced());
    ASSERT_TRUE(writer.RunToEntryOf(SYS_flock));
    ASSERT_EQ(folder.EntryCount(), 2);
    // Another program's save of the same file removes the temporaries nobody holds.
    ASSERT_TRUE(WriteFileAtomic(file, "theirs"));
    ASSERT_EQ(folder.EntryCount(), 1);
    EXPECT_TRUE(writer.Finish());
    EXPECT_EQ(ReadWholeFile(file), "new");
    EXPECT_EQ(folder.EntryCount(), 1);
}

// Where other programs take every temporary a replacing write makes, it gives up after a few,
// with a reason of its own: not EAGAIN, which is EWOULDBLOCK, a lock another program holds.
TEST(TakenTemporary, EveryTimeCancelsTheReplacingWrite)
{
    VX_SKIP_UNLESS_TRACEABLE();
    ScratchFolder folder;
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    const String file = folder.File("options.ini");
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    TTracedProcess writer([&] { return !WriteFileAtomic(file, "new") && errno == ECANCELED; });
    ASSERT_TRUE(writer.Traced());
    int taken = 0;
    for (; writer.RunToEntryOf(SYS_flock); ++taken)
    {
        ASSERT_EQ(folder.EntryCount(), 2);
        ASSERT_TRUE(WriteFileAtomic(file, "theirs"));
    }
    EXPECT_TRUE(writer.Finish()) << "not refused with ECANCELED";
    EXPECT_EQ(taken, 16);
    EXPECT_EQ(ReadWholeFile(file), "theirs");
    EXPECT_EQ(folder.EntryCount(), 1);
}
} // namespace
