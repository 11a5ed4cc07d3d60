#pragma once
// A workbook file (.xlsx): new with one empty sheet, or opened from disk (ours or one another
// spreadsheet program saved: shared and inline strings, rich-text runs, formulas with cached
// values, booleans, styles, several sheets). Cells are read as text and written as inline
// strings or numbers; saving rewrites only the XML of the sheets that changed (their written
// rows and <dimension>, streamed: a sheet is never held whole) and copies every other part as
// it was stored, atomically over the target. The cost of appending a row is that of passing
// the sheet's XML once more, not of holding it.

#include "platform/core/SysUtils.h"
#include "platform/xlsx/XlsxPackage.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TFileHold;
struct TFileStamp;

class TXlsxSheet
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    // At most this many characters of a text reach a cell.
    static constexpr size_t MaxTextLength = 32767;

    // The shared strings of the workbook, read when a cell first needs them.
    using TSharedStrings = std::function<const std::vector<String>&()>;

    // The sheet stored in partName of package; its XML is read in pieces when first needed.
    TXlsxSheet(String name, std::string partName, TXlsxPackage* package,
               TSharedStrings sharedStrings);
    ~TXlsxSheet();
    TXlsxSheet(const TXlsxSheet&) = delete;
    TXlsxSheet& operator=(const TXlsxSheet&) = delete;

    const String& Name() const { return name_; }
    // The cell at a 1-based row and column as text: "" when empty; numbers in the general
    // format with the separator of fs; booleans "TRUE"/"FALSE"; formulas their cached value.
    String ReadText(int row, int column, const TFormatSettings& fs) const;
    // The texts of a row's cells as ReadText gives them, from column 1 to the last cell with a
    // value ("" for the cells between that have none); empty for a row without values.
    std::vector<String> RowTexts(int row, const TFormatSettings& fs) const;
    // Characters XML forbids are dropped and the text cut to MaxTextLength. Rows and columns
    // outside the sheet raise EXlsxError.
    void WriteText(int row, int column, const String& text);
    void WriteNumber(int row, int column, double value); // full precision; not finite: empty
    void WriteInt(int row, int column, int64_t value);
    // The last row that holds a cell with a value or formula; 0 for an empty sheet.
    int LastRow() const;

    // Passes the stored XML once, if not done yet; EXlsxError when it is no readable sheet.
    void Check() const { Layout(); }
    bool Changed() const { return !written_.empty(); }
    const std::string& PartName() const { return partName_; }
    // Makes the package write this sheet's new XML at its next save: the stored XML passed on
    // piece by piece with the written cells in their rows and <dimension> brought up to date.
    void StageForSave();

    // What a first pass over the stored XML found out, and the cells written since.
    struct TLayout;
    struct TCell
    {
        std::string type;  // the cell's t attribute; empty for a number
        std::string value; // the text of its <v> or inline string; empty: no value
    };
    using TRowCells = std::map<int, TCell>;        // by column
    using TWrittenRows = std::map<int, TRowCells>; // by row

private:
    const TLayout& Layout() const;
    // The stored XML of a row element; empty when the sheet stores no such row.
    std::string StoredRow(int row) const;
    static String WrittenText(const TCell& cell, const TFormatSettings& fs);
    void Write(int row, int column, TCell cell);

    String name_;
    std::string partName_;
    TXlsxPackage* package_;
    TSharedStrings sharedStrings_;
    mutable std::unique_ptr<TLayout> layout_;
    TWrittenRows written_;
};

class TXlsxWorkbook
{
public:
    // A workbook of one empty sheet.
    static std::unique_ptr<TXlsxWorkbook> CreateNew(const String& sheetName);
    // EXlsxError when the file is no workbook.
    static std::unique_ptr<TXlsxWorkbook> Open(const String& fileName);
    ~TXlsxWorkbook();

    // The sheet of that name (compared exactly), or null; EXlsxError when its XML cannot be
    // read.
    TXlsxSheet* Sheet(const String& name);
    int SheetCount() const { return static_cast<int>(sheets_.size()); }
    // Writes the workbook over fileName atomically; EXlsxError on failure, the old file is
    // unchanged then.
    void SaveAs(const String& fileName);
    // SaveAs over the file hold holds, as it was when read was stamped (TFileHold::Replace);
    // EXlsxError with SystemError ESTALE where another program changed it since.
    void SaveAs(const String& fileName, TFileHold& hold, const TFileStamp& read);

private:
    explicit TXlsxWorkbook(std::unique_ptr<TXlsxPackage> package);
    void LoadSheets();
    // The package's bytes with every changed sheet's new XML.
    std::string SavedBytes();
    [[noreturn]] static void RefuseSave(const String& fileName);
    const std::vector<String>& SharedStrings();

    std::unique_ptr<TXlsxPackage> package_;
    std::string sharedStringsPart_;
    bool sharedStringsRead_ = false;
    std::vector<String> sharedStrings_;
    // One sheet per part, however many names of the workbook point at it.
    std::vector<std::unique_ptr<TXlsxSheet>> parts_;
    std::vector<std::pair<String, TXlsxSheet*>> sheets_;
};

// True when a LibreOffice lock file (".~lock.<name>#") lies beside the file: the program that
// holds it open would later overwrite what we save.
bool IsWorkbookLockedByOffice(const String& fileName);
// "A", "Z", "AA", ... for a 1-based column.
std::string XlsxColumnName(int column);
