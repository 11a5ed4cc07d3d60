// Feeds the input as the sheet XML of an otherwise sound workbook (bytes in the zip itself
// would only meet its checksums), opens it as the program does and reads its cells; a sheet
// that opens must keep its cells through a change, a save and a second open.
#include "platform/xlsx/XlsxWorkbook.h"
#include "tests/fuzz/FuzzFile.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
const char* const SheetPart = "xl/worksheets/sheet1.xml";

const String& EmptyWorkbook()
{
    static const String file = []
    {
        const String name = FuzzFileName("empty.xlsx");
        TXlsxWorkbook::CreateNew(L"Sheet1")->SaveAs(name);
        return name;
    }();
    return file;
}

// The texts of the sheet's first rows and columns, row by row.
std::vector<String> CellTexts(const TXlsxSheet& sheet, int rows)
{
    std::vector<String> texts;
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= 32; ++column)
            texts.push_back(sheet.ReadText(row, column, TFormatSettings::Invariant()));
    return texts;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto package = TXlsxPackage::Read(EmptyWorkbook());
    package->SetPart(SheetPart, std::string(reinterpret_cast<const char*>(data), size));
    const std::string zip = package->ZipBytes();
    const String file =
        WriteFuzzFile("input.xlsx", reinterpret_cast<const uint8_t*>(zip.data()), zip.size());

    std::unique_ptr<TXlsxWorkbook> workbook;
    TXlsxSheet* sheet = nullptr;
    try
    {
        workbook = TXlsxWorkbook::Open(file);
        sheet = workbook->Sheet(L"Sheet1");
    }
    catch (const EXlsxError&)
    {
        return 0;
    }
    if (sheet == nullptr)
        return 0;
    const int rows = std::min(sheet->LastRow(), 64);
    std::vector<String> before = CellTexts(*sheet, rows);
    const int added = sheet->LastRow() + 1;
    if (added <= TXlsxSheet::MaxRows)
        sheet->WriteText(added, 2, L"added");

    const String saved = FuzzFileName("saved.xlsx");
    workbook->SaveAs(saved);
    const std::unique_ptr<TXlsxWorkbook> again = TXlsxWorkbook::Open(saved);
    const TXlsxSheet* reread = again->Sheet(L"Sheet1");
    if (reread == nullptr || CellTexts(*reread, rows) != before ||
        (added <= TXlsxSheet::MaxRows &&
         reread->ReadText(added, 2, TFormatSettings::Invariant()) != L"added"))
        std::abort();
    return 0;
}
