// Grids: geometry of columns and rows, selection, painting through the canvas bitmap, string
// cells and the value-list editor.
// Geometry: fixed columns/rows come first, then the scrolled ones from LeftCol/TopRow; every
// cell is followed by a grid line of GridLineWidth pixels. Cost: O(visible cells) per paint;
// the scroll range is worked out again, in O(rows + columns), after each change of the sizes.

#include "platform/ui/Grids.h"

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/UIServices.h"

#include <algorithm>

namespace
{
// Lays out, scrolls, selects and paints a grid of cells, and builds the string grid and the
// key=value editor on top of it. Setters that alter counts, sizes, line width or scroll bar style
// end in Resized, and a bounds change goes straight to UpdateScrollRange; both settle which bars
// show and then clamp the scroll position in SetTopLeft. Keys and clicks go through MoveTo, which
// asks SelectCell before the current cell changes and then scrolls it into view. Paint derives
// each cell's rectangle from the same size vectors and hands it to the virtual DrawCell. In the
// editor the string list is the data, and its OnChange resizes the grid.
[[noreturn]] void OutsideGrid(int col, int row)
{
    throw EInvalidOperation(L"Grid index out of range (" + IntToStr(col) + L", " + IntToStr(row) +
                            L")");
}

// Sizes of the columns (rows) along one direction: each one is followed by its grid line. A
// cell shows whole when the cell itself fits; its grid line may be cut off.
int Extent(const std::vector<int>& sizes, int from, int to, int line)
{
    int extent = 0;
    for (int i = from; i < to; ++i)
        extent += sizes[static_cast<size_t>(i)] + line;
    return extent;
}

// The first of the scrolled cells (from fixed on) such that first..last show whole in room;
// last when even it alone does not.
int FirstToShow(const std::vector<int>& sizes, int fixed, int last, int line, int room)
{
    // With rows of 24, a line of 1, last = 4, fixed = 1 and room = 95, used grows 24, 49, 74; the
    // next step would need 99, so the result is 2. The line after the last cell is not counted.
    int first = last;
    int used = sizes[static_cast<size_t>(last)];
    while (first > fixed && used + sizes[static_cast<size_t>(first - 1)] + line <= room)
        used += sizes[static_cast<size_t>(--first)] + line;
    return std::max(first, fixed);
}

// How many cells from first on show whole in room.
int CountFitting(const std::vector<int>& sizes, int first, int line, int room)
{
    int count = 0;
    for (int used = 0; first + count < static_cast<int>(sizes.size()); ++count)
    {
        // The size is tested without its grid line, which is added only once the cell has fitted.
        // Cells of 24 in a room of 95 end at 24, 49 and 74; the fourth would end at 99, so the
        // count is 3.
        const int size = sizes[static_cast<size_t>(first + count)];
        if (used + size > room)
            break;
        used += size + line;
    }
    return count;
}
} // namespace

TCustomGrid::TCustomGrid(TComponent* AOwner)
    : TCustomControl(AOwner), colWidths_(5, 64), rowHeights_(5, 24),
      bitmap_(std::make_unique<TBitmap>())
{
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
}

TCustomGrid::~TCustomGrid() = default;

// Dropping columns also pulls the fixed count, current column and left column back into range.
// Going from 5 columns to 2 with column 4 current leaves column 1 current, without asking
// SelectCell.
void TCustomGrid::SetColCount(int value)
{
    value = std::max(1, value);
    const int old = ColCount();
    if (value == old)
        return;
    colWidths_.resize(static_cast<size_t>(value), defaultColWidth_);
    // The fixed count must shrink before the clamps below: std::clamp needs its lower bound not
    // above the upper one. With value = 1 it becomes 0, and a later growth does not bring it back.
    fixedCols_ = std::min(fixedCols_, value - 1);
    // Descendants adjust their cell storage here, when ColCount() already gives the new count but
    // before Resized announces the change.
    SizeChanged(old, RowCount());
    col_ = std::clamp(col_, fixedCols_, value - 1);
    leftCol_ = std::clamp(leftCol_, fixedCols_, value - 1);
    Resized();
}

