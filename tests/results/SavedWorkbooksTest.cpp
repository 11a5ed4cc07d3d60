// Saved workbooks read back by another reader (openpyxl): the record's and the details' rows.

#include "tests/platform/xlsx/IndependentReader.h"
#include "tests/results/SavingResultsFixture.h"

#include <gtest/gtest.h>

namespace
{

// ---- Workbooks, as another reader sees them ---------------------------------------------------

class SavedWorkbooks : public SavingResults
{
protected:
    // GTEST_SKIP in SetUp ends the test before its body runs, so a machine without the reader
    // reports these tests as skipped, not failed.
    void SetUp() override
    {
        if (!IndependentReaderAvailable())
            GTEST_SKIP() << "python3 with openpyxl is missing";
    }
    // The cell lines of the reader that begin with the cell's name.
    static std::string Cell(const std::vector<std::string>& lines, const std::string& cell)
    {
        // The space after the cell's name closes it: "Tabelle1!A1 " does not match a line for A10.
        // With rfind held at position 0 the prefix must start the line, and the rest is the type
        // and value, such as int 3.
        const std::string prefix = "Tabelle1!" + cell + " ";
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
        // A cell without a line gets this text, so a table of expected values can ask for
        // emptiness too.
        return "<empty>";
    }
};

TEST_F(SavedWorkbooks, TwoRecordsGiveOneHeaderRowAndTwoValueRows)
{
    FillStore();
    const String file = folder.File("results.xlsx");
    // Both calls write the same store to the same file. The second must append without another
    // header: E3 shows its row, and the empty A4 shows that nothing follows.
    ASSERT_TRUE(WriteResultRecord(store, file, true));
    ASSERT_TRUE(WriteResultRecord(store, file, true));
    const std::vector<std::string> lines = ReadWithIndependentReader(file);
    // Some of FillStore's values change on the way: Date and Time are joined in A2, the TAB in the
    // file name becomes a space in B2, and the -1 of SolidityMedian leaves CE2 empty.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"A1", "str 'DateTime'"},
        {"CE1", "str 'SolidityMedian'"},
        {"A2", "str '15.12.2026 10:20:30'"},
        {"B2", "str 'Sch aum.bmp'"},
        {"E2", "int 3"}, // a count the store holds as text is a number in the workbook
        {"H2", "int 400"},
        {"J2", "float 0.5"},
        {"R2", "float 12.5"},
        {"CE2", "<empty>"},
        {"E3", "int 3"},
        {"A4", "<empty>"},
    };
    for (const auto& [cell, value] : expected)
        EXPECT_EQ(Cell(lines, cell), value) << cell;
}

// The empty file a cut save of a new workbook may leave at its name is taken as no workbook.
TEST_F(SavedWorkbooks, AnEmptyFileAtTheNameBecomesANewWorkbook)
{
    FillStore();
    const String file = folder.File("results.xlsx");
    WriteWholeFile(file, "");
    ASSERT_TRUE(WriteResultRecord(store, file, true));
    const std::vector<std::string> lines = ReadWithIndependentReader(file);
    EXPECT_EQ(Cell(lines, "A1"), "str 'DateTime'");
    EXPECT_EQ(Cell(lines, "E2"), "int 3");
}

TEST_F(SavedWorkbooks, DetailRowsCarryTheStatusNames)
{
    TObjectRecordList records;
    AddObject(records, osAuto, 1);
    AddObject(records, osManualExcl, 2);
    AddObject(records, osHold, 3);
    const String file = folder.File("detail.xlsx");
    ASSERT_TRUE(WriteDetailedResults(records, L"/p/Schaum.bmp", file, true, nullptr));
    const std::vector<std::string> lines = ReadWithIndependentReader(file);
    EXPECT_EQ(Cell(lines, "D1"), "str 'Status'");
    EXPECT_EQ(Cell(lines, "AJ1"), "str 'Solidity'");
    EXPECT_EQ(Cell(lines, "D2"), "str 'Auto'");
    EXPECT_EQ(Cell(lines, "D3"), "str 'ManualExcl'");
    EXPECT_EQ(Cell(lines, "D4"), "str 'Hold'");
    // The header takes row 1, so row 4 is the third object: 3 and 1.5 match the ID and inner
    // radius AddObject gave it.
    EXPECT_EQ(Cell(lines, "E4"), "int 3");
    EXPECT_EQ(Cell(lines, "V4"), "float 1.5");
    EXPECT_EQ(Cell(lines, "A5"), "<empty>");
}

// The workbook takes a measure that was never taken as an empty cell, not as -1 / scale.
TEST_F(SavedWorkbooks, NotMeasuredDetailsAreEmptyCells)
{
    // The scale has a comma although the fixture sets a point as decimal separator; N3 still reads
    // 2.2. Areas are divided by the squared scale: size 8 gives 8 / (2.2 * 2.2) =
    // 1.652892561983471 in O2.
    UseUnit(3, L"2,2");
    TObjectRecordList records;
    AddObject(records, osAuto, 1);
    AddHandMadeObject(records);
    const String file = folder.File("detail.xlsx");
    ASSERT_TRUE(WriteDetailedResults(records, L"/p/Hafer.bmp", file, true, nullptr));
    const std::vector<std::string> lines = ReadWithIndependentReader(file);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"O1", "str 'Size'"}, {"AJ1", "str 'Solidity'"}, {"O2", "float 1.652892561983471"},
        {"P2", "<empty>"},    {"N3", "float 2.2"},       {"O3", "<empty>"},
        {"P3", "<empty>"},    {"T3", "<empty>"},         {"W3", "<empty>"},
        {"AJ3", "<empty>"},
    };
    for (const auto& [cell, value] : expected)
        EXPECT_EQ(Cell(lines, cell), value) << cell;
}

TEST_F(SavedWorkbooks, AFailedTestMarkRefusesRowsLoudlyUntilATestSucceeds)
{
    // Host creates the picture on its first call, so it must run before picture->Records is used.
    TSaveResultsHost host = Host();
    AddObject(*picture->Records, osAuto, 1);
    const String file = folder.File("detail.xlsx");
    FormOptions->RadioGroupSaveKind->SetTag(-1);
    EXPECT_FALSE(WriteDetailedResults(*picture->Records, L"/p.bmp", file, true, nullptr));
    EXPECT_EQ(Messages(), std::vector<String>{SaveResultText(file)});
    EXPECT_FALSE(FileExists(file));

    dialogs.QueueFileName(file, 2);
    // excelAvailable starts as false and the host holds its address, so the true seen afterwards
    // was set during this action.
    SaveDetailedResultsAsAction(host);
    EXPECT_TRUE(excelAvailable);
    EXPECT_EQ(Cell(ReadWithIndependentReader(file), "D2"), "str 'Auto'");
}

} // namespace
