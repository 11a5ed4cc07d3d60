#include "platform/core/Services.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "results/ExcelOLE.h"
#include "results/ResultStore.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/platform/xlsx/IndependentReader.h"
#include "tests/platform/xlsx/SheetXml.h"
#include "tests/testing/DecimalSeparator.h"
#include "tests/testing/ScratchFolder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace
{

class ResultWorkbook : public testing::Test
{
protected:
    ResultWorkbook()
    {
        TResult::ExcelLastRow = -1;
        store.AddString(L"File", L"bild.png");
        store.AddInt(L"Objects", 3);
        store.AddDouble(L"Count", 2.5);
    }

    bool WriteRow()
    {
        int status = -1;
        return store.SaveToFileAsExcel(file, status, false) && status == 0;
    }

    std::vector<std::string> OtherReaderLines()
    {
        auto lines = ReadWithIndependentReader(file);
        EXPECT_FALSE(lines.empty()) << "the other reader could not read the workbook";
        return lines;
    }

    TInstalledScriptedMessageBoxes boxes;
    ScratchFolder folder;
    String file = folder.File("Ergebnisse.xlsx");
    TResult store;
};

// Names in row 1, values in rows 2 and 3 through one connection, row 4 through a new one;
// cells typed as their items are.
TEST_F(ResultWorkbook, RowsTwoThreeThenFourAfterReopening)
{
    ASSERT_TRUE(WriteRow());
    EXPECT_EQ(TResult::ExcelLastRow, 2);
    store.AddInt(L"Objects", 4);
    ASSERT_TRUE(WriteRow());
    EXPECT_EQ(TResult::ExcelLastRow, 3);
    EXPECT_FALSE(store.IsExcelRowEmpty(3));
    EXPECT_TRUE(store.IsExcelRowEmpty(4));
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(file))) << "written before CloseExcel";
    ASSERT_TRUE(store.CloseExcel());

    TResult later;
    later.AddString(L"File", L"zwei.png");
    later.AddInt(L"Objects", 5);
    later.AddDouble(L"Count", 0.1 + 0.2);
    int status = -1;
    ASSERT_TRUE(later.SaveToFileAsExcel(file, status, false));
    EXPECT_EQ(TResult::ExcelLastRow, 4);
    ASSERT_TRUE(later.CloseExcel());
    EXPECT_TRUE(boxes.Shown().empty());

    if (!IndependentReaderAvailable())
        GTEST_SKIP() << "python3 with openpyxl is missing";
    const std::vector<std::string> expected = {
        "sheet Tabelle1",
        "Tabelle1!A1 str 'File'",
        "Tabelle1!B1 str 'Objects'",
        "Tabelle1!C1 str 'Count'",
        "Tabelle1!A2 str 'bild.png'",
        "Tabelle1!B2 int 3",
        "Tabelle1!C2 float 2.5",
        "Tabelle1!A3 str 'bild.png'",
        "Tabelle1!B3 int 4",
        "Tabelle1!C3 float 2.5",
        "Tabelle1!A4 str 'zwei.png'",
        "Tabelle1!B4 int 5",
        "Tabelle1!C4 float 0.30000000000000004",
    };
    EXPECT_EQ(OtherReaderLines(), expected);
}

// A number that has no value leaves its cell empty and the rest of the row is written; a
// replaced value comes from the item's number, not from its text.
TEST_F(ResultWorkbook, NumbersWithoutValueLeaveEmptyCells)
{
    store.AddDouble(L"Count", std::nan(""));
    store.AddDouble(L"Size", 1.25);
    store.Find(L"Size")->Text = L"1,25"; // another separator: a parsed text would fail
    store.AddString(L"After", L"written");
    store.Find(L"Objects")->Text = L"";
    ASSERT_TRUE(WriteRow());
    ASSERT_TRUE(store.CloseExcel());
    EXPECT_EQ(store.GetString(L"Count"), L"NAN");

    if (!IndependentReaderAvailable())
        GTEST_SKIP() << "python3 with openpyxl is missing";
    const std::vector<std::string> expected = {
        "sheet Tabelle1",
        "Tabelle1!A1 str 'File'",
        "Tabelle1!B1 str 'Objects'",
        "Tabelle1!C1 str 'Count'",
        "Tabelle1!D1 str 'Size'",
        "Tabelle1!E1 str 'After'",
        "Tabelle1!A2 str 'bild.png'",
        "Tabelle1!D2 float 1.25",
        "Tabelle1!E2 str 'written'",
    };
    EXPECT_EQ(OtherReaderLines(), expected);
}

