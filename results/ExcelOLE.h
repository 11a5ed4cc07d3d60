#pragma once
// The spreadsheet wrapper: workbooks, sheets and cells behind the operations the result store
// and the table writers call. It works on .xlsx files through the workbook layer; no
// spreadsheet program needs to be installed or running. Every operation shows its own German
// message in a box titled "Fehler" when it fails and returns a neutral result; nothing throws.

#include "platform/core/Object.h"

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

class TXlsxWorkbook;
class TXlsxSheet;
class TFileHold;
struct TFileStamp;

// A value for a cell: text (kept as text, also when it reads as a number; an empty text
// empties the cell), a whole number or a double.
using TCellValue = std::variant<String, int64_t, double>;

class TExcelOLE : public TObject
{
    VX_CLASS(TExcelOLE, TObject)
public:
    TExcelOLE();
    ~TExcelOLE() override;
    TExcelOLE(const TExcelOLE&) = delete;
    TExcelOLE& operator=(const TExcelOLE&) = delete;

    // Makes the wrapper ready for workbooks; there is no window to show, so visible changes
    // nothing. True (the availability test of the callers relies on it).
    bool StartExcel(bool visible);
    // A new workbook of the one sheet "Tabelle1"; index names the workbook among the open ones
    // (1 = the first). Null after a failure.
    TXlsxWorkbook* NewWorkbook(int index);
    // Opens an .xlsx file; it becomes the workbook CloseWorkbook closes.
    bool OpenWorkbook(const String& fileName, TXlsxWorkbook*& workbook);
    // Closes the opened workbook, or after NewWorkbook every workbook; fileName is only used
    // in the message.
    bool CloseWorkbook(const String& fileName);
    // The sheet of that name, or null after the message.
    TXlsxSheet* GetSheet(TXlsxWorkbook* workbook, const String& sheetName);
    void WriteCell(TXlsxWorkbook* workbook, const String& sheetName, int row, int column,
                   const TCellValue& value);
    // True when the cell was written; false after the message.
    bool SetCellValue(TXlsxSheet* sheet, int row, int column, const TCellValue& value);
    // The cell as text: "" when empty, "0" after a failure.
    String ReadCell(TXlsxWorkbook* workbook, const String& sheetName, int row, int column);
    // The texts of a row from column 1 to its last cell with a value (numbers in the invariant
    // notation); false after the message.
    bool ReadRow(TXlsxSheet* sheet, int row, std::vector<String>& texts);
    // Saves over an existing file without asking (alerts has no prompt to switch), atomically.
    // Refused while LibreOffice holds the file open, as it would later overwrite our rows.
    // True when the file was written.
    bool SaveWorkbookAs(TXlsxWorkbook* workbook, const String& fileName, bool alerts);
    // What a save over a held file came to. Changed: the file at the name was no longer the one
    // read (nothing was written, nothing shown), so the caller may read it again.
    enum class TSaveOutcome
    {
        Saved,
        Failed, // after the message
        Changed,
    };
    // SaveWorkbookAs over the file hold holds, as it was when read was stamped.
    TSaveOutcome SaveHeldWorkbook(TXlsxWorkbook* workbook, const String& fileName, TFileHold& hold,
                                  const TFileStamp& read);
    // Ends the session: every workbook is released.
    void QuitExcel();

    // Set by StartExcel; the operations fail while it is false.
    bool ExcelApp = false;
    // The opened workbook after OpenWorkbook; null when the workbooks were made new.
    TXlsxWorkbook* ExcelBooks = nullptr;

private:
    std::vector<std::unique_ptr<TXlsxWorkbook>> workbooks_;
};
