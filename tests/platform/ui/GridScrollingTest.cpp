// Scrolling of the grids: when their bars show, how far TopRow and LeftCol go, the keys that
// move the current cell and the painting of the scrolled rows.

#include "platform/graphics/Graphics.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Properties.h"
#include "platform/ui/UIServices.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// A draw grid of one column and rows of 18 pixels (19 with their grid line), no fixed cells,
// 100 x 100 pixels: five rows show whole, the sixth only in part.
class GridScrolling : public ::testing::Test
{
protected:
    GridScrolling()
    {
        grid.SetColCount(1);
        grid.SetFixedCols(0);
        grid.SetFixedRows(0);
        grid.SetDefaultRowHeight(18);
        grid.SetDefaultColWidth(60);
        grid.SetBounds(0, 0, 100, 100);
    }
    void Press(WORD key, TShiftState shift = 0)
    {
        WORD k = key;
        grid.KeyDown(k, shift);
        EXPECT_EQ(k, 0) << key; // the grid used it
    }
    const int bar = ScreenService().ScrollBarExtent();
    TDrawGrid grid{nullptr};
};

TEST_F(GridScrolling, TheVerticalBarShowsOnlyWhileTheRowsDoNotFit)
{
    // Five rows end at 5 x 19 - 1 = 94 pixels: their last grid line need not fit either.
    grid.SetRowCount(5);
    EXPECT_FALSE(grid.VertScrollBarShown());
    EXPECT_EQ(grid.ClientWidth(), 100);
    EXPECT_EQ(grid.MaxTopRow(), 0);
    grid.SetRowHeights(4, 24); // now 100 pixels: still whole
    EXPECT_FALSE(grid.VertScrollBarShown());
    grid.SetRowHeights(4, 25);
    EXPECT_TRUE(grid.VertScrollBarShown());
    EXPECT_EQ(grid.ClientWidth(), 100 - bar);
    EXPECT_EQ(grid.ClientHeight(), 100);
    grid.SetRowHeights(4, 18);
    EXPECT_FALSE(grid.VertScrollBarShown());
    grid.SetRowCount(15);
    EXPECT_TRUE(grid.VertScrollBarShown());
    EXPECT_FALSE(grid.HorzScrollBarShown());
    // A taller grid holds them all again.
    grid.SetHeight(300);
    EXPECT_FALSE(grid.VertScrollBarShown());
    EXPECT_EQ(grid.ClientWidth(), 100);
}

TEST_F(GridScrolling, ScrollBarsLimitWhichBarsMayShow)
{
    grid.SetRowCount(15);
    grid.SetColCount(3); // 3 x 61 - 1 = 182 pixels of 100
    EXPECT_TRUE(grid.VertScrollBarShown());
    EXPECT_TRUE(grid.HorzScrollBarShown());
    EXPECT_EQ(grid.ClientRect(), TRect(0, 0, 100 - bar, 100 - bar));
    grid.SetScrollBars(ssVertical);
    EXPECT_TRUE(grid.VertScrollBarShown());
    EXPECT_FALSE(grid.HorzScrollBarShown());
    grid.SetScrollBars(ssHorizontal);
    EXPECT_FALSE(grid.VertScrollBarShown());
    EXPECT_TRUE(grid.HorzScrollBarShown());
    grid.SetScrollBars(ssNone);
    EXPECT_EQ(grid.ClientRect(), TRect(0, 0, 100, 100));
    // Without a bar the rows still scroll, as the wheel and the keys do it.
    grid.SetTopRow(3);
    EXPECT_EQ(grid.TopRow(), 3);
}

TEST_F(GridScrolling, OneBarCanMakeTheOtherNeeded)
{
    // The rows fit the full height, but not beside the horizontal bar.
    grid.SetRowCount(5);
    grid.SetColCount(2);
    EXPECT_TRUE(grid.HorzScrollBarShown());
    EXPECT_TRUE(grid.VertScrollBarShown());
    // The columns fit the full width, but not beside the vertical bar.
    grid.SetColCount(1);
    grid.SetColWidths(0, 100 - bar / 2);
    grid.SetRowCount(15);
    EXPECT_TRUE(grid.VertScrollBarShown());
    EXPECT_TRUE(grid.HorzScrollBarShown());
}

TEST_F(GridScrolling, TheLastRowsStillFillTheGridAtTheFarthestTopRow)
{
    grid.SetRowCount(15);
    EXPECT_EQ(grid.VisibleRowCount(), 5);
    EXPECT_EQ(grid.MaxTopRow(), 10);
    grid.SetTopRow(40);
    EXPECT_EQ(grid.TopRow(), 10);
    EXPECT_EQ(grid.CellRect(0, 14), TRect(0, 76, 60, 94));
    grid.SetTopRow(-3);
    EXPECT_EQ(grid.TopRow(), 0);
    // Fewer rows pull a scrolled grid back, and tell so.
    int told = 0;
    grid.OnTopLeftChanged = [&](TObject*) { ++told; };
    grid.SetTopRow(10);
    grid.SetRowCount(8);
    EXPECT_EQ(grid.TopRow(), 3);
    EXPECT_EQ(told, 2);
    grid.SetHeight(200);
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(told, 3);
}

