#include "results/ResultStore.h"

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/testing/ChildProcess.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ProcessesAtOnce.h"
#include "tests/testing/ScratchFolder.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace
{

// The user's decimal separator for the duration of a test.
class DecimalSeparatorScope
{
public:
    explicit DecimalSeparatorScope(wchar_t separator) : saved_(FormatSettings)
    {
        FormatSettings.DecimalSeparator = separator;
    }
    ~DecimalSeparatorScope() { FormatSettings = saved_; }
    DecimalSeparatorScope(const DecimalSeparatorScope&) = delete;
    DecimalSeparatorScope& operator=(const DecimalSeparatorScope&) = delete;

private:
    TFormatSettings saved_;
};

struct AddCase
{
    const char* label;
    void (*add)(TResult& store);
    int32_t kind;
    const wchar_t* text;
    double doubleValue;
    int32_t intValue;
};

const AddCase addCases[] = {
    {"double", [](TResult& r) { r.AddDouble(L"Count", 12.5); }, ResultKindDouble, L"12,5", 12.5, 0},
    {"whole_double", [](TResult& r) { r.AddDouble(L"Count", 12.0); }, ResultKindDouble, L"12", 12.0,
     0},
    {"int", [](TResult& r) { r.AddInt(L"Count", -7); }, ResultKindInt, L"-7", 0.0, -7},
    {"string", [](TResult& r) { r.AddString(L"Count", L"abc"); }, ResultKindString, L"abc", 0.0, 0},
};

class ResultAddReplace : public testing::TestWithParam<AddCase>
{
};

// A replaced item takes kind and value and keeps its place and display attributes.
TEST_P(ResultAddReplace, ReplacesValueKeepsPositionAndDisplay)
{
    DecimalSeparatorScope comma(L',');
    TResult store;
    store.AddString(L"First", L"x");
    store.AddInt(L"Count", 99);
    store.AddString(L"Last", L"y");
    TResultItem* count = store.Find(L"Count");
    count->Caption = L"Anzahl";
    count->GridRow = 4;
    count->Decimals = 3;
    count->Unit = L"µm";
    count->IsSD = true;

    GetParam().add(store);

    ASSERT_EQ(store.Count(), 3);
    const TResultItem* item = store.Item(1);
    EXPECT_EQ(item, count);
    EXPECT_EQ(item->Name, L"Count");
    EXPECT_EQ(item->Kind, GetParam().kind);
    EXPECT_EQ(item->Text, GetParam().text);
    EXPECT_EQ(item->DoubleValue, GetParam().doubleValue);
    EXPECT_EQ(item->IntValue, GetParam().intValue);
    EXPECT_EQ(item->Caption, L"Anzahl");
    EXPECT_EQ(item->GridRow, 4);
    EXPECT_EQ(item->Decimals, 3);
    EXPECT_EQ(item->Unit, L"µm");
    EXPECT_TRUE(item->IsSD);
}

// A new item has its name as caption, one decimal, no grid row.
TEST_P(ResultAddReplace, AppendsFreshItem)
{
    DecimalSeparatorScope comma(L',');
    TResult store;
    store.AddString(L"count", L"lower case is another name");
    GetParam().add(store);

    ASSERT_EQ(store.Count(), 2);
    const TResultItem* item = store.Item(1);
    EXPECT_EQ(item->Name, L"Count");
    EXPECT_EQ(item->Caption, L"Count");
    EXPECT_EQ(item->Kind, GetParam().kind);
    EXPECT_EQ(item->Text, GetParam().text);
    EXPECT_EQ(item->Decimals, 1);
    EXPECT_EQ(item->GridRow, -1);
    EXPECT_FALSE(item->IsSD);
    EXPECT_EQ(store.Item(0)->Text, L"lower case is another name");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResultAddReplace, testing::ValuesIn(addCases),
                         [](const auto& p) { return std::string(p.param.label); });

TEST(ResultLookup, MissingNamesAndWrongKinds)
{
    TInstalledScriptedMessageBoxes boxes;
    TResult store;
    store.AddString(L"Text", L"abc");
    store.AddDouble(L"Size", 2.5);
    store.AddInt(L"Objects", 3);

    EXPECT_EQ(store.Find(L"None"), nullptr);
    EXPECT_EQ(store.GetString(L"None"), L"");
    EXPECT_EQ(store.GetDouble(L"None"), 0.0);
    EXPECT_EQ(store.GetInt(L"None"), 0);
    EXPECT_TRUE(boxes.Shown().empty());

    EXPECT_EQ(store.GetDouble(L"Size"), 2.5);
    EXPECT_EQ(store.GetInt(L"Objects"), 3);
    EXPECT_EQ(store.GetString(L"Objects"), L"3");
    EXPECT_EQ(store.GetDouble(L"Objects"), 0.0);
    EXPECT_EQ(store.GetInt(L"Size"), 0);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal error: Result Objects is no double");
    EXPECT_EQ(boxes.Shown()[1].Text, L"Internal error #233: Result 'Size' is no int");
}

TEST(ResultLookup, GridRowsItemsAndClear)
{
    TResult store;
    EXPECT_EQ(store.MaxGridRow(), -1);
    store.AddInt(L"A", 1);
    store.AddInt(L"B", 2);
    store.Find(L"A")->GridRow = 7;
    store.Find(L"B")->GridRow = 3;
    EXPECT_EQ(store.MaxGridRow(), 7);
    EXPECT_TRUE(store.HasItem(store.Item(1)));
    EXPECT_EQ(store.Item(2), nullptr);
    EXPECT_EQ(store.Item(-1), nullptr);

    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_FALSE(store.Exists(L"A"));
}

class ResultTextFile : public testing::Test
{
protected:
    ResultTextFile()
    {
        store.AddString(L"File", L"a\tb\rc\nd");
        store.AddInt(L"Count", 3);
        store.AddDouble(L"Size", 1.5);
    }
    DecimalSeparatorScope point{L'.'};
    ScratchFolder folder;
    TResult store;
    String file = folder.File("results.txt");
};

TEST_F(ResultTextFile, HeaderOnceThenValueLines)
{
    ASSERT_TRUE(store.SaveToFile(file));
    store.AddInt(L"Count", 4);
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(ReadWholeFile(file), "File\tCount\tSize\n"
                                   "a b c d\t3\t1.5\n"
                                   "a b c d\t4\t1.5\n");
}

// An empty file gets the header; so does one an editor saved empty with a byte order mark,
// which stays.
TEST_F(ResultTextFile, EmptyFileGetsHeader)
{
    for (const std::string mark : {"", "\xEF\xBB\xBF"})
    {
        WriteWholeFile(file, mark);
        ASSERT_TRUE(store.SaveToFile(file)) << ToUtf8(store.LastSaveFault);
        EXPECT_EQ(ReadWholeFile(file), mark + "File\tCount\tSize\na b c d\t3\t1.5\n");
    }
}

struct SavedByAnEditor
{
    const char* name;
    std::string bom;
    std::string lineEnd;
};

class ResultFileFromAnEditor : public ResultTextFile,
                               public testing::WithParamInterface<SavedByAnEditor>
{
};

// A file of the same columns that an editor saved with a byte order mark or CR LF line ends is
// appended to: the header is compared after the mark, the mark stays, and the new lines end as
// the file's lines do.
TEST_P(ResultFileFromAnEditor, IsAppendedToInItsOwnLineEnds)
{
    const std::string& end = GetParam().lineEnd;
    const std::string before = GetParam().bom + "File\tCount\tSize" + end + "x\t1\t2" + end;
    WriteWholeFile(file, before);
    ASSERT_TRUE(store.SaveToFile(file)) << ToUtf8(store.LastSaveFault);
    ASSERT_TRUE(store.SaveLinesToFile(file, "y\t2\t3\nz\t4\t5\n"));
    EXPECT_EQ(ReadWholeFile(file),
              before + "a b c d\t3\t1.5" + end + "y\t2\t3" + end + "z\t4\t5" + end);
}

INSTANTIATE_TEST_SUITE_P(Files, ResultFileFromAnEditor,
                         testing::Values(SavedByAnEditor{"Lf", "", "\n"},
                                         SavedByAnEditor{"CrLf", "", "\r\n"},
                                         SavedByAnEditor{"BomLf", "\xEF\xBB\xBF", "\n"},
                                         SavedByAnEditor{"BomCrLf", "\xEF\xBB\xBF", "\r\n"}),
                         [](const auto& p) { return p.param.name; });

struct RefusedFile
{
    const char* name;
    std::string before;
    const wchar_t* fault;
};

class ResultRefusals : public ResultTextFile, public testing::WithParamInterface<RefusedFile>
{
};

// Another header, or a first line longer than any header (a file of one huge line is read no
// further than the header's length), is refused with its reason; the store shows nothing itself,
// so the caller's message is the only one.
TEST_P(ResultRefusals, LeaveTheFileAndGiveTheReason)
{
    TInstalledScriptedMessageBoxes boxes;
    WriteWholeFile(file, GetParam().before);
    EXPECT_FALSE(store.SaveToFile(file));
    EXPECT_EQ(ReadWholeFile(file), GetParam().before);
    EXPECT_EQ(store.LastSaveFault, GetParam().fault);
    EXPECT_TRUE(boxes.Shown().empty());
}

const wchar_t* const OtherColumns =
    L"Die Datei hat andere Spalten; die Ergebnisse werden nicht angeh\u00e4ngt.";

INSTANTIATE_TEST_SUITE_P(
    Files, ResultRefusals,
    testing::Values(RefusedFile{"OtherHeader", "File\tSize\nx\t2\n", OtherColumns},
                    RefusedFile{"OtherHeaderAfterAByteOrderMark",
                                "\xEF\xBB\xBF"
                                "File\tSize\r\n",
                                OtherColumns},
                    RefusedFile{"HeaderAndMore", "File\tCount\tSize\tMore\n", OtherColumns},
                    RefusedFile{"OneLongLine", std::string(3 << 20, 'x'), OtherColumns},
                    RefusedFile{"LongLineStartingWithTheHeader",
                                "File\tCount\tSize" + std::string(1 << 20, 'x'), OtherColumns}),
    [](const auto& p) { return p.param.name; });

// A results file whose last line has no line end (an editor, another program) gets the record
// on a line of its own, not glued to that line.
TEST_F(ResultTextFile, ARecordNeverGluesOntoALastLineWithoutItsEnd)
{
    WriteWholeFile(file, "File\tCount\tSize\nbild.png\t3\t2.5");
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(ReadWholeFile(file), "File\tCount\tSize\nbild.png\t3\t2.5\na b c d\t3\t1.5\n");
    WriteWholeFile(file, "File\tCount\tSize");
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(ReadWholeFile(file), "File\tCount\tSize\na b c d\t3\t1.5\n");
}

// A link is followed to its file, as every other writer of the program follows it.
TEST_F(ResultTextFile, ALinkIsFollowedToItsFile)
{
    const String target = folder.File("kept/results.txt");
    ASSERT_TRUE(std::filesystem::create_directory(ToUtf8(folder.File("kept"))));
    std::filesystem::create_symlink(ToUtf8(target), ToUtf8(file));
    ASSERT_TRUE(store.SaveToFile(file)) << ToUtf8(store.LastSaveFault);
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(ReadWholeFile(target), "File\tCount\tSize\na b c d\t3\t1.5\na b c d\t3\t1.5\n");
    EXPECT_TRUE(std::filesystem::is_symlink(ToUtf8(file)));
}

// A save past the file size limit (which stands in for a full disk too) leaves no fragment,
// and says why.
TEST_F(ResultTextFile, ASaveThatDoesNotFitLeavesNoFragmentAndSaysWhy)
{
    ASSERT_TRUE(store.SaveToFile(file));
    const std::string before = ReadWholeFile(file);
    store.AddString(L"File", String(5000, L'f'));
    {
        const ScopedFileSizeLimit limit(before.size() + 64);
        EXPECT_FALSE(store.SaveToFile(file));
    }
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_EQ(
        store.LastSaveFault,
        L"Die Datei w\u00fcrde gr\u00f6\u00dfer werden, als das System diesem Programm erlaubt.");
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(store.LastSaveFault, L"");
}

// Two programs saving into one new results file at once: the first is held inside its save,
// its header decided and its write to come, while the second waits for the file; the file gets
// one header, and both records land whole on lines of their own.
TEST_F(ResultTextFile, ProgramsSavingAtOnceGiveOneHeader)
{
    VX_SKIP_UNLESS_TRACEABLE();
    const auto save = [&] { return store.SaveToFile(file); };
    SaveWhileTheFirstHoldsTheLock(ToUtf8(file), save, AtTheReservation, save);
    EXPECT_EQ(ReadWholeFile(file), "File\tCount\tSize\na b c d\t3\t1.5\na b c d\t3\t1.5\n");
}

// A file another program holds locked for longer than a save waits is refused with that reason
// and left as it was. (The save runs in a child, so that a wait without end fails the test
// instead of stopping it.)
TEST_F(ResultTextFile, AFileAnotherProgramHoldsIsRefusedAsInUse)
{
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    ASSERT_TRUE(store.SaveToFile(file));
    const std::string before = ReadWholeFile(file);
    const int holder = ::open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const auto fault = AnswerOfAChild(
        [&] { return store.SaveToFile(file) ? "saved" : ToUtf8(store.LastSaveFault); });
    ::close(holder);
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_EQ(fault, ToUtf8(L"Ein anderes Programm benutzt die Datei gerade; bitte "
                            L"sp\u00e4ter noch einmal speichern."));
}

TEST_F(ResultTextFile, AReadOnlyFileIsRefusedAlsoForTheSuperuser)
{
    ASSERT_TRUE(store.SaveToFile(file));
    const std::string before = ReadWholeFile(file);
    ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0444), 0);
    EXPECT_FALSE(store.SaveToFile(file));
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_EQ(store.LastSaveFault, L"Die Datei ist schreibgesch\u00fctzt.");
}

