/*
 * Keeps a table as a frame that owns its columns, which in turn own their cells, so copying a
 * frame or column creates new cells and shares none. Values written through a column are converted
 * to its type, whereas SetCellValue stores them as given. All arithmetic ends in one function that
 * combines two values; the scalar, column and pair forms differ in where the operands come from.
 * Rows must be added and deleted through the frame, because it alone keeps its row count and the
 * length of every column in step.
 */
#include "results/DataFrame.h"

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Grids.h"

// ---- TCell -----------------------------------------------------------------------------------

TCell::TCell(const TCell* other)
{
    Assign(other);
}

void TCell::Assign(const TCell* other)
{
    // A null source leaves the value alone, so a cell constructed from null is missing.
    if (other != nullptr)
        Value = other->Value;
}

// ---- TCol ------------------------------------------------------------------------------------

TCol::TCol(const TCol* other)
{
    Copy(other);
}

void TCol::Copy(const TCol* other)
{
    // The self test is essential: clearing the cells would destroy the source before it is read.
    if (other == nullptr || other == this)
        return;
    Cells.clear();
    Cells.reserve(other->Cells.size());
    for (const auto& cell : other->Cells)
        Cells.push_back(std::make_unique<TCell>(cell.get()));
    Type = other->Type;
    Info = other->Info;
}

int TCol::AddEmptyCell()
{
    Cells.push_back(std::make_unique<TCell>());
    return GetCount() - 1;
}

bool TCol::DeleteCell(int row)
{
    if (row < 0 || row >= GetCount())
        return false;
    // Destroys the cell and moves the later ones up by one row. Pointers to those stay valid,
    // since the vector moves only their owners; a pointer to the deleted cell does not.
    Cells.erase(Cells.begin() + row);
    return true;
}

TCell* TCol::GetCell(int row) const
{
    return CheckRow(row) ? Cells[static_cast<size_t>(row)].get() : nullptr;
}

bool TCol::CheckRow(int row) const
{
    if (row >= 0 && row < GetCount())
        return true;
    // Shown regardless of lDebug, which silences only the frame's CheckCol.
    ShowMessage(L"Error in column: Row (" + IntToStr(row) + L") in column '" + Name +
                L"' out of bounds");
    return false;
}

void TCol::WriteCell(int row, const Variant& value)
{
    if (!CheckRow(row))
        return;
    // Converted into a local first, so a failed conversion cannot damage the old value.
    Variant converted;
    if (VarAsType(value, Type, converted))
        Cells[static_cast<size_t>(row)]->Value = converted;
}

void TCol::SetCell(int row, const TCell* cell)
{
    if (!CheckRow(row))
        return;
    Variant converted = Variant::Null();
    // Null is assigned again so that the stored value does not depend on what a failed conversion
    // left behind.
    if (cell == nullptr || !VarAsType(cell->Value, Type, converted))
        converted = Variant::Null();
    Cells[static_cast<size_t>(row)]->Value = converted;
}

void TCol::SetType(int type)
{
    // The conversion works in place and can lose data: when a text column becomes integer, a text
    // such as "abc" turns missing, and changing the type back does not restore it.
    Type = type;
    for (auto& cell : Cells)
    {
        if (cell->IsMissing())
            continue;
        Variant converted;
        if (VarAsType(cell->Value, type, converted))
            cell->Value = converted;
        else
            cell->ValueSetMissing();
    }
}

// The results go into the cells without conversion to the column's type, and neither ApplyScalar
// nor ApplyColumn changes Type.
Variant TCol::Combine(TOp op, const Variant& a, const Variant& b)
{
    switch (op)
    {
    case TOp::Multiply:
        return VarMultiply(a, b);
    case TOp::Divide:
        return VarDivide(a, b);
    case TOp::Sum:
        return VarAdd(a, b);
    case TOp::Subtract:
        return VarSubtract(a, b);
    }
    return Variant::Null();
}

