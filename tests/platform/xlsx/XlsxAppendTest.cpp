// Rows appended one save at a time, as the result store saves them, to a sheet of several MB
// (many deflate blocks): the sheet's stored compressed data is carried over rather than
// compressed anew, and what is read back is what one save of all the rows writes.
#include "platform/xlsx/XlsxWorkbook.h"
#include "tests/platform/xlsx/IndependentReader.h"
#include "tests/platform/xlsx/SheetXml.h"
#include "tests/platform/xlsx/SplicedSheet.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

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

// Deflated bytes that libzip stores as they are: its source states their compression.
struct TRawDeflated
{
    std::string bytes;
    uint64_t size = 0;
    uint32_t crc = 0;
    size_t done = 0;
};

zip_int64_t RawDeflatedSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    auto* raw = static_cast<TRawDeflated*>(state);
    switch (cmd)
    {
    case ZIP_SOURCE_OPEN:
        raw->done = 0;
        return 0;
    case ZIP_SOURCE_READ:
    {
        const size_t n = std::min<size_t>(length, raw->bytes.size() - raw->done);
        std::memcpy(data, raw->bytes.data() + raw->done, n);
        raw->done += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT:
    {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                       ZIP_STAT_ENCRYPTION_METHOD;
        stat->size = raw->size;
        stat->comp_size = raw->bytes.size();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->crc = raw->crc;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    default:
        return -1;
    }
}

// Stores the sheet of a workbook as these deflated bytes of its XML.
void StoreSheetAs(const String& fileName, const TSplicedSheet& sheet)
{
    TRawDeflated raw{sheet.deflated, sheet.xml.size(),
                     static_cast<uint32_t>(crc32_z(
                         0, reinterpret_cast<const Bytef*>(sheet.xml.data()), sheet.xml.size()))};
    int error = 0;
    zip_t* archive = zip_open(ToUtf8(fileName).c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    zip_source_t* source = zip_source_function(archive, &RawDeflatedSource, &raw);
    const zip_int64_t index = zip_name_locate(archive, "xl/worksheets/sheet1.xml", 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

// The package reads a part's compressed data in pieces of 256 KB. A row appended to a sheet
// whose block before </sheetData> ends a few bits into the first byte of the second piece: the
// saved sheet's new end must begin with those bits, for other programs as for us.
TEST(XlsxAppend, RowAppendedWhereTheSheetsLastBlockEndsInTheFirstByteOfAPiece)
{
    const bool independent = IndependentReaderAvailable();
    for (int bits = 1; bits <= 7; ++bits)
    {
        SCOPED_TRACE("bits " + std::to_string(bits));
        const TSplicedSheet sheet = SheetSplicedAt(256 * 1024, bits);
        ScratchFolder folder;
        const String file = folder.File("spliced.xlsx");
        TXlsxWorkbook::CreateNew(L"Tabelle1")->SaveAs(file);
        StoreSheetAs(file, sheet);
        int lastRow = 0;
        {
            const auto workbook = TXlsxWorkbook::Open(file);
            TXlsxSheet* stored = workbook->Sheet(L"Tabelle1");
            ASSERT_NE(stored, nullptr);
            lastRow = stored->LastRow();
            stored->WriteText(lastRow + 1, 2, L"neu");
            workbook->SaveAs(file);
        }
        // The stored blocks before the splice went over as they were.
        EXPECT_NE(StoredSheet(file).find(sheet.deflated.substr(100000, 160000)), std::string::npos);
        const auto reopened = TXlsxWorkbook::Open(file);
        EXPECT_EQ(
            reopened->Sheet(L"Tabelle1")->ReadText(lastRow + 1, 2, TFormatSettings::Invariant()),
            L"neu");
        if (!independent)
            continue;
        const auto lines = ReadWithIndependentReader(file);
        size_t cells = 0;
        for (size_t at = sheet.xml.find("<c "); at != std::string::npos;
             at = sheet.xml.find("<c ", at + 1))
            ++cells;
        EXPECT_EQ(lines.size(), 2 + cells);
        EXPECT_EQ(lines.empty() ? "" : lines.back(),
                  "Tabelle1!B" + std::to_string(lastRow + 1) + " str 'neu'");
    }
    if (!independent)
        GTEST_SKIP() << "python3 with openpyxl is missing";
}

} // namespace
