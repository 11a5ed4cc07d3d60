// Parent layout (alignment, anchors, constraints), the splitter, grids with their canvas and
// cells, the value-list editor and the check-list box.

#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/FormBuilder.h"
#include "tests/platform/ui/AllControlsForm.h"

#include <gtest/gtest.h>

namespace
{
// Every layout test starts on a fresh form, since the framework builds a new fixture object for
// each test. The tests set the form's client size first, add panels under it, and then compare
// whole rectangles, so a wrong position and a wrong size both show.
class LayoutTest : public testing::Test
{
protected:
    TForm form{nullptr};
    // The settings are a list, not a set: Align, Top and Height take effect in the order written,
    // and a later test depends on that.
    TPanel* Panel(const String& name, TPropSettings settings)
    {
        return Build<TPanel>(&form, &form, name, settings);
    }
};

TEST_F(LayoutTest, AlignedChildrenShareTheClientAreaLikeThePlatform)
{
    form.SetClientWidth(400);
    form.SetClientHeight(300);
    // The edges are taken in turn: top and bottom get the full width of 400, left and right share
    // the height between them, and the client panel gets what is left.
    TPanel* top = Panel(L"Top", {{L"Align", alTop}, {L"Height", 36}});
    TPanel* bottom = Panel(L"Bottom", {{L"Align", alBottom}, {L"Height", 50}});
    TPanel* left = Panel(L"Left", {{L"Align", alLeft}, {L"Width", 100}});
    TPanel* right = Panel(L"Right", {{L"Align", alRight}, {L"Width", 80}});
    TPanel* client = Panel(L"Client", {{L"Align", alClient}});
    EXPECT_EQ(top->BoundsRect(), TRect(0, 0, 400, 36));
    EXPECT_EQ(bottom->BoundsRect(), TRect(0, 250, 400, 300));
    // The side panels start below the top panel at 36 and end above the bottom one at 300 - 50 =
    // 250.
    EXPECT_EQ(left->BoundsRect(), TRect(0, 36, 100, 250));
    EXPECT_EQ(right->BoundsRect(), TRect(320, 36, 400, 250));
    EXPECT_EQ(client->BoundsRect(), TRect(100, 36, 320, 250));

    form.SetClientHeight(400); // the layout follows the parent
    // The bottom panel keeps its height of 50 and moves down to 400 - 50 = 350, while the client
    // panel absorbs the extra 100 pixels.
    EXPECT_EQ(bottom->BoundsRect(), TRect(0, 350, 400, 400));
    EXPECT_EQ(client->BoundsRect(), TRect(100, 36, 320, 350));
    top->SetVisible(false); // a hidden child takes no space
    EXPECT_EQ(client->BoundsRect(), TRect(100, 0, 320, 350));
}

// As a form file loads: a control described with Align before its Top or Left takes its place
// among its siblings by that Top or Left, whatever the heights its siblings had meanwhile.
TEST_F(LayoutTest, AnAlignedControlIsPlacedByItsDescribedPositionNotByItsTurn)
{
    form.SetClientWidth(200);
    form.SetClientHeight(400);
    TPanel* zoom = Panel(L"Zoom", {{L"Align", alTop}, {L"Height", 40}});
    // Top 40 is just where the zoom panel ends, so the described position and the stacked one
    // agree.
    TPanel* view = Panel(L"View", {{L"Align", alTop}, {L"Top", 40}, {L"Height", 100}});
    // Aligned with its height, it would stand above the view until it moves to its Top.
    TPanel* mode = Panel(L"Mode", {{L"Height", 120}, {L"Align", alTop}, {L"Top", 140}});
    TPanel* tools = Panel(L"Tools", {{L"Align", alLeft}, {L"Left", 0}, {L"Width", 30}});
    // Left -1 sorts before the tools panel's Left 0, so this panel goes to the outer edge although
    // it is created later.
    TPanel* first = Panel(L"First", {{L"Align", alLeft}, {L"Left", -1}, {L"Width", 20}});
    EXPECT_EQ(zoom->BoundsRect(), TRect(0, 0, 200, 40));
    EXPECT_EQ(view->BoundsRect(), TRect(0, 40, 200, 140));
    EXPECT_EQ(mode->BoundsRect(), TRect(0, 140, 200, 260));
    // The three top panels use 40 + 100 + 120 = 260 pixels, so the left-aligned ones share the
    // height from 260 to 400. The first takes x 0 to 20 and pushes the tools panel to 20 to 50.
    EXPECT_EQ(first->BoundsRect(), TRect(0, 260, 20, 400));
    EXPECT_EQ(tools->BoundsRect(), TRect(20, 260, 50, 400));
}

TEST_F(LayoutTest, ANestedAlignedPanelLaysOutItsChildrenWhenItsParentResizesIt)
{
    form.SetClientWidth(400);
    form.SetClientHeight(300);
    TPanel* bottom = Panel(L"Bottom", {{L"Align", alBottom}, {L"Height", 100}});
    // Both inner panels have the bottom panel as their parent, so their rectangles are relative to
    // it and not to the form.
    TPanel* grids = Build<TPanel>(&form, bottom, L"Grids", {{L"Align", alRight}, {L"Width", 120}});
    TPanel* plot = Build<TPanel>(&form, bottom, L"Plot", {{L"Align", alClient}});
    // Only the form is resized. The bottom panel is stretched to 600 by the form's layout, and
    // that resize has to start a layout of its own: the right panel moves to 600 - 120 = 480 and
    // the client panel gets the 480 pixels beside it.
    form.SetClientWidth(600);
    EXPECT_EQ(grids->BoundsRect(), TRect(480, 0, 600, 100));
    EXPECT_EQ(plot->Width(), 480);
}

TEST_F(LayoutTest, ALabelledEditMovedByItsParentsLayoutTakesItsLabelAlong)
{
    form.SetClientHeight(300);
    auto* edit = Build<TLabeledEdit>(&form, &form, L"Edit", {{L"Align", alBottom}});
    // The gap is measured rather than written as a number, so the test does not depend on the
    // label's height or spacing.
    const int gap = edit->Top() - edit->EditLabel()->Top();
    // The edit moves down because its parent lays it out again, not because its Top is set. The
    // label is a separate control, so it has to follow on this path too.
    form.SetClientHeight(400);
    EXPECT_EQ(edit->Top() - edit->EditLabel()->Top(), gap);
    EXPECT_EQ(edit->EditLabel()->Left(), edit->Left());
}

TEST_F(LayoutTest, AnchorsMoveOrStretchChildrenWithTheParent)
{
    form.SetClientWidth(300);
    form.SetClientHeight(200);
    // With only right and bottom anchored, the distances to those edges are kept: 300 - 250 = 50
    // on the right and 200 - 170 = 30 below. At 350 x 260 the panel therefore ends at 300 and 230,
    // with its size unchanged.
    TPanel* rightBottom = Panel(L"RB", {{L"Left", 200},
                                        {L"Top", 150},
                                        {L"Width", 50},
                                        {L"Height", 20},
                                        {L"Anchors", akRight | akBottom}});
    // Anchored left and right, the panel keeps both side distances, 10 and 300 - 110 = 190, so its
    // right edge goes to 350 - 190 = 160. Without akBottom the extra height of the form does not
    // reach it.
    TPanel* stretched = Panel(L"S", {{L"Left", 10},
                                     {L"Top", 10},
                                     {L"Width", 100},
                                     {L"Height", 20},
                                     {L"Anchors", akLeft | akTop | akRight}});
    form.SetClientWidth(350);
    form.SetClientHeight(260);
    EXPECT_EQ(rightBottom->BoundsRect(), TRect(250, 210, 300, 230));
    EXPECT_EQ(stretched->BoundsRect(), TRect(10, 10, 160, 30));
}

TEST_F(LayoutTest, ConstraintsClampSizesAndResizeFiresOnlyOnSizeChanges)
{
    int resizes = 0;
    form.OnResize = [&](TObject*) { ++resizes; };
    // A new minimum acts at once on the current size; no call to SetBounds is needed to bring the
    // form up to 780 x 566.
    form.Constraints()->SetMinWidth(780);
    form.Constraints()->SetMinHeight(566);
    EXPECT_EQ(form.Width(), 780);
    EXPECT_EQ(form.Height(), 566);
    // How many events the two constraints raised is left open; the checks below count from here.
    const int afterConstraints = resizes;
    form.SetBounds(10, 20, 100, 100); // moves, but the size stays clamped
    // The position is taken as asked and the size is raised to the minimum: 10 + 780 = 790 and 20
    // + 566 = 586.
    EXPECT_EQ(form.BoundsRect(), TRect(10, 20, 790, 586));
    EXPECT_EQ(resizes, afterConstraints);
    // 1000 lies above the minimum, so this is a real change of size and raises exactly one event.
    form.SetWidth(1000);
    EXPECT_EQ(resizes, afterConstraints + 1);
}

TEST_F(LayoutTest, MaximizedFormKeepsItsRestoredBounds)
{
    form.SetBounds(50, 60, 800, 600);
    form.SetWindowState(wsMaximized);
    // While maximized, the form reports its earlier rectangle apart from its current one: 50 + 800
    // = 850 and 60 + 600 = 660.
    EXPECT_EQ(form.RestoredBounds(), TRect(50, 60, 850, 660));
    EXPECT_NE(form.BoundsRect(), form.RestoredBounds());
    // Going back to normal has to restore position and size together, from the remembered
    // rectangle.
    form.SetWindowState(wsNormal);
    EXPECT_EQ(form.BoundsRect(), TRect(50, 60, 850, 660));
}

TEST_F(LayoutTest, SplitterResizesItsNeighbourWithinMinSize)
{
    form.SetClientWidth(400);
    form.SetClientHeight(400);
    Panel(L"Client", {{L"Align", alClient}});
    TPanel* bottom = Panel(L"Bottom", {{L"Align", alBottom}, {L"Height", 222}});
    auto* splitter = Build<TSplitter>(&form, &form, L"SplitterMain",
                                      {{L"Align", alBottom}, {L"Height", 3}, {L"MinSize", 50}});
    // No setting names the neighbour; the splitter finds it from its own alignment and place. The
    // drags below mean nothing if it found another control, so the test stops here in that case.
    ASSERT_EQ(splitter->ResizeControl(), bottom);
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };

