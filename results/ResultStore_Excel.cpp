// The store as one row of the worksheet "Tabelle1". The workbook stays open in memory across
// rows for the same file and is saved by CloseExcel only: the per-object writer adds a row per
// object, and rewriting the package for every row would cost time quadratic in the rows.

#include "platform/core/FileHold.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "results/ExcelOLE.h"
#include "results/ResultStore.h"
#include "support/Language.h"

#include <cerrno>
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

// One cell per value; the first cell that fails has shown why, the rest would only repeat it.
bool WriteCells(TExcelOLE& excel, TXlsxSheet* sheet, int row, const std::vector<TCellValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (!excel.SetCellValue(sheet, row, static_cast<int>(i) + 1, values[i]))
            return false;
    return true;
}

// Boxes with nothing to answer that come up while the file's lock is held are shown once it is
// free: a box left open would keep every other program's save of the file waiting.
class TBoxesAfterTheLock : public IMessageBoxService
{
public:
    TBoxesAfterTheLock() : previous_(SetMessageBoxService(this)) {}
    ~TBoxesAfterTheLock() override
    {
        SetMessageBoxService(previous_);
        for (const TShownMessage& box : held_)
            if (box.IsShowMessage)
                previous_->ShowMessage(box.Text);
            else
                previous_->MessageBox(box.Text, box.Caption, box.Flags);
    }
    TBoxesAfterTheLock(const TBoxesAfterTheLock&) = delete;
    TBoxesAfterTheLock& operator=(const TBoxesAfterTheLock&) = delete;

    int MessageBox(const String& text, const String& caption, int flags) override
    {
        if (flags != MB_OK)
            return previous_->MessageBox(text, caption, flags);
        held_.push_back({text, caption, flags, false});
        return IDOK;
    }
    void ShowMessage(const String& text) override
    {
        held_.push_back({text, String(), MB_OK, true});
    }

private:
    IMessageBoxService* previous_;
    std::vector<TShownMessage> held_;
};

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
    // Taken before the read: whatever changes the file after it changes its stamp.
    readStamp_ = StampOfFile(fileName);
    // An empty file holds no workbook to keep: the name a new workbook's save took on a file
    // system that cannot place a file without replacing, left so by a kill before its rename.
    const bool empty = readStamp_.exists && readStamp_.size == 0;
    const bool exists = FileExists(fileName) && !empty;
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
    std::vector<TCellValue> values;
    for (const auto& item : Items)
        values.push_back(CellValue(*item));
    switch (AddSheetRow(ColumnNames(), values))
    {
    case TRowFault::None:
        unsavedRows_.push_back(std::move(values));
        return 0;
    case TRowFault::NoHeader:
        DropExcelConnection(); // a new workbook without its names is worth nothing
        return -1;
    case TRowFault::Refused:
        return FinishRefusedRow();
    case TRowFault::CellFailed:
        break;
    }
    return -1;
}

TResult::TRowFault TResult::AddSheetRow(const std::vector<String>& names,
                                        const std::vector<TCellValue>& values)
{
    if (sheetHasNoCells_)
    {
        sheetHasNoCells_ = false;
        if (!WriteCells(*Excel, Sheet, 1, std::vector<TCellValue>(names.begin(), names.end())))
            return TRowFault::NoHeader;
        sheetColumns_ = names;
    }
    // Rows under another table's names would be read as that table's.
    if (names != sheetColumns_)
    {
        LastSaveFault = MessageLabelText(&TFormLanguage::LFileOtherColumns);
        return TRowFault::Refused;
    }
    // After the last row with any cell, so no row is ever overwritten.
    const int last = Sheet->LastRow();
    if (last >= TXlsxSheet::MaxRows)
    {
        ShowMessage(L"Die Tabelle " + String(SheetName) + L" der Datei " + ExcelFileName +
                    L" ist voll.");
        return TRowFault::Refused;
    }
    ExcelLastRow = last + 1;
    return WriteCells(*Excel, Sheet, ExcelLastRow, values) ? TRowFault::None
                                                           : TRowFault::CellFailed;
}

int TResult::FinishRefusedRow()
{
    // The rows written before the refused one still reach the file.
    if (!unsavedRows_.empty())
        CloseExcel();
    else
        DropExcelConnection();
    return -1;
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
        saved = SaveUnderTheFilesLock();
        Excel->CloseWorkbook(ExcelFileName);
        Excel->QuitExcel();
    }
    DropExcelConnection();
    return saved;
}

bool TResult::SaveUnderTheFilesLock()
{
    // A program that takes no lock could change the file again between our read and commit.
    constexpr int Tries = 3;
    const TBoxesAfterTheLock boxes; // goes after every hold
    for (int tried = 1;; ++tried)
    {
        TFileHold hold;
        if (!hold.Take(ExcelFileName))
        {
            LastSaveFault = FileFaultReason(ExcelFileName, errno);
            return false;
        }
        if (!hold.StillAsRead(readStamp_) && !ReadAgainWithTheUnsavedRows())
            return false;
        const auto outcome = Excel->SaveHeldWorkbook(Workbook, ExcelFileName, hold, readStamp_);
        if (outcome != TExcelOLE::TSaveOutcome::Changed)
            return outcome == TExcelOLE::TSaveOutcome::Saved;
        if (tried == Tries)
        {
            LastSaveFault = FileFaultReason(ExcelFileName, ESTALE);
            return false;
        }
    }
}

bool TResult::ReadAgainWithTheUnsavedRows()
{
    const String fileName = ExcelFileName;
    const std::vector<String> names = sheetColumns_;
    std::vector<std::vector<TCellValue>> rows = std::move(unsavedRows_);
    DropExcelConnection();
    ExcelFileName = fileName;
    OpenExcelConnection(fileName);
    if (Sheet == nullptr)
        return false; // the reason was shown
    for (std::vector<TCellValue>& values : rows)
    {
        if (AddSheetRow(names, values) != TRowFault::None)
            return false;
        unsavedRows_.push_back(std::move(values));
    }
    return true;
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
    unsavedRows_.clear();
}