void TCustomGrid::SetRowCount(int value)
{
    value = std::max(1, value);
    const int old = RowCount();
    if (value == old)
        return;
    rowHeights_.resize(static_cast<size_t>(value), defaultRowHeight_);
    fixedRows_ = std::min(fixedRows_, value - 1);
    // Runs after rowHeights_ has its new length, since an override reads RowCount() for the new
    // size and gets only the old one as an argument.
    SizeChanged(ColCount(), old);
    row_ = std::clamp(row_, fixedRows_, value - 1);
    topRow_ = std::clamp(topRow_, fixedRows_, value - 1);
    Resized();
}

void TCustomGrid::SetFixedCols(int value)
{
    if (value < 0 || value >= ColCount())
        throw EInvalidOperation(L"Fixed column count must be less than column count");
    // The range check has left at least one scrollable column, so value is a valid index for the
    // current and left columns too.
    fixedCols_ = value;
    // The first scrollable column becomes current and leftmost, as on the platform.
    col_ = value;
    leftCol_ = value;
    Resized();
}

void TCustomGrid::SetFixedRows(int value)
{
    if (value < 0 || value >= RowCount())
        throw EInvalidOperation(L"Fixed row count must be less than row count");
    fixedRows_ = value;
    row_ = value;
    topRow_ = value;
    Resized();
}

// Overwrites widths set one by one through SetColWidths, not just those of columns added later. A
// negative value counts as 0.
void TCustomGrid::SetDefaultColWidth(int value)
{
    defaultColWidth_ = std::max(0, value);
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    Resized();
}

void TCustomGrid::SetDefaultRowHeight(int value)
{
    defaultRowHeight_ = std::max(0, value);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
    Resized();
}

int TCustomGrid::ColWidths(int index) const
{
    return index >= 0 && index < ColCount() ? colWidths_[static_cast<size_t>(index)] : 0;
}

int TCustomGrid::RowHeights(int index) const
{
    return index >= 0 && index < RowCount() ? rowHeights_[static_cast<size_t>(index)] : 0;
}

// Unlike the getter, which answers 0 for a bad index, the setter throws. A width of 0 hides the
// column's content, but its grid line still takes up room.
void TCustomGrid::SetColWidths(int index, int value)
{
    if (index < 0 || index >= ColCount())
        OutsideGrid(index, 0);
    colWidths_[static_cast<size_t>(index)] = std::max(0, value);
    Resized();
}

void TCustomGrid::SetRowHeights(int index, int value)
{
    if (index < 0 || index >= RowCount())
        OutsideGrid(0, index);
    rowHeights_[static_cast<size_t>(index)] = std::max(0, value);
    Resized();
}

void TCustomGrid::SetGridLineWidth(int value)
{
    gridLineWidth_ = std::max(0, value);
    Resized();
}

void TCustomGrid::SetOptions(TGridOptions value)
{
    options_ = value;
    Changed(L"Options");
}

void TCustomGrid::SetFixedColor(TColor value)
{
    fixedColor_ = value;
    Invalidate();
}

// The result is derived from the current cell and is not stored. With goRowSelect it spans the
// scrollable columns of the current row, leaving the fixed ones out; otherwise it is a single
// cell, even when goRangeSelect is set.
TGridRect TCustomGrid::Selection() const
{
    if (options_ & goRowSelect)
        return {fixedCols_, row_, ColCount() - 1, row_};
    return {col_, row_, col_, row_};
}

void TCustomGrid::SetTopRow(int value)
{
    SetTopLeft(leftCol_, value);
}

void TCustomGrid::SetLeftCol(int value)
{
    SetTopLeft(value, topRow_);
}

// The one place where a scroll position changes after construction, apart from the count and
// fixed-count setters. The clamp bounds are in order because FirstToShow does not return less than
// the fixed count.
void TCustomGrid::SetTopLeft(int leftCol, int topRow)
{
    leftCol = std::clamp(leftCol, fixedCols_, MaxLeftCol());
    topRow = std::clamp(topRow, fixedRows_, MaxTopRow());
    // An unchanged position raises no event, so the many calls made from UpdateScrollRange and
    // MoveTo stay silent unless the grid really scrolls.
    if (leftCol == leftCol_ && topRow == topRow_)
        return;
    leftCol_ = leftCol;
    topRow_ = topRow;
    Changed(L"TopLeft");
    FireEvent(OnTopLeftChanged, this);
}

// Fixed rows are counted with their grid lines: a client height of 120 and one fixed row of 24
// leave 120 - 25 = 95. The result can be negative when the fixed rows alone are taller than the
// client area.
int TCustomGrid::ScrolledRowsRoom() const
{
    return ClientHeight() - Extent(rowHeights_, 0, fixedRows_, gridLineWidth_);
}