// The record's counts and ratios are string items holding the main store's number text: a
// text that is a number in the user's notation becomes that number, any other stays text.
TEST_F(ResultWorkbook, TextsThatAreNumbersInTheUsersNotationBecomeNumbers)
{
    const TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = L',';
    TResult record;
    const std::pair<const wchar_t*, const wchar_t*> texts[] = {
        {L"Count", L"40"},
        {L"Porosity", L"0,16413262660598"},
        {L"Tiny", L"-1,5E-3"},
        {L"Point", L"1.5"}, // not the user's separator
        {L"DateTime", L"17.12.2026 04:17:09"},
        {L"Padded", L" 12"},
        {L"Words", L"12 Objekte"},
        {L"Special", L"INF"},
    };
    for (const auto& [name, text] : texts)
        record.AddString(name, text);
    int status = -1;
    const bool written = record.SaveToFileAsExcel(file, status, false) && record.CloseExcel();
    FormatSettings = saved;
    ASSERT_TRUE(written);

    if (!IndependentReaderAvailable())
        GTEST_SKIP() << "python3 with openpyxl is missing";
    const auto lines = OtherReaderLines();
    ASSERT_GE(lines.size(), std::size(texts));
    const std::vector<std::string> values(lines.end() - std::ssize(texts), lines.end());
    const std::vector<std::string> expected = {
        "Tabelle1!A2 int 40",
        "Tabelle1!B2 float 0.16413262660598",
        "Tabelle1!C2 float -0.0015",
        "Tabelle1!D2 str '1.5'",
        "Tabelle1!E2 str '17.12.2026 04:17:09'",
        "Tabelle1!F2 str ' 12'",
        "Tabelle1!G2 str '12 Objekte'",
        "Tabelle1!H2 str 'INF'",
    };
    EXPECT_EQ(values, expected);
}

// The row goes after the last row that has any cell, whichever column it is in, when the
// names in row 1 (shared strings here) are the store's; the second sheet of a workbook Calc
// saved survives.
TEST_F(ResultWorkbook, AppendsAfterTheLastUsedRowOfACalcWorkbook)
{
    std::filesystem::copy_file(VX_TEST_DATA "/xlsx/calc-saved.xlsx", ToUtf8(file));
    TResult::ExcelLastRow = 2; // a remembered row that is filled must not be reused
    TResult calcColumns;
    calcColumns.AddString(L"Name", L"bild.png");
    calcColumns.AddInt(L"Wert", 3);
    calcColumns.AddDouble(L"Text", 2.5);
    int status = -1;
    ASSERT_TRUE(calcColumns.SaveToFileAsExcel(file, status, false));
    EXPECT_EQ(TResult::ExcelLastRow, 6);
    ASSERT_TRUE(calcColumns.CloseExcel());

    auto workbook = TXlsxWorkbook::Open(file);
    ASSERT_EQ(workbook->SheetCount(), 2);
    const TFormatSettings fs = TFormatSettings::Invariant();
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    EXPECT_EQ(sheet->ReadText(1, 1, fs), L"Name"); // no header row for an existing workbook
    EXPECT_EQ(sheet->ReadText(6, 1, fs), L"bild.png");
    EXPECT_EQ(sheet->ReadText(6, 3, fs), L"2.5");
    EXPECT_EQ(sheet->ReadText(5, 4, fs), L"7");
    EXPECT_EQ(workbook->Sheet(L"Zweite")->ReadText(1, 1, fs), L"second sheet");
}

struct RefusalCase
{
    const char* label;
    void (*prepare)(const String& file);
    std::vector<String> messages;
};

// A workbook whose row 1 holds names (the fixture store's unless given) and whose column 1
// holds 1 in a later row.
void WriteWorkbook(const String& file, const String& sheetName, int row,
                   const std::vector<String>& names = {L"File", L"Objects", L"Count"})
{
    auto workbook = TXlsxWorkbook::CreateNew(sheetName);
    TXlsxSheet* sheet = workbook->Sheet(sheetName);
    for (size_t i = 0; i < names.size(); ++i)
        sheet->WriteText(1, static_cast<int>(i) + 1, names[i]);
    if (row > 1)
        sheet->WriteInt(row, 1, 1);
    workbook->SaveAs(file);
}

