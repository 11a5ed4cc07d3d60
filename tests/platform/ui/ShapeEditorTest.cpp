// The shape editor driven as a user drives it: mouse events injected through the control's
// entry points, the bounds that result, the end-of-drag notification and the pixels painted.

#include "platform/ui/ShapeEditor.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A 300 x 200 picture in a 300 x 200 editor, nodes confined to the picture.
class ShapeEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        editor = std::make_unique<TShapeEditor>(nullptr);
        editor->SetBounds(0, 0, 300, 200);
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(300, 200);
        picture.Canvas()->Brush.Color = clGray;
        picture.Canvas()->FillRect(TRect(0, 0, 300, 200));
        // One red pixel in the grey picture lets the painting test find out where picture pixels
        // end up.
        picture.SetPixelColor(10, 10, clRed);
        editor->SetBackground(picture);
        // The constraint is in picture pixels, like the nodes' bounds, and so does not change with
        // the zoom.
        editor->SetBoundsConstraint(TRect(0, 0, 300, 200));
        // The handler records each notification, and the tests compare the list with what a user's
        // drag should give.
        editor->OnNodeMoveResize = [this](TShapeEditor* graph, TShapeNode* node)
        {
            EXPECT_EQ(graph, editor.get());
            notified.push_back(node);
        };
    }

    TShapeNode* Rectangle(const TRect& bounds)
    {
        TShapeNode* node = editor->InsertNode(L"TRectangularNode", bounds);
        // Handles exist only on selected nodes, so the drags by a handle need this.
        node->SetSelected(true);
        return node;
    }
    // A full drag goes through a halfway point. The two moves must not add up to more than the
    // whole way, and they must not notify twice. With the same start and end it is a plain click.
    void Drag(TPoint from, TPoint to)
    {
        editor->MouseDown(mbLeft, ssLeft, from.x, from.y);
        editor->MouseMove(ssLeft, (from.x + to.x) / 2, (from.y + to.y) / 2);
        editor->MouseMove(ssLeft, to.x, to.y);
        editor->MouseUp(mbLeft, 0, to.x, to.y);
    }

    std::unique_ptr<TShapeEditor> editor;
    std::vector<TShapeNode*> notified;
};

TEST_F(ShapeEditorTest, NodesAreMadeByTheirRegisteredNamesAndConfinedToThePicture)
{
    // An unknown name gives a null pointer and adds nothing, so the circle made next is still node
    // 0.
    EXPECT_EQ(editor->InsertNode(L"TTriangleNode", TRect(0, 0, 20, 20)), nullptr);
    TShapeNode* circle = editor->InsertNode(L"TCircularNode", TRect(150, 50, 250, 150));
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->ClassName(), L"TCircularNode");
    EXPECT_EQ(editor->Nodes(0), circle);
    EXPECT_EQ(circle->Center(), TPoint(200, 100));

    struct Case
    {
        TRect Asked;
        TRect Got;
    };
    // Each row sets all four edges anew, so the rows do not depend on one another.
    const Case cases[] = {
        {TRect(20, 30, 120, 90), TRect(20, 30, 120, 90)},       // inside: unchanged
        {TRect(-20, 10, 30, 60), TRect(0, 10, 50, 60)},         // slid right, size kept
        {TRect(280, 190, 330, 240), TRect(250, 150, 300, 200)}, // slid back from the far edges
        {TRect(10, 10, 14, 13), TRect(10, 10, 20, 20)},         // minimum node size 10
        {TRect(0, 0, 500, 100), TRect(0, 0, 300, 100)},         // no wider than the picture
    };
    for (const Case& c : cases)
    {
        // The size is settled before the position: the second row is 50 wide and keeps that when
        // its left edge moves from -20 to 0.
        circle->SetBoundsRect(c.Asked);
        EXPECT_EQ(circle->BoundsRect(), c.Got) << c.Asked.Left << "," << c.Asked.Top;
    }
    EXPECT_TRUE(notified.empty()); // bounds set in code are not a user's drag
}

struct DragCase
{
    const char* Name;
    // The zoom is a percentage, so at 200 one picture pixel covers two client pixels each way.
    int Zoom;
    TPoint From; // client point of the mouse down
    TPoint To;
    TRect Expected;
};

// The parameter is added through its interface alone, because ShapeEditorTest already brings the
// test base class and a second one would be ambiguous.
class ShapeEditorDrag : public ShapeEditorTest, public testing::WithParamInterface<DragCase>
{
};

