/*
 * Takes small tables through the forms a TDataFrame is written to and read from (delimited text,
 * ini text and workbook) and through Merge and Split, which build tables of another shape. A test
 * fills a frame cell by cell, runs one operation and compares the raw file or a text picture of
 * the whole frame, in which the type of a value is visible as well as its content. Files live in a
 * scratch folder belonging to the fixture. The number format is a global setting, which the
 * fixture replaces for the length of a test and then restores.
 */
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "results/DataFrame.h"
#include "tests/platform/xlsx/IndependentReader.h"
#include "tests/testing/ProcessesAtOnce.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// Number texts with '.' unless a test says otherwise, whatever the user's locale.
class DataFrameFilesTest : public ::testing::Test
{
protected:
    // Members are initialised before this body runs, so saved_ already holds the settings found at
    // the start. FormatSettings is shared by the whole process; without the destructor putting
    // them back, a test that sets a comma would change the ones after it.
    DataFrameFilesTest() { FormatSettings = TFormatSettings::Invariant(); }
    ~DataFrameFilesTest() override { FormatSettings = saved_; }

    ScratchFolder folder;

private:
    TFormatSettings saved_ = FormatSettings;
};

// A frame from columns of (name, type, values); Null values are missing.
struct ColumnSpec
{
    String name;
    // Set on the column as it is. The values need not match it, and several tests mix them on
    // purpose.
    int type;
    std::vector<Variant> values;
};

void Fill(TDataFrame& frame, const std::vector<ColumnSpec>& columns)
{
    for (const ColumnSpec& spec : columns)
    {
        // Rows are added until the longest column fits; a shorter column keeps missing cells at
        // its end.
        while (frame.RowCount < static_cast<int>(spec.values.size()))
            frame.AddRow();
        // AddCol returns the name really given, which differs from the requested one when that is
        // empty or taken, so the lookup has to use the returned name.
        TCol* column = frame.GetColByName(frame.AddCol(spec.name));
        // Type and Value are written directly, past the conversion that SetType and WriteCell
        // perform. This is how a text column can hold the double 2.5 or an integer column the text
        // 12.
        column->Type = spec.type;
        for (size_t row = 0; row < spec.values.size(); ++row)
            column->Cells[row]->Value = spec.values[row];
    }
}

// Every cell as "type:text" (NA when missing), row by row, after a header of "name/type".
std::vector<String> Described(const TDataFrame& frame)
{
    std::vector<String> lines;
    String header;
    for (const auto& column : frame.Columns)
        header += column->Name + L"/" + IntToStr(column->Type) + L" ";
    lines.push_back(header);
    for (int row = 0; row < frame.RowCount; ++row)
    {
        String line;
        for (const auto& column : frame.Columns)
        {
            const Variant& value = column->Cells[static_cast<size_t>(row)]->Value;
            line += value.IsNull() ? String(L"NA ")
                                   : IntToStr(value.VarType()) + L":" + VarToStr(value) + L" ";
        }
        lines.push_back(line);
    }
    return lines;
}

std::unique_ptr<TStringList> Names(std::initializer_list<const wchar_t*> names)
{
    // The caller owns the list and has to keep it in a variable, since Merge and Split are given
    // only the raw pointer.
    auto list = std::make_unique<TStringList>();
    for (const wchar_t* name : names)
        list->Add(name);
    return list;
}

