#pragma once
// A small in-memory table of named, typed columns whose cells hold Variants and may be missing
// (Null). This header is the public interface of the data frames: the classes, their
// arithmetic, their files and the join and reshape operations, for use by other code linking
// the results library.
//
// Invariant: every column of a frame holds RowCount cells. Column names are looked up by exact,
// case-sensitive comparison; the first column of a name wins. A bad index is reported by the
// check that meets it (a message box, see CheckRow, CheckCol and CheckColRow) and the operation
// does nothing or returns null, false, -1 or an Empty value; nothing throws.

#include "platform/core/Object.h"
#include "results/Variant.h"

#include <memory>
#include <vector>

class TProgressBar;
class TStringGrid;
class TStringList;

class TCell : public TObject
{
    VX_CLASS(TCell, TObject)
public:
    TCell() = default; // missing
    explicit TCell(const TCell* other);
    TCell(const TCell&) = delete;
    TCell& operator=(const TCell&) = delete;

    void Assign(const TCell* other);
    bool IsMissing() const { return Value.IsNull(); }
    void ValueSetMissing() { Value = Variant::Null(); }
    void SetValueMissing() { ValueSetMissing(); }

    Variant Value = Variant::Null();
};

class TCol : public TObject
{
    VX_CLASS(TCol, TObject)
public:
    TCol() = default;
    // A column filled by Copy from the other (its name stays empty).
    explicit TCol(const TCol* other);
    TCol(const TCol&) = delete;
    TCol& operator=(const TCol&) = delete;

    // Replaces the cells by copies of the other's cells and takes its type and Info; the name
    // stays. Copying a column onto itself changes nothing.
    void Copy(const TCol* other);
    void Assign(const TCol* other) { Copy(other); }
    void SetColName(const String& name) { Name = name; }

    int GetCount() const { return static_cast<int>(Cells.size()); }
    // Appends a missing cell; its index.
    int AddEmptyCell();
    // False for a row outside 0..count-1 (no message).
    bool DeleteCell(int row);
    // Null when CheckRow fails.
    TCell* GetCell(int row) const;
    // True for 0 <= row < count; else shows "Error in column: Row (row) in column 'name' out of
    // bounds" and gives false.
    bool CheckRow(int row) const;
    // Stores the value converted to the column's type; a value that cannot be converted is
    // dropped and the cell keeps its value.
    void WriteCell(int row, const Variant& value);
    // Stores the other cell's value converted to the column's type; a value that cannot be
    // converted, and a null cell, make the cell missing.
    void SetCell(int row, const TCell* cell);
    // Converts every value that is not missing to the new type; one that cannot be converted
    // becomes missing.
    void SetType(int type);
    bool IsTypeNumeric() const { return Type == varInteger || Type == varDouble; }

    // cell op d for a numeric column with at least one cell; missing cells stay missing.
    // Divide by 0 makes every cell missing (NaN is not 0).
    void Multiply(double d);
    void Divide(double d);
    void Sum(double d);
    void Subtract(double d);
    // cell op other's cell, row by row, when other is not null, both are numeric and of the
    // same length, at least one; a missing cell on either side makes the cell missing. Divide
    // stores a double and makes the cell missing where the other value is 0.
    void Multiply(const TCol* other);
    void Divide(const TCol* other);
    void Sum(const TCol* other);
    void Subtract(const TCol* other);
    // Copy(a), then op(b), when both are not null and numeric.
    void Multiply(const TCol* a, const TCol* b);
    void Divide(const TCol* a, const TCol* b);
    void Sum(const TCol* a, const TCol* b);
    void Subtract(const TCol* a, const TCol* b);