void TCol::ApplyScalar(TOp op, double d)
{
    if (!IsTypeNumeric() || Cells.empty())
        return;
    // Handled before the reciprocal is formed, which would be infinite for 0.
    if (op == TOp::Divide && d == 0.0)
    {
        for (auto& cell : Cells)
            cell->ValueSetMissing();
        return;
    }
    if (op == TOp::Divide)
    {
        // By the reciprocal, so an integer column keeps the multiplication's result types.
        op = TOp::Multiply;
        // Dividing by 4 multiplies by 0.25, so a cell of 10 becomes 2.5.
        d = 1.0 / d;
    }
    const Variant operand(d);
    for (auto& cell : Cells)
        if (!cell->IsMissing())
            cell->Value = Combine(op, cell->Value, operand);
}

void TCol::ApplyColumn(TOp op, const TCol* other)
{
    // Columns of different lengths are left unchanged rather than combined up to the shorter one.
    // A column may be its own operand: each row is read before it is written, so multiplying it by
    // itself squares the values.
    if (other == nullptr || !IsTypeNumeric() || !other->IsTypeNumeric() || Cells.empty() ||
        other->GetCount() != GetCount())
        return;
    // Division gives a double and Null where the other value is 0, as VarDivide does.
    for (size_t row = 0; row < Cells.size(); ++row)
        Cells[row]->Value = Combine(op, Cells[row]->Value, other->Cells[row]->Value);
}

void TCol::ApplyPair(TOp op, const TCol* a, const TCol* b)
{
    if (a == nullptr || b == nullptr || !a->IsTypeNumeric() || !b->IsTypeNumeric())
        return;
    // The types are checked before the copy, so an unsuitable pair leaves this column untouched.
    // Different lengths are noticed only afterwards, by ApplyColumn, and leave a plain copy of a.
    // b must not be this column, because the copy replaces its cells before they serve as operand.
    Copy(a);
    ApplyColumn(op, b);
}

// The public operations only choose the operator; the argument list decides between ApplyScalar,
// ApplyColumn and ApplyPair.
void TCol::Multiply(double d)
{
    ApplyScalar(TOp::Multiply, d);
}
void TCol::Divide(double d)
{
    ApplyScalar(TOp::Divide, d);
}
void TCol::Sum(double d)
{
    ApplyScalar(TOp::Sum, d);
}
void TCol::Subtract(double d)
{
    ApplyScalar(TOp::Subtract, d);
}
void TCol::Multiply(const TCol* other)
{
    ApplyColumn(TOp::Multiply, other);
}
void TCol::Divide(const TCol* other)
{
    ApplyColumn(TOp::Divide, other);
}
void TCol::Sum(const TCol* other)
{
    ApplyColumn(TOp::Sum, other);
}
void TCol::Subtract(const TCol* other)
{
    ApplyColumn(TOp::Subtract, other);
}
void TCol::Multiply(const TCol* a, const TCol* b)
{
    ApplyPair(TOp::Multiply, a, b);
}
void TCol::Divide(const TCol* a, const TCol* b)
{
    ApplyPair(TOp::Divide, a, b);
}
void TCol::Sum(const TCol* a, const TCol* b)
{
    ApplyPair(TOp::Sum, a, b);
}
void TCol::Subtract(const TCol* a, const TCol* b)
{
    ApplyPair(TOp::Subtract, a, b);
}

// ---- TDataFrame ------------------------------------------------------------------------------

TDataFrame::TDataFrame(const TDataFrame* other)
{
    Assign(other);
}

void TDataFrame::Assign(const TDataFrame* other)
{
    if (other == nullptr || other == this)
        return;
    Columns.clear();
    Columns.reserve(other->Columns.size());
    for (const auto& column : other->Columns)
    {
        Columns.push_back(std::make_unique<TCol>(column.get()));
        // The column's copy constructor leaves the name empty, so it is set here.
        Columns.back()->Name = column->Name;
    }
    RowCount = other->RowCount;
    MissingText = other->MissingText;
}

