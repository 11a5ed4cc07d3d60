/*
 * Exercises a TDataFrame and its TCol columns in memory: naming, adding and deleting, conversion
 * to a column's type, arithmetic, range checks, copying and display in a grid. Tests build a frame
 * by adding rows and columns and compare its cells as texts that carry the value type, because
 * much of what is checked is whether a value keeps, changes or loses its type. Missing cells run
 * through nearly all of it. Number format and the debug switch are global, so tests that change
 * them set them back.
 */
#include "results/DataFrame.h"

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Grids.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{

// Number texts with '.', whatever the user's locale.
class DataFrameTest : public ::testing::Test
{
protected:
    DataFrameTest() { FormatSettings = TFormatSettings::Invariant(); }
    ~DataFrameTest() override { FormatSettings = saved_; }

private:
    // Initialised before the constructor's body replaces the settings, so it holds the ones found,
    // for the destructor to restore.
    TFormatSettings saved_ = FormatSettings;
};

// Adds an integer column of these values (Null for missing), adding rows as needed.
void AddIntegerColumn(TDataFrame& frame, const String& name, const std::vector<Variant>& values)
{
    while (frame.RowCount < static_cast<int>(values.size()))
        frame.AddRow();
    // The frame may number a name that is taken, so the column is looked up by the name that was
    // really given.
    const String added = frame.AddCol(name);
    TCol* column = frame.GetColByName(added);
    // The type is set before the values are written, because WriteCell converts to the type the
    // column has at that moment.
    column->SetType(varInteger);
    for (size_t row = 0; row < values.size(); ++row)
        column->WriteCell(static_cast<int>(row), values[row]);
}

std::vector<String> Texts(const TCol& column)
{
    // The type number in front makes conversions visible: 3:3 and 256:3 would otherwise both read
    // 3.
    std::vector<String> texts;
    for (const auto& cell : column.Cells)
        texts.push_back(cell->IsMissing()
                            ? String(L"NA")
                            : IntToStr(cell->Value.VarType()) + L":" + VarToStr(cell->Value));
    return texts;
}

std::vector<String> Names(const TDataFrame& frame)
{
    std::vector<String> names;
    for (const auto& column : frame.Columns)
        names.push_back(column->Name);
    return names;
}

TEST_F(DataFrameTest, AddColNumbersTakenNamesAndFillsExistingRows)
{
    TDataFrame frame;
    EXPECT_EQ(frame.AddRow(), 0);
    EXPECT_EQ(frame.AddRow(), 1);
    // Names are compared with regard to case, so size is free although Size is taken. The second
    // Size becomes Size1 and the third Size2; empty names are numbered from Col1.
    for (const wchar_t* name : {L"", L"", L"", L"Size", L"Size", L"size", L"Size"})
        frame.AddCol(name);
    EXPECT_EQ(Names(frame), (std::vector<String>{L"Col1", L"Col2", L"Col3", L"Size", L"Size1",
                                                 L"size", L"Size2"}));
    for (const auto& column : frame.Columns)
    {
        // A column added later gets one missing cell for each row already there, so all columns
        // stay as long as RowCount says.
        EXPECT_EQ(Texts(*column), (std::vector<String>{L"NA", L"NA"}));
        EXPECT_EQ(column->Type, varString);
    }
    EXPECT_EQ(frame.GetColNumberByName(L"Size1"), 4);
    EXPECT_TRUE(frame.DeleteCol(L"Size1"));
    EXPECT_FALSE(frame.DeleteCol(L"Size1"));
    EXPECT_TRUE(frame.DeleteRow(0));
    // After the first deletion one row is left, with index 0, so 1 is out of range.
    EXPECT_FALSE(frame.DeleteRow(1));
    EXPECT_EQ(frame.RowCount, 1);
    // Deleting a row also removes its cell from the columns and does not just lower the count.
    EXPECT_EQ(frame.GetCol(0)->GetCount(), 1);
}

TEST_F(DataFrameTest, WriteCellConvertsToTheColumnTypeAndDropsWhatCannotBe)
{
    TDataFrame frame;
    frame.AddRow();
    frame.AddRow();
    TCol* column = frame.GetCol(frame.GetColNumberByName(frame.AddCol(L"N")));
    // A new column is a text column, so 2.5 is stored as the text 2.5.
    column->WriteCell(0, Variant(L"x"));
    column->WriteCell(1, Variant(2.5));
    EXPECT_EQ(Texts(*column), (std::vector<String>{L"256:x", L"256:2.5"}));

    // Changing the type converts what is there: 2.5 is rounded to 3 and not cut to 2.
    column->SetType(varInteger);
    EXPECT_EQ(Texts(*column), (std::vector<String>{L"NA", L"3:3"})) << "x became missing";
    column->WriteCell(0, Variant(L"12"));
    // A failed write leaves the old 3 in place, while a failed conversion by SetType above empties
    // the cell.
    column->WriteCell(1, Variant(L"y"));
    EXPECT_EQ(Texts(*column), (std::vector<String>{L"3:12", L"3:3"})) << "y was dropped";

    // SetCellValue stores as it is; SetCell converts.
    frame.SetCellValue(L"N", 0, Variant(L"raw"));
    EXPECT_EQ(frame.GetCellValue(L"N", 0).Text(), L"raw");
    TCell source;
    source.Value = Variant(L"7");
    frame.SetCell(0, 1, &source);
    EXPECT_EQ(Texts(*column)[1], L"3:7");
}

TEST_F(DataFrameTest, ScalarArithmeticOnNumericColumns)
{
    TDataFrame frame;
    AddIntegerColumn(frame, L"A", {Variant(3), Variant::Null()});
    TCol* a = frame.GetColByName(L"A");
    // The result is stored as a double even in an integer column, so 3 / 2 keeps its half.
    a->Divide(2.0);
    EXPECT_EQ(Texts(*a), (std::vector<String>{L"5:1.5", L"NA"}));
    a->Sum(1.0);
    a->Multiply(2.0);
    // Together with the two steps before: (1.5 + 1) * 2 - 0.5 = 4.5. The missing cell stays
    // missing throughout.
    a->Subtract(0.5);
    EXPECT_EQ(Texts(*a), (std::vector<String>{L"5:4.5", L"NA"}));
    // Division by zero raises no error but makes the values missing.
    a->Divide(0.0);
    EXPECT_EQ(Texts(*a), (std::vector<String>{L"NA", L"NA"}));

    AddIntegerColumn(frame, L"T", {Variant(1), Variant(2)});
    TCol* text = frame.GetColByName(L"T");
    text->SetType(varString);
    text->Multiply(2.0);
    EXPECT_EQ(Texts(*text), (std::vector<String>{L"256:1", L"256:2"})) << "text columns stay";
}

TEST_F(DataFrameTest, ColumnArithmeticNeedsEqualLengthsAndMakesMissingWhereEitherIs)
{
    TDataFrame frame;
    AddIntegerColumn(frame, L"A", {Variant(6), Variant::Null(), Variant(4)});
    AddIntegerColumn(frame, L"B", {Variant(3), Variant(1), Variant(0)});
    TCol* a = frame.GetColByName(L"A");
    TCol* b = frame.GetColByName(L"B");

    // One cell against three: the lengths differ, so the multiplication below changes nothing, not
    // even the first cell.
    TCol shorter;
    shorter.SetType(varInteger);
    shorter.AddEmptyCell();
    shorter.WriteCell(0, Variant(5));
    a->Multiply(&shorter);
    EXPECT_EQ(Texts(*a), (std::vector<String>{L"3:6", L"NA", L"3:4"}));

    // The target starts without cells and takes its length from the operands. Its type becomes
    // varInteger like theirs, although the quotient 6 / 3 is stored as a double.
    TCol quotient;
    quotient.Divide(a, b);
    EXPECT_EQ(Texts(quotient), (std::vector<String>{L"5:2", L"NA", L"NA"})) << "4 / 0 missing";
    EXPECT_EQ(quotient.Type, varInteger);

    // 4 * 0 is a real 0 and does not count as missing, unlike the division by the same cell.
    a->Multiply(b);
    EXPECT_EQ(Texts(*a), (std::vector<String>{L"3:18", L"NA", L"3:0"}));
    // Emptying the target before reading the source would lose the cells when both are the same
    // column.
    a->Copy(a);
    EXPECT_EQ(a->GetCount(), 3) << "copying onto itself changes nothing";
}

TEST_F(DataFrameTest, AddColOperationsFromNamedColumns)
{
    TDataFrame frame;
    AddIntegerColumn(frame, L"A", {Variant(1), Variant(5)});
    AddIntegerColumn(frame, L"B", {Variant(2), Variant(2)});
    // One row per operation, called through a pointer to the member. All of them ask for the name
    // T, so the results are numbered T, T1 and so on.
    struct
    {
        String (TDataFrame::*op)(const String&, const String&, const String&);
        String b;
        std::vector<String> expected;
        int type;
    } const rows[] = {
        {&TDataFrame::AddColSum, L"B", {L"3:3", L"3:7"}, varInteger},
        {&TDataFrame::AddColDifference, L"B", {L"3:-1", L"3:3"}, varInteger},
        {&TDataFrame::AddColProduct, L"B", {L"3:2", L"3:10"}, varInteger},
        {&TDataFrame::AddColQuotient, L"B", {L"5:0.5", L"5:2.5"}, varInteger},
        {&TDataFrame::AddColSum, L"Missing", {L"NA", L"NA"}, varString},
    };
    for (const auto& row : rows)
    {
        // If an operand does not exist, a column is still added, typed as text and filled with
        // missing cells.
        const String name = (frame.*row.op)(L"T", L"A", row.b);
        const TCol* column = frame.GetColByName(name);
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(Texts(*column), row.expected) << ToUtf8(name);
        EXPECT_EQ(column->Type, row.type) << ToUtf8(name);
    }
    EXPECT_EQ(Names(frame), (std::vector<String>{L"A", L"B", L"T", L"T1", L"T2", L"T3", L"T4"}));
}

TEST_F(DataFrameTest, ChecksReportBadIndexesAsTheySay)
{
    TInstalledScriptedMessageBoxes boxes;
    TDataFrame frame;
    frame.AddCol(L"A");
    frame.AddRow();
    frame.AddRow();

    EXPECT_EQ(frame.GetColByName(L"none"), nullptr);
    EXPECT_EQ(frame.GetCol(3), nullptr);
    frame.SetCellValue(L"none", 0, Variant(1));
    EXPECT_TRUE(boxes.Shown().empty()) << "column checks are silent without lDebug";

    // A bad row is reported even while lDebug is off.
    EXPECT_EQ(frame.GetCell(0, 5), nullptr);
    // This call also reports a bad column without lDebug, unlike GetCol and SetCellValue above,
    // and returns an empty value.
    EXPECT_TRUE(frame.GetCellValue(1, 0).IsEmpty());
    EXPECT_EQ(frame.GetCol(0)->GetCell(-1), nullptr);
    // The switch belongs to the class and not to one frame, so it is turned off again right after
    // the call.
    TDataFrame::lDebug = true;
    frame.GetCol(-2);
    TDataFrame::lDebug = false;

    std::vector<String> texts;
    for (const TShownMessage& shown : boxes.Shown())
        texts.push_back(shown.Text);
    EXPECT_EQ(texts, (std::vector<String>{L"Error in DataFrame: Row (5) out of bounds",
                                          L"Error in DataFrame: Column (1) out of bounds",
                                          L"Error in column: Row (-1) in column 'A' out of bounds",
                                          L"Error in DataFrame: Column (-2) out of bounds"}));
}

TEST_F(DataFrameTest, AssignMakesAnIndependentCopy)
{
    TDataFrame source;
    AddIntegerColumn(source, L"A", {Variant(1), Variant::Null()});
    source.GetCol(0)->Info = L"info";
    source.MissingText = L"-";

    TDataFrame copy(&source);
    EXPECT_EQ(Names(copy), Names(source));
    EXPECT_EQ(Texts(*copy.GetCol(0)), Texts(*source.GetCol(0)));
    EXPECT_EQ(copy.GetCol(0)->Type, varInteger);
    EXPECT_EQ(copy.GetCol(0)->Info, L"info");
    EXPECT_EQ(copy.RowCount, 2);
    EXPECT_EQ(copy.MissingText, L"-");

    // Both the changed cell and the added row must stay confined to the copy; shared cells would
    // show the 9 in the source.
    copy.SetCellValue(0, 0, Variant(9));
    copy.AddRow();
    EXPECT_EQ(source.GetCellValue(0, 0).Integer(), 1);
    EXPECT_EQ(source.RowCount, 2);
    // Clear removes the columns but keeps the text chosen for missing cells.
    copy.Clear();
    EXPECT_EQ(copy.GetColCount(), 0);
    EXPECT_EQ(copy.MissingText, L"-");
}

TEST_F(DataFrameTest, ShowInStringGridPutsNamesAboveTheValues)
{
    TStringGrid grid(nullptr);
    TDataFrame frame;
    frame.AddCol(L"A");
    frame.AddCol(L"B");
    // Without data rows the grid has only the row of names, and that row is not fixed; it becomes
    // fixed once a value row stands below it.
    frame.ShowInStringGrid(&grid);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.Cells(1, 0), L"B");

    frame.AddRow();
    frame.SetCellValue(0, 0, Variant(1.5));
    frame.ShowInStringGrid(&grid);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.Cells(0, 1), VarToStr(Variant(1.5)));
    // A missing cell is shown with the frame's missing text, which is NA unless it was changed.
    EXPECT_EQ(grid.Cells(1, 1), L"NA");

    // The grid still holds the former table. A frame without columns shrinks it to a single cell
    // and also has to blank that cell, which held the name A.
    TDataFrame().ShowInStringGrid(&grid);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.Cells(0, 0), L"");
}

} // namespace