    // The argument is the mouse movement, negative for up, and the result is the growth of the
    // neighbour: 222 + 100 = 322.
    EXPECT_EQ(splitter->DragBy(-100), 100); // dragging up grows the bottom panel
    EXPECT_EQ(bottom->Height(), 322);
    // The panel grows upwards: its lower edge stays at the bottom of the form.
    EXPECT_EQ(bottom->Top() + bottom->Height(), 400);
    // Unlimited, this would leave 322 - 1000 = -678 pixels.
    splitter->DragBy(1000); // down past MinSize
    EXPECT_EQ(bottom->Height(), 50);
    // The limit on this side is the space the client panel must keep: 400 - 3 - 50 = 347 for the
    // bottom panel.
    splitter->DragBy(-1000); // up until the client panel keeps MinSize
    EXPECT_EQ(400 - bottom->Height() - splitter->Height(), 50);
    // A drag cut short by a limit still reports one move, so three drags give three events.
    EXPECT_EQ(moved, 3);
}

TEST(ProgressBarTest, PositionClampsAndStepItStartsOver)
{
    TProgressBar bar(nullptr);
    // Positions outside the range are moved to the nearer end and do not throw.
    bar.SetPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    bar.SetPosition(-5);
    EXPECT_EQ(bar.Position(), 0);
    bar.SetPosition(95);
    // A step that goes past the maximum starts over at the minimum, unlike SetPosition, which
    // would stop at 100.
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 0);
    // The clamp follows the new maximum, so 60 now becomes 50.
    bar.SetMax(50);
    bar.SetPosition(60);
    EXPECT_EQ(bar.Position(), 50);
}