int TCustomGrid::ScrolledColsRoom() const
{
    return ClientWidth() - Extent(colWidths_, 0, fixedCols_, gridLineWidth_);
}

// Works back from the last row, so the answer depends on the heights at the end of the grid. If
// the last row does not fit, it is itself the limit.
int TCustomGrid::MaxTopRow() const
{
    return FirstToShow(rowHeights_, fixedRows_, RowCount() - 1, gridLineWidth_, ScrolledRowsRoom());
}

int TCustomGrid::MaxLeftCol() const
{
    return FirstToShow(colWidths_, fixedCols_, ColCount() - 1, gridLineWidth_, ScrolledColsRoom());
}

int TCustomGrid::VisibleRowCount() const
{
    return CountFitting(rowHeights_, topRow_, gridLineWidth_, ScrolledRowsRoom());
}

int TCustomGrid::VisibleColCount() const
{
    return CountFitting(colWidths_, leftCol_, gridLineWidth_, ScrolledColsRoom());
}

void TCustomGrid::SetScrollBars(TScrollStyle value)
{
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    Resized();
}

TRect TCustomGrid::ClientInsets() const
{
    // The vertical bar takes its thickness from the right side and the horizontal one from the
    // bottom. The flags come from UpdateScrollRange, so they must be up to date before the client
    // size is used.
    const int extent = ScreenService().ScrollBarExtent();
    return TRect(0, 0, vertBarShown_ ? extent : 0, horzBarShown_ ? extent : 0);
}

void TCustomGrid::BoundsChanged(int oldClientWidth, int oldClientHeight)
{
    TCustomControl::BoundsChanged(oldClientWidth, oldClientHeight);
    UpdateScrollRange();
}

void TCustomGrid::Resized()
{
    UpdateScrollRange();
    Changed(L"Size");
}

// Compares against the full Width() and Height(), not the client size, because the client size
// already depends on the flags being decided here.
void TCustomGrid::UpdateScrollRange()
{
    const int extent = ScreenService().ScrollBarExtent();
    const bool vertical = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    const bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    // The line after the last cell may be cut off, so it is taken away again: five rows of 24 need
    // 5 * 25 - 1 = 124 pixels.
    const int rows = Extent(rowHeights_, 0, RowCount(), gridLineWidth_) - gridLineWidth_;
    const int cols = Extent(colWidths_, 0, ColCount(), gridLineWidth_) - gridLineWidth_;
    // One bar takes room from the other direction, which may then need its bar too.
    const bool vert = vertical && rows > Height();
    // With a bar thickness of 16, a size of 320 by 130 and content of 324 by 124, the rows fit at
    // first but the columns do not. The horizontal bar then leaves 114 pixels, so the next line
    // turns the vertical bar on as well.
    horzBarShown_ = horizontal && cols > Width() - (vert ? extent : 0);
    vertBarShown_ = vertical && rows > Height() - (horzBarShown_ ? extent : 0);
    // Comes last because its limits are computed from the client area, which the new flags have
    // just changed. Passing the present position clamps it into the new range.
    SetTopLeft(leftCol_, topRow_);
}

int TCustomGrid::ColumnLeft(int ACol) const
{
    // -1 for a scrolled-out column.
    if (ACol >= fixedCols_ && ACol < leftCol_)
        return -1;
    // For a fixed column the second sum is empty, as it starts beyond ACol. With one fixed column,
    // widths of 64, a line of 1 and leftCol_ = 3, column 4 starts at 65 + 65 = 130.
    return Extent(colWidths_, 0, std::min(fixedCols_, ACol), gridLineWidth_) +
           Extent(colWidths_, std::max(leftCol_, fixedCols_), ACol, gridLineWidth_);
}

int TCustomGrid::RowTop(int ARow) const
{
    // Rows hidden between the fixed ones and topRow_ have no position; the callers test for a
    // negative value before using it.
    if (ARow >= fixedRows_ && ARow < topRow_)
        return -1;
    return Extent(rowHeights_, 0, std::min(fixedRows_, ARow), gridLineWidth_) +
           Extent(rowHeights_, std::max(topRow_, fixedRows_), ARow, gridLineWidth_);
}

