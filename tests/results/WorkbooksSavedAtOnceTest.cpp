// Rows saved into one workbook by several programs at once: every row a save reports saved is in
// the file, whether the other program is one of ours (it takes the file's lock) or one that takes
// none and changes the file between our read and our commit.

#include "platform/core/Services.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "results/ResultStore.h"
#include "tests/platform/core/ClosedFolder.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ProcessesAtOnce.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

class WorkbooksSavedAtOnce : public testing::Test
{
protected:
    void SetUp() override
    {
        VX_SKIP_UNLESS_LOCKING(folder.Native());
        store.AddString(L"File", L"bild.png");
        store.AddInt(L"Objects", 0);
    }

    // One row whose Objects cell is id, saved as a results save does it.
    bool SaveRow(int id)
    {
        store.AddInt(L"Objects", id);
        int status = -1;
        const bool written = store.SaveToFileAsExcel(file, status, false);
        return store.CloseExcel() && written;
    }

    // The Objects cells of the sheet, row 1 (its name) to the last row.
    std::vector<String> ObjectsColumn() const
    {
        auto workbook = TXlsxWorkbook::Open(file);
        const TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
        std::vector<String> cells;
        for (int row = 1; row <= sheet->LastRow(); ++row)
            cells.push_back(sheet->ReadText(row, 2, TFormatSettings::Invariant()));
        return cells;
    }