    // Owned, one per row, in row order.
    std::vector<std::unique_ptr<TCell>> Cells;
    // 3 integer, 5 double, anything else text.
    int Type = varString;
    String Name;
    // A second text, carried over by Copy; nothing reads it.
    String Info;

private:
    enum class TOp
    {
        Multiply,
        Divide,
        Sum,
        Subtract,
    };
    static Variant Combine(TOp op, const Variant& a, const Variant& b);
    void ApplyScalar(TOp op, double d);
    void ApplyColumn(TOp op, const TCol* other);
    void ApplyPair(TOp op, const TCol* a, const TCol* b);
};

class TDataFrame : public TObject
{
    VX_CLASS(TDataFrame, TObject)
public:
    TDataFrame() = default;
    // A frame filled by Assign from the other.
    explicit TDataFrame(const TDataFrame* other);
    TDataFrame(const TDataFrame&) = delete;
    TDataFrame& operator=(const TDataFrame&) = delete;

    // Replaces the columns by copies of the other's (names, types, values, Info) and takes its
    // RowCount and MissingText.
    void Assign(const TDataFrame* other);
    // Frees every column; RowCount 0; MissingText stays.
    void Clear();

    int GetColCount() const { return static_cast<int>(Columns.size()); }
    // Null when CheckCol fails.
    TCol* GetCol(int col) const;
    // True for 0 <= col < column count; else false, with the message "Error in DataFrame:
    // Column (col) out of bounds" only while lDebug is true.
    bool CheckCol(int col) const;
    // The first column of that name; null (through CheckCol(-1)) when there is none.
    TCol* GetColByName(const String& name) const;
    // Index of the first column of that name, -1 when there is none (no message).
    int GetColNumberByName(const String& name) const;
    // Appends a column of RowCount missing cells and returns its name: the name itself, or,
    // when a column of that name exists, the name followed by 1, 2, ...; an empty name gives
    // "Col1", then "Col2", ...
    String AddCol(const String& name);
    bool DeleteCol(int col);
    bool DeleteCol(const String& name);
    // Appends a missing cell to every column; the new row's index.
    int AddRow();
    // False for a row outside 0..RowCount-1 (no message).
    bool DeleteRow(int row);
    // Checks the column, then the row against RowCount; shows "Error in DataFrame: Column (col)
    // out of bounds" or "Error in DataFrame: Row (row) out of bounds" on failure.
    bool CheckColRow(int col, int row) const;
    // Null unless CheckColRow and the column's CheckRow pass.
    TCell* GetCell(int col, int row) const;
    void SetCell(int col, int row, const TCell* cell);
    // Stores the value unconverted; a bad column or row writes nothing.
    void SetCellValue(int col, int row, const Variant& value);
    void SetCellValue(const String& name, int row, const Variant& value);
    // A copy of the cell's value; Empty for bad coordinates.
    Variant GetCellValue(int col, int row) const;
    Variant GetCellValue(const String& name, int row) const;
    // Row 0 holds the names, row r + 1 the values of row r as text (MissingText when missing).
    void ShowInStringGrid(TStringGrid* grid) const;

    // A new column named by AddCol(newName) holding a op b (a copy of a, then the column
    // operation with b), when both exist and are numeric; else a text column of missing cells.
    // The column's name.
    String AddColProduct(const String& newName, const String& a, const String& b);
    String AddColQuotient(const String& newName, const String& a, const String& b);
    String AddColSum(const String& newName, const String& a, const String& b);
    String AddColDifference(const String& newName, const String& a, const String& b);

    // ---- Files. A decimalSeparator of ' ' keeps the one of FormatSettings; the separator is
    // only ever an argument, nothing process-wide changes.