TRect TCustomGrid::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
        return TRect();
    const int x = ColumnLeft(ACol);
    const int y = RowTop(ARow);
    // Only the top left corner is tested, so a cell cut off at the right or bottom edge still gets
    // its full rectangle, reaching past the client area.
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight())
        return TRect();
    return TRect(x, y, x + colWidths_[static_cast<size_t>(ACol)],
                 y + rowHeights_[static_cast<size_t>(ARow)]);
}

bool TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const
{
    ACol = -1;
    ARow = -1;
    for (int c = 0; c < ColCount() && ACol < 0; ++c)
    {
        const int x = ColumnLeft(c);
        // The grid line belongs to the cell before it, unlike in CellRect. With a first column of
        // 64 and a line of 1, X = 64 still hits column 0 and X = 65 the next one on show.
        if (x >= 0 && X >= x && X < x + colWidths_[static_cast<size_t>(c)] + gridLineWidth_)
            ACol = c;
    }
    for (int r = 0; r < RowCount() && ARow < 0; ++r)
    {
        const int y = RowTop(r);
        if (y >= 0 && Y >= y && Y < y + rowHeights_[static_cast<size_t>(r)] + gridLineWidth_)
            ARow = r;
    }
    if (ACol < 0 || ARow < 0)
    {
        // A point that hits a column but no row, or the reverse, must not leave one valid index
        // behind.
        ACol = ARow = -1;
        return false;
    }
    return true;
}

// The whole grid is repainted whichever cell is named.
void TCustomGrid::InvalidateCell(int /*ACol*/, int /*ARow*/)
{
    Invalidate();
}

// The bitmap is brought to the client size on demand, so drawing code gets a canvas that matches
// even after a resize or a change of scroll bars. DrawCell calls it again for each cell, and an
// equal size leaves the bitmap as it is.
TCanvas* TCustomGrid::Canvas()
{
    if (bitmap_->Width() != ClientWidth() || bitmap_->Height() != ClientHeight())
        bitmap_->SetSize(ClientWidth(), ClientHeight());
    return bitmap_->Canvas();
}

void TCustomGrid::Paint()
{
    TCanvas* canvas = Canvas();
    canvas->ClearClipRect();
    // Cells draw with the grid's font, as on the platform.
    canvas->Font.Assign(EffectiveFont());
    canvas->Brush.Color = Color();
    // The gaps between cells are not drawn anywhere else here, so the grid lines appear in this
    // background colour.
    canvas->FillRect(ClientRect());
    const TGridRect sel = Selection();
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
        {
            const TRect rect = CellRect(c, r);
            // Scrolled-out cells and those of zero width or height are skipped, so DrawCell and
            // OnDrawCell do not run for them.
            if (rect.Width() <= 0 || rect.Height() <= 0)
                continue;
            TGridDrawState state = 0;
            // A fixed cell is not marked selected, whereas gdFocused below depends on position
            // alone. Under goRowSelect the whole row gets gdSelected but just the current cell
            // gets gdFocused as well.
            if (c < fixedCols_ || r < fixedRows_)
                state |= gdFixed;
            else if (c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom)
                state |= gdSelected;
            if (c == col_ && r == row_)
                state |= gdFocused;
            // What a cell draws stays in the cell, however long its text.
            canvas->SetClipRect(rect);
            DrawCell(c, r, rect, state);
        }
    canvas->ClearClipRect();
}

void TCustomGrid::DrawCell(int /*ACol*/, int /*ARow*/, const TRect& rect, TGridDrawState state)
{
    // Without default drawing the cell keeps the background that Paint filled in, and the rest is
    // up to overrides and OnDrawCell.
    if (!defaultDrawing_)
        return;
    TCanvas* canvas = Canvas();
    canvas->Brush.Color = (state & gdFixed)      ? fixedColor_
                          : (state & gdSelected) ? clHighlight
                                                 : Color();
    canvas->FillRect(rect);
}

bool TCustomGrid::SelectCell(int ACol, int ARow)
{
    // Starts as true so that a move is allowed unless the handler sets it to false.
    bool canSelect = true;
    FireEventArgs(OnSelectCell, this, ACol, ARow, canSelect);
    return canSelect;
}

bool TCustomGrid::MoveTo(int ACol, int ARow)
{
    // Clamping comes before the question, so OnSelectCell sees the cell that would really become
    // current; a Page Down beyond the end asks about the last row.
    ACol = std::clamp(ACol, fixedCols_, ColCount() - 1);
    ARow = std::clamp(ARow, fixedRows_, RowCount() - 1);
    if (ACol != col_ || ARow != row_)
    {
        // A refusal ends the move before anything changes, the scroll position included.
        if (!SelectCell(ACol, ARow))
            return false;
        col_ = ACol;
        row_ = ARow;
        Changed(L"Selection");
        Invalidate();
    }
    // Runs even when the cell is already current, which brings it back into view after the user
    // has scrolled away.
    ScrollInView(col_, row_);
    return true;
}