TEST_F(DataFrameFilesTest, TabTextWritesMissingCellsAndAppendsWithoutASecondHeader)
{
    TDataFrame frame;
    Fill(frame, {{L"A", varInteger, {Variant(1), Variant(2)}},
                 {L"B", varString, {Variant(L"x\ty"), Variant::Null()}}});
    const String file = folder.File("frame.txt");
    // The tab inside the text comes out as a blank, as it would otherwise split the cell into two
    // fields. The second argument chooses between replacing the file (false) and appending (true).
    ASSERT_TRUE(frame.SaveToFileAsTabText(file, false, L' '));
    EXPECT_EQ(ReadWholeFile(file), "A\tB\r\n1\tx y\r\n2\tNA\r\n");
    ASSERT_TRUE(frame.SaveToFileAsTabText(file, true, L' '));
    EXPECT_EQ(ReadWholeFile(file), "A\tB\r\n1\tx y\r\n2\tNA\r\n1\tx y\r\n2\tNA\r\n");

    // Appending to a file that does not exist yet creates it and writes the header, just as a
    // plain save does.
    const String fresh = folder.File("fresh.txt");
    ASSERT_TRUE(frame.SaveToFileAsTabText(fresh, true, L' '));
    EXPECT_EQ(ReadWholeFile(fresh), "A\tB\r\n1\tx y\r\n2\tNA\r\n");

    // Neither mode creates missing folders; both report the failure by their return value.
    EXPECT_FALSE(frame.SaveToFileAsTabText(folder.File("no/such/folder.txt"), false, L' '));
    EXPECT_FALSE(frame.SaveToFileAsTabText(folder.File("no/such/folder.txt"), true, L' '));
}

// A file an editor saved empty, with nothing but a byte order mark, is empty to the append as to
// every append of the file module: it gets the header, after the mark.
TEST_F(DataFrameFilesTest, TabTextAppendGivesAFileOfNothingButAByteOrderMarkTheHeader)
{
    TDataFrame frame;
    Fill(frame, {{L"A", varInteger, {Variant(1)}}});
    const String file = folder.File("frame.txt");
    for (const std::string mark : {"", "\xEF\xBB\xBF"})
    {
        // The file is written anew in both rounds, so the second append does not meet the rows of
        // the first and has to decide about the header again.
        WriteWholeFile(file, mark);
        ASSERT_TRUE(frame.SaveToFileAsTabText(file, true, L' '));
        EXPECT_EQ(ReadWholeFile(file), mark + "A\r\n1\r\n");
    }
}

// Two programs appending a frame to one new file at once: the first is held inside its append,
// its header decided, while the second waits for the file; the file gets one header.
TEST_F(DataFrameFilesTest, TabTextAppendedByTwoProgramsAtOnceHasOneHeader)
{
    VX_SKIP_UNLESS_TRACEABLE();
    TDataFrame frame;
    Fill(frame, {{L"A", varInteger, {Variant(1)}}});
    const String file = folder.File("frame.txt");
    const auto save = [&] { return frame.SaveToFileAsTabText(file, true, L' '); };
    // Both programs run the same append. If the decision about the header were made before the
    // lock is held, both would find the file empty and the name A would appear twice; the two rows
    // show that neither append was lost.
    SaveWhileTheFirstHoldsTheLock(ToUtf8(file), save, AtTheReservation, save);
    EXPECT_EQ(ReadWholeFile(file), "A\r\n1\r\n1\r\n");
}

TEST_F(DataFrameFilesTest, TabTextTakesTheSeparatorAsAnArgument)
{
    TDataFrame frame;
    // The second column is a text column holding a double. It is written with the comma too, so
    // the type of the value decides about the separator and not that of the column.
    Fill(frame, {{L"D", varDouble, {Variant(1.5)}}, {L"T", varString, {Variant(2.5)}}});
    const String file = folder.File("numbers.txt");
    ASSERT_TRUE(frame.SaveToFileAsTabText(file, false, L','));
    EXPECT_EQ(ReadWholeFile(file), "D\tT\r\n1,5\t2,5\r\n");
    // The separator passed in applies to that one save and must not stay behind in the global
    // settings.
    EXPECT_EQ(FormatSettings.DecimalSeparator, L'.');

    FormatSettings.DecimalSeparator = L';';
    ASSERT_TRUE(frame.SaveToFileAsTabText(file, false, L' '));
    EXPECT_EQ(ReadWholeFile(file), "D\tT\r\n1;5\t2;5\r\n") << "a blank keeps the current one";

    TDataFrame empty;
    // A frame without columns still writes its header line, which is then just a line end, and
    // replaces the former content.
    ASSERT_TRUE(empty.SaveToFileAsTabText(file, false, L' '));
    EXPECT_EQ(ReadWholeFile(file), "\r\n");
}