// ---- Grids -----------------------------------------------------------------------------------

TEST(GridTest, CellGeometryAndMouseToCellAgree)
{
    TDrawGrid grid(nullptr);
    grid.SetBounds(0, 0, 300, 100);
    grid.SetColCount(4);
    grid.SetRowCount(10);
    grid.SetDefaultColWidth(50);
    grid.SetDefaultRowHeight(18);
    // One column gets its own width, so the positions of the columns after it can't be had by
    // multiplying the default width.
    grid.SetColWidths(1, 80);
    EXPECT_EQ(grid.CellRect(0, 0), TRect(0, 0, 50, 18));
    // A line of one pixel follows each column and row. Column 2 starts at 50 + 1 + 80 + 1 = 132,
    // and row 1 at 18 + 1 = 19. The lines do not belong to the cell rectangles.
    EXPECT_EQ(grid.CellRect(2, 1), TRect(132, 19, 182, 37));
    int col = 0, row = 0;
    // The reverse mapping has to use the same widths and lines: 140 lies in 132 to 182, and 20 in
    // 19 to 37.
    ASSERT_TRUE(grid.MouseToCell(140, 20, col, row));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 1);
    // Column 3 ends at 183 + 50 = 233, so 290 is inside the control but beside the cells. The call
    // then also overwrites the column with -1, so the earlier result is not left standing.
    EXPECT_FALSE(grid.MouseToCell(290, 20, col, row)); // right of the last column
    EXPECT_EQ(col, -1);
    grid.SetTopRow(5); // scrolled-out rows have no rectangle, fixed rows stay
    EXPECT_EQ(grid.CellRect(0, 2), TRect());
    // Row 5 takes the first place below the fixed row 0, where row 1 was before.
    EXPECT_EQ(grid.CellRect(0, 5), TRect(0, 19, 50, 37));
    // Four fixed columns out of four would leave none to scroll, and the grid refuses that.
    EXPECT_THROW(grid.SetFixedCols(4), EInvalidOperation);
}