const RefusalCase refusalCases[] = {
    {"missing_sheet",
     [](const String& f) { WriteWorkbook(f, L"Blatt", 1); },
     {L"Fehler beim Ermitteln der Tabelle \"Tabelle1\""}},
    {"full_sheet",
     [](const String& f) { WriteWorkbook(f, L"Tabelle1", TXlsxSheet::MaxRows); },
     {L"Die Tabelle Tabelle1 der Datei %s ist voll."}},
    {"no_workbook",
     [](const String& f) { WriteWholeFile(f, "a,b\n1,2\n"); },
     {L"Fehler beim oeffnen der Arbeitsmappe \"%s\": Die Datei ist keine Arbeitsmappe (kein "
      L"ZIP-Archiv).",
      L"Fehler beim Öffnen der Datei %s"}},
    {"row_past_32_bits",
     [](const String& f)
     {
         WriteWorkbookWithSheetXml(
             f, L"Tabelle1",
             SheetXmlOfRows(R"(<row r="99999999999"><c r="A99999999999"><v>1</v></c></row>)"));
     },
     {L"Fehler beim Ermitteln der Tabelle \"Tabelle1\": Zeile außerhalb der Tabelle oder nicht in "
      L"Reihenfolge: 99999999999."}},
    {"row_that_is_no_xml",
     [](const String& f)
     {
         WriteWorkbookWithSheetXml(f, L"Tabelle1",
                                   SheetXmlOfRows(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                                  R"(<row r=2><c r="A2"><v>2</v></c></row>)"));
     },
     {L"Fehler beim Ermitteln der Tabelle \"Tabelle1\": Der Teil xl/worksheets/sheet1.xml ist kein "
      L"gültiges XML: Das Element <row r=2> ist falsch gebildet."}},
};

class ResultWorkbookRefusal : public ResultWorkbook, public testing::WithParamInterface<RefusalCase>
{
};

// Each refusal is reported once, the file is left as it was, and nothing is overwritten.
TEST_P(ResultWorkbookRefusal, RefusedWithOneReportAndFileUnchanged)
{
    GetParam().prepare(file);
    const std::string before = ReadWholeFile(file);
    int status = 7;
    EXPECT_FALSE(store.SaveToFileAsExcel(file, status, false));
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(store.CloseExcel()); // nothing was open to save
    EXPECT_EQ(ReadWholeFile(file), before);
    std::vector<String> shown;
    for (const TShownMessage& message : boxes.Shown())
        shown.push_back(message.Text);
    std::vector<String> expected;
    for (const String& message : GetParam().messages)
        expected.push_back(StringReplace(message, L"%s", file, {rfReplaceAll}));
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultWorkbookRefusal, testing::ValuesIn(refusalCases),
                         [](const auto& p) { return std::string(p.param.label); });

struct OtherTable
{
    const char* label;
    std::vector<String> names; // row 1 of the sheet
    int row;                   // a later row with a value; 0 for none
};

const OtherTable otherTables[] = {
    {"other_names", {L"Name", L"Alter"}, 2},
    {"more_names", {L"File", L"Objects", L"Count", L"Notiz"}, 0},
    {"fewer_names", {L"File", L"Objects"}, 0},
    {"other_order", {L"Objects", L"File", L"Count"}, 0},
    {"no_header_row", {}, 3},
};

class ResultWorkbookOfOtherTable : public ResultWorkbook,
                                   public testing::WithParamInterface<OtherTable>
{
};