TEST_F(DataFrameFilesTest, ReadingDelimitedTextAsStrings)
{
    TInstalledScriptedMessageBoxes boxes;
    const String file = folder.File("in.txt");
    // The header ends in a separator and so has a third field without a name, which becomes Col1.
    // The empty field in the last row is loaded as an empty text and not as a missing cell.
    WriteWholeFile(file, "a;b;\r\n1;2;\r\n3;;x\r\n");
    TDataFrame frame;
    ASSERT_TRUE(frame.LoadFromFileAsStrings(file, true, L';'));
    EXPECT_EQ(Described(frame), (std::vector<String>{L"a/256 b/256 Col1/256 ", L"258:1 258:2 258: ",
                                                     L"258:3 258: 258:x "}));

    // Without a header the columns are called Var0, Var1 and so on, and the first line counts as
    // data. The frame is reused, so this also shows that loading replaces the old columns and
    // rows.
    ASSERT_TRUE(frame.LoadFromFileAsStrings(file, false, L';'));
    EXPECT_EQ(Described(frame)[0], L"Var0/256 Var1/256 Var2/256 ");
    EXPECT_EQ(Described(frame)[1], L"258:a 258:b 258: ");
    EXPECT_TRUE(boxes.Shown().empty());

    // The second data row has two fields where the header has three. Loading stops there: the row
    // before it is kept, and the one after it is not read although it would fit. The lines end in
    // a bare line feed this time, which is accepted as well.
    WriteWholeFile(file, "a\tb\tc\n1\t2\t3\n4\t5\n6\t7\t8\n");
    EXPECT_FALSE(frame.LoadFromFileAsStrings(file, true, L'\t'));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"internal error: Can not read '" + file +
                                         L"' in DataFrame - counts of columns differs in rows");
    EXPECT_EQ(frame.RowCount, 1) << "the rows read so far stay";

    // A file that is not there fails before the frame is touched, so the one row from above is
    // still present.
    EXPECT_FALSE(frame.LoadFromFile(folder.File("missing.txt"), true, L'\t', L' '));
    EXPECT_EQ(frame.RowCount, 1);
}

TEST_F(DataFrameFilesTest, LoadFromFileInfersColumnTypes)
{
    // The type has to suit the whole column. With 1 and 2.5 both become doubles, so even the 1 is
    // stored as 5:1; a single word or an empty line makes all of them text. 2,5 is a number only
    // if the comma is the separator, 0x10 is not taken for a number, and a column without rows
    // counts as integer.
    struct
    {
        const char* values; // one column, lines after the header
        wchar_t separator;
        int type;
        String firstValue;
    } const rows[] = {
        {"1\n2\n3\n", L'.', varInteger, L"3:1"},
        {"1\n2.5\n", L'.', varDouble, L"5:1"},
        {"1\n2,5\n", L',', varDouble, L"5:1"},
        {"1\n2,5\n", L'.', varString, L"258:1"},
        {"1\nx\n", L'.', varString, L"258:1"},
        {"1\n\n", L'.', varString, L"258:1"},
        {"", L'.', varInteger, L""},
        {"0x10\n", L'.', varString, L"258:0x10"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.values);
        const String file = folder.File("typed.txt");
        WriteWholeFile(file, std::string("V\n") + row.values);
        TDataFrame frame;
        ASSERT_TRUE(frame.LoadFromFile(file, true, L'\t', row.separator));
        ASSERT_EQ(frame.GetColCount(), 1);
        EXPECT_EQ(frame.GetCol(0)->Type, row.type);
        // The row with no values leaves only the header line in the description, so index 1 would
        // lie past its end.
        if (frame.RowCount > 0)
        {
            EXPECT_EQ(Described(frame)[1], row.firstValue + L" ");
        }
    }
}