// A FIFO would block the header check and the append for ever.
TEST_F(ResultTextFile, AFifoIsRefusedAtOnce)
{
    ASSERT_EQ(::mkfifo(ToUtf8(file).c_str(), 0600), 0);
    EXPECT_FALSE(store.SaveToFile(file));
    EXPECT_EQ(store.LastSaveFault, L"Sie ist keine gew\u00f6hnliche Datei, sondern eine Pipe, ein "
                                   L"Ger\u00e4t oder ein Socket.");
}

class ResultFileModes : public ResultTextFile, public testing::WithParamInterface<mode_t>
{
};

// A result file or workbook the user names is created like any file of theirs (0666 less the
// umask); an existing one keeps its mode.
TEST_P(ResultFileModes, NewFilesFollowTheUmaskOldOnesKeepTheirMode)
{
    const TUmask mask(GetParam());
    const mode_t expected = 0666 & ~GetParam();
    ASSERT_TRUE(store.SaveToFile(file));
    EXPECT_EQ(FileModeOf(file) & 07777, expected) << "text";

    const String workbook = folder.File("results.xlsx");
    int status = -1;
    ASSERT_TRUE(store.SaveToFileAsExcel(workbook, status, false));
    ASSERT_TRUE(store.CloseExcel());
    EXPECT_EQ(FileModeOf(workbook) & 07777, expected) << "workbook";

    ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0640), 0);
    ASSERT_EQ(::chmod(ToUtf8(workbook).c_str(), 0640), 0);
    ASSERT_TRUE(store.SaveToFile(file));
    ASSERT_TRUE(store.SaveToFileAsExcel(workbook, status, false));
    ASSERT_TRUE(store.CloseExcel());
    EXPECT_EQ(FileModeOf(file) & 07777, 0640u);
    EXPECT_EQ(FileModeOf(workbook) & 07777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, ResultFileModes, testing::Values(022, 002, 077),
                         [](const auto& p)
                         {
                             char name[16];
                             std::snprintf(name, sizeof name, "umask%03o", p.param);
                             return std::string(name);
                         });

TEST_F(ResultTextFile, EmptyStoreCreatesEmptyFileAndMissingFolderFails)
{
    TResult empty;
    ASSERT_TRUE(empty.SaveToFile(file));
    EXPECT_EQ(ReadWholeFile(file), "");
    EXPECT_FALSE(store.SaveToFile(folder.File("missing/results.txt")));
    EXPECT_EQ(store.LastSaveFault, L"Der Ordner existiert nicht.");
}

} // namespace