// A sheet "Tabelle1" whose row 1 holds other names is another table: its rows are not ours to
// continue. The row is refused with the text file's reason, nothing is shown (the caller's
// message is the only one), and the file is left as it was.
TEST_P(ResultWorkbookOfOtherTable, IsRefusedAndLeftAsItWas)
{
    WriteWorkbook(file, L"Tabelle1", GetParam().row, GetParam().names);
    const std::string before = ReadWholeFile(file);
    int status = 7;
    EXPECT_FALSE(store.SaveToFileAsExcel(file, status, false));
    EXPECT_EQ(status, -1);
    EXPECT_EQ(store.LastSaveFault,
              L"Die Datei hat andere Spalten; die Ergebnisse werden nicht angeh\u00e4ngt.");
    EXPECT_TRUE(store.CloseExcel());
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_TRUE(boxes.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, ResultWorkbookOfOtherTable, testing::ValuesIn(otherTables),
                         [](const auto& p) { return std::string(p.param.label); });

// An existing workbook whose sheet has no cell yet gets the names in row 1, as a new one does;
// with the same names the rows follow, and the fault of an earlier refusal is gone.
TEST_F(ResultWorkbook, AnEmptySheetGetsTheNamesFirst)
{
    WriteWorkbook(file, L"Tabelle1", 0, {});
    ASSERT_TRUE(WriteRow());
    ASSERT_TRUE(store.CloseExcel());
    ASSERT_TRUE(WriteRow());
    ASSERT_TRUE(store.CloseExcel());
    EXPECT_EQ(store.LastSaveFault, L"");

    auto workbook = TXlsxWorkbook::Open(file);
    const TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    const TFormatSettings fs = TFormatSettings::Invariant();
    EXPECT_EQ(sheet->RowTexts(1, fs), (std::vector<String>{L"File", L"Objects", L"Count"}));
    EXPECT_EQ(sheet->RowTexts(2, fs), (std::vector<String>{L"bild.png", L"3", L"2.5"}));
    EXPECT_EQ(sheet->RowTexts(3, fs), sheet->RowTexts(2, fs));
    EXPECT_EQ(sheet->LastRow(), 3);
}

// The sheet fills up with the connection's own rows: those rows are saved, not dropped, and the
// row that no longer fits is refused once.
TEST_F(ResultWorkbook, RowsWrittenBeforeTheSheetFillsUpReachTheFile)
{
    WriteWorkbook(file, L"Tabelle1", TXlsxSheet::MaxRows - 1);
    ASSERT_TRUE(WriteRow());
    EXPECT_EQ(TResult::ExcelLastRow, TXlsxSheet::MaxRows);
    int status = 7;
    EXPECT_FALSE(store.SaveToFileAsExcel(file, status, false));
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(store.CloseExcel()); // nothing left open

    auto workbook = TXlsxWorkbook::Open(file);
    ASSERT_NE(workbook, nullptr);
    EXPECT_EQ(workbook->Sheet(L"Tabelle1")
                  ->ReadText(TXlsxSheet::MaxRows, 1, TFormatSettings::Invariant()),
              L"bild.png");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, StringReplace(L"Die Tabelle Tabelle1 der Datei %s ist voll.",
                                                   L"%s", file, {rfReplaceAll}));
}

// A row whose cells cannot be written (here: the connection stopped working between rows) is
// reported once, by its first cell that fails, and counts as not written.
TEST_F(ResultWorkbook, ARowThatFailsIsReportedOnceAndNotAsWritten)
{
    ASSERT_TRUE(WriteRow());
    store.Excel->ExcelApp = false;
    int status = 7;
    EXPECT_FALSE(store.SaveToFileAsExcel(file, status, false));
    EXPECT_EQ(status, -1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Fehler beim Schreiben einer Zelle");
}

// While Calc holds the file open its lock file lies beside it: the save is refused and
// CloseExcel says so.
TEST_F(ResultWorkbook, SaveRefusedWhileCalcHoldsTheFile)
{
    WriteWorkbook(file, L"Tabelle1", 1);
    const std::string before = ReadWholeFile(file);
    WriteWholeFile(folder.File(".~lock.Ergebnisse.xlsx#"), "user");
    ASSERT_TRUE(WriteRow());
    EXPECT_FALSE(store.CloseExcel());
    EXPECT_EQ(ReadWholeFile(file), before);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Fehler beim Speichern einer Arbeitsmappe: Die Datei " +
                                         file +
                                         L" ist in einem anderen Programm geöffnet und wird von "
                                         L"ihm gesperrt.");
    EXPECT_EQ(boxes.Shown()[0].Caption, L"Fehler");
}

// An open connection is saved when another file is written and when the store goes.
TEST_F(ResultWorkbook, ConnectionSavedOnOtherFileAndDestruction)
{
    const String other = folder.File("other.xlsx");
    ASSERT_TRUE(WriteRow());
    int status = -1;
    ASSERT_TRUE(store.SaveToFileAsExcel(other, status, false));
    EXPECT_TRUE(std::filesystem::exists(ToUtf8(file)));
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(other)));
    {
        TResult scoped;
        scoped.AddInt(L"Objects", 1);
        ASSERT_TRUE(scoped.SaveToFileAsExcel(other, status, false));
    }
    store.Clear();
    auto workbook = TXlsxWorkbook::Open(other);
    EXPECT_EQ(workbook->Sheet(L"Tabelle1")->ReadText(2, 1, TFormatSettings::Invariant()), L"1");
}

