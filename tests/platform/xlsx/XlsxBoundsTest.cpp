// Workbooks made to cost what a real one never does: parts that inflate far beyond their
// compressed size (deflate and bzip2), sizes in the zip directory that lie, many sheets naming
// one part, a vast table of shared strings, files at the size bound. Each is refused with its
// reason, or costs no more than the parts the program reads.
#include "platform/xlsx/XlsxWorkbook.h"
#include "tests/platform/xlsx/SheetXml.h"
#include "tests/testing/DecimalSeparator.h"
#include "tests/testing/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <zip.h>

namespace
{

const std::string SheetHead =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
const std::string SheetTail = "</sheetData></worksheet>";

struct TPart
{
    std::string name;
    std::string bytes;
    zip_int32_t method = ZIP_CM_DEFLATE;
};

// The parts of a new workbook of one sheet "Tabelle1", with some replaced or added.
std::vector<TPart> WorkbookParts(std::vector<TPart> changes)
{
    ScratchFolder folder;
    const String file = folder.File("base.xlsx");
    TXlsxWorkbook::CreateNew(L"Tabelle1")->SaveAs(file);
    const auto package = TXlsxPackage::Read(file);
    std::vector<TPart> parts;
    for (const std::string& name : package->PartNames())
        parts.push_back({name, package->ReadPart(name)});
    for (TPart& change : changes)
    {
        auto same = std::find_if(parts.begin(), parts.end(),
                                 [&](const TPart& part) { return part.name == change.name; });
        if (same != parts.end())
            *same = std::move(change);
        else
            parts.push_back(std::move(change));
    }
    return parts;
}

void WriteZip(const String& fileName, const std::vector<TPart>& parts)
{
    int error = 0;
    zip_t* archive = zip_open(ToUtf8(fileName).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const TPart& part : parts)
    {
        zip_source_t* source = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, part.name.c_str(), source, 0);
        ASSERT_GE(index, 0);
        ASSERT_EQ(
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), part.method, 9), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// Sets the uncompressed size the zip's local and central headers state for an entry.
void StateUncompressedSize(const String& fileName, const std::string& entry, uint32_t size)
{
    std::string zip = ReadWholeFile(fileName);
    const auto put = [&](size_t at)
    {
        for (int i = 0; i < 4; ++i)
            zip[at + static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    for (size_t at = 0; (at = zip.find("PK", at)) != std::string::npos; at += 2)
    {
        if (zip.compare(at, 4, "PK\x03\x04") == 0 && zip.compare(at + 30, entry.size(), entry) == 0)
            put(at + 22);
        if (zip.compare(at, 4, "PK\x01\x02") == 0 && zip.compare(at + 46, entry.size(), entry) == 0)
            put(at + 24);
    }
    WriteWholeFile(fileName, zip);
}

// What the result store does with a workbook: the sheet's last row, a row after it, a save.
void AppendRow(const String& fileName)
{
    const auto workbook = TXlsxWorkbook::Open(fileName);
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    ASSERT_NE(sheet, nullptr);
    sheet->WriteText(sheet->LastRow() + 1, 1, L"neu");
    workbook->SaveAs(fileName);
}

std::string Blanks(size_t count)
{
    return std::string(count, ' ');
}

// A file of that size that holds nothing but zeros and costs no disk.
void WriteSparseFile(const String& fileName, uintmax_t size)
{
    WriteWholeFile(fileName, "");
    std::filesystem::resize_file(ToUtf8(fileName), size);
}

// Bytes this process has passed through read(2) and its kin so far; -1 where the system does
// not count them.
int64_t BytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

String OpenFailure(const String& fileName)
{
    try
    {
        TXlsxWorkbook::Open(fileName);
    }
    catch (const EXlsxError& error)
    {
        return error.Message();
    }
    return L"opened";
}

struct BoundCase
{
    const char* label;
    std::function<void(const String& file)> make;
    const wchar_t* reason; // a part of the message
};

const BoundCase boundCases[] = {
    {"deflate_bomb_in_the_sheet",
     [](const String& f)
     {
         WriteZip(f, WorkbookParts(
                         {{"xl/worksheets/sheet1.xml", SheetHead + Blanks(24 << 20) + SheetTail}}));
     },
     L"entpackt sich auf mehr als"},
    {"bzip2_bomb_in_the_sheet",
     [](const String& f)
     {
         WriteZip(f, WorkbookParts({{"xl/worksheets/sheet1.xml",
                                     SheetHead + Blanks(24 << 20) + SheetTail, ZIP_CM_BZIP2}}));
     },
     L"entpackt sich auf mehr als"},
    {"bomb_in_the_workbook_part",
     [](const String& f)
     {
         WriteZip(f, WorkbookParts({{"xl/workbook.xml", R"(<?xml version="1.0"?><workbook>)" +
                                                            Blanks(24 << 20) + "</workbook>"}}));
     },
     L"entpackt sich auf mehr als"},
    {"doctype_with_entities",
     [](const String& f)
     {
         WriteZip(f, WorkbookParts({{"xl/worksheets/sheet1.xml",
                                     R"(<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaa">]>)" +
                                         SheetHead.substr(21) + SheetTail}}));
     },
     L"Dokumenttyp"},
};

class XlsxBounds : public testing::TestWithParam<BoundCase>
{
};

// The file is refused with its reason, and the file is left as it was.
TEST_P(XlsxBounds, HostileWorkbookIsRefusedWithItsReason)
{
    ScratchFolder folder;
    const String file = folder.File("hostile.xlsx");
    GetParam().make(file);
    const std::string before = ReadWholeFile(file);
    try
    {
        AppendRow(file);
        ADD_FAILURE() << "a row was appended";
    }
    catch (const EXlsxError& error)
    {
        EXPECT_NE(error.Message().find(GetParam().reason), String::npos) << ToUtf8(error.Message());
    }
    EXPECT_EQ(ReadWholeFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, XlsxBounds, testing::ValuesIn(boundCases),
                         [](const auto& p) { return std::string(p.param.label); });

// The sizes the zip directory states are not trusted: a sheet is read to its real end, however
// small or large the directory says it is, and nothing of the stated size is set aside first.
TEST(XlsxBounds, StatedSizesAreNotTrusted)
{
    for (const uint32_t stated : {10u, 900u << 20, 0xfffffff0u})
    {
        ScratchFolder folder;
        const String file = folder.File("stated.xlsx");
        WriteZip(file, WorkbookParts({}));
        StateUncompressedSize(file, "xl/worksheets/sheet1.xml", stated);
        AppendRow(file);
        EXPECT_EQ(TXlsxWorkbook::Open(file)
                      ->Sheet(L"Tabelle1")
                      ->ReadText(1, 1, TFormatSettings::Invariant()),
                  L"neu")
            << "stated " << stated;
    }
}

// A sheet takes appended rows in whatever method it is stored: a deflated one is continued, one
// stored uncompressed or packed with bzip2 goes through the edits anew; each reads back.
TEST(XlsxBounds, SheetsStoredInEveryMethodTakeRows)
{
    std::string rows;
    for (int row = 1; row <= 6000; ++row)
        rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>" +
                std::to_string(row) + "</v></c></row>";
    const std::string sheet = SheetHead.substr(0, SheetHead.size() - 11) +
                              R"(<dimension ref="A1:A6000"/><sheetData>)" + rows + SheetTail;
    for (const zip_int32_t method : {ZIP_CM_STORE, ZIP_CM_BZIP2, ZIP_CM_DEFLATE})
    {
        ScratchFolder folder;
        const String file = folder.File("methods.xlsx");
        WriteZip(file, WorkbookParts({{"xl/worksheets/sheet1.xml", sheet, method}}));
        for (int i = 0; i < 3; ++i)
            AppendRow(file);
        const auto workbook = TXlsxWorkbook::Open(file);
        TXlsxSheet* appended = workbook->Sheet(L"Tabelle1");
        EXPECT_EQ(appended->LastRow(), 6003) << method;
        EXPECT_EQ(appended->ReadText(6000, 1, TFormatSettings::Invariant()), L"6000") << method;
        EXPECT_EQ(appended->ReadText(6003, 1, TFormatSettings::Invariant()), L"neu") << method;
        EXPECT_NE(PartsOf(file)["xl/worksheets/sheet1.xml"].find(R"(<dimension ref="A1:A6003"/>)"),
                  std::string::npos)
            << method;
    }
}

// A part the program does not read is written back as it was stored, however it inflates, and
// so is a table of shared strings no cell we touch needs.
TEST(XlsxBounds, PartsNotReadAreCopiedAsStored)
{
    ScratchFolder folder;
    const String file = folder.File("bulk.xlsx");
    std::string strings = R"(<?xml version="1.0"?><sst>)";
    for (int i = 0; i < 2000000; ++i)
        strings += "<si><t/></si>";
    strings += "</sst>";
    WriteZip(file, WorkbookParts({{"xl/media/zeros.bin", std::string(24 << 20, '\0')},
                                  {"xl/sharedStrings.xml", strings, ZIP_CM_BZIP2}}));
    AppendRow(file);

    int error = 0;
    zip_t* archive = zip_open(ToUtf8(file).c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    for (const char* name : {"xl/media/zeros.bin", "xl/sharedStrings.xml"})
    {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat(archive, name, 0, &stat), 0) << name;
        EXPECT_EQ(stat.size,
                  std::string(name).ends_with(".bin") ? size_t{24 << 20} : strings.size());
        EXPECT_LT(stat.comp_size, 200u * 1024) << name << " was stored anew";
    }
    zip_discard(archive);
    EXPECT_EQ(
        TXlsxWorkbook::Open(file)->Sheet(L"Tabelle1")->ReadText(1, 1, TFormatSettings::Invariant()),
        L"neu");
}

// A file a byte above the size bound is named with a size above the bound, not rounded down to
// it.
TEST(XlsxBounds, FileAboveTheBoundShowsASizeAboveIt)
{
    ScratchFolder folder;
    const String file = folder.File("above.xlsx");
    WriteSparseFile(file, TXlsxPackage::MaxFileBytes + 1);
    const TDecimalSeparatorScope comma(L',');
    EXPECT_EQ(OpenFailure(file),
              L"Die Datei " + file +
                  L" ist 2048,1 MB groß; eine Arbeitsmappe hat höchstens 2048 MB");
}

// A file just under the size bound that is no zip is refused from its last bytes, where a zip
// keeps its end record: the rest of it is never read.
TEST(XlsxBounds, FileUnderTheBoundThatIsNoZipIsRefusedFromItsEnd)
{
    ScratchFolder folder;
    const String file = folder.File("under.xlsx");
    WriteSparseFile(file, TXlsxPackage::MaxFileBytes - (uint64_t{1} << 20));
    const int64_t before = BytesReadSoFar();
    EXPECT_EQ(OpenFailure(file), L"Die Datei ist keine Arbeitsmappe (kein ZIP-Archiv)");
    if (before < 0)
        GTEST_SKIP() << "the system does not count the bytes read";
    EXPECT_LT(BytesReadSoFar() - before, int64_t{1} << 20);
}

// Many sheet names that point at one part make one sheet: its XML is read once, and a row
// written through one name is the row of all.
TEST(XlsxBounds, ManySheetsNamingOnePartAreOneSheet)
{
    ScratchFolder folder;
    const String file = folder.File("names.xlsx");
    std::string workbook =
        R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    workbook += R"(<sheet name="Tabelle1" sheetId="1" r:id="rId1"/>)";
    for (int i = 2; i <= 20000; ++i)
        workbook += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) +
                    "\" r:id=\"rId1\"/>";
    workbook += "</sheets></workbook>";
    WriteZip(file, WorkbookParts({{"xl/workbook.xml", workbook}}));
    const auto opened = TXlsxWorkbook::Open(file);
    EXPECT_EQ(opened->SheetCount(), 20000);
    TXlsxSheet* first = opened->Sheet(L"Tabelle1");
    EXPECT_EQ(opened->Sheet(L"S20000"), first);
    first->WriteInt(1, 1, 7);
    EXPECT_EQ(opened->Sheet(L"S777")->ReadText(1, 1, TFormatSettings::Invariant()), L"7");
}

} // namespace