TEST_F(DataFrameFilesTest, SplitStringAndIScan)
{
    struct
    {
        const wchar_t* text;
        std::vector<String> fields;
    } const rows[] = {
        {L"a;b;", {L"a", L"b"}},      {L";a;", {L"", L"a"}}, {L"", {}},
        {L"a;;b", {L"a", L"", L"b"}}, {L";", {L""}},
    };
    for (const auto& row : rows)
    {
        TStringList fields;
        // The new fields are added behind what the list holds already; it is not cleared.
        fields.Add(L"kept");
        // A separator at the end opens no further field, but a leading or doubled one does: "a;b;"
        // gives two fields, ";a;" gives an empty one and a, and ";" alone gives one empty field.
        TDataFrame::SplitString(row.text, L';', &fields);
        std::vector<String> expected{L"kept"};
        expected.insert(expected.end(), row.fields.begin(), row.fields.end());
        EXPECT_EQ(fields.ToVector(), expected) << ToUtf8(row.text);
    }
    // A null list is accepted and the call does nothing that could be seen here.
    TDataFrame::SplitString(L"a;b", L';', nullptr);
    // Positions count from 1 and the search begins at the given one, so the separator in "a;b" is
    // found at 2. A start behind it, past the end or below 1 gives 0, which means not found.
    EXPECT_EQ(TDataFrame::IScan(L';', L"a;b", 1), 2);
    EXPECT_EQ(TDataFrame::IScan(L';', L"a;b", 3), 0);
    EXPECT_EQ(TDataFrame::IScan(L';', L"a;b", 4), 0);
    EXPECT_EQ(TDataFrame::IScan(L';', L"a;b", 0), 0);
}

TEST_F(DataFrameFilesTest, IniFormLoadsWhatWasSaved)
{
    TDataFrame frame;
    // The cells are chosen for what plain text could lose: blanks at both ends, quotes, an equals
    // sign, a very small double, and the text NA beside a missing cell.
    Fill(frame, {{L"I", varInteger, {Variant(1), Variant::Null(), Variant(-7)}},
                 {L"D", varDouble, {Variant(0.1), Variant(1e-20), Variant(3)}},
                 {L"T", varString, {Variant(L" padded "), Variant(L"\"q\""), Variant(L"")}},
                 {L"", varString, {Variant(L"NA"), Variant::Null(), Variant(L"a=b;c")}}});
    const String file = folder.File("frame.ini");
    ASSERT_TRUE(frame.SaveDataFrame(file));
    const std::string text = ReadWholeFile(file);
    EXPECT_NE(text.find("[General]\nColCount=4\nRowCount=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Col1Row0]\nIsMissing=0\nValue=0.1\n"), std::string::npos) << text;
    // A missing cell is marked by its own flag, so the text NA and an empty text can be told from
    // it when loading.
    EXPECT_NE(text.find("[Col0Row1]\nIsMissing=1\nValue=\n"), std::string::npos) << text;

    TDataFrame loaded;
    // The column already present has to disappear, as loading replaces the content and does not
    // add to it.
    Fill(loaded, {{L"old", varString, {Variant(L"gone")}}});
    ASSERT_TRUE(loaded.LoadDataFrame(file));
    // Values get their type back from what was written: the 3 in the double column returns as the
    // integer 3:3, and texts return as 256. The column saved without a name of its own is Col1.
    EXPECT_EQ(Described(loaded),
              (std::vector<String>{L"I/3 D/5 T/256 Col1/256 ", L"3:1 5:0.1 256: padded  256:NA ",
                                   L"NA 5:1E-20 256:\"q\" NA ", L"3:-7 3:3 256: 256:a=b;c "}));

    const String notAFrame = folder.File("other.ini");
    // The first pair claims ten billion cells that the file does not contain. Rows without
    // columns, a negative count and a missing column count are refused as well.
    for (const char* counts : {"ColCount=100000\nRowCount=100000", "ColCount=0\nRowCount=100000",
                               "ColCount=-1\nRowCount=0", "RowCount=0"})
    {
        WriteWholeFile(notAFrame, std::string("[General]\n") + counts + "\n");
        EXPECT_FALSE(loaded.LoadDataFrame(notAFrame)) << counts;
    }
    EXPECT_FALSE(loaded.LoadDataFrame(folder.File("missing.ini")));
    EXPECT_EQ(loaded.GetColCount(), 4) << "a failed load leaves the frame";
    EXPECT_FALSE(frame.SaveDataFrame(folder.File("no/such/folder.ini")));
}