TEST(ExcelOLE, NotStartedOrEmptyCells)
{
    TInstalledScriptedMessageBoxes boxes;
    TExcelOLE excel;
    EXPECT_EQ(excel.NewWorkbook(1), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Fehler beim Oeffnen der OLE-Schnittstelle");

    ASSERT_TRUE(excel.StartExcel(false));
    TXlsxWorkbook* workbook = excel.NewWorkbook(1);
    ASSERT_NE(workbook, nullptr);
    excel.WriteCell(workbook, L"Tabelle1", 2, 2, int64_t{5});
    EXPECT_EQ(excel.ReadCell(workbook, L"Tabelle1", 2, 2), L"5");
    EXPECT_EQ(excel.ReadCell(workbook, L"Tabelle1", 2, 3), L"");
    EXPECT_EQ(excel.ReadCell(workbook, L"Blatt", 2, 2), L"0");
    excel.WriteCell(workbook, L"Tabelle1", 0, 1, String(L"x"));
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[1].Text, L"Fehler beim Ermitteln der Tabelle \"Blatt\"");
    EXPECT_EQ(
        boxes.Shown()[2].Text,
        L"Fehler beim Schreiben einer Zelle: Zelle außerhalb der Tabelle: Zeile 0, Spalte 1.");
}

struct FileFaultCase
{
    const char* label;
    void (*prepare)(const String& file);
    bool opens;             // the fault comes at the save
    rlim_t saveLimit = 0;   // a file size limit for the save, standing in for a full disk
    const wchar_t* message; // %s: the file
};

