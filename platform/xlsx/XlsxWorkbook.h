#pragma once
// A workbook file (.xlsx): new with one empty sheet, or opened from disk (ours or one another
// spreadsheet program saved: shared and inline strings, rich-text runs, formulas with cached
// values, booleans, styles, several sheets). Cells are read as text and written as inline
// strings or numbers; saving rewrites only the XML of the sheets that changed (their rows and
// <dimension>) and copies every other part byte for byte, atomically over the target.

#include "platform/core/SysUtils.h"
#include "platform/xlsx/XlsxPackage.h"

#include <memory>
#include <vector>

class TXlsxSheet
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    // At most this many characters of a text reach a cell.
    static constexpr size_t MaxTextLength = 32767;

    TXlsxSheet(String name, std::string partName, const std::vector<String>* sharedStrings,
               const std::string& xml);
    ~TXlsxSheet();
    TXlsxSheet(const TXlsxSheet&) = delete;
    TXlsxSheet& operator=(const TXlsxSheet&) = delete;

    const String& Name() const { return name_; }
    // The cell at a 1-based row and column as text: "" when empty; numbers in the general
    // format with the separator of fs; booleans "TRUE"/"FALSE"; formulas their cached value.
    String ReadText(int row, int column, const TFormatSettings& fs) const;
    // Characters XML forbids are dropped and the text cut to MaxTextLength. Rows and columns
    // outside the sheet raise EXlsxError.
    void WriteText(int row, int column, const String& text);
    void WriteNumber(int row, int column, double value); // full precision; not finite: empty
    void WriteInt(int row, int column, int64_t value);
    // The last row that holds a cell with a value or formula; 0 for an empty sheet.
    int LastRow() const;

    bool Changed() const { return changed_; }
    const std::string& PartName() const { return partName_; }
    // The sheet's XML with its <dimension> brought up to date.
    std::string Xml() const;

    // The sheet's XML document and its index of rows.
    struct TDom;

private:
    String name_;
    std::string partName_;
    const std::vector<String>* sharedStrings_;
    std::unique_ptr<TDom> dom_;
    bool changed_ = false;
};

class TXlsxWorkbook
{
public:
    // A workbook of one empty sheet.
    static std::unique_ptr<TXlsxWorkbook> CreateNew(const String& sheetName);
    // EXlsxError when the file is no workbook.
    static std::unique_ptr<TXlsxWorkbook> Open(const String& fileName);
    ~TXlsxWorkbook();

    // The sheet of that name (compared exactly), or null.
    TXlsxSheet* Sheet(const String& name);
    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    // Writes the workbook over fileName atomically; EXlsxError on failure, the old file is
    // unchanged then.
    void SaveAs(const String& fileName);

private:
    explicit TXlsxWorkbook(TXlsxPackage package);
    void LoadSheets();

    TXlsxPackage package_;
    std::vector<String> sharedStrings_;
    std::vector<std::unique_ptr<TXlsxSheet>> sheets_;
};

// True when a LibreOffice lock file (".~lock.<name>#") lies beside the file: the program that
// holds it open would later overwrite what we save.
bool IsWorkbookLockedByOffice(const String& fileName);
// "A", "Z", "AA", ... for a 1-based column.
std::string XlsxColumnName(int column);
