// The shape editor shown through its peer: the widget shows what the model paints, real mouse
// drags on the widget move and resize nodes through the model's entry points, and the wheel
// scrolls the view.

#include "platform/qt/QtControlPeer.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ShapeEditor.h"
#include "tests/platform/qt/QtTestEnvironment.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace
{
// Shows a 300 x 200 editor over a 600 x 400 picture, so there is room to scroll both ways, with
// one selected node at (50, 40)-(150, 120). Tests send Qt events to the widget and read the result
// from the model; notified counts the finished moves and resizes.
class ShapeEditorPeer : public testing::Test
{
protected:
    void SetUp() override
    {
        form = NewForm<TForm>(nullptr);
        form->SetClientWidth(320);
        form->SetClientHeight(220);
        editor = new TShapeEditor(form);
        editor->SetParent(form);
        editor->SetBounds(10, 10, 300, 200);
        TBitmap picture;
        picture.SetSize(600, 400);
        picture.Canvas()->Brush.Color = clGray;
        picture.Canvas()->FillRect(TRect(0, 0, 600, 400));
        editor->SetBackground(picture);
        editor->SetBoundsConstraint(TRect(0, 0, 600, 400));
        node = editor->InsertNode(L"TRectangularNode", TRect(50, 40, 150, 120));
        node->SetPenColor(clRed);
        node->SetBrushStyle(bsClear);
        node->SetSelected(true);
        editor->OnNodeMoveResize = [this](TShapeEditor*, TShapeNode* moved)
        {
            EXPECT_EQ(moved, node);
            ++notified;
        };
        form->Show();
        // Lets the pending show and layout events run before a test sends mouse events or grabs
        // the widget.
        QApplication::processEvents();
    }
    void TearDown() override { delete form; }

    QWidget* Widget() const { return WidgetOf(editor); }
    // at is in widget coordinates. button is the one that changed and held the state after the
    // event, so a press lists the button in both, a release has it in button only, and a move
    // passes NoButton.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), Widget()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(Widget(), &event);
    }
    void Drag(QPoint from, QPoint to)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // The stop halfway makes two moves per drag, so a model that added up distances from the
        // start twice would end in the wrong place.
        Send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    TForm* form = nullptr;
    TShapeEditor* editor = nullptr;
    TShapeNode* node = nullptr;
    int notified = 0;
};

TEST_F(ShapeEditorPeer, RealDragsMoveAndResizeTheNode)
{
    // The shift of (30, 15) applies to all four sides: 50, 40, 150, 120 become 80, 55, 180, 135.
    Drag(QPoint(100, 80), QPoint(130, 95)); // inside: a move
    EXPECT_EQ(node->BoundsRect(), TRect(80, 55, 180, 135));
    // Starts exactly on the corner left by the move; only right and bottom follow, by 20 and 25.
    Drag(QPoint(180, 135), QPoint(200, 160)); // the bottom-right handle
    EXPECT_EQ(node->BoundsRect(), TRect(80, 55, 200, 160));
    // One notification per drag, not one per mouse move.
    EXPECT_EQ(notified, 2);

    editor->SetZoom(200);
    editor->ScrollTo(TPoint(0, 0));
    // At 200 percent the press at (200, 200) falls on picture point (100, 100), which is inside
    // the node.
    Drag(QPoint(200, 200), QPoint(180, 190)); // 20 x 10 screen pixels are 10 x 5 picture pixels
    EXPECT_EQ(node->BoundsRect(), TRect(70, 50, 190, 155));
    EXPECT_EQ(notified, 3);
}