    // Writes the frame as UTF-8 text with CR LF line ends: the names joined by TAB, then one
    // line per row of the cells' texts (MissingText when missing; numbers with the separator;
    // TAB, CR and LF inside a text become a blank). With append the lines go to the end of the
    // file (whole or not at all, AppendFileBytes), and the header only when the file was
    // missing or empty, decided under the append's lock; without append the file is replaced
    // atomically. False, with errno set,
    // when the file cannot be written. The bar is not used.
    bool SaveToFileAsTabText(const String& fileName, bool append, wchar_t decimalSeparator,
                             TProgressBar* bar = nullptr) const;
    // Writes the frame into the sheet "Tabelle1" of a new workbook saved as fileName: the
    // names in row 1, data row r in row r + 2, integers and doubles as numbers, everything else
    // as text, MissingText for a missing cell. The bar (when given) runs from 0 to
    // 2 * RowCount + 4; row is not used. True when the workbook was saved.
    bool SaveToFileAsExcel(const String& fileName, int& row, TProgressBar* bar) const;
    // Reads delimited text (UTF-8, UTF-16 with BOM or Windows-1252) as text columns of wide
    // texts: the first line holds the names (header) or is row 0 of the columns "Var0",
    // "Var1", ... A line that ends with the delimiter keeps its empty last field. A line whose
    // field count differs from the first line's shows "internal error: Can not read 'fileName'
    // in DataFrame - counts of columns differs in rows" and gives false; the rows read so far
    // stay. False, frame unchanged, when the file does not exist.
    bool LoadFromFileAsStrings(const String& fileName, bool header, wchar_t delimiter);
    // LoadFromFileAsStrings, then each column whose values are all integers becomes an integer
    // column, one whose values are all numbers (with the separator) a double column; an empty
    // text is no number. A column without values becomes an integer column.
    bool LoadFromFile(const String& fileName, bool header, wchar_t delimiter,
                      wchar_t decimalSeparator);
    // Appends the fields of text between delimiters; "a;b;" gives a and b, ";a;" the empty
    // text and a, the empty text nothing. Nothing when fields is null.
    static void SplitString(const String& text, wchar_t delimiter, TStringList* fields);
    // The first 1-based position p >= start holding c; 0 when there is none or start is out
    // of 1..length.
    static int IScan(wchar_t c, const String& text, int start);
    // Writes the frame as an ini file: [General] ColCount, RowCount; per column i [Col<i>]
    // Name, Type, then per row j [Col<i>Row<j>] IsMissing (1/0) and Value (empty when missing;
    // numbers with '.'; a text with blanks or quotes at its ends in double quotes). Other
    // sections of an existing file stay. False when the file cannot be written.
    bool SaveDataFrame(const String& fileName) const;
    // Reads what SaveDataFrame writes, replacing the frame (MissingText stays): names, types,
    // missing cells, integers and doubles in numeric columns, texts in the others. False, frame
    // unchanged, when the file does not exist or holds no frame.
    bool LoadDataFrame(const String& fileName);

    // ---- Join and reshape

    // The inner join with other on the key columns: the keys (text columns), then this frame's
    // other columns named name + "_1" and other's named name + "_2" with their types; one row
    // per pair of rows whose key values are the same (VarSameValue), in the order of this
    // frame's rows, then other's. Null when a key is missing in either frame. Both frames stay
    // unchanged.
    std::unique_ptr<TDataFrame> Merge(const TDataFrame* other, const TStringList* keys) const;
    std::unique_ptr<TDataFrame> Merge(const TDataFrame* other, const String& key) const;
    // Long to wide: the id columns (with their types), then per value column v and per distinct
    // text s of the split column (in order of first appearance) a text column v + "_" + s. One
    // row per distinct tuple of id values (their texts; missing apart from the empty text), in
    // order of first appearance, holding the ids and the texts of the values; missing values
    // and pairs that never occur stay missing. False, frame unchanged, when a list is empty or
    // a name names no column.
    bool Split(const TStringList* valueColumns, const String& splitColumn,
               const TStringList* idColumns);

    // Owned, in column order.
    std::vector<std::unique_ptr<TCol>> Columns;
    int RowCount = 0;
    // The text shown and written for a missing cell.
    String MissingText = L"NA";
    // When true, CheckCol reports bad column indexes.
    static inline bool lDebug = false;

private:
    String AddColOperation(const String& newName, const String& a, const String& b,
                           void (TCol::*operation)(const TCol*));
};
