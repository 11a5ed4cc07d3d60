#pragma once
// The program's store of named result values. Items keep the order in which they were first
// added: it is the column order of the result file and workbook and the order the result
// digest concatenates, so it never changes. Names are compared case-sensitively.
// The store writes itself as one TAB-separated line of a text file or as one row of the
// worksheet "Tabelle1" of a workbook; the workbook stays open across rows and reaches the disk
// when CloseExcel runs.

#include "platform/core/FileHold.h"
#include "platform/core/Object.h"
#include "results/ExcelOLE.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TXlsxWorkbook;
class TXlsxSheet;

// Values of TResultItem::Kind.
constexpr int32_t ResultKindDouble = 1;
constexpr int32_t ResultKindString = 2;
constexpr int32_t ResultKindInt = 3;

class TResultItem : public TObject
{
    VX_CLASS(TResultItem, TObject)
public:
    int32_t Kind = 0;
    String Name;
    // The value as text: what the text file, the grids and the digest use.
    String Text;
    String Caption;
    double DoubleValue = 0.0;
    int32_t IntValue = 0;
    // Row of the result grid that shows the item; -1 = not shown.
    int32_t GridRow = -1;
    int32_t Decimals = 0;
    String Unit;
    // The item fills the SD column of its grid row instead of the value column.
    bool IsSD = false;
};

class TResult : public TObject
{
    VX_CLASS(TResult, TObject)
public:
    TResult();
    TResult(const TResult&) = delete;
    TResult& operator=(const TResult&) = delete;
    // Frees the items, then closes the workbook connection (saving it).
    ~TResult() override;

    // Add or replace by name: a new name is appended; an existing item takes the new kind and
    // value and keeps its caption, grid row, decimals, unit, SD flag and position.
    void AddString(const String& name, const String& text);
    void AddInt(const String& name, int value);
    // Text: 15 significant digits with the user's decimal separator ("12,5", "12").
    void AddDouble(const String& name, double value);
    // The step behind the adders: true when item was appended (the store keeps it), false
    // when an item of that name took over its value (item is freed).
    bool AddItem(std::unique_ptr<TResultItem> item, const String& name);

    bool Exists(const String& name) const;
    bool HasItem(const TResultItem* item) const;
    // The first item of that name, or null.
    TResultItem* Find(const String& name) const;
    // Missing names give "", 0.0 and 0 without a message; an item of another kind shows an
    // internal-error message and gives 0.
    String GetString(const String& name) const;
    double GetDouble(const String& name) const;
    int GetInt(const String& name) const;
    int Count() const { return static_cast<int>(Items.size()); }
    // The item at a 0-based position in insertion order; null outside the list.
    TResultItem* Item(int index) const;
    // Largest GridRow over all items; -1 for an empty store.
    int MaxGridRow() const;
    // Frees every item; the workbook connection is untouched.
    void Clear();

    // Appends one line of the item texts to a UTF-8 text file, a header line of the names first
    // when the file is new or empty. The line ends in LF, or in CR LF where the file's header
    // does (an editor saved it so). TAB, CR and LF inside a text become a blank. A file whose
    // first line, after a UTF-8 byte order mark, is another header is refused (the columns
    // would no longer match); only as much of it is read as the header is long; the mark
    // stays. The line is added whole or the file stays as it was (AppendFileBytes). False when
    // the line was not written, with the reason in LastSaveFault; nothing is shown.
    bool SaveToFile(const String& fileName);
    // The item texts as one line of the text file, its line end included; empty for an empty
    // store.
    std::string TextLine() const;
    // SaveToFile for lines gathered from TextLine of stores with this store's names: all of
    // them are appended in one step, under this store's header, or none.
    bool SaveLinesToFile(const String& fileName, std::string_view lines);
    // Why the last save failed where no message was shown (a text file, or a workbook of other
    // columns), one sentence in the program's language; empty after one that wrote.
    String LastSaveFault;
    // Writes the store as one worksheet row through WriteExcelRow, whose result goes to status;
    // with propagate false an exception inside shows "Internal error:
    // TResult::SaveToFileAsExcel" and status keeps its value. True when status is 0.
    bool SaveToFileAsExcel(const String& fileName, int& status, bool propagate);
    // 0 = written, -1 = failed (the reason was shown once, or left in LastSaveFault for a sheet
    // whose row 1 holds other names than the store's: such a workbook is left as it was). A
    // sheet without any cell gets the names in row 1 first. The row goes after the last row of
    // the sheet that has any cell; a full sheet is refused, a row is never overwritten. A cell
    // that cannot be written ends the row; the cells before it stay.
    int WriteExcelRow(const String& fileName);
    // True when column 1 of the row reads as empty text; false without an open sheet.
    bool IsExcelRowEmpty(int row) const;
    // Saves the open workbook over ExcelFileName and releases the connection; true when there
    // was nothing to save or the save succeeded. The file's lock is held from the look at the
    // file to the commit; where another program saved into the file since the connection read
    // it, the file is read again and the connection's rows go after that program's (the full
    // reason in LastSaveFault or shown when they cannot). ExcelLastRow keeps the row the last
    // one went to.
    bool CloseExcel();

    // The items in insertion order; owned.
    std::vector<std::unique_ptr<TResultItem>> Items;
    // The workbook connection kept open between rows (owned, freed by CloseExcel); null when
    // none.
    TExcelOLE* Excel = nullptr;
    // Path of the workbook the open connection writes to; empty when none.
    String ExcelFileName;
    // The connection's workbook (owned by Excel) and its sheet "Tabelle1" (null when missing).
    TXlsxWorkbook* Workbook = nullptr;
    TXlsxSheet* Sheet = nullptr;

    // Worksheet row of the last row written, shared by every store for the whole process.
    static inline int32_t ExcelLastRow = -1;

private:
    void OpenExcelConnection(const String& fileName);
    // Releases the connection without saving.
    void DropExcelConnection();
    std::vector<String> ColumnNames() const;
    // Ends the connection after a refused row, saving the rows written before it; -1.
    int FinishRefusedRow();
    // Why a row did not go in: NoHeader, CellFailed: a cell could not be written (its message
    // was shown); Refused: the sheet takes it not (other names, in LastSaveFault, or full).
    enum class TRowFault
    {
        None,
        NoHeader,
        Refused,
        CellFailed,
    };
    // Writes values as the row after the sheet's last one, an empty sheet getting the names in
    // row 1 first; a sheet of other names or a full one is refused.
    TRowFault AddSheetRow(const std::vector<String>& names, const std::vector<TCellValue>& values);
    // The workbook goes over the file as it is now: its lock held from the look at it to the
    // commit, and where another program saved into it since the connection read it, it is read
    // again and the unsaved rows go after its own. False after the message, or with the reason
    // in LastSaveFault (the lock stayed taken; the file changed again at every try).
    bool SaveUnderTheFilesLock();
    // False when the file cannot be read (the reason was shown) or takes the rows no longer.
    bool ReadAgainWithTheUnsavedRows();

    // Set when the connection's sheet has no cell yet (a new workbook, or one whose sheet is
    // empty), cleared once its header row is written.
    bool sheetHasNoCells_ = false;
    // The names in row 1 of the connection's sheet, which every row must have.
    std::vector<String> sheetColumns_;
    // The file as the connection read it, proven again when the rows are saved.
    TFileStamp readStamp_;
    // The values of the rows the connection wrote that the file does not hold yet.
    std::vector<std::vector<TCellValue>> unsavedRows_;
};