void TDataFrame::Clear()
{
    Columns.clear();
    RowCount = 0;
}

TCol* TDataFrame::GetCol(int col) const
{
    return CheckCol(col) ? Columns[static_cast<size_t>(col)].get() : nullptr;
}

bool TDataFrame::CheckCol(int col) const
{
    if (col >= 0 && col < GetColCount())
        return true;
    if (lDebug)
        ShowMessage(L"Error in DataFrame: Column (" + IntToStr(col) + L") out of bounds");
    return false;
}

TCol* TDataFrame::GetColByName(const String& name) const
{
    // An unknown name arrives at GetCol as -1 and gives null, with a message only while lDebug is
    // true.
    return GetCol(GetColNumberByName(name));
}

int TDataFrame::GetColNumberByName(const String& name) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i]->Name == name)
            return static_cast<int>(i);
    return -1;
}

String TDataFrame::AddCol(const String& name)
{
    const String base = name.empty() ? String(L"Col") : name;
    String candidate = name.empty() ? String(L"Col1") : name;
    // The number for the next attempt. If "Area" is taken, "Area1" and then "Area2" are tried; an
    // empty name has already used "Col1" as its first candidate and goes on with "Col2".
    int next = name.empty() ? 2 : 1;
    while (GetColNumberByName(candidate) >= 0)
        candidate = base + IntToStr(next++);
    auto column = std::make_unique<TCol>();
    column->Name = candidate;
    // Fills the column up to the current row count, so that it has a cell for every existing row.
    for (int row = 0; row < RowCount; ++row)
        column->AddEmptyCell();
    Columns.push_back(std::move(column));
    return candidate;
}

bool TDataFrame::DeleteCol(int col)
{
    if (!CheckCol(col))
        return false;
    // Frees the column with its cells; pointers obtained from GetCol or GetCell for it are invalid
    // afterwards, and later columns move down by one index.
    Columns.erase(Columns.begin() + col);
    return true;
}

bool TDataFrame::DeleteCol(const String& name)
{
    return DeleteCol(GetColNumberByName(name));
}

int TDataFrame::AddRow()
{
    // Rows are counted even without columns; a column added later gets its missing cells for them
    // from AddCol.
    ++RowCount;
    for (auto& column : Columns)
        column->AddEmptyCell();
    return RowCount - 1;
}

bool TDataFrame::DeleteRow(int row)
{
    if (row < 0 || row >= RowCount)
        return false;
    // The row was checked above and all columns have equal length, so the results need no test.
    for (auto& column : Columns)
        column->DeleteCell(row);
    --RowCount;
    return true;
}

bool TDataFrame::CheckColRow(int col, int row) const
{
    if (col < 0 || col >= GetColCount())
    {
        ShowMessage(L"Error in DataFrame: Column (" + IntToStr(col) + L") out of bounds");
        return false;
    }
    if (row < 0 || row >= RowCount)
    {
        ShowMessage(L"Error in DataFrame: Row (" + IntToStr(row) + L") out of bounds");
        return false;
    }
    return true;
}

TCell* TDataFrame::GetCell(int col, int row) const
{
    if (!CheckColRow(col, row))
        return nullptr;
    // The column checks the row once more, against its own number of cells rather than the frame's
    // RowCount.
    return Columns[static_cast<size_t>(col)]->GetCell(row);
}

void TDataFrame::SetCell(int col, int row, const TCell* cell)
{
    if (CheckColRow(col, row))
        Columns[static_cast<size_t>(col)]->SetCell(row, cell);
}

void TDataFrame::SetCellValue(int col, int row, const Variant& value)
{
    // Stops a bad column before GetCell, whose check would show a message even with lDebug off. A
    // bad row is still reported there.
    if (GetCol(col) == nullptr)
        return;
    if (TCell* cell = GetCell(col, row))
        cell->Value = value;
}