TEST_F(GridScrolling, FixedRowsStayAndTheRestScrollBelowThem)
{
    grid.SetRowCount(15);
    grid.SetFixedRows(1);
    // 81 pixels below the fixed row hold four rows whole.
    EXPECT_EQ(grid.VisibleRowCount(), 4);
    EXPECT_EQ(grid.MaxTopRow(), 11);
    grid.SetTopRow(0);
    EXPECT_EQ(grid.TopRow(), 1);
    grid.SetTopRow(11);
    EXPECT_EQ(grid.CellRect(0, 0), TRect(0, 0, 60, 18));
    EXPECT_EQ(grid.CellRect(0, 11), TRect(0, 19, 60, 37));
    EXPECT_EQ(grid.CellRect(0, 10), TRect());
}

TEST_F(GridScrolling, KeysMoveTheCurrentRowAndScrollItIntoView)
{
    grid.SetRowCount(15);
    Press(VK_DOWN);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.TopRow(), 0);
    for (int i = 0; i < 4; ++i)
        Press(VK_DOWN);
    // Row 5 was the row shown in part: it is scrolled up until it shows whole.
    EXPECT_EQ(grid.Row(), 5);
    EXPECT_EQ(grid.TopRow(), 1);
    Press(VK_NEXT);
    EXPECT_EQ(grid.Row(), 10);
    EXPECT_EQ(grid.TopRow(), 6);
    Press(VK_END, ssCtrl);
    EXPECT_EQ(grid.Row(), 14);
    EXPECT_EQ(grid.TopRow(), 10);
    Press(VK_PRIOR);
    EXPECT_EQ(grid.Row(), 9);
    EXPECT_EQ(grid.TopRow(), 9);
    Press(VK_UP);
    EXPECT_EQ(grid.TopRow(), 8);
    Press(VK_HOME, ssCtrl);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.TopRow(), 0);
    Press(VK_UP); // already at the top
    EXPECT_EQ(grid.Row(), 0);
    WORD other = VK_F1;
    grid.KeyDown(other, 0);
    EXPECT_EQ(other, VK_F1);
}

TEST_F(GridScrolling, WithRowSelectionHomeAndEndGoToTheEndRowsAndLeftRightScroll)
{
    grid.SetRowCount(15);
    grid.SetColCount(4);
    grid.SetOptions(grid.Options() | goRowSelect);
    Press(VK_END);
    EXPECT_EQ(grid.Row(), 14);
    EXPECT_EQ(grid.TopRow(), grid.MaxTopRow());
    Press(VK_RIGHT);
    EXPECT_EQ(grid.LeftCol(), 1);
    EXPECT_EQ(grid.Col(), 0);
    Press(VK_HOME);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.TopRow(), 0);
}

TEST_F(GridScrolling, ARefusedCellStaysAndAnOwnKeyHandlerComesFirst)
{
    grid.SetRowCount(15);
    grid.OnSelectCell = [](TObject*, int, int row, bool& can) { can = row != 1; };
    WORD key = VK_DOWN;
    grid.KeyDown(key, 0);
    EXPECT_EQ(grid.Row(), 0);
    grid.OnKeyDown = [](TObject*, WORD& k, TShiftState) { k = 0; };
    key = VK_END;
    grid.KeyDown(key, ssCtrl);
    EXPECT_EQ(grid.Row(), 0);
}

TEST_F(GridScrolling, AClickedRowShownInPartScrollsIntoView)
{
    grid.SetRowCount(15);
    grid.ClickCell(0, 5);
    EXPECT_EQ(grid.TopRow(), 1);
    // Selecting a row in code shows it too.
    grid.SetRow(12);
    EXPECT_EQ(grid.TopRow(), 8);
    grid.SetRow(2);
    EXPECT_EQ(grid.TopRow(), 2);
}

TEST_F(GridScrolling, PaintingShowsTheRowsFromTopRowInTheClientArea)
{
    grid.SetRowCount(15);
    std::vector<int> painted;
    grid.OnDrawCell = [&](TObject*, int, int row, TRect rect, TGridDrawState)
    {
        painted.push_back(row);
        grid.Canvas()->Brush.Color = static_cast<TColor>(row);
        grid.Canvas()->FillRect(rect);
    };
    grid.SetTopRow(9);
    grid.Paint();
    EXPECT_EQ(painted, (std::vector<int>{9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(grid.CanvasBitmap()->Width(), 100 - bar);
    EXPECT_EQ(grid.Canvas()->Pixels(5, 5), static_cast<TColor>(9));
    EXPECT_EQ(grid.Canvas()->Pixels(5, 19 * 5 + 1), static_cast<TColor>(14));
    int col = -1, row = -1;
    ASSERT_TRUE(grid.MouseToCell(5, 19 * 2 + 3, col, row));
    EXPECT_EQ(row, 11);
}

TEST(GridScrollingProperties, ScrollBarsIsPublishedAndStartsWithBoth)
{
    TStringGrid grid(nullptr);
    EXPECT_EQ(grid.ScrollBars(), ssBoth);
    SetOrdProp(&grid, L"ScrollBars", ssVertical);
    EXPECT_EQ(grid.ScrollBars(), ssVertical);
}
} // namespace