// The node lies at 100, 50, 100 x 60; handles at its corners and edge middles.
const DragCase kDrags[] = {
    {"MoveInside", 100, {150, 80}, {180, 100}, TRect(130, 70, 230, 130)},
    {"MoveStopsAtTheLeftEdge", 100, {150, 80}, {20, 80}, TRect(0, 50, 100, 110)},
    {"MoveStopsAtTheBottomEdge", 100, {150, 80}, {150, 400}, TRect(100, 140, 200, 200)},
    {"TopLeftHandleGrows", 100, {100, 50}, {90, 40}, TRect(90, 40, 200, 110)},
    {"BottomRightKeepsTheMinimumSize", 100, {200, 110}, {0, 0}, TRect(100, 50, 110, 60)},
    {"RightHandleStopsAtThePicture", 100, {200, 80}, {350, 80}, TRect(100, 50, 300, 110)},
    {"TopHandleMovesOnlyTheTop", 100, {150, 50}, {170, 20}, TRect(100, 20, 200, 110)},
    {"LeftHandleStopsAtThePicture", 100, {100, 80}, {-50, 80}, TRect(0, 50, 200, 110)},
    {"ZoomedMoveIsInPicturePixels", 200, {300, 160}, {340, 180}, TRect(120, 60, 220, 120)},
};

// A move shifts the node by the mouse's way: 150, 80 to 180, 100 adds 30 and 20. A move that would
// leave the picture stops at the edge and keeps the size, while a handle that would leave it stops
// only its own edge. At zoom 200 a way of 40 and 20 client pixels is 20 and 10 in the picture.
TEST_P(ShapeEditorDrag, TheDragGivesTheBoundsAndOneNotification)
{
    const DragCase& c = GetParam();
    editor->SetZoom(c.Zoom);
    // Changing the zoom keeps the centre of the view and so moves the scroll position; it goes
    // back to the origin to let the table's client points hold.
    editor->ScrollTo(TPoint(0, 0));
    TShapeNode* node = Rectangle(TRect(100, 50, 200, 110));
    Drag(c.From, c.To);
    EXPECT_EQ(node->BoundsRect(), c.Expected);
    // Two mouse moves happened, but the notification belongs to the end of the drag.
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0], node);
    EXPECT_FALSE(editor->Dragging());
}

INSTANTIATE_TEST_SUITE_P(Drags, ShapeEditorDrag, testing::ValuesIn(kDrags),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ShapeEditorTest, NoNotificationWithoutAChangeOrWhereEditingIsOff)
{
    TShapeNode* node = Rectangle(TRect(100, 50, 200, 110));
    Drag({150, 80}, {150, 80}); // a click
    // The same drag is tried twice, first stopped by the mode and then by the disabled control.
    // The mode goes back to smEdit in between, so the second try tests only the enabled state.
    editor->SetCommandMode(smViewOnly);
    Drag({150, 80}, {170, 90});
    editor->SetCommandMode(smEdit);
    editor->SetEnabled(false);
    Drag({150, 80}, {170, 90});
    EXPECT_EQ(node->BoundsRect(), TRect(100, 50, 200, 110));
    EXPECT_TRUE(notified.empty());

    editor->SetEnabled(true);
    editor->MouseDown(mbLeft, ssLeft, 150, 80);
    editor->MouseMove(ssLeft, 170, 90);
    editor->DeleteNode(node); // the node goes while it is dragged
    // The button goes up with no node left to finish, so the editor must have let go of it when it
    // was deleted.
    editor->MouseUp(mbLeft, 0, 170, 90);
    EXPECT_EQ(editor->NodeCount(), 0);
    EXPECT_TRUE(notified.empty());
}

TEST_F(ShapeEditorTest, HandlesBelongToSelectedResizableNodesOnly)
{
    TShapeNode* node = Rectangle(TRect(100, 50, 200, 110));
    struct Case
    {
        TPoint At;
        TShapeHandle Handle;
    };
    // Several points lie one pixel beside the exact corner or edge and still hit the handle, while
    // 104, 50 is four pixels away and misses. The node's middle has no handle.
    const Case cases[] = {
        {{100, 50}, shTopLeft},     {{150, 50}, shTop},          {{201, 49}, shTopRight},
        {{200, 80}, shRight},       {{199, 111}, shBottomRight}, {{150, 110}, shBottom},
        {{100, 110}, shBottomLeft}, {{99, 80}, shLeft},          {{150, 80}, shNone},
        {{104, 50}, shNone},
    };
    for (const Case& c : cases)
    {
        TShapeNode* owner = nullptr;
        EXPECT_EQ(editor->HandleAt(c.At, &owner), c.Handle) << c.At.x << "," << c.At.y;
        // The owner is given only with a handle; otherwise the pointer stays null.
        EXPECT_EQ(owner, c.Handle == shNone ? nullptr : node);
    }
    // The node is still selected but no longer resizable, and that alone takes its handles away.
    node->SetOptions(snoMovable | snoSelectable);
    EXPECT_EQ(editor->HandleAt({100, 50}, nullptr), shNone);
    // Resizing is allowed again, so the last check depends on the selection alone.
    node->SetOptions(snoMovable | snoResizable | snoSelectable);
    node->SetSelected(false);
    EXPECT_EQ(editor->HandleAt({100, 50}, nullptr), shNone);
}