void WriteReadOnlyWorkbook(const String& file)
{
    WriteWorkbook(file, L"Tabelle1", 1);
    std::filesystem::permissions(ToUtf8(file), std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
}

// A workbook whose zip directory names two parts alike: two parts of names of one length, the
// second renamed to the first in its headers.
void WriteWorkbookWithTwoPartsOfOneName(const String& file)
{
    TXlsxWorkbook::CreateNew(L"Tabelle1")->SaveAs(file);
    const auto package = TXlsxPackage::Read(file);
    package->SetPart("xl/media/one.bin", "1");
    package->SetPart("xl/media/two.bin", "2");
    std::string zip = package->ZipBytes();
    const std::string second = "xl/media/two.bin";
    for (size_t at = 0; (at = zip.find(second, at)) != std::string::npos; at += second.size())
        zip.replace(at, second.size(), "xl/media/one.bin");
    WriteWholeFile(file, zip);
}

const FileFaultCase fileFaultCases[] = {
    {"read_only_workbook", WriteReadOnlyWorkbook, true, 0,
     L"Fehler beim Speichern einer Arbeitsmappe: Die Datei %s kann nicht geschrieben werden: Die "
     L"Datei ist schreibgeschützt."},
    {"past_the_file_size_limit", [](const String& f) { WriteWorkbook(f, L"Tabelle1", 1); }, true,
     512,
     L"Fehler beim Speichern einer Arbeitsmappe: Die Datei %s kann nicht geschrieben werden: Die "
     L"Datei würde größer werden, als das System diesem Programm erlaubt."},
    {"fifo", [](const String& f) { ASSERT_EQ(mkfifo(ToUtf8(f).c_str(), 0666), 0); }, false, 0,
     L"Fehler beim oeffnen der Arbeitsmappe \"%s\": Die Datei kann nicht gelesen werden: Sie ist "
     L"keine gewöhnliche Datei, sondern eine Pipe, ein Gerät oder ein Socket."},
    {"two_parts_of_one_name", WriteWorkbookWithTwoPartsOfOneName, false, 0,
     L"Fehler beim oeffnen der Arbeitsmappe \"%s\": Die Arbeitsmappe enthält zwei Teile mit "
     L"demselben Namen."},
    {"larger_than_a_workbook",
     [](const String& f)
     {
         WriteWholeFile(f, "");
         std::filesystem::resize_file(ToUtf8(f), uintmax_t{3} << 30); // sparse: costs no disk
     },
     false, 0,
     L"Fehler beim oeffnen der Arbeitsmappe \"%s\": Die Datei %s ist 3072 MB groß; eine "
     L"Arbeitsmappe hat höchstens 2048 MB."},
    {"a_byte_larger_than_a_workbook",
     [](const String& f)
     {
         WriteWholeFile(f, "");
         std::filesystem::resize_file(ToUtf8(f), (uintmax_t{2} << 30) + 1);
     },
     false, 0,
     L"Fehler beim oeffnen der Arbeitsmappe \"%s\": Die Datei %s ist 2048,1 MB groß; eine "
     L"Arbeitsmappe hat höchstens 2048 MB."},
    {"no_zip_just_under_the_bound",
     [](const String& f)
     {
         WriteWholeFile(f, "");
         std::filesystem::resize_file(ToUtf8(f), uintmax_t{2047} << 20);
     },
     false, 0,
     L"Fehler beim oeffnen der Arbeitsmappe \"%s\": Die Datei ist keine Arbeitsmappe (kein "
     L"ZIP-Archiv)."},
};

class WorkbookFileFault : public testing::TestWithParam<FileFaultCase>
{
};

// A file the system refuses, or that no workbook can be, is reported in German words as the
// text saves report it, after the operation's own message.
TEST_P(WorkbookFileFault, ReportedInTheProgramsWords)
{
    const TDecimalSeparatorScope comma(L','); // sizes as a German system writes them
    TInstalledScriptedMessageBoxes boxes;
    ScratchFolder folder;
    const String file = folder.File("Ergebnisse.xlsx");
    GetParam().prepare(file);
    TExcelOLE excel;
    ASSERT_TRUE(excel.StartExcel(false));
    TXlsxWorkbook* workbook = nullptr;
    EXPECT_EQ(excel.OpenWorkbook(file, workbook), GetParam().opens);
    if (GetParam().opens)
    {
        excel.WriteCell(workbook, L"Tabelle1", 2, 1, int64_t{2});
        const ScopedFileSizeLimit limit(GetParam().saveLimit > 0 ? GetParam().saveLimit
                                                                 : RLIM_INFINITY);
        EXPECT_FALSE(excel.SaveWorkbookAs(workbook, file, false));
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text,
              StringReplace(GetParam().message, L"%s", file, {rfReplaceAll}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkbookFileFault, testing::ValuesIn(fileFaultCases),
                         [](const auto& p) { return std::string(p.param.label); });

// A file system mounted read-only gives every save one reason, whether the file is a workbook
// or text, and whether it is there already or new.
TEST(ReadOnlyFileSystem, GivesEverySaveOneReason)
{
    ScratchFolder folder;
    const std::filesystem::path disk = folder.Native() / "disk";
    std::filesystem::create_directory(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    const String there = FromUtf8(disk.string()) + L"/";
    WriteWorkbook(there + L"old.xlsx", L"Tabelle1", 1);
    WriteWholeFile(there + L"old.txt", "File\tCount\n");
    const bool readOnly =
        ::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    const String reason = L"Die Datei ist schreibgesch\u00fctzt.";
    if (readOnly)
    {
        for (const String name : {L"old.xlsx", L"new.xlsx"})
        {
            TInstalledScriptedMessageBoxes boxes;
            TExcelOLE excel;
            ASSERT_TRUE(excel.StartExcel(false));
            TXlsxWorkbook* workbook = nullptr;
            if (name == L"old.xlsx")
                ASSERT_TRUE(excel.OpenWorkbook(there + name, workbook));
            else
                workbook = excel.NewWorkbook(1);
            ASSERT_NE(workbook, nullptr);
            EXPECT_FALSE(excel.SaveWorkbookAs(workbook, there + name, false));
            ASSERT_EQ(boxes.Shown().size(), 1u) << ToUtf8(name);
            EXPECT_TRUE(boxes.Shown()[0].Text.ends_with(reason)) << ToUtf8(boxes.Shown()[0].Text);
        }
        for (const String name : {L"old.txt", L"new.txt"})
        {
            TResult store;
            store.AddString(L"File", L"a.png");
            store.AddInt(L"Count", 3);
            EXPECT_FALSE(store.SaveToFile(there + name));
            EXPECT_EQ(store.LastSaveFault, reason) << ToUtf8(name);
        }
    }
    ::umount2(disk.c_str(), MNT_DETACH);
    if (!readOnly)
        GTEST_SKIP() << "cannot remount the tmpfs read-only";
}

} // namespace