TEST_F(DataFrameFilesTest, WorkbookHoldsNamesNumbersAndMissingText)
{
    TDataFrame frame;
    // The value true stands in a double column but is no number, so it is expected as the text
    // True.
    Fill(frame, {{L"N", varInteger, {Variant(4), Variant::Null()}},
                 {L"D", varDouble, {Variant(2.5), Variant(true)}}});
    TProgressBar bar(nullptr);
    int row = 0;
    const String file = folder.File("frame.xlsx");
    ASSERT_TRUE(frame.SaveToFileAsExcel(file, row, &bar));
    EXPECT_EQ(bar.Max(), 8);
    EXPECT_EQ(bar.Position(), 8);

    auto workbook = TXlsxWorkbook::Open(file);
    ASSERT_NE(workbook, nullptr);
    const TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    ASSERT_NE(sheet, nullptr);
    // The fixture's own settings use a point. A double written as text would therefore read 2.5
    // however it is read, while a real number follows the comma given here.
    const TFormatSettings comma = []
    {
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.DecimalSeparator = L',';
        return fs;
    }();
    std::vector<String> cells;
    // Rows and columns of the sheet count from 1, and row 1 holds the column names.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c)
            cells.push_back(sheet->ReadText(r, c, comma));
    EXPECT_EQ(cells, (std::vector<String>{L"N", L"D", L"4", L"2,5", L"NA", L"True"}))
        << "2,5 shows the double was written as a number";

    // Installed before the save that fails, so that its message is recorded. Unlike the text
    // export, this one reports to the user as well as returning false. The progress bar may be
    // null.
    TInstalledScriptedMessageBoxes boxes;
    EXPECT_FALSE(frame.SaveToFileAsExcel(folder.File("no/such/folder.xlsx"), row, nullptr));
    EXPECT_FALSE(boxes.Shown().empty());
}

// A frame's texts and names reach the workbook as text also where they read as numbers in the
// user's notation: a code keeps its leading zeros, a year stays a column name; only integer
// and double values are numbers.
TEST_F(DataFrameFilesTest, WorkbookKeepsTextsThatReadAsNumbers)
{
    if (!IndependentReaderAvailable())
        GTEST_SKIP() << "python3 with openpyxl is missing";
    // With a point as separator 1,5 and 3,5 would not read as numbers, and the test would prove
    // nothing about them.
    FormatSettings.DecimalSeparator = L',';
    TDataFrame frame;
    // The text 12 in the integer column has to stay text, and the missing double becomes the text
    // NA: what the cell holds decides, not the type of its column.
    Fill(frame, {{L"Code", varString, {Variant(L"007"), Variant(L"1,5")}},
                 {L"2020", varInteger, {Variant(5), Variant(L"12")}},
                 {L"3,5", varDouble, {Variant(2.5), Variant::Null()}}});
    int row = 0;
    const String file = folder.File("frame.xlsx");
    ASSERT_TRUE(frame.SaveToFileAsExcel(file, row, nullptr));
    const std::vector<std::string> expected = {
        "sheet Tabelle1",        "Tabelle1!A1 str 'Code'", "Tabelle1!B1 str '2020'",
        "Tabelle1!C1 str '3,5'", "Tabelle1!A2 str '007'",  "Tabelle1!B2 int 5",
        "Tabelle1!C2 float 2.5", "Tabelle1!A3 str '1,5'",  "Tabelle1!B3 str '12'",
        "Tabelle1!C3 str 'NA'",
    };
    EXPECT_EQ(ReadWithIndependentReader(file), expected);
}