TEST_F(ShapeEditorTest, ClicksSelectTheInnermostNodeAndClearOnEmptyGround)
{
    // The small circle is inserted first and so lies below the large rectangle that covers it.
    TShapeNode* inner = editor->InsertNode(L"TCircularNode", TRect(40, 40, 80, 80));
    TShapeNode* outer = editor->InsertNode(L"TRectangularNode", TRect(10, 10, 290, 190));
    TShapeNode* other = editor->InsertNode(L"TRectangularNode", TRect(200, 20, 260, 80));
    EXPECT_EQ(editor->NodeAt({60, 60}), inner); // below the big one, still taken
    // The circle has its centre at 60, 60 and a radius of 20. The point is 18 away both ways,
    // about 25 in a straight line, so it misses the shape.
    EXPECT_EQ(editor->NodeAt({42, 42}), outer); // outside the circle, inside its bounds
    EXPECT_EQ(editor->NodeAt({5, 5}), nullptr);

    Drag({60, 60}, {60, 60});
    EXPECT_EQ(editor->SelectedNodes(), std::vector<TShapeNode*>{inner});
    // With Shift held, the click adds to the selection instead of replacing it.
    editor->MouseDown(mbLeft, ssLeft | ssShift, 230, 50);
    editor->MouseUp(mbLeft, ssShift, 230, 50);
    EXPECT_EQ(editor->SelectedNodes(), (std::vector<TShapeNode*>{inner, other}));
    // Only the large rectangle lies under this point, and without Shift it replaces both selected
    // nodes.
    Drag({150, 150}, {150, 150});
    EXPECT_EQ(editor->SelectedNodes(), std::vector<TShapeNode*>{outer});
    Drag({5, 5}, {5, 5});
    EXPECT_TRUE(editor->SelectedNodes().empty());
}

TEST_F(ShapeEditorTest, ZoomKeepsTheViewCentreAndMapsClientToPicturePixels)
{
    TBitmap big;
    big.SetSize(1000, 1000);
    editor->SetBackground(big);
    editor->SetBounds(0, 0, 200, 100);
    editor->ScrollTo(TPoint(100, 100));
    // At zoom 100 the picture point is the client point plus the scroll position: 100 + 100 and 50
    // + 100.
    EXPECT_EQ(editor->ClientToGraph({100, 50}), TPoint(200, 150));
    editor->SetZoom(200);
    // At 200 the view shows 100 x 50 picture pixels. To keep 200, 150 in the middle, it has to
    // start at 200 - 50 = 150 and 150 - 25 = 125.
    EXPECT_EQ(editor->ScrollPos(), TPoint(150, 125));
    EXPECT_EQ(editor->ClientToGraph({100, 50}), TPoint(200, 150));
    // Two client pixels share one picture pixel, so the half is dropped: 101 / 2 gives 50, and 150
    // + 50 = 200.
    EXPECT_EQ(editor->ClientToGraph({101, 51}), TPoint(200, 150));
    EXPECT_EQ(editor->GraphToClient({200, 150}), TPoint(100, 50));
    editor->ScrollTo(TPoint(-40, 5000)); // kept inside the picture
    // The limit is the picture less what the view shows of it: 1000 - 50 = 950.
    EXPECT_EQ(editor->ScrollPos(), TPoint(0, 950));
    editor->SetZoom(1); // limited
    EXPECT_EQ(editor->Zoom(), 5);
}

TEST_F(ShapeEditorTest, PaintsThePictureZoomedTheOutlineAndTheHandles)
{
    editor->SetZoom(200);
    editor->ScrollTo(TPoint(0, 0));
    TShapeNode* node = editor->InsertNode(L"TRectangularNode", TRect(40, 20, 100, 60));
    node->SetPenColor(clBlue);
    // With a clear brush the inside is left unpainted, so the picture can be checked through the
    // node.
    node->SetBrushStyle(bsClear);
    TBitmap painted;
    editor->PaintTo(painted);
    ASSERT_EQ(painted.Width(), 300);
    EXPECT_EQ(painted.PixelColor(20, 20), clRed); // picture pixel 10, 10 at twice the size
    EXPECT_EQ(painted.PixelColor(21, 21), clRed);
    // Client pixel 22 belongs to picture pixel 11, so the red square is just two pixels wide.
    EXPECT_EQ(painted.PixelColor(22, 22), clGray);
    // The node's corner at 40, 20 is doubled to 80, 40.
    EXPECT_EQ(painted.PixelColor(80, 40), clBlue);   // the node's top-left corner
    EXPECT_EQ(painted.PixelColor(150, 40), clBlue);  // its top edge
    EXPECT_EQ(painted.PixelColor(150, 60), clGray);  // the picture shows through
    // Right and bottom are exclusive after zooming too: 100 * 2 - 1 = 199 and 60 * 2 - 1 = 119.
    EXPECT_EQ(painted.PixelColor(199, 119), clBlue); // the last pixel of its bounds

    node->SetSelected(true);
    editor->PaintTo(painted);
    // This point is two pixels outside the corner at 80, 40, so the handle reaches beyond the
    // node's bounds.
    EXPECT_EQ(painted.PixelColor(78, 38), clBlack); // the top-left handle
    EXPECT_EQ(painted.PixelColor(150, 60), clGray);

    editor->SetShowBackground(false);
    editor->PaintTo(painted);
    // Without the background, the place of the red pixel shows the editor's own colour.
    EXPECT_EQ(painted.PixelColor(20, 20), editor->Color());
}
} // namespace