void TCustomGrid::ScrollInView(int ACol, int ARow)
{
    // Scrolled just far enough that the cell shows whole (or, too big for that, at the start).
    const int left = std::clamp(
        leftCol_, FirstToShow(colWidths_, fixedCols_, ACol, gridLineWidth_, ScrolledColsRoom()),
        ACol);
    // With a room of 95, rows of 24 and topRow_ = 1, going to row 4 gives the bounds 2 and 4, so
    // the top becomes 2. Going to row 1 from topRow_ = 3 gives an upper bound of 1, so the top
    // becomes 1.
    const int top = std::clamp(
        topRow_, FirstToShow(rowHeights_, fixedRows_, ARow, gridLineWidth_, ScrolledRowsRoom()),
        ARow);
    SetTopLeft(left, top);
}

void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    // The base class goes first and gets Key by reference; if it sets Key to 0, the switch falls
    // to default and the grid does nothing.
    TCustomControl::KeyDown(Key, Shift);
    const bool rowSelect = (options_ & goRowSelect) != 0;
    const bool toEndRow = rowSelect || (Shift & ssCtrl) != 0;
    // No row may show whole when the top one is taller than the room; the minimum of 1 keeps the
    // page keys moving.
    const int page = std::max(1, VisibleRowCount());
    switch (Key)
    {
    case VK_UP:
    case VK_DOWN:
        MoveTo(col_, row_ + (Key == VK_UP ? -1 : 1));
        break;
    case VK_PRIOR:
    case VK_NEXT:
        MoveTo(col_, row_ + (Key == VK_PRIOR ? -page : page));
        break;
    case VK_HOME:
        toEndRow ? MoveTo(col_, fixedRows_) : MoveTo(fixedCols_, row_);
        break;
    case VK_END:
        toEndRow ? MoveTo(col_, RowCount() - 1) : MoveTo(ColCount() - 1, row_);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // With whole rows selected, a move sideways would not change what is selected, so these
        // keys scroll instead; SetLeftCol clamps at both ends.
        if (rowSelect)
            SetLeftCol(leftCol_ + (Key == VK_LEFT ? -1 : 1));
        else
            MoveTo(col_ + (Key == VK_LEFT ? -1 : 1), row_);
        break;
    default:
        return;
    }
    // A key the grid used goes no further.
    Key = 0;
}

void TCustomGrid::ClickCell(int ACol, int ARow)
{
    // Without this test MoveTo would clamp a click on a fixed cell to a neighbouring scrollable
    // one. It also rejects the -1, -1 that MouseToCell gives for a miss.
    if (ACol < fixedCols_ || ARow < fixedRows_ || ACol >= ColCount() || ARow >= RowCount())
        return;
    // A click on the cell that is already current still fires Click, since MoveTo returns true
    // without asking OnSelectCell.
    if (MoveTo(ACol, ARow))
        Click();
}

void TCustomDrawGrid::DrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state)
{
    TCustomGrid::DrawCell(ACol, ARow, rect, state);
    if (DefaultDrawing())
    {
        const String text = CellText(ACol, ARow);
        if (!text.empty())
        {
            // A clear brush lets the text be written without covering the fill beneath it; the
            // solid style is put back for the handler and the next cell's FillRect.
            Canvas()->Brush.Style = bsClear;
            Canvas()->TextOut(rect.Left + 2, rect.Top + 2, text);
            Canvas()->Brush.Style = bsSolid;
        }
    }
    // Fires last, so a handler draws over the default fill and text, and it fires with
    // DefaultDrawing off too.
    FireEventArgs(OnDrawCell, this, ACol, ARow, rect, state);
}