TEST_F(DataFrameFilesTest, MergeJoinsOnKeysAndNamesTheOtherColumns)
{
    TDataFrame left;
    Fill(left, {{L"ID", varInteger, {Variant(1), Variant(2), Variant(3)}},
                {L"V", varString, {Variant(L"a"), Variant(L"b"), Variant(L"c")}}});
    TDataFrame right;
    Fill(right, {{L"V", varInteger, {Variant(10), Variant(20), Variant(30)}},
                 {L"ID", varDouble, {Variant(2.0), Variant(1.0), Variant(2.0)}},
                 {L"W", varString, {Variant(L"x"), Variant(L"y"), Variant(L"z")}}});
    // Keys match by value across types, so the integer 2 finds both rows with 2.0 and gives two
    // result rows in the order of the right frame. Key 3 has no partner and is dropped. The key
    // column appears once with the left values; the others get _1 or _2 by their side, even W,
    // whose name is not taken twice.
    const auto merged = left.Merge(&right, L"ID");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Described(*merged),
              (std::vector<String>{L"ID/256 V_1/256 V_2/3 W_2/256 ", L"3:1 258:a 3:20 258:y ",
                                   L"3:2 258:b 3:10 258:x ", L"3:2 258:b 3:30 258:z "}));
    EXPECT_EQ(left.RowCount, 3);
    EXPECT_EQ(right.GetColCount(), 3);

    // W exists only in the right frame. A key has to be in both, otherwise there is no result.
    const auto keys = Names({L"ID", L"W"});
    EXPECT_EQ(left.Merge(&right, keys.get()), nullptr);
}

// The nested loop over both frames, as the join is defined.
std::vector<std::vector<String>> NaiveJoin(const TDataFrame& a, const TDataFrame& b)
{
    // Serves as the yardstick for the merge on two keys. It expects the keys in columns 0 and 1
    // and a value in column 2, and lists matches in left row order, then right row order, which
    // Merge has to reproduce too.
    std::vector<std::vector<String>> rows;
    for (int i = 0; i < a.RowCount; ++i)
        for (int j = 0; j < b.RowCount; ++j)
            if (VarSameValue(a.Columns[0]->Cells[i]->Value, b.Columns[0]->Cells[j]->Value) &&
                VarSameValue(a.Columns[1]->Cells[i]->Value, b.Columns[1]->Cells[j]->Value))
                rows.push_back({VarToStr(a.Columns[0]->Cells[i]->Value),
                                VarToStr(a.Columns[1]->Cells[i]->Value),
                                VarToStr(a.Columns[2]->Cells[i]->Value),
                                VarToStr(b.Columns[2]->Cells[j]->Value)});
    return rows;
}

TEST_F(DataFrameFilesTest, MergeOnTwoKeysMatchesTheNestedLoop)
{
    // The fixed seed gives the same tables in all runs, so a failure can be repeated.
    std::mt19937 random(7);
    const auto key = [&random]() -> Variant
    {
        // 0 gives a missing key and 1 the text 2. The even picks 2, 4, 6 give the integers 1, 2,
        // 3, and the odd ones 3, 5, 7 the doubles 1.0, 2.0, 3.0, since the division is done in
        // integers before 0.0 is added. Equal values thus meet in different types.
        const int pick = static_cast<int>(random() % 8);
        if (pick == 0)
            return Variant::Null();
        if (pick == 1)
            return Variant(L"2");
        return pick % 2 == 0 ? Variant(pick / 2) : Variant(pick / 2 + 0.0);
    };
    TDataFrame frames[2];
    for (TDataFrame& frame : frames)
    {
        for (const wchar_t* name : {L"K1", L"K2", L"V"})
            frame.AddCol(name);
        for (int row = 0; row < 60; ++row)
        {
            frame.AddRow();
            frame.SetCellValue(0, row, key());
            frame.SetCellValue(1, row, key());
            // The row number identifies the source row, so the comparison shows which rows were
            // paired and in what order.
            frame.SetCellValue(2, row, Variant(row));
        }
    }
    const auto keys = Names({L"K1", L"K2"});
    const auto merged = frames[0].Merge(&frames[1], keys.get());
    ASSERT_NE(merged, nullptr);
    std::vector<std::vector<String>> rows;
    for (int r = 0; r < merged->RowCount; ++r)
    {
        rows.emplace_back();
        // The four columns are the two keys, then the value of the left frame and that of the
        // right.
        for (int c = 0; c < 4; ++c)
            rows.back().push_back(VarToStr(merged->GetCellValue(c, r)));
    }
    // Keeps the comparison from succeeding on two empty or nearly empty results.
    EXPECT_GT(rows.size(), 20u);
    EXPECT_EQ(rows, NaiveJoin(frames[0], frames[1]));
}

