#pragma once
// Grids: TDrawGrid (cells drawn by OnDrawCell on the grid's canvas), TStringGrid (cells hold
// texts) and TValueListEditor (rows of key=value pairs under a title row).
//
// Painting: Paint() sizes the canvas bitmap to the client area and draws every visible cell:
// with DefaultDrawing the cell is filled (fixed colour for fixed cells) and a string grid's
// text is written, then OnDrawCell runs with the cell's rectangle and state. The peer calls
// Paint and shows the bitmap. Cell rectangles exclude the grid line to their right and bottom;
// while a cell draws, the canvas is clipped to its rectangle.
//
// Scrolling: a scroll bar that ScrollBars allows shows while the cells do not fit in that
// direction (its thickness from the screen service); the client area is what is left beside
// the bars. TopRow and LeftCol stay where the last rows and columns still fill the client area,
// and a new current cell is scrolled into view.

#include "platform/ui/Control.h"
#include "platform/ui/StdControls.h"

#include <memory>

class TBitmap;
class TCanvas;
class TStrings;
class TStringList;

using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1;
constexpr TGridDrawState gdFocused = 2;
constexpr TGridDrawState gdFixed = 4;

using TGridOptions = unsigned;
constexpr TGridOptions goFixedVertLine = 1;
constexpr TGridOptions goFixedHorzLine = 2;
constexpr TGridOptions goVertLine = 4;
constexpr TGridOptions goHorzLine = 8;
constexpr TGridOptions goRangeSelect = 16;
constexpr TGridOptions goDrawFocusSelected = 32;
constexpr TGridOptions goRowSizing = 64;
constexpr TGridOptions goColSizing = 128;
constexpr TGridOptions goRowMoving = 256;
constexpr TGridOptions goColMoving = 512;
constexpr TGridOptions goEditing = 1024;
constexpr TGridOptions goTabs = 2048;
constexpr TGridOptions goRowSelect = 4096;
constexpr TGridOptions goAlwaysShowEditor = 8192;
constexpr TGridOptions goThumbTracking = 16384;

// Selected cells, inclusive on all sides.
struct TGridRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

using TDrawCellEvent =
    std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

class TCustomGrid : public TCustomControl
{
    VX_CLASS(TCustomGrid, TCustomControl)

public:
    explicit TCustomGrid(TComponent* AOwner);
    ~TCustomGrid() override;

    int ColCount() const { return static_cast<int>(colWidths_.size()); }
    int RowCount() const { return static_cast<int>(rowHeights_.size()); }
    // At least 1; the fixed counts stay below the new count; new columns/rows take the
    // default size.
    virtual void SetColCount(int value);
    virtual void SetRowCount(int value);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    // EInvalidOperation unless 0 <= value < ColCount / RowCount.
    void SetFixedCols(int value);
    void SetFixedRows(int value);
    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    // Sets every column's width (every row's height).
    void SetDefaultColWidth(int value);
    void SetDefaultRowHeight(int value);
    // 0 for an index outside the grid.
    int ColWidths(int index) const;
    int RowHeights(int index) const;
    void SetColWidths(int index, int value);
    void SetRowHeights(int index, int value);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetGridLineWidth(int value);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions value);
    TColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(TColor value);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value) { defaultDrawing_ = value; }

    int Col() const { return col_; }
    int Row() const { return row_; }
    // In code: clamped into the non-fixed cells; OnSelectCell is asked, as on the platform.
    void SetCol(int value) { MoveTo(value, row_); }
    void SetRow(int value) { MoveTo(col_, value); }
    TGridRect Selection() const;
    int TopRow() const { return topRow_; }
    int LeftCol() const { return leftCol_; }
    // Clamped between the fixed rows (columns) and MaxTopRow (MaxLeftCol).
    void SetTopRow(int value);
    void SetLeftCol(int value);
    // The first row (column) from which the rest fill the client area.
    int MaxTopRow() const;
    int MaxLeftCol() const;
    // Scrolled rows (columns) shown whole from TopRow (LeftCol).
    int VisibleRowCount() const;
    int VisibleColCount() const;
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool VertScrollBarShown() const { return vertBarShown_; }
    bool HorzScrollBarShown() const { return horzBarShown_; }

    // Cell rectangle in client coordinates (fixed cells first, then scrolled from
    // LeftCol/TopRow); an empty rectangle for a cell that is not visible.
    TRect CellRect(int ACol, int ARow) const;
    // The cell at a client point; false (and -1, -1) outside every cell.
    bool MouseToCell(int X, int Y, int& ACol, int& ARow) const;
    void InvalidateCell(int ACol, int ARow);

    TCanvas* Canvas();
    TBitmap* CanvasBitmap() const { return bitmap_.get(); }
    void Paint();
    // The user clicked a cell: OnSelectCell may refuse, then Col/Row move and OnClick fires.
    void ClickCell(int ACol, int ARow);
    // Arrows, Page Up/Down, Home/End (with Ctrl: first/last row) move the current cell; with
    // row selection Home/End go to the first/last row and Left/Right scroll the columns.
    void KeyDown(WORD& Key, TShiftState Shift) override;

    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;