namespace
{
// The accessors are bound through C, the class that publishes them. SetFixedCols and SetFixedRows
// throw unless the value is below the current count, so the counts have to be applied before them.
template <class C> std::vector<TPropInfo> GridProps()
{
    return {PublishedProp<C>(L"ColCount", &C::ColCount, &C::SetColCount),
            PublishedProp<C>(L"RowCount", &C::RowCount, &C::SetRowCount),
            PublishedProp<C>(L"FixedCols", &C::FixedCols, &C::SetFixedCols),
            PublishedProp<C>(L"FixedRows", &C::FixedRows, &C::SetFixedRows),
            PublishedProp<C>(L"DefaultColWidth", &C::DefaultColWidth, &C::SetDefaultColWidth),
            PublishedProp<C>(L"DefaultRowHeight", &C::DefaultRowHeight, &C::SetDefaultRowHeight),
            PublishedProp<C>(L"GridLineWidth", &C::GridLineWidth, &C::SetGridLineWidth),
            PublishedProp<C>(L"Options", &C::Options, &C::SetOptions),
            PublishedProp<C>(L"DefaultDrawing", &C::DefaultDrawing, &C::SetDefaultDrawing),
            PublishedProp<C>(L"FixedColor", &C::FixedColor, &C::SetFixedColor),
            PublishedProp<C>(L"ScrollBars", &C::ScrollBars, &C::SetScrollBars)};
}
} // namespace

const TPropertyTable& TDrawGrid::ClassProperties()
{
    // Built once, on the first call, and linked to the parent class's table.
    static const TPropertyTable table(&TWinControl::ClassProperties(), GridProps<TDrawGrid>());
    return table;
}

// ---- TStringGrid -----------------------------------------------------------------------------

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner)
{
    // The base constructor fills its size vectors directly, and a virtual call made there would
    // not reach this class. This call gives cells_ its first size, 5 by 5.
    SizeChanged(ColCount(), RowCount());
}

TStringGrid::~TStringGrid() = default;

const TPropertyTable& TStringGrid::ClassProperties()
{
    static const TPropertyTable table(&TDrawGrid::ClassProperties(), {});
    return table;
}

// Cells inside both the old and the new size keep their content. Those cut off lose their text and
// their object pointer, but the object itself is not deleted.
void TStringGrid::SizeChanged(int /*oldColCount*/, int /*oldRowCount*/)
{
    cells_.resize(static_cast<size_t>(ColCount()));
    for (auto& column : cells_)
        column.resize(static_cast<size_t>(RowCount()));
}

String TStringGrid::Cells(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
        return String();
    return cells_[static_cast<size_t>(ACol)][static_cast<size_t>(ARow)].Text;
}

void TStringGrid::SetCells(int ACol, int ARow, const String& value)
{
    // Reading outside the grid gives an empty string, but writing there throws, so a lost text
    // does not go unnoticed.
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
        OutsideGrid(ACol, ARow);
    cells_[static_cast<size_t>(ACol)][static_cast<size_t>(ARow)].Text = value;
    Invalidate();
}

TObject* TStringGrid::Objects(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
        return nullptr;
    return cells_[static_cast<size_t>(ACol)][static_cast<size_t>(ARow)].Object;
}

// The pointer is only stored: the grid neither frees the object nor learns of its destruction. The
// built-in drawing does not use it, so no repaint is asked for.
void TStringGrid::SetObjects(int ACol, int ARow, TObject* value)
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
        OutsideGrid(ACol, ARow);
    cells_[static_cast<size_t>(ACol)][static_cast<size_t>(ARow)].Object = value;
}

// ---- TValueListEditor ------------------------------------------------------------------------

TValueListEditor::TValueListEditor(TComponent* AOwner)
    : TCustomDrawGrid(AOwner), strings_(std::make_unique<TStringList>()),
      titleCaptions_(std::make_unique<TStringList>())
{
    titleCaptions_->Add(L"Key");
    titleCaptions_->Add(L"Value");
    // Hooked up after the two captions are added, so filling them in does not call back into the
    // editor under construction.
    titleCaptions_->OnChange = [this](TObject*) { Invalidate(); };
    strings_->OnChange = [this](TObject*) { StringsChanged(); };
    SetColCount(2);
    // Both columns can then be selected, while the one fixed row inherited from the base stays as
    // the title row.
    SetFixedCols(0);
    SetDefaultColWidth(150);
    StringsChanged();
}

TValueListEditor::~TValueListEditor()
{
    // Both handlers capture this. They are dropped before the lists are destroyed, so no late
    // change can call into an editor that is being torn down.
    strings_->OnChange = nullptr;
    titleCaptions_->OnChange = nullptr;
}