TEST_F(DataFrameFilesTest, SplitTurnsLongRowsIntoWideOnes)
{
    TDataFrame frame;
    Fill(frame, {{L"ID", varInteger, {Variant(1), Variant(1), Variant(2)}},
                 {L"K", varString, {Variant(L"a"), Variant(L"b"), Variant(L"a")}},
                 {L"V", varInteger, {Variant(10), Variant(20), Variant(30)}}});
    const auto values = Names({L"V"});
    const auto ids = Names({L"ID"});
    // Rows with the same ID become one, and the texts in K turn into columns: V under a goes to
    // V_a, under b to V_b. ID 2 has no row with b, so its V_b is missing. The frame itself is
    // rewritten.
    ASSERT_TRUE(frame.Split(values.get(), L"K", ids.get()));
    EXPECT_EQ(Described(frame), (std::vector<String>{L"ID/3 V_a/256 V_b/256 ",
                                                     L"3:1 256:10 256:20 ", L"3:2 256:30 NA "}));

    const auto unknown = Names({L"W"});
    const TStringList none;
    // Taken after the successful split, to show that the refused calls below leave the frame as it
    // is.
    const std::vector<String> before = Described(frame);
    EXPECT_FALSE(frame.Split(unknown.get(), L"ID", ids.get()));
    EXPECT_FALSE(frame.Split(values.get(), L"K", ids.get())) << "K is gone";
    EXPECT_FALSE(frame.Split(&none, L"ID", ids.get()));
    EXPECT_EQ(Described(frame), before);
}

TEST_F(DataFrameFilesTest, SplitKeepsIdsApartThatWouldJoinToTheSameText)
{
    TDataFrame frame;
    // Joined with an underscore, the first two id pairs would both read a_b_c. The third pair sets
    // a missing id against an empty text. All three must stay separate rows.
    Fill(frame, {{L"P", varString, {Variant(L"a_b"), Variant(L"a"), Variant::Null()}},
                 {L"Q", varString, {Variant(L"c"), Variant(L"b_c"), Variant(L"")}},
                 {L"K", varString, {Variant(L"s"), Variant(L"s"), Variant(L"s")}},
                 {L"V", varInteger, {Variant(1), Variant(2), Variant(3)}}});
    // Copied before the split, which changes the frame in place, because the second half needs the
    // original long rows.
    TDataFrame frame2(&frame);
    const auto values = Names({L"V"});
    const auto ids = Names({L"P", L"Q"});
    ASSERT_TRUE(frame.Split(values.get(), L"K", ids.get()));
    EXPECT_EQ(Described(frame),
              (std::vector<String>{L"P/256 Q/256 V_s/256 ", L"258:a_b 258:c 256:1 ",
                                   L"258:a 258:b_c 256:2 ", L"NA 258: 256:3 "}));

    // A row whose ids equal an earlier one joins it; its values fill the same row.
    frame2.SetCellValue(L"P", 2, Variant(L"a"));
    frame2.SetCellValue(L"Q", 2, Variant(L"b_c"));
    frame2.SetCellValue(L"K", 2, Variant(L"t"));
    // The ids of the last row now equal those of the row before it. Their K texts are s and t, so
    // the values 2 and 3 land side by side in V_s and V_t, and three rows become two.
    ASSERT_TRUE(frame2.Split(values.get(), L"K", ids.get()));
    EXPECT_EQ(frame2.RowCount, 2);
    EXPECT_EQ(Described(frame2)[2], L"258:a 258:b_c 256:2 256:3 ");
}

} // namespace