    // What a program that takes no lock does: the workbook as it is now, with one more row.
    void SaveAForeignRow(int id, bool inPlace) const
    {
        auto workbook = TXlsxWorkbook::Open(file);
        TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
        const int row = sheet->LastRow() + 1;
        sheet->WriteText(row, 1, L"fremd.png");
        sheet->WriteInt(row, 2, id);
        if (!inPlace)
            return workbook->SaveAs(file);
        const String copy = folder.File("fremd.xlsx");
        workbook->SaveAs(copy);
        const std::string bytes = ReadWholeFile(copy);
        const int fd = ::open(ToUtf8(file).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    }

    // Whether descriptor fd of the save is the temporary its new bytes go to.
    bool IsTemporaryOfTheFile(const TTracedProcess& save, long fd) const
    {
        std::error_code error;
        const auto opened = std::filesystem::read_symlink(
            "/proc/" + std::to_string(save.Pid()) + "/fd/" + std::to_string(fd), error);
        return !error && opened.filename().string().starts_with(".Ergebnisse.xlsx.");
    }

    TInstalledScriptedMessageBoxes boxes;
    ScratchFolder folder;
    String file = folder.File("Ergebnisse.xlsx");
    TResult store;
};

// Held inside its save (its new bytes written, before their sync), the first program keeps the
// second out; the second then reads the file again and adds its row after the first's. Where
// the folder takes no new file, both rewrite the file in place, the lock the save holds
// serving its rewrite too.
class ProgramsSavingAtOnce : public WorkbooksSavedAtOnce, public testing::WithParamInterface<bool>
{
};

TEST_P(ProgramsSavingAtOnce, TheSecondWaitsAndAddsItsRowAfterTheFirst)
{
    VX_SKIP_UNLESS_TRACEABLE();
    ASSERT_TRUE(SaveRow(1));
    TRecoveryFolder recovery;
    std::unique_ptr<TClosedFolder> closed;
    if (GetParam())
        closed = std::make_unique<TClosedFolder>(folder.Native());
    if (closed && !closed->Closed())
        GTEST_SKIP() << closed->Reason();
    SaveWhileTheFirstHoldsTheLock(
        ToUtf8(file), [&] { return SaveRow(2); },
        [](TTracedProcess& save) { return save.RunToEntryOf(SYS_fsync); },
        [&] { return SaveRow(3); });
    EXPECT_EQ(ObjectsColumn(), (std::vector<String>{L"Objects", L"1", L"2", L"3"}));
}

INSTANTIATE_TEST_SUITE_P(Folders, ProgramsSavingAtOnce, testing::Bool(),
                         [](const auto& p) { return p.param ? "InPlace" : "ByRename"; });

// A new workbook has no file to lock yet: the second program to create it does not replace the
// first's, but reads it and adds its row under the one header.
TEST_F(WorkbooksSavedAtOnce, ProgramsStartingOneWorkbookGiveItOneHeader)
{
    VX_SKIP_UNLESS_TRACEABLE();
    TTracedProcess first([&] { return SaveRow(1); });
    ASSERT_TRUE(first.Traced()) << first.Reason();
    ASSERT_TRUE(first.RunToEntryOf(SYS_fsync));
    TTracedProcess second([&] { return SaveRow(2); });
    ASSERT_TRUE(second.Traced()) << second.Reason();
    EXPECT_TRUE(second.Finish());
    EXPECT_TRUE(first.Finish());
    EXPECT_EQ(ObjectsColumn(), (std::vector<String>{L"Objects", L"2", L"1"}));
}

// A save waiting for the lock of a file that another program's save then replaced has locked a
// file no longer at the name: it locks the one there, and waits for whoever holds that.
TEST_F(WorkbooksSavedAtOnce, ASaveWaitingForAReplacedFileLocksTheOneAtTheName)
{
    VX_SKIP_UNLESS_TRACEABLE();
    ASSERT_TRUE(SaveRow(1));
    const auto lockedFile = [&]
    {
        const int fd = ::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    };
    TTracedProcess save([&] { return SaveRow(2); });
    ASSERT_TRUE(save.Traced()) << save.Reason();
    const int replaced = lockedFile(); // after the fork, so that the save holds no copy of it
    const auto atTheLockOfTheFileAtTheName = [&]
    {
        return save.RunToEntryOf(SYS_flock,
                                 [&](long fd) { return save.DescriptorIs(fd, ToUtf8(file)); });
    };
    ASSERT_TRUE(atTheLockOfTheFileAtTheName());
    SaveAForeignRow(9, false);
    const int replacement = lockedFile();
    ::close(replaced);
    EXPECT_TRUE(atTheLockOfTheFileAtTheName()) << "the save did not lock the file at the name";
    SaveAForeignRow(8, true);
    ::close(replacement);
    EXPECT_TRUE(save.Finish());
    EXPECT_EQ(ObjectsColumn(), (std::vector<String>{L"Objects", L"1", L"9", L"8", L"2"}));
}

// A program that takes no lock saves its row while ours is held: before our save takes the
// file's lock, or after it wrote its new bytes (the look just before the commit).
struct TForeignSave
{
    const char* name;
    bool inPlace;    // rewrites the file where it is, as openpyxl does, instead of replacing it
    bool beforeLock; // held at the lock, else at the write of its new bytes
};

class ForeignSaveMeanwhile : public WorkbooksSavedAtOnce,
                             public testing::WithParamInterface<TForeignSave>
{
protected:
    // Runs the save to where the case holds it.
    bool HoldAtTheCasesPoint(TTracedProcess& save)
    {
        if (GetParam().beforeLock)
            return save.RunToEntryOf(SYS_flock,
                                     [&](long fd) { return save.DescriptorIs(fd, ToUtf8(file)); });
        return save.RunToEntryOf(SYS_write,
                                 [&](long fd) { return IsTemporaryOfTheFile(save, fd); });
    }
};

TEST_P(ForeignSaveMeanwhile, KeepsItsRowAndAddsOursAfterIt)
{
    VX_SKIP_UNLESS_TRACEABLE();
    ASSERT_TRUE(SaveRow(1));
    TTracedProcess save([&] { return SaveRow(2); });
    ASSERT_TRUE(save.Traced()) << save.Reason();
    ASSERT_TRUE(HoldAtTheCasesPoint(save)) << "the save ended before it was held";
    SaveAForeignRow(9, GetParam().inPlace);
    EXPECT_TRUE(save.Finish());
    EXPECT_EQ(ObjectsColumn(), (std::vector<String>{L"Objects", L"1", L"9", L"2"}));
}

const TForeignSave foreignSaves[] = {
    {"ReplacedBeforeTheLock", false, true},
    {"RewrittenInPlaceBeforeTheLock", true, true},
    {"ReplacedBeforeTheCommit", false, false},
    {"RewrittenInPlaceBeforeTheCommit", true, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, ForeignSaveMeanwhile, testing::ValuesIn(foreignSaves),
                         [](const auto& p) { return std::string(p.param.name); });

// A file changed again before every commit is left with the other program's rows, and the save
// says why it wrote nothing.
TEST_F(WorkbooksSavedAtOnce, AFileChangedAtEveryTryRefusesTheSaveWithTheReason)
{
    VX_SKIP_UNLESS_TRACEABLE();
    ASSERT_TRUE(SaveRow(1));
    const String reason = L"Ein anderes Programm hat die Datei w\u00e4hrend des Speicherns immer "
                          L"wieder ge\u00e4ndert; bitte sp\u00e4ter noch einmal speichern.";
    TTracedProcess save([&] { return !SaveRow(2) && store.LastSaveFault == reason; });
    ASSERT_TRUE(save.Traced()) << save.Reason();
    int changes = 0;
    while (save.RunToEntryOf(SYS_write, [&](long fd) { return IsTemporaryOfTheFile(save, fd); }))
        SaveAForeignRow(++changes + 10, false);
    EXPECT_TRUE(save.Finish()) << "saved, or refused for another reason";
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(ObjectsColumn(), (std::vector<String>{L"Objects", L"1", L"11", L"12", L"13"}));
}

// Records, at every box, whether another program could take the file's lock.
class TBoxesThatTryTheLock : public TInstalledScriptedMessageBoxes
{
public:
    explicit TBoxesThatTryTheLock(const String& file) : file_(ToUtf8(file)) {}
    int MessageBox(const String& text, const String& caption, int flags) override
    {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        lockFree.push_back(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
        if (fd >= 0)
            ::close(fd);
        return TInstalledScriptedMessageBoxes::MessageBox(text, caption, flags);
    }
    std::vector<bool> lockFree;

private:
    std::string file_;
};

// A save refused while it holds the file's lock (here for LibreOffice's lock file) shows why
// once the lock is free: a box left open would keep other programs' saves of the file waiting.
TEST_F(WorkbooksSavedAtOnce, AFailedSaveShowsWhyOnceTheLockIsFree)
{
    ASSERT_TRUE(SaveRow(1));
    WriteWholeFile(folder.File(".~lock.Ergebnisse.xlsx#"), "");
    TBoxesThatTryTheLock shown(file);
    EXPECT_FALSE(SaveRow(2));
    EXPECT_EQ(shown.lockFree, std::vector<bool>{true});
    EXPECT_EQ(ObjectsColumn(), (std::vector<String>{L"Objects", L"1"}));
}

// Many programs released at once, no order forced: each row is there once.
TEST_F(WorkbooksSavedAtOnce, ManyProgramsAtOnceLoseNoRow)
{
    constexpr int programs = 6;
    ASSERT_TRUE(SaveRow(0));
    RunInProcessesAtOnce(programs, [&](int i) { return SaveRow(i + 1); });
    std::vector<String> cells = ObjectsColumn();
    std::sort(cells.begin() + 2, cells.end());
    EXPECT_EQ(cells, (std::vector<String>{L"Objects", L"0", L"1", L"2", L"3", L"4", L"5", L"6"}));
}

} // namespace