TEST(GridTest, PaintRunsOnDrawCellForEveryVisibleCellOnTheGridCanvas)
{
    TDrawGrid grid(nullptr);
    grid.SetBounds(0, 0, 200, 60);
    grid.SetColCount(2);
    grid.SetRowCount(2);
    // Without fixed cells, cell 0, 0 is an ordinary cell and can hold the focus that the handler
    // looks for.
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.SetDefaultColWidth(40);
    grid.SetDefaultRowHeight(20);
    std::vector<std::pair<int, int>> cells;
    grid.OnDrawCell = [&](TObject*, int c, int r, TRect rect, TGridDrawState state)
    {
        cells.emplace_back(c, r);
        grid.Canvas()->Brush.Color = clRed;
        grid.Canvas()->FillRect(rect);
        // Nothing has moved the current cell, so gdFocused is expected on 0, 0 and on no other
        // cell.
        EXPECT_EQ((state & gdFocused) != 0, c == 0 && r == 0);
    };
    grid.Paint();
    // The order is part of the check: row by row, and from left to right within a row.
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    // The first pixel of cell 1, 1 lies past one cell and one line each way: 40 + 1 and 20 + 1.
    EXPECT_EQ(grid.Canvas()->Pixels(41, 21), clRed);
    // Column 0 covers x 0 to 39 and column 1 starts at 41, so x 40 is the line between them, which
    // filling the cell rectangles must not touch.
    EXPECT_NE(grid.Canvas()->Pixels(40, 5), clRed); // the grid line stays
}

TEST(GridTest, ACellDrawsOnlyInsideItsOwnRectangle)
{
    TDrawGrid grid(nullptr);
    grid.SetBounds(0, 0, 200, 60);
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetFixedCols(0);
    grid.SetFixedRows(0);
    grid.SetDefaultColWidth(40);
    grid.SetDefaultRowHeight(20);
    grid.SetColor(clWhite);
    // The middle cell of the first row paints far beyond its bounds, as a right-aligned text
    // wider than its column does.
    grid.OnDrawCell = [&](TObject*, int c, int r, TRect, TGridDrawState)
    {
        // The other cells draw nothing, so any red found in them has come from the middle cell.
        if (c != 1 || r != 0)
            return;
        grid.Canvas()->Brush.Color = clRed;
        // This covers the whole control, so only a clip set around the handler can hold it back.
        grid.Canvas()->FillRect(TRect(0, 0, 200, 60));
    };
    grid.Paint();
    const TRect middle = grid.CellRect(1, 0);
    EXPECT_EQ(grid.Canvas()->Pixels(middle.Left, middle.Top), clRed);
    // Right and Bottom are exclusive, so the last pixel of the cell is one less each way.
    EXPECT_EQ(grid.Canvas()->Pixels(middle.Right - 1, middle.Bottom - 1), clRed);
    // The cell spans x 41 to 80. Two pixels out on either side, at 39 and 83, lies past the grid
    // line and inside the neighbouring cell; the check below the cell works the same way.
    EXPECT_NE(grid.Canvas()->Pixels(middle.Left - 2, 5), clRed);
    EXPECT_NE(grid.Canvas()->Pixels(middle.Right + 2, 5), clRed);
    EXPECT_NE(grid.Canvas()->Pixels(middle.Left + 5, middle.Bottom + 2), clRed);
    // Outside Paint the canvas draws everywhere again.
    grid.Canvas()->Brush.Color = clBlue;
    grid.Canvas()->FillRect(TRect(0, 0, 200, 60));
    // This point is beyond the last column and the last row, so a clip left over from Paint would
    // keep it from turning blue.
    EXPECT_EQ(grid.Canvas()->Pixels(150, 50), clBlue);
}