protected:
    virtual void DrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state);
    virtual bool SelectCell(int ACol, int ARow);
    virtual void SizeChanged(int /*oldColCount*/, int /*oldRowCount*/) {}
    bool MoveTo(int ACol, int ARow);
    TRect ClientInsets() const override;
    void BoundsChanged(int oldClientWidth, int oldClientHeight) override;

private:
    int ColumnLeft(int ACol) const;
    int RowTop(int ARow) const;
    // The client area's room beside the fixed rows (columns).
    int ScrolledRowsRoom() const;
    int ScrolledColsRoom() const;
    // After every change of sizes, counts or bounds: which bars show, and TopRow/LeftCol
    // clamped into the new range.
    void UpdateScrollRange();
    void SetTopLeft(int leftCol, int topRow);
    void ScrollInView(int ACol, int ARow);
    void Resized();

    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int gridLineWidth_ = 1;
    TGridOptions options_ =
        goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    TColor fixedColor_ = clBtnFace;
    bool defaultDrawing_ = true;
    int col_ = 1;
    int row_ = 1;
    int topRow_ = 1;
    int leftCol_ = 1;
    TScrollStyle scrollBars_ = ssBoth;
    bool vertBarShown_ = false;
    bool horzBarShown_ = false;
    std::unique_ptr<TBitmap> bitmap_;
};

class TCustomDrawGrid : public TCustomGrid
{
    VX_CLASS(TCustomDrawGrid, TCustomGrid)

public:
    using TCustomGrid::TCustomGrid;

    TDrawCellEvent OnDrawCell;

protected:
    void DrawCell(int ACol, int ARow, const TRect& rect, TGridDrawState state) override;
    // Text of a cell for the default drawing; none in a draw grid.
    virtual String CellText(int /*ACol*/, int /*ARow*/) const { return String(); }
};

class TDrawGrid : public TCustomDrawGrid
{
    VX_CLASS(TDrawGrid, TCustomDrawGrid)
    VX_PROPERTIES()

public:
    using TCustomDrawGrid::TCustomDrawGrid;
};

class TStringGrid : public TDrawGrid
{
    VX_CLASS(TStringGrid, TDrawGrid)
    VX_PROPERTIES()

public:
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;
    // "" outside the grid.
    String Cells(int ACol, int ARow) const;
    // EInvalidOperation outside the grid.
    void SetCells(int ACol, int ARow, const String& value);
    TObject* Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, TObject* value);

protected:
    String CellText(int ACol, int ARow) const override { return Cells(ACol, ARow); }
    void SizeChanged(int oldColCount, int oldRowCount) override;

private:
    struct TCell
    {
        String Text;
        TObject* Object = nullptr;
    };
    // Column-major: cells_[col][row].
    std::vector<std::vector<TCell>> cells_;
};

// Rows of key=value pairs (Strings) under a title row (TitleCaptions "Key", "Value").
class TValueListEditor : public TCustomDrawGrid
{
    VX_CLASS(TValueListEditor, TCustomDrawGrid)
    VX_PROPERTIES()

public:
    explicit TValueListEditor(TComponent* AOwner);
    ~TValueListEditor() override;
    TStrings* Strings() const;
    void SetStrings(const TStrings* value);
    TStrings* TitleCaptions() const;
    // Row 0 is the title row; data row r is line r - 1 of Strings. "" for a bad row.
    String Keys(int ARow) const;
    void SetKeys(int ARow, const String& key);
    // The value of the first row with this key (without regard to case); "" if none.
    String Values(const String& key) const;
    // Sets the value of the row with this key, or appends a row.
    void SetValues(const String& key, const String& value);
    bool FindRow(const String& key, int& ARow) const;
    // Inserts a row before the selected one, or appends it; returns its row.
    int InsertRow(const String& key, const String& value, bool append);
    void DeleteRow(int ARow);
    String Cells(int ACol, int ARow) const;

protected:
    String CellText(int ACol, int ARow) const override { return Cells(ACol, ARow); }

private:
    void StringsChanged();

    std::unique_ptr<TStringList> strings_;
    std::unique_ptr<TStringList> titleCaptions_;
};
