// Scroll positions of scroll boxes, mouse enter and leave, and the recording clipboard.

#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/UIServices.h"

#include <gtest/gtest.h>

namespace
{
// A 100 x 50 box whose content is one 300 x 120 panel.
class ScrollBoxTest : public testing::Test
{
protected:
    // The panel's owner is set when it is created, but it counts as content of the box only once
    // it has the box as its parent.
    void SetUp() override
    {
        box.SetBounds(0, 0, 100, 50);
        content->SetParent(&box);
        content->SetBounds(0, 0, 300, 120);
    }
    TScrollBox box{nullptr};
    TPanel* content = new TPanel(&box);
};

TEST_F(ScrollBoxTest, PositionsLieBetweenZeroAndTheContentLessTheView)
{
    TControlScrollBar* horizontal = box.HorzScrollBar();
    TControlScrollBar* vertical = box.VertScrollBar();
    EXPECT_EQ(horizontal->Range(), 300);
    // The furthest position is the content less the view: 120 - 50 = 70 down and 300 - 100 = 200
    // across.
    EXPECT_EQ(vertical->MaxPosition(), 70);
    struct
    {
        // One wanted position goes to both bars, so 500 shows their different limits, 200 and 70.
        int Wanted, Horizontal, Vertical;
    } const cases[] = {{40, 40, 40}, {500, 200, 70}, {-3, 0, 0}};
    for (const auto& c : cases)
    {
        horizontal->SetPosition(c.Wanted);
        vertical->SetPosition(c.Wanted);
        EXPECT_EQ(horizontal->Position(), c.Horizontal) << c.Wanted;
        EXPECT_EQ(vertical->Position(), c.Vertical) << c.Wanted;
    }
    // Scrolling is kept as a number in the bar and does not shift the content's own coordinates.
    EXPECT_EQ(content->Left(), 0); // the content keeps its bounds
}

TEST_F(ScrollBoxTest, ASmallerContentOrALargerViewPullsThePositionBack)
{
    box.HorzScrollBar()->SetPosition(200);
    content->SetWidth(150);
    // The position was at the old limit of 200; with 150 pixels of content it falls to 150 - 100 =
    // 50.
    EXPECT_EQ(box.HorzScrollBar()->Position(), 50);
    box.SetViewInsets(TRect(2, 2, 18, 18)); // a frame and scroll bars take 20 of the view
    EXPECT_EQ(box.ClientWidth(), 80);
    // The view is now 100 - 20 = 80 wide, so the limit rises to 150 - 80 = 70.
    EXPECT_EQ(box.HorzScrollBar()->MaxPosition(), 70);
    box.SetWidth(400);
    // The view is wider than the content, so there is nothing left to scroll.
    EXPECT_EQ(box.HorzScrollBar()->Position(), 0);
}

TEST(MouseEnterLeave, FireTheirEventsOnceEach)
{
    TPanel panel(nullptr);
    std::vector<std::string> fired;
    panel.OnMouseEnter = [&](TObject* sender)
    {
        EXPECT_EQ(sender, &panel);
        fired.push_back("enter");
    };
    panel.OnMouseLeave = [&](TObject*) { fired.push_back("leave"); };
    panel.MouseEnter();
    panel.MouseLeave();
    // One list takes both events, so their order is checked along with their number.
    EXPECT_EQ(fired, (std::vector<std::string>{"enter", "leave"}));
}

TEST(Clipboard, TheRecordingServiceKeepsACopyOfTheLastPicture)
{
    TScriptedClipboardService clipboard;
    // The service is shared by the whole program, so the previous one is kept and put back at the
    // end, before the local one is destroyed.
    IClipboardService* previous = SetClipboardService(&clipboard);
    EXPECT_EQ(clipboard.Bitmap(), nullptr);
    {
        TBitmap picture;
        picture.SetSize(3, 2);
        picture.SetPixelColor(2, 1, clRed);
        ClipboardService().SetBitmap(picture);
        // The picture is changed and then destroyed at the end of this block; the red pixel found
        // below can only come from a copy.
        picture.SetPixelColor(2, 1, clBlue);
    }
    ASSERT_NE(clipboard.Bitmap(), nullptr);
    EXPECT_EQ(clipboard.Bitmap()->Width(), 3);
    EXPECT_EQ(clipboard.Bitmap()->PixelColor(2, 1), clRed);
    EXPECT_EQ(clipboard.Copies(), 1);
    // Putting the old service back returns the one it replaces, which shows that the test's
    // service was in place until now.
    EXPECT_EQ(SetClipboardService(previous), &clipboard);
}
} // namespace