// A grid draws its cells in the font it shows: its parent's while ParentFont is set.
TEST(GridTest, CellsDrawInTheParentsFontUntilTheGridHasItsOwn)
{
    TPanel panel(nullptr);
    TFont parentFont;
    parentFont.Name = L"Segoe UI";
    parentFont.SetSize(9);
    panel.SetFont(&parentFont);
    TDrawGrid grid(nullptr);
    // From here the grid has a parent but no font of its own, so the font has to come from the
    // panel.
    grid.SetParent(&panel);
    grid.SetBounds(0, 0, 100, 40);
    String drawnWith;
    int drawnSize = 0;
    grid.OnDrawCell = [&](TObject*, int, int, TRect, TGridDrawState)
    {
        // The font is read inside the handler, because that is where a form's own drawing code
        // would rely on it being set.
        drawnWith = grid.Canvas()->Font.Name;
        drawnSize = grid.Canvas()->Font.Size();
    };
    grid.Paint();
    EXPECT_EQ(drawnWith, L"Segoe UI");
    EXPECT_EQ(drawnSize, 9);

    // Only the name is set here, so the size is the one a new TFont has.
    TFont own;
    own.Name = L"Courier New";
    grid.SetFont(&own);
    grid.Paint();
    EXPECT_EQ(drawnWith, L"Courier New");
    // The size goes to 8 and not to the panel's 9: a font of its own replaces the parent's as a
    // whole, not just in the parts that were set.
    EXPECT_EQ(drawnSize, 8);
    // A window without a font of its own shows the platform's window font.
    EXPECT_EQ(TPanel(nullptr).EffectiveFont().Name, L"Tahoma");
    // The grid leaves its parent while both local objects still exist.
    grid.SetParent(nullptr);
}

TEST(GridTest, SelectCellCanRefuseAUserClick)
{
    TStringGrid grid(nullptr);
    int clicks = 0;
    grid.OnClick = [&](TObject*) { ++clicks; };
    // The handler answers through its last parameter; here it refuses column 3 in any row.
    grid.OnSelectCell = [](TObject*, int c, int, bool& can) { can = c != 3; };
    grid.ClickCell(2, 3);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 3);
    // A refused click leaves the current cell where it was and raises no OnClick either, so the
    // count stays at 1.
    grid.ClickCell(3, 1);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(clicks, 1);
}

TEST(GridTest, StringGridCellsFollowTheGridSize)
{
    TStringGrid grid(nullptr);
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.SetCells(2, 2, L"x");
    grid.SetColCount(2);
    // Reading a cell outside the grid gives an empty text and does not throw.
    EXPECT_EQ(grid.Cells(2, 2), L"");
    grid.SetColCount(3);
    EXPECT_EQ(grid.Cells(2, 2), L""); // a removed column comes back empty
    // Writing is stricter than reading: a cell that does not exist can't take a text, and the call
    // throws.
    EXPECT_THROW(grid.SetCells(5, 0, L"y"), EInvalidOperation);
}