void TDataFrame::SetCellValue(const String& name, int row, const Variant& value)
{
    // Keeps the index -1 of an unknown name from being passed on.
    if (GetColByName(name) != nullptr)
        SetCellValue(GetColNumberByName(name), row, value);
}

Variant TDataFrame::GetCellValue(int col, int row) const
{
    const TCell* cell = GetCell(col, row);
    // Bad coordinates give an Empty variant, distinct from the Null that a missing cell returns.
    return cell != nullptr ? cell->Value : Variant();
}

Variant TDataFrame::GetCellValue(const String& name, int row) const
{
    if (GetColByName(name) == nullptr)
        return Variant();
    return GetCellValue(GetColNumberByName(name), row);
}

void TDataFrame::ShowInStringGrid(TStringGrid* grid) const
{
    if (grid == nullptr)
        return;
    if (Columns.empty())
    {
        grid->SetRowCount(0);
        grid->SetColCount(0);
        grid->SetCells(0, 0, String());
        return;
    }
    // One row more than the data for the names: three data rows need four grid rows.
    grid->SetRowCount(RowCount + 1);
    grid->SetColCount(GetColCount());
    grid->SetFixedCols(0);
    // The name row is fixed only when at least one data row follows it.
    if (grid->RowCount() >= 2)
        grid->SetFixedRows(1);
    for (int c = 0; c < GetColCount(); ++c)
    {
        const TCol& column = *Columns[static_cast<size_t>(c)];
        grid->SetCells(c, 0, column.Name);
        for (int r = 0; r < RowCount; ++r)
        {
            // Indexed without a check, relying on every column holding RowCount cells.
            const TCell& cell = *column.Cells[static_cast<size_t>(r)];
            grid->SetCells(c, r + 1, cell.IsMissing() ? MissingText : VarToStr(cell.Value));
        }
    }
}

String TDataFrame::AddColOperation(const String& newName, const String& a, const String& b,
                                   void (TCol::*operation)(const TCol*))
{
    // The column is added even if the operation turns out to be impossible. Since AddCol appends
    // it, it is the last one, and the name returned may differ from newName.
    const String name = AddCol(newName);
    TCol* result = Columns.back().get();
    const TCol* left = GetColByName(a);
    const TCol* right = GetColByName(b);
    // A new column is of text type, so if a or b happens to name it, this test fails and its cells
    // stay missing.
    if (left != nullptr && right != nullptr && left->IsTypeNumeric() && right->IsTypeNumeric())
    {
        // The copy brings the type and values of a but keeps the new name. The operation then
        // works on the copy, so the column a itself does not change.
        result->Copy(left);
        (result->*operation)(right);
    }
    return name;
}

String TDataFrame::AddColProduct(const String& newName, const String& a, const String& b)
{
    // The cast selects the overload that takes a single column and works in place, among the three
    // named Multiply.
    return AddColOperation(newName, a, b,
                           static_cast<void (TCol::*)(const TCol*)>(&TCol::Multiply));
}

String TDataFrame::AddColQuotient(const String& newName, const String& a, const String& b)
{
    return AddColOperation(newName, a, b, static_cast<void (TCol::*)(const TCol*)>(&TCol::Divide));
}

String TDataFrame::AddColSum(const String& newName, const String& a, const String& b)
{
    return AddColOperation(newName, a, b, static_cast<void (TCol::*)(const TCol*)>(&TCol::Sum));
}

String TDataFrame::AddColDifference(const String& newName, const String& a, const String& b)
{
    // The copy of a is the left operand, so the order of the names matters, as it does for the
    // quotient: 5 in a and 8 in b give -3.
    return AddColOperation(newName, a, b,
                           static_cast<void (TCol::*)(const TCol*)>(&TCol::Subtract));
}
