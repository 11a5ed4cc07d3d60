// The store as one row of the worksheet "Tabelle1". The workbook stays open in memory across
// rows for the same file and is saved by CloseExcel only: the per-object writer adds a row per
// object, and rewriting the package for every row would cost time quadratic in the rows.

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "results/ExcelOLE.h"
#include "results/ResultStore.h"
#include "support/Language.h"

#include <cmath>

namespace
{

const wchar_t* const SheetName = L"Tabelle1";

// Numbers that have no finite value (or lost it in their text) leave their cell empty.
bool HasNumber(const TResultItem& item)
{
    if (item.Text.empty() || item.Text == L"NAN" || item.Text == L"INF" || item.Text == L"-INF")
        return false;
    return item.Kind != ResultKindDouble || std::isfinite(item.DoubleValue);
}

// The record's counts and ratios are texts of the main store: one that is a number in the
// user's notation goes in as that number, as a spreadsheet takes a typed value; a cell holding
// it as text could neither be summed nor read with the user's decimal separator.
bool IsNumberText(const String& text, double& value)
{
    return !text.empty() && Trim(text).size() == text.size() &&
           TryStrToFloat(text, value, FormatSettings) && std::isfinite(value);
}

TCellValue CellValue(const TResultItem& item)
{
    if (item.Kind != ResultKindInt && item.Kind != ResultKindDouble)
    {
        double number = 0.0;
        if (IsNumberText(item.Text, number))
            return number;
        return item.Text;
    }
    if (!HasNumber(item))
        return String();
    if (item.Kind == ResultKindInt)
        return int64_t{item.IntValue};
    return item.DoubleValue;
}

// One cell per item; the first cell that fails has shown why, the rest would only repeat it.
template <typename Value>
bool WriteCells(TExcelOLE& excel, TXlsxSheet* sheet, const TResult& store, int row, Value value)
{
    for (int i = 0; i < store.Count(); ++i)
        if (!excel.SetCellValue(sheet, row, i + 1, value(*store.Item(i))))
            return false;
    return true;
}

} // namespace

bool TResult::SaveToFileAsExcel(const String& fileName, int& status, bool propagate)
{
    try
    {
        status = WriteExcelRow(fileName);
    }
    catch (const std::exception&)
    {
        if (propagate)
            throw;
        ShowMessage(L"Internal error: TResult::SaveToFileAsExcel");
    }
    return status == 0;
}

void TResult::OpenExcelConnection(const String& fileName)
{
    Excel = new TExcelOLE();
    Excel->StartExcel(false);
    const bool exists = FileExists(fileName);
    if (exists)
    {
        if (!Excel->OpenWorkbook(fileName, Workbook))
            ShowMessage(L"Fehler beim Öffnen der Datei " + fileName);
    }
    else
        Workbook = Excel->NewWorkbook(1);
    if (Workbook != nullptr)
        Sheet = Excel->GetSheet(Workbook, SheetName);
    sheetHasNoCells_ = !exists;
    if (Sheet == nullptr || !exists)
        return;
    // A header row nobody can read cannot be compared: the rows would go in blind.
    if (!Excel->ReadRow(Sheet, 1, sheetColumns_))
        Sheet = nullptr;
    else
        sheetHasNoCells_ = Sheet->LastRow() == 0;
}

std::vector<String> TResult::ColumnNames() const
{
    std::vector<String> names;
    for (const auto& item : Items)
        names.push_back(item->Name);
    return names;
}

int TResult::WriteExcelRow(const String& fileName)
{
    LastSaveFault.clear();
    if (fileName != ExcelFileName)
        CloseExcel();
    ExcelFileName = fileName;
    if (Excel == nullptr)
        OpenExcelConnection(fileName);
    if (Sheet == nullptr)
    {
        // The reason was shown once; a later row opens the file afresh.
        DropExcelConnection();
        return -1;
    }
    if (sheetHasNoCells_)
    {
        sheetHasNoCells_ = false;
        if (!WriteHeaderRow())
        {
            DropExcelConnection(); // a new workbook without its names is worth nothing
            return -1;
        }
        sheetColumns_ = ColumnNames();
    }
    // Rows under another table's names would be read as that table's.
    if (ColumnNames() != sheetColumns_)
    {
        LastSaveFault = MessageLabelText(&TFormLanguage::LFileOtherColumns);
        return FinishRefusedRow();
    }
    // After the last row with any cell, so no row is ever overwritten.
    const int last = Sheet->LastRow();
    if (last >= TXlsxSheet::MaxRows)
    {
        ShowMessage(L"Die Tabelle " + String(SheetName) + L" der Datei " + fileName +
                    L" ist voll.");
        return FinishRefusedRow();
    }
    ExcelLastRow = last + 1;
    if (!WriteValueRow(ExcelLastRow))
        return -1;
    rowsUnsaved_ = true;
    return 0;
}

int TResult::FinishRefusedRow()
{
    // The rows written before the refused one still reach the file.
    if (rowsUnsaved_)
        CloseExcel();
    else
        DropExcelConnection();
    return -1;
}

bool TResult::WriteHeaderRow()
{
    return WriteCells(*Excel, Sheet, *this, 1, [](const TResultItem& item) { return item.Name; });
}

bool TResult::WriteValueRow(int row)
{
    return WriteCells(*Excel, Sheet, *this, row, CellValue);
}

bool TResult::IsExcelRowEmpty(int row) const
{
    if (Excel == nullptr || Sheet == nullptr)
        return false;
    return Excel->ReadCell(Workbook, SheetName, row, 1).empty();
}

bool TResult::CloseExcel()
{
    bool saved = true;
    if (Excel != nullptr && !ExcelFileName.empty() && Workbook != nullptr)
    {
        saved = Excel->SaveWorkbookAs(Workbook, ExcelFileName, false);
        Excel->CloseWorkbook(ExcelFileName);
        Excel->QuitExcel();
    }
    DropExcelConnection();
    return saved;
}

void TResult::DropExcelConnection()
{
    delete Excel;
    Excel = nullptr;
    Workbook = nullptr;
    Sheet = nullptr;
    ExcelFileName.clear();
    sheetHasNoCells_ = false;
    sheetColumns_.clear();
    rowsUnsaved_ = false;
}
