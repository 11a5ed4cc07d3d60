// Rows appended one save at a time, as the result store saves them, to a sheet of several MB
// (many deflate blocks): the sheet's stored compressed data is carried over rather than
// compressed anew, and what is read back is what one save of all the rows writes.
#include "platform/xlsx/XlsxWorkbook.h"
#include "tests/platform/xlsx/IndependentReader.h"
#include "tests/platform/xlsx/SheetXml.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

namespace
{

void WriteResultRow(TXlsxSheet& sheet, int row)
{
    sheet.WriteText(row, 1, L"bild" + IntToStr(row) + L".png");
    sheet.WriteInt(row, 2, row % 500);
    sheet.WriteNumber(row, 3, row * 0.37 + 0.125);
}

void WriteWorkbookOfRows(const String& fileName, int rows)
{
    auto workbook = TXlsxWorkbook::CreateNew(L"Tabelle1");
    for (int row = 1; row <= rows; ++row)
        WriteResultRow(*workbook->Sheet(L"Tabelle1"), row);
    workbook->SaveAs(fileName);
}

// The sheet's data as the zip stores it, compressed.
std::string StoredSheet(const String& fileName)
{
    int error = 0;
    zip_t* archive = zip_open(ToUtf8(fileName).c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(archive, nullptr);
    std::string bytes;
    if (archive == nullptr)
        return bytes;
    zip_file_t* file = zip_fopen(archive, "xl/worksheets/sheet1.xml", ZIP_FL_COMPRESSED);
    EXPECT_NE(file, nullptr);
    char buffer[65536];
    for (zip_int64_t n; file != nullptr && (n = zip_fread(file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    if (file != nullptr)
        zip_fclose(file);
    zip_discard(archive);
    return bytes;
}

TEST(XlsxAppend, ManySavesOfOneRowReadBackAsOneSaveOfAll)
{
    constexpr int StoredRows = 20000; // about 3 MB of XML
    constexpr int AppendedRows = 200;
    ScratchFolder folder;
    const String appended = folder.File("appended.xlsx");
    WriteWorkbookOfRows(appended, StoredRows);
    const std::string storedBefore = StoredSheet(appended);
    for (int i = 0; i < AppendedRows; ++i)
    {
        const auto workbook = TXlsxWorkbook::Open(appended);
        TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
        ASSERT_NE(sheet, nullptr);
        WriteResultRow(*sheet, sheet->LastRow() + 1);
        workbook->SaveAs(appended);
    }
    const String atOnce = folder.File("at-once.xlsx");
    WriteWorkbookOfRows(atOnce, StoredRows + AppendedRows);

    EXPECT_TRUE(PartsOf(appended) == PartsOf(atOnce));
    const auto reopened = TXlsxWorkbook::Open(appended);
    EXPECT_EQ(reopened->Sheet(L"Tabelle1")->LastRow(), StoredRows + AppendedRows);
    // The middle of the sheet's compressed bytes went through all saves as they were.
    const std::string storedAfter = StoredSheet(appended);
    EXPECT_NE(
        storedAfter.find(storedBefore.substr(storedBefore.size() / 2, storedBefore.size() / 4)),
        std::string::npos);
    // And the file grew by about what the rows take.
    EXPECT_LT(FileSize(appended), FileSize(atOnce) * 21 / 20);

    if (!IndependentReaderAvailable())
        GTEST_SKIP() << "python3 with openpyxl is missing";
    const auto lines = ReadWithIndependentReader(appended);
    EXPECT_EQ(lines.size(), 1u + 3 * (StoredRows + AppendedRows));
    EXPECT_TRUE(lines == ReadWithIndependentReader(atOnce));
}

} // namespace