TEST_F(ShapeEditorPeer, TheWidgetShowsTheModelsPaintingAndHoverSetsTheCursor)
{
    const QImage shown = Widget()->grab().toImage();
    TBitmap painted;
    editor->PaintTo(painted);
    ASSERT_EQ(shown.width(), painted.Width());
    // Every third pixel in both directions keeps the comparison quick; ASSERT_EQ stops at the
    // first difference and names its position.
    for (int y = 0; y < painted.Height(); y += 3)
        for (int x = 0; x < painted.Width(); x += 3)
        {
            const QColor c = shown.pixelColor(x, y);
            ASSERT_EQ(RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                          static_cast<uint8_t>(c.blue())),
                      painted.PixelColor(x, y))
                << x << "," << y;
        }
    EXPECT_EQ(shown.pixelColor(120, 40), QColor(Qt::red)); // the top edge

    // With no button held, (150, 80) is the middle of the node's right edge and asks for
    // horizontal sizing, while (100, 80) is its centre and asks for moving.
    Send(QEvent::MouseMove, QPoint(150, 80), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Widget()->cursor().shape(), Qt::SizeHorCursor);
    Send(QEvent::MouseMove, QPoint(100, 80), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Widget()->cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(ShapeEditorPeer, TheWheelScrollsTheView)
{
    // An angle delta of -120 is one wheel notch towards the user and scrolls by 40 pixels. With
    // Shift held the same notch goes sideways, and the 40 already scrolled down must remain.
    QWheelEvent down(QPointF(50, 50), Widget()->mapToGlobal(QPointF(50, 50)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Widget(), &down);
    EXPECT_EQ(editor->ScrollPos(), TPoint(0, 40));
    QWheelEvent right(QPointF(50, 50), Widget()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Widget(), &right);
    EXPECT_EQ(editor->ScrollPos(), TPoint(40, 40));
}
TEST_F(ShapeEditorPeer, ScrollBarsMoveTheViewAndFollowZoomAndScrolling)
{
    const auto bars = [this] { return Widget()->findChildren<QScrollBar*>(); };
    for (QScrollBar* bar : bars())
        EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(editor->ClientWidth(), 300);

    editor->SetScrollBarsVisible(true);
    QScrollBar* horizontal = nullptr;
    QScrollBar* vertical = nullptr;
    // The conditional picks which of the two pointers receives the bar, by its orientation.
    for (QScrollBar* bar : bars())
        (bar->orientation() == Qt::Horizontal ? horizontal : vertical) = bar;
    ASSERT_TRUE(horizontal && vertical);
    EXPECT_TRUE(horizontal->isVisible());
    EXPECT_TRUE(vertical->isVisible());
    // The bars take their room from the client area, which the model paints.
    EXPECT_EQ(editor->ClientWidth(), 300 - vertical->width());
    EXPECT_EQ(editor->ClientHeight(), 200 - horizontal->height());
    EXPECT_EQ(horizontal->geometry().top(), editor->ClientHeight());
    EXPECT_EQ(horizontal->maximum(), editor->MaxScrollPos().x);
    // At 100 percent the picture is 400 pixels high, so the range is what the client area cannot
    // show.
    EXPECT_EQ(vertical->maximum(), 400 - editor->ClientHeight());

    horizontal->setValue(120); // as a drag of the bar does
    vertical->setValue(30);
    EXPECT_EQ(editor->ScrollPos(), TPoint(120, 30));

    editor->SetZoom(200);
    EXPECT_EQ(horizontal->maximum(), editor->MaxScrollPos().x);
    EXPECT_EQ(horizontal->pageStep(), editor->ViewExtent().x);
    EXPECT_EQ(horizontal->value(), editor->ScrollPos().x);
    // 10 lies within the horizontal range and is kept; 1000 is past the vertical end and is cut to
    // the maximum, which the bar must show as well.
    editor->ScrollTo(TPoint(10, 1000));
    EXPECT_EQ(horizontal->value(), 10);
    EXPECT_EQ(vertical->value(), editor->ScrollPos().y);
    EXPECT_EQ(editor->ScrollPos().y, editor->MaxScrollPos().y);

    // A press on the picture still reaches the node, at the same place as without bars.
    editor->ScrollTo(TPoint(0, 0));
    // The zoom is still 200 percent, so the drag by (-20, -10) moves the node by (-10, -5): 50,
    // 40, 150, 120 become 40, 35, 140, 115.
    Drag(QPoint(200, 200), QPoint(180, 190));
    EXPECT_EQ(node->BoundsRect(), TRect(40, 35, 140, 115));
}
} // namespace