const TPropertyTable& TValueListEditor::ClassProperties()
{
    using C = TValueListEditor;
    // Chained to the TWinControl table, so the general grid properties are absent: the row count
    // follows from Strings and is not published.
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Strings", &C::Strings),
         PublishedProp<C>(L"TitleCaptions", &C::TitleCaptions),
         PublishedProp<C>(L"DefaultColWidth", &C::DefaultColWidth, &C::SetDefaultColWidth),
         PublishedProp<C>(L"Options", &C::Options, &C::SetOptions)});
    return table;
}

TStrings* TValueListEditor::Strings() const
{
    return strings_.get();
}

void TValueListEditor::SetStrings(const TStrings* value)
{
    // Contents go into the existing list, so pointers obtained from Strings() and the OnChange
    // hook remain valid. Null empties it.
    if (value)
        strings_->Assign(*value);
    else
        strings_->Clear();
}

TStrings* TValueListEditor::TitleCaptions() const
{
    return titleCaptions_.get();
}

void TValueListEditor::StringsChanged()
{
    // The title row stays even with no data rows.
    SetRowCount(std::max(2, strings_->Count() + 1));
    // SetRowCount returns early when the count is the same, so an edit within a line relies on
    // these two calls to be seen.
    Changed(L"Strings");
    Invalidate();
}

String TValueListEditor::Keys(int ARow) const
{
    // The limit is the number of lines, not RowCount(), because an empty list still shows a blank
    // row 1.
    if (ARow < 1 || ARow > strings_->Count())
        return String();
    const String line = strings_->Strings(ARow - 1);
    const size_t eq = line.find(strings_->NameValueSeparator);
    // The first separator splits the line: with '=' the key of "a=b=c" is "a". A line without one
    // is all key.
    return eq == String::npos ? line : line.substr(0, eq);
}

void TValueListEditor::SetKeys(int ARow, const String& key)
{
    if (ARow < 1 || ARow > strings_->Count())
        OutsideGrid(0, ARow);
    strings_->SetStrings(ARow - 1,
                         key + strings_->NameValueSeparator + strings_->ValueFromIndex(ARow - 1));
}

bool TValueListEditor::FindRow(const String& key, int& ARow) const
{
    const int index = strings_->IndexOfName(key);
    // List index 0 is row 1. On a miss ARow is overwritten with -1, so its earlier value is lost.
    ARow = index >= 0 ? index + 1 : -1;
    return index >= 0;
}

String TValueListEditor::Values(const String& key) const
{
    return strings_->Values(key);
}

void TValueListEditor::SetValues(const String& key, const String& value)
{
    int row = -1;
    // Rebuilds the line with the key as it is stored, not as passed in: the search ignores case,
    // so setting "KEY" on a line "Key=1" keeps the spelling "Key".
    if (FindRow(key, row))
        strings_->SetStrings(row - 1, Keys(row) + strings_->NameValueSeparator + value);
    else
        strings_->Add(key + strings_->NameValueSeparator + value);
}

int TValueListEditor::InsertRow(const String& key, const String& value, bool append)
{
    const String line = key + strings_->NameValueSeparator + value;
    // An empty list has row 1 current but no line there, so a request to insert before it becomes
    // an append as well.
    if (append || Row() < 1 || Row() > strings_->Count())
    {
        strings_->Add(line);
        // The new line is the last one, and with the title at row 0 its row number equals the line
        // count.
        return strings_->Count();
    }
    const int row = Row();
    // With row 2 current the line goes in at index 1 and the old row 2 moves to 3. The current row
    // number stays, so the new row becomes the current one.
    strings_->Insert(row - 1, line);
    return row;
}

void TValueListEditor::DeleteRow(int ARow)
{
    if (ARow < 1 || ARow > strings_->Count())
        OutsideGrid(0, ARow);
    // The list's OnChange shrinks the grid and clamps the current row: deleting row 3 of three
    // while it is current leaves row 2 current.
    strings_->Delete(ARow - 1);
}

String TValueListEditor::Cells(int ACol, int ARow) const
{
    // Titles are handled first because row 0 has no line in strings_; a column without a caption
    // gives an empty string.
    if (ARow == 0)
        return ACol >= 0 && ACol < titleCaptions_->Count() ? titleCaptions_->Strings(ACol)
                                                           : String();
    if (ARow < 1 || ARow > strings_->Count())
        return String();
    if (ACol == 0)
        return Keys(ARow);
    return ACol == 1 ? strings_->ValueFromIndex(ARow - 1) : String();
}