TEST(ValueListEditorTest, RowsAreTheKeyValueLinesUnderATitleRow)
{
    TValueListEditor editor(nullptr);
    editor.Strings()->SetText(L"Scale=1.0\nUnit=px");
    // Two lines of text and the title row give three rows, so a line's row is its index plus one.
    EXPECT_EQ(editor.RowCount(), 3);
    EXPECT_EQ(editor.Cells(0, 0), L"Key");
    EXPECT_EQ(editor.Cells(1, 2), L"px");
    // Keys counts rows as the grid does, so the first key is at 1 and not at 0.
    EXPECT_EQ(editor.Keys(1), L"Scale");
    editor.SetValues(L"UNIT", L"mm"); // keys without regard to case
    // A key that is not found is added as a new line at the end.
    editor.SetValues(L"Zoom", L"2");
    // The changed line keeps its key as first spelled, Unit and not UNIT. The text also ends in a
    // line break now, though the text set had none.
    EXPECT_EQ(editor.Strings()->Text(), L"Scale=1.0\nUnit=mm\nZoom=2\n");
    int row = 0;
    EXPECT_TRUE(editor.FindRow(L"zoom", row));
    // The line has index 2, and the title row makes it row 3.
    EXPECT_EQ(row, 3);
    EXPECT_FALSE(editor.FindRow(L"Missing", row));
}

TEST(CheckListBoxTest, ChecksFollowTheItemsAndToggleFiresClickCheck)
{
    TCheckListBox box(nullptr);
    box.Items()->SetText(L"a\nb");
    // The second item is checked, so that replacing its text below has a check to lose.
    box.SetChecked(1, true);
    box.Items()->SetStrings(1, L"B"); // replacing the text keeps the check
    EXPECT_TRUE(box.Checked(1));
    box.Items()->Add(L"c");
    EXPECT_FALSE(box.Checked(2));
    // Asking for an item that does not exist answers false, while setting its check throws.
    EXPECT_FALSE(box.Checked(7));
    EXPECT_THROW(box.SetChecked(7, true), EListError);
    int clickChecks = 0;
    box.OnClickCheck = [&](TObject*) { ++clickChecks; };
    // ToggleCheck stands for the user's click: it turns the check over and raises the event once.
    box.ToggleCheck(0);
    EXPECT_TRUE(box.Checked(0));
    EXPECT_EQ(clickChecks, 1);
}

TEST(ImageTest, DestRectFollowsStretchProportionalAndCenter)
{
    TImage image(nullptr);
    image.SetBounds(0, 0, 300, 300);
    TBitmap picture;
    picture.SetSize(400, 100);
    image.Picture()->SetGraphic(&picture);
    // With no option set, the picture keeps its own size, even where it is wider than the control.
    EXPECT_EQ(image.DestRect(), TRect(0, 0, 400, 100));
    image.SetStretch(true);
    // Stretch alone fills the control and gives up the picture's 4 : 1 proportions.
    EXPECT_EQ(image.DestRect(), TRect(0, 0, 300, 300));
    image.SetProportional(true);
    image.SetCenter(true);
    // The smaller scale decides: 300 / 400 = 0.75 gives 300 x 75. Centring leaves (300 - 75) / 2 =
    // 112 above, rounded down, and 112 + 75 = 187.
    EXPECT_EQ(image.DestRect(), TRect(0, 112, 300, 187));
    int downs = 0;
    // The handler counts a call only if the button and both coordinates arrive unchanged.
    image.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y)
    { downs += b == mbLeft && x == 5 && y == 7; };
    image.MouseDown(mbLeft, ssLeft, 5, 7);
    EXPECT_EQ(downs, 1);
}

TEST(PageControlTest, ActivePageInCodeIsSilentAndTheUserCanBeRefused)
{
    TAllControlsForm form(nullptr);
    TPageControl* pages = form.PageControl1;
    EXPECT_EQ(pages->ActivePage(), form.TabSheetStandard);
    int changes = 0;
    pages->OnChange = [&](TObject*) { ++changes; };
    // Setting the page in code changes the sheets at once but raises no OnChange.
    pages->SetActivePageIndex(2);
    EXPECT_EQ(pages->ActivePage(), form.TabSheetGrids);
    EXPECT_FALSE(form.TabSheetStandard->Visible());
    EXPECT_EQ(changes, 0);
    pages->OnChanging = [](TObject*, bool& allow) { allow = false; };
    // SelectPage acts as the user does: it asks OnChanging first, and a refusal leaves the page as
    // it was.
    pages->SelectPage(form.TabSheetExtended);
    EXPECT_EQ(pages->ActivePage(), form.TabSheetGrids);
    pages->OnChanging = nullptr;
    pages->SelectPage(form.TabSheetExtended);
    // Only the last step counts, so neither the change in code nor the refused one raised the
    // event.
    EXPECT_EQ(changes, 1);
}
} // namespace
