/*
 * Writes workbooks through TXlsxWorkbook and TXlsxSheet, saves them to a scratch folder and checks
 * the result by opening them again, by comparing the bytes of the zip's parts, or through openpyxl
 * as a second reader. Four tables hold cases for written cells, row numbers, row XML and appended
 * rows. The last three feed hand-written sheet XML into a workbook, so that the reader meets input
 * the writer would not make itself. Cells written to a sheet are seen by its own reads at once but
 * reach the disk only with SaveAs, so the tests save before they look at the file.
 */
#include "platform/xlsx/XlsxWorkbook.h"

#include "platform/xlsx/XlsxXml.h"
#include "tests/platform/xlsx/IndependentReader.h"
#include "tests/platform/xlsx/SheetXml.h"
#include "tests/testing/ScratchFolder.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <zip.h>

namespace
{

// The tests share this file, so none may save over it: those that call SaveAs copy it into their
// scratch folder first, and the one that writes cells into it directly never saves.
const String CalcFixture = FromUtf8(VX_TEST_DATA "/xlsx/calc-saved.xlsx");

// The row is handed to the writing function rather than fixed in it, because the cases share one
// sheet and must not overwrite each other. The column is 2 throughout, which the test relies on
// when it reads back.
struct CellCase
{
    const char* label;
    std::function<void(TXlsxSheet&, int row)> write;
    String readBack;         // through our reader, '.' as separator
    std::string otherReader; // "type repr" as openpyxl sees it; "" for no value
};

// The two expectations of a case can differ: 0.1 + 0.2 reads as 0.3 through ReadText, while the
// file must still hold 0.30000000000000004 for the other reader. Empty text and NaN both read back
// as empty text and must leave no value in the file.
const CellCase cellCases[] = {
    {"text", [](TXlsxSheet& s, int r) { s.WriteText(r, 2, L"Größe µm"); }, L"Größe µm",
     "str 'Größe µm'"},
    {"markup_escaped", [](TXlsxSheet& s, int r) { s.WriteText(r, 2, L"<a & \"b\">"); },
     L"<a & \"b\">", "str '<a & \"b\">'"},
    {"blanks_kept", [](TXlsxSheet& s, int r) { s.WriteText(r, 2, L" x "); }, L" x ", "str ' x '"},
    {"forbidden_dropped",
     [](TXlsxSheet& s, int r)
     {
         // The literal is split because a hex escape takes every hex digit that follows: written
         // in one piece, \x0b and the b after it would become the single character \x0bb. The tab
         // is the one control character here that must survive.
         s.WriteText(r, 2,
                     L"a\x01\x0b"
                     L"b\tc");
     },
     L"ab\tc", "str 'ab\\tc'"},
    {"text_cut", [](TXlsxSheet& s, int r) { s.WriteText(r, 2, String(40000, L'x')); },
     String(TXlsxSheet::MaxTextLength, L'x'), "str '" + std::string(32767, 'x') + "'"},
    {"empty_text", [](TXlsxSheet& s, int r) { s.WriteText(r, 2, L""); }, L"", ""},
    {"whole_number", [](TXlsxSheet& s, int r) { s.WriteInt(r, 2, -2147483648LL); }, L"-2147483648",
     "int -2147483648"},
    {"double_full_precision", [](TXlsxSheet& s, int r) { s.WriteNumber(r, 2, 0.1 + 0.2); }, L"0.3",
     "float 0.30000000000000004"},
    {"tiny_double", [](TXlsxSheet& s, int r) { s.WriteNumber(r, 2, 5e-300); }, L"5E-300",
     "float 5e-300"},
    {"nan_empty", [](TXlsxSheet& s, int r) { s.WriteNumber(r, 2, std::nan("")); }, L"", ""},
    {"rewrite_replaces_value",
     [](TXlsxSheet& s, int r)
     {
         // The second write changes the kind of the cell as well as its value, so nothing of the
         // number may stay behind to make the text read as one.
         s.WriteNumber(r, 2, 1.0);
         s.WriteText(r, 2, L"last");
     },
     L"last", "str 'last'"},
};

// Each case writes its own row of one workbook: after a reopen our reader and another reader
// see the value the case expects.
TEST(XlsxCell, WrittenCellsReadBack)
{
    ScratchFolder folder;
    const String file = folder.File("cells.xlsx");
    auto workbook = TXlsxWorkbook::CreateNew(L"Tabelle1");
    const int rows = static_cast<int>(std::size(cellCases));
    // Case i goes to row i + 2, so row 1 stays empty. The eleven cases fill rows 2 to 12.
    for (int i = 0; i < rows; ++i)
        cellCases[i].write(*workbook->Sheet(L"Tabelle1"), i + 2);
    workbook->SaveAs(file);

    auto reopened = TXlsxWorkbook::Open(file);
    ASSERT_EQ(reopened->SheetCount(), 1);
    TXlsxSheet* sheet = reopened->Sheet(L"Tabelle1");
    ASSERT_NE(sheet, nullptr);
    // The whole list is compared in order, so a value too many fails as surely as a missing one.
    // Cases without a value add no line: empty_text is case 5 and nan_empty case 9, so B7 and B11
    // must not appear.
    std::vector<std::string> expected = {"sheet Tabelle1"};
    for (int i = 0; i < rows; ++i)
    {
        const CellCase& cell = cellCases[i];
        EXPECT_EQ(sheet->ReadText(i + 2, 2, TFormatSettings::Invariant()), cell.readBack)
            << cell.label;
        if (!cell.otherReader.empty())
            expected.push_back("Tabelle1!B" + std::to_string(i + 2) + " " + cell.otherReader);
    }
    // The last case sits at index rows - 1 and so in row rows + 1. It has to be one that leaves a
    // value if this check is to hold without depending on how empty cells count.
    EXPECT_EQ(sheet->LastRow(), rows + 1);

    // The skip leaves the test at once, so it comes after the checks that need only our own
    // reader; those still count on a machine without openpyxl.
    if (!IndependentReaderAvailable())
        GTEST_SKIP() << "python3 with openpyxl is missing";
    EXPECT_EQ(ReadWithIndependentReader(file), expected);
}

TEST(XlsxWorkbook, CalcSavedWorkbookReadsEveryKindOfCell)
{
    auto workbook = TXlsxWorkbook::Open(CalcFixture);
    ASSERT_EQ(workbook->SheetCount(), 2);
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    ASSERT_NE(sheet, nullptr);
    // A separator other than the invariant one shows that ReadText formats with the settings of
    // the caller: B4 gives 1,5 here and 1.5 in the test of RowTexts.
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = L',';
    const struct
    {
        int row, column;
        const wchar_t* text;
    } cells[] = {
        {1, 1, L"Name"},            // shared string
        {2, 2, L"42"},              // number
        {2, 3, L"fett und normal"}, // rich-text runs
        {3, 2, L"plainx"},          // formula with its cached string
        {3, 3, L"1"},               // a boolean as Calc stores it: a formatted number
        {4, 2, L"1,5"},             // styled number, the caller's separator
        {4, 3, L""},                // no cell
        {5, 4, L"7"},               // a row whose first cells are empty
        {99, 1, L""},               // no row
    };
    for (const auto& cell : cells)
    {
        EXPECT_EQ(sheet->ReadText(cell.row, cell.column, comma), cell.text)
            << "row " << cell.row << ", column " << cell.column;
    }
    EXPECT_EQ(sheet->LastRow(), 5);
    ASSERT_NE(workbook->Sheet(L"Zweite"), nullptr);
    EXPECT_EQ(workbook->Sheet(L"Zweite")->ReadText(1, 1, comma), L"second sheet");
    // Names are matched by exact case, and an unknown name gives a null pointer rather than an
    // exception, so callers have to check the result.
    EXPECT_EQ(workbook->Sheet(L"tabelle1"), nullptr);
}

// A whole row as text, read as far as it goes: stored cells as ReadText gives them, written
// cells over them, empty cells between, nothing after the last value.
TEST(XlsxWorkbook, RowTextsReadTheStoredAndWrittenCellsOfARow)
{
    auto workbook = TXlsxWorkbook::Open(CalcFixture);
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    const TFormatSettings fs = TFormatSettings::Invariant();
    EXPECT_EQ(sheet->RowTexts(1, fs), (std::vector<String>{L"Name", L"Wert", L"Text"}));
    EXPECT_EQ(sheet->RowTexts(4, fs), (std::vector<String>{L"styled", L"1.5"}));
    EXPECT_EQ(sheet->RowTexts(5, fs), (std::vector<String>{L"", L"", L"", L"7"}));
    EXPECT_EQ(sheet->RowTexts(99, fs), std::vector<String>());
    // The writes cover each way a row can change: column 2 replaces a stored text, column 3 hides
    // the stored "Text" behind an empty one, and column 5 lengthens the row from three entries to
    // five, with column 4 filled in as empty. Nothing is saved, so the result comes from stored
    // and pending cells together.
    sheet->WriteText(1, 2, L"Alter");
    sheet->WriteText(1, 3, L"");
    sheet->WriteInt(1, 5, 2020);
    EXPECT_EQ(sheet->RowTexts(1, fs), (std::vector<String>{L"Name", L"Alter", L"", L"", L"2020"}));
    EXPECT_EQ(sheet->ReadText(5, 4, fs), L"7") << "a row after one read as a whole";
}

// Appending rewrites only the target sheet; every other part keeps its bytes, and the old
// cells, the second sheet and the formula stay.
TEST(XlsxWorkbook, AppendToCalcSavedWorkbookKeepsTheRest)
{
    ScratchFolder folder;
    const String file = folder.File("calc.xlsx");
    std::filesystem::copy_file(ToUtf8(CalcFixture), ToUtf8(file));
    auto workbook = TXlsxWorkbook::Open(file);
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    sheet->WriteText(6, 1, L"appended");
    sheet->WriteNumber(6, 5, 2.25);
    workbook->SaveAs(file);

    auto before = PartsOf(CalcFixture);
    auto after = PartsOf(file);
    ASSERT_EQ(before.size(), after.size());
    // Equal counts together with a lookup of each old name show that no part was added, dropped or
    // renamed. A missing name would be looked up as empty bytes and so differ from any part that
    // has content.
    for (const auto& [name, bytes] : before)
    {
        if (name != "xl/worksheets/sheet1.xml")
        {
            EXPECT_EQ(after[name], bytes) << name;
        }
    }
    // The stored cells reach column D and row 5. The new cell in column 5 of row 6 stretches the
    // range to E6, while its start stays at A1.
    EXPECT_NE(after["xl/worksheets/sheet1.xml"].find("<dimension ref=\"A1:E6\"/>"),
              std::string::npos);

    if (!IndependentReaderAvailable())
        GTEST_SKIP() << "python3 with openpyxl is missing";
    const auto lines = ReadWithIndependentReader(file);
    auto has = [&](const std::string& line)
    { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Tabelle1!A6 str 'appended'"));
    EXPECT_TRUE(has("Tabelle1!E6 float 2.25"));
    EXPECT_TRUE(has("Tabelle1!C2 str 'fett und normal'"));
    // This reader shows the formula itself where ReadText gives the cached result, so the line
    // proves that the formula outlived the rewriting of its sheet.
    EXPECT_TRUE(has("Tabelle1!B3 str '=A2&\"x\"'"));
    EXPECT_TRUE(has("Tabelle1!D5 int 7"));
    EXPECT_TRUE(has("sheet Zweite"));
    EXPECT_TRUE(has("Zweite!A1 str 'second sheet'"));
}

// Another program may end the zip with a comment after its end record, as long as a comment
// may be: the workbook opens, takes a row and reads it back.
TEST(XlsxWorkbook, WorkbookEndingInAZipCommentOpens)
{
    // 65535 is the longest comment the zip format's 16-bit length field can state, which puts the
    // end record as far from the end of the file as it can be. One byte is the shortest comment
    // that moves it at all.
    for (const zip_uint16_t commentBytes : {1, 65535})
    {
        ScratchFolder folder;
        const String file = folder.File("commented.xlsx");
        std::filesystem::copy_file(ToUtf8(CalcFixture), ToUtf8(file));
        int error = 0;
        zip_t* archive = zip_open(ToUtf8(file).c_str(), 0, &error);
        ASSERT_NE(archive, nullptr);
        const std::string comment(commentBytes, 'c');
        ASSERT_EQ(zip_set_archive_comment(archive, comment.data(), commentBytes), 0);
        ASSERT_EQ(zip_close(archive), 0);
        // Makes sure that the comment really is in the file, since the test would otherwise pass
        // on a plain zip. The end record takes 22 bytes without its comment, so its signature must
        // start that far plus the comment's length before the end. The comment is made of the
        // letter c alone and cannot hold the signature itself.
        ASSERT_EQ(ReadWholeFile(file).rfind("PK\x05\x06"),
                  std::filesystem::file_size(ToUtf8(file)) - 22 - commentBytes);

        const TFormatSettings fs = TFormatSettings::Invariant();
        auto workbook = TXlsxWorkbook::Open(file);
        TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->ReadText(1, 1, fs), L"Name") << commentBytes;
        sheet->WriteText(6, 1, L"appended");
        workbook->SaveAs(file);
        EXPECT_EQ(TXlsxWorkbook::Open(file)->Sheet(L"Tabelle1")->ReadText(6, 1, fs), L"appended")
            << commentBytes;
    }
}

// Rows are kept in order when written out of order, and cells within a row too.
TEST(XlsxWorkbook, RowsAndCellsStayOrdered)
{
    ScratchFolder folder;
    const String file = folder.File("order.xlsx");
    auto workbook = TXlsxWorkbook::CreateNew(L"Tabelle1");
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    // Rows and columns are both written backwards. Column 28 is AB, which sorts before B as text,
    // so an order by cell name instead of column number would be caught.
    sheet->WriteInt(5, 3, 53);
    sheet->WriteInt(2, 28, 228);
    sheet->WriteInt(5, 1, 51);
    sheet->WriteInt(2, 2, 22);
    workbook->SaveAs(file);
    const std::string xml = PartsOf(file)["xl/worksheets/sheet1.xml"];
    // The opening quote belongs to the pattern: without it, a search for B2 could stop inside AB2.
    const size_t b2 = xml.find("r=\"B2\""), ab2 = xml.find("r=\"AB2\"");
    const size_t a5 = xml.find("r=\"A5\""), c5 = xml.find("r=\"C5\"");
    EXPECT_LT(b2, ab2);
    EXPECT_LT(ab2, a5);
    EXPECT_LT(a5, c5);
    // Only the last position needs this check. A missing cell gives npos, the largest value there
    // is, so any of the other three would already have failed as the smaller side of its
    // comparison.
    EXPECT_NE(c5, std::string::npos);
    // The range spans the smallest and largest row and column, so its corners need not be written
    // cells: A2 and AB5 are both empty here.
    EXPECT_NE(xml.find("<dimension ref=\"A2:AB5\"/>"), std::string::npos);
    EXPECT_EQ(XlsxColumnName(16384), "XFD");
}

TEST(XlsxWorkbook, FailuresRaiseAndLeaveTheOldFile)
{
    ScratchFolder folder;
    const String notZip = folder.File("broken.xlsx");
    WriteWholeFile(notZip, "not a zip file");
    EXPECT_THROW(TXlsxWorkbook::Open(notZip), EXlsxError);
    EXPECT_THROW(TXlsxWorkbook::Open(folder.File("missing.xlsx")), EXlsxError);

    auto workbook = TXlsxWorkbook::CreateNew(L"Tabelle1");
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    // Rows and columns count from 1, so 0 is refused like a number past the limit. The refused
    // writes leave the sheet usable: the cell in its very last corner is accepted afterwards.
    EXPECT_THROW(sheet->WriteInt(0, 1, 1), EXlsxError);
    EXPECT_THROW(sheet->WriteInt(TXlsxSheet::MaxRows + 1, 1, 1), EXlsxError);
    EXPECT_THROW(sheet->WriteInt(1, TXlsxSheet::MaxColumns + 1, 1), EXlsxError);
    sheet->WriteInt(TXlsxSheet::MaxRows, TXlsxSheet::MaxColumns, 1);
    EXPECT_EQ(sheet->LastRow(), TXlsxSheet::MaxRows);
    EXPECT_THROW(workbook->SaveAs(folder.File("missing/out.xlsx")), EXlsxError);
    EXPECT_EQ(ReadWholeFile(notZip), "not a zip file");
}

struct RowNumberCase
{
    const char* label;
    std::string rows;
    int lastRow;                    // 0: the sheet is refused
    const wchar_t* lastText = L"1"; // column A of the last row
};

// A row without a number takes the one after its predecessor, starting at 1: after a stated 7
// comes 8. The same rule makes an empty row after row 1048576 count as 1048577, which is refused
// although it holds no cell.
const RowNumberCase rowNumberCases[] = {
    {"implied", "<row><c><v>1</v></c></row><row><c><v>2</v></c></row>", 2, L"2"},
    {"implied_after_stated", R"(<row r="7"><c><v>1</v></c></row><row><c><v>2</v></c></row>)", 8,
     L"2"},
    {"last_of_the_sheet", R"(<row r="1048576"><c r="A1048576"><v>1</v></c></row>)",
     TXlsxSheet::MaxRows},
    {"past_the_sheet", R"(<row r="1048577"><c r="A1048577"><v>1</v></c></row>)", 0},
    {"past_32_bits", R"(<row r="99999999999"><c r="A99999999999"><v>1</v></c></row>)", 0},
    {"implied_past_the_sheet", R"(<row r="1048576"><c><v>1</v></c></row><row/>)", 0},
    {"zero", R"(<row r="0"><c><v>1</v></c></row>)", 0},
    {"negative", R"(<row r="-3"><c><v>1</v></c></row>)", 0},
    {"not_a_number", R"(<row r="x"><c><v>1</v></c></row>)", 0},
};

class XlsxRowNumbers : public testing::TestWithParam<RowNumberCase>
{
};

// A row numbered outside the sheet is refused when the sheet is read: rows after it, and the
// row a writer appends, would be numbered past the sheet's end.
TEST_P(XlsxRowNumbers, RowsOutsideTheSheetAreRefusedOnReading)
{
    ScratchFolder folder;
    const String file = folder.File("rows.xlsx");
    WriteWorkbookWithSheetXml(file, L"Tabelle1", SheetXmlOfRows(GetParam().rows));
    if (GetParam().lastRow == 0)
    {
        // Either call may raise here, so the case does not fix whether the refusal comes from
        // opening the workbook or from asking for the sheet.
        EXPECT_THROW(TXlsxWorkbook::Open(file)->Sheet(L"Tabelle1"), EXlsxError);
        return;
    }
    const auto workbook = TXlsxWorkbook::Open(file);
    EXPECT_EQ(workbook->Sheet(L"Tabelle1")->LastRow(), GetParam().lastRow);
    EXPECT_EQ(
        workbook->Sheet(L"Tabelle1")->ReadText(GetParam().lastRow, 1, TFormatSettings::Invariant()),
        GetParam().lastText);
}

// The label becomes part of the test's name, so within a table labels must be unique and consist
// of letters, digits and underscores. The same holds for the tables below.
INSTANTIATE_TEST_SUITE_P(Cases, XlsxRowNumbers, testing::ValuesIn(rowNumberCases),
                         [](const auto& p) { return std::string(p.param.label); });

struct RowXmlCase
{
    const char* label;
    std::string rows;
    const wchar_t* refusal; // a part of the message; null: the sheet is read, A1 holds "1"
};

// The refusal is the piece of markup the message has to quote, or the word it uses for a NUL. The
// NUL is joined on as a single character because a string built from a literal would end at it.
// The cases with a null refusal are unusual but well-formed, and guard against a first pass that
// is too strict.
const RowXmlCase rowXmlCases[] = {
    {"unquoted_value", R"(<row r=1><c r="A1"><v>1</v></c></row>)", L"<row r=1>"},
    {"attribute_without_value", R"(<row r="1"><c r="A1" t=><v>1</v></c></row>)", L"t=>"},
    {"attribute_in_an_end_tag", R"(<row r="1"><c r="A1"><v>1</v></c x></row>)", L"</c x>"},
    {"attributes_without_a_blank", R"(<row r="1"><c r="A1"t="n"><v>1</v></c></row>)", L"t=\"n\""},
    {"no_name", R"(<row r="1">< c r="A1"><v>1</v></c></row>)", L"< c"},
    {"slash_apart_from_its_bracket", R"(<row r="1"><c r="A1"><v>1</v></c><c/ ></row>)", L"<c/ >"},
    {"declaration_inside_a_row", R"(<row r="1"><?xml version="1.0"?><c r="A1"><v>1</v></c></row>)",
     L"<?xml"},
    {"nul_in_a_value", std::string(R"(<row r="1"><c r="A1"><v>1)") + '\0' + "</v></c></row>",
     L"Nullzeichen"},
    {"nul_in_a_tag", std::string(R"(<row r="1"><c r="A1")") + '\0' + "><v>1</v></c></row>",
     L"Nullzeichen"},
    {"single_quotes_and_blanks", "<row\tr = '1'\n><c r='A1' ><v>1</v></c ></row >", nullptr},
    {"instruction_comment_cdata",
     R"(<row r="1"><?mso x?><!-- a > b --><c r="A1"><v><![CDATA[1]]></v></c></row>)", nullptr},
    {"brackets_in_values", R"(<row r="1" note="<a>"><c r="A1"><v>1</v></c></row>)", nullptr},
    {"names_of_every_kind", R"(<row r="1" x:_a-b.c="1" ä="2"><c r="A1"><v>1</v></c></row>)",
     nullptr},
};

class XlsxRowXml : public testing::TestWithParam<RowXmlCase>
{
};

// The first pass over a sheet refuses, with its reason, what the parser of a row refuses (a row
// it passed would be read or appended to only to fail later), and reads what that parser reads.
TEST_P(XlsxRowXml, TheFirstPassRefusesWhatTheRowParserRefuses)
{
    const std::string& rows = GetParam().rows;
    pugi::xml_document document;
    // The row parser is asked first, on the bare rows, so that each expectation in the table is
    // tied to what the parser really does. If the parser changes its mind about a case, it fails
    // here and not only in the sheet.
    if (GetParam().refusal == nullptr)
        EXPECT_NO_THROW(ParseXmlPart(document, rows, "row"));
    else
        EXPECT_THROW(ParseXmlPart(document, rows, "row"), EXlsxError);

    ScratchFolder folder;
    const String file = folder.File("rows.xlsx");
    WriteWorkbookWithSheetXml(file, L"Tabelle1", SheetXmlOfRows(rows));
    // Opening stays outside the try block: the workbook must open even with a malformed sheet, and
    // the error comes only when that sheet is asked for.
    const auto workbook = TXlsxWorkbook::Open(file);
    if (GetParam().refusal == nullptr)
    {
        EXPECT_EQ(workbook->Sheet(L"Tabelle1")->ReadText(1, 1, TFormatSettings::Invariant()), L"1");
        return;
    }
    try
    {
        workbook->Sheet(L"Tabelle1");
        ADD_FAILURE() << "the sheet was read";
    }
    catch (const EXlsxError& error)
    {
        EXPECT_NE(error.Message().find(L"ist kein gültiges XML"), String::npos)
            << ToUtf8(error.Message());
        EXPECT_NE(error.Message().find(GetParam().refusal), String::npos)
            << ToUtf8(error.Message());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XlsxRowXml, testing::ValuesIn(rowXmlCases),
                         [](const auto& p) { return std::string(p.param.label); });

// The workbook itself is never created, so the answer depends on the lock file's name alone: the
// full file name between a fixed beginning and a closing #. The blank and the umlaut check that
// the name is carried over unchanged.
TEST(XlsxWorkbook, OfficeLockFileBesideTheWorkbook)
{
    ScratchFolder folder;
    const String file = folder.File("Ergebnis ä.xlsx");
    EXPECT_FALSE(IsWorkbookLockedByOffice(file));
    WriteWholeFile(folder.File(".~lock.Ergebnis ä.xlsx#"), "user");
    EXPECT_TRUE(IsWorkbookLockedByOffice(file));
}

// A stored sheet around its <dimension> and rows: what comes before the dimension, between it
// and <sheetData>, and inside that.
std::string SheetAround(const std::string& before, const std::string& dimension,
                        const std::string& between, const std::string& rows)
{
    // Both the stored and the expected sheet of a case can be built here, so they differ only in
    // the arguments passed. The dimension is passed as a whole element because its form is part of
    // what the cases vary.
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
           before + dimension + between + "<sheetData>" + rows + "</sheetData></worksheet>";
}

struct AppendCase
{
    const char* label;
    std::string storedSheet;
    std::string writtenSheet; // after 2 is written to A2
};

// These strings have to stay above appendCases: they are built at program start in the order of
// their definition, and the table copies them while it is being built. A2 is also the exact text
// expected of the writer, since the sheets are compared byte for byte.
const std::string A1 = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
const std::string A2 = R"(<row r="2"><c r="A2"><v>2</v></c></row>)";
const std::string NewDimension = R"(<dimension ref="A1:A2"/>)";
// A comment long enough that the stored XML comes in several pieces, each edit in another;
// its digits vary so that it does not pack beyond what a real workbook does.
std::string Padding()
{
    // Each call gives the same text, so the stored and the expected sheet can each call it. For i
    // = 1 the product is 2654435761 and the remainder 427799. The 64-bit counter keeps the product
    // from wrapping, and digits and blanks alone cannot end the XML comment early.
    std::string digits;
    for (uint64_t i = 1; digits.size() < 700000; ++i)
        digits += std::to_string(i * 2654435761u % 1000003u) + " ";
    return "<!--" + digits + "-->";
}

// Each case sets a trap for finding the places to edit: a dimension with content must be replaced
// up to its end tag, a prefix must be taken over by the new row, and a "/>" inside quotes must not
// pass for the end of a tag. In the last case row 2 goes before the stored row 5, which has no
// cells and so does not widen the dimension.
const AppendCase appendCases[] = {
    {"dimension_with_content",
     SheetAround("", R"(<dimension ref="A1"><!--old--></dimension>)", "", A1),
     SheetAround("", NewDimension, "", A1 + A2)},
    {"edits_far_into_the_part",
     SheetAround(Padding(), R"(<dimension ref="A1"/>)", Padding(), A1 + Padding()),
     SheetAround(Padding(), NewDimension, Padding(), A1 + Padding() + A2)},
    {"elements_with_a_prefix",
     R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
     R"(<x:dimension ref="A1"/><x:sheetData><x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c></x:row>)"
     R"(</x:sheetData></x:worksheet>)",
     R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
     R"(<x:dimension ref="A1:A2"/><x:sheetData><x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c></x:row>)"
     R"(<x:row r="2"><x:c r="A2"><x:v>2</x:v></x:c></x:row></x:sheetData></x:worksheet>)"},
    {"quotes_and_brackets_in_attribute_values",
     SheetAround("", R"(<dimension ref="A1"/>)", "",
                 R"(<row r="1" note='a/>"b' other="c/>'d"><c r="A1"><v>1</v></c></row>)"),
     SheetAround("", NewDimension, "",
                 R"(<row r="1" note='a/>"b' other="c/>'d"><c r="A1"><v>1</v></c></row>)" + A2)},
    {"before_a_stored_row_without_cells",
     SheetAround("", R"(<dimension ref="A1"/>)", "", A1 + R"(<row r="5"/>)"),
     SheetAround("", NewDimension, "", A1 + A2 + R"(<row r="5"/>)")},
};

class XlsxAppendedRow : public testing::TestWithParam<AppendCase>
{
};

// A row written after the stored ones lands in its place, with the dimension renewed and every
// other byte as stored.
TEST_P(XlsxAppendedRow, GoesInPlaceAndTheRestStays)
{
    ScratchFolder folder;
    const String file = folder.File("append.xlsx");
    WriteWorkbookWithSheetXml(file, L"Tabelle1", GetParam().storedSheet);
    auto workbook = TXlsxWorkbook::Open(file);
    // Writes the value 2 to row 2, column 1. The save then replaces the very file the workbook was
    // opened from, so the stored bytes that are kept must still be readable while the new file is
    // made.
    workbook->Sheet(L"Tabelle1")->WriteInt(2, 1, 2);
    workbook->SaveAs(file);
    EXPECT_EQ(PartsOf(file)["xl/worksheets/sheet1.xml"], GetParam().writtenSheet);
}

INSTANTIATE_TEST_SUITE_P(Cases, XlsxAppendedRow, testing::ValuesIn(appendCases),
                         [](const auto& p) { return std::string(p.param.label); });

} // namespace
