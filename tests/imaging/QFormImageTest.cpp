/*
 * Drives the picture viewer window through its controls and checks what it shows, where it opens
 * and how it is freed. A fixture installs a scripted screen and clipboard, so placement and
 * copying do not depend on the machine, and it removes viewers left open after each test. Tests
 * open a viewer from a generated region, act on it as a user would with clicks, keys, typed zoom
 * and mouse moves, and then read back bounds, captions, scroll positions and pixels. Viewers are
 * found through the components of Application, which is also how reuse and closing are observed.
 */
#include "imaging/QFormImage.h"

#include "imaging/QBitmapFiles.h"
#include "imaging/QImage.h"
#include "imaging/QROIU.h"
#include "platform/core/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/UIServices.h"
#include "tests/imaging/CaseName.h"
#include "tests/imaging/MaskText.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>

namespace
{
// '#' for a white pixel, '.' for the dark red background, '?' for anything else.
TMaskRows InkRows(const TBitmap& bitmap)
{
    TMaskRows rows;
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        std::string row;
        for (int x = 0; x < bitmap.Width(); ++x)
        {
            // TColor stores red in the lowest byte, so 0x000080 is half-strength red. Blended or
            // rescaled pixels match neither colour and show up as '?'.
            const TColor colour = bitmap.PixelColor(x, y);
            row += colour == clWhite ? '#' : colour == 0x000080 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Scripted screen and clipboard for one test; every viewer left open is freed afterwards.
class Viewers : public testing::Test
{
protected:
    void SetUp() override
    {
        // The services in place before are kept, so that TearDown can put them back; the scripted
        // ones are members and die with the fixture.
        previousScreen = SetScreenService(&screen);
        previousClipboard = SetClipboardService(&clipboard);
    }
    void TearDown() override
    {
        // Open returns its own vector, so deleting viewers does not disturb the loop while the
        // component list of Application shrinks.
        for (TQFormImage* viewer : Open())
        {
            viewer->BeforeDestruction();
            delete viewer;
        }
        // Screen is shared between tests, so a cursor left over from one would otherwise carry
        // into the next. It is reset before the earlier screen service returns.
        Screen->SetCursor(crDefault);
        SetClipboardService(previousClipboard);
        SetScreenService(previousScreen);
    }
    // Asks Application each time and keeps no list, so a viewer that has been freed is no longer
    // returned.
    static std::vector<TQFormImage*> Open()
    {
        std::vector<TQFormImage*> viewers;
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto* viewer = dynamic_cast<TQFormImage*>(Application->Components(i)))
                viewers.push_back(viewer);
        return viewers;
    }
    // A grey region of the given size, every pixel inside, values rising along x.
    static std::unique_ptr<TQROIU> Picture(int width, int height)
    {
        auto region = std::make_unique<TQROIU>(width, height);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
            {
                region->Mask[x][y] = 1;
                // The value wraps after 255, so column 256 is 0 again. Column 50 is 0x32, which
                // appears as the grey 0x323232.
                region->Values[x][y] = static_cast<uint8_t>(x);
            }
        return region;
    }
    // The reference points into the viewer's own bitmap and must not be used after the viewer is
    // closed.
    static const TBitmap& Shown(TQFormImage* viewer) { return *viewer->Image->Picture()->Bitmap(); }

    TScriptedScreenService screen;
    TScriptedClipboardService clipboard;
    IScreenService* previousScreen = nullptr;
    IClipboardService* previousClipboard = nullptr;
};

TEST_F(Viewers, ANewViewerIsNamedSizedToThePictureAndLabelled)
{
    const auto picture = Picture(120, 80);
    TQFormImage* viewer = ShowInWindow(picture.get(), L"Mask");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Name(), L"ZorvatFormImageMask");
    EXPECT_EQ(viewer->Caption(), L"Mask");
    EXPECT_TRUE(viewer->Visible());
    // The client area is the picture plus 6 in width and 30 in height: 120 + 6 and 80 + 30.
    EXPECT_EQ(viewer->ClientWidth(), 126);
    EXPECT_EQ(viewer->ClientHeight(), 110);
    EXPECT_EQ(viewer->LabelSize->Caption(), L"120 x 80");
    EXPECT_EQ(Shown(viewer).Width(), 120);
    EXPECT_EQ(Shown(viewer).PixelColor(50, 10), TColor(0x323232));
    EXPECT_EQ(viewer->Image->Width(), 120); // zoom 100
    EXPECT_EQ(viewer->Left(), 75);
    EXPECT_EQ(viewer->Top(), 0);
    EXPECT_EQ(viewer->ComboBoxZoom->Left(), viewer->PanelBottom->ClientWidth() - 73 - 8);
}

TEST_F(Viewers, ViewersOpenRightOfEachOtherAndAreReusedByName)
{
    const auto first = Picture(120, 80);
    TQFormImage* a = ShowInWindow(first.get(), L"A");
    TQFormImage* b = ShowInWindow(first.get(), L"B");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Left(), a->Left() + a->Width());

    // Moves and resizes the viewer, so the checks below show that reuse under the same name swaps
    // picture and label but keeps the place the user gave it: 300 + 400 = 700 and 200 + 300 = 500.
    b->SetBounds(300, 200, 400, 300);
    const auto second = Picture(50, 30);
    EXPECT_EQ(ShowInWindow(second.get(), L"B"), b);
    EXPECT_EQ(Open().size(), 2u);
    EXPECT_EQ(b->BoundsRect(), TRect(300, 200, 700, 500));
    EXPECT_EQ(Shown(b).Width(), 50);
    EXPECT_EQ(b->LabelSize->Caption(), L"50 x 30");

    // No automatic place when the work area has no room for it.
    screen.SetWorkArea(TRect(0, 0, 800, 600));
    // A viewer that is never shown supplies the default position to compare with. It has no owner,
    // so it does not appear among the components of Application.
    const TQFormImage unplaced(nullptr);
    // Without a left position the viewer has to stay at the default place, both left and top,
    // although a top of 40 is passed.
    TQFormImage* c = ShowInWindow(first.get(), L"C", 0, 0, false, ViewerNoPosition, 40);
    EXPECT_EQ(c->Left(), unplaced.Left());
    EXPECT_EQ(c->Top(), unplaced.Top());
    // A position given in full is used even in the small work area.
    TQFormImage* d = ShowInWindow(first.get(), L"D", 0, 0, false, 10, 20);
    EXPECT_EQ(d->BoundsRect().Left, 10);
    EXPECT_EQ(d->Top(), 20);
}

TEST_F(Viewers, AWindowLargerThanTheWorkAreaIsCutToIt)
{
    screen.SetWorkArea(TRect(0, 0, 640, 480));
    // Both sides exceed the work area, so width and height each have to be limited.
    const auto picture = Picture(1000, 700);
    TQFormImage* viewer = ShowInWindow(picture.get(), L"Large");
    EXPECT_EQ(viewer->Width(), 640);
    EXPECT_EQ(viewer->Height(), 480);
}

TEST_F(Viewers, ANameThatCannotBeAComponentNameIsRefused)
{
    // Has to be installed before the call, so that the refusal is recorded here and no real
    // message box waits for an answer.
    TInstalledScriptedMessageBoxes boxes;
    const auto picture = Picture(4, 4);
    EXPECT_EQ(ShowInWindow(picture.get(), L"two words"), nullptr);
    // Stops the test if there is no box, because the next check reads the first entry.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text,
              L"'two words' can not be used as window name. Please use a name with only "
              L"alphanumeric characters or '_'.");
    EXPECT_TRUE(Open().empty());
}

TEST_F(Viewers, ClosingFreesTheViewerAndItsSurface)
{
    const auto picture = Picture(4, 4);
    TQSession session;
    // The global points at a local object, so it has to be cleared before the test returns. The
    // checks here are EXPECT and do not leave early, so a failed one still reaches that line.
    QSession = &session;
    EXPECT_FALSE(CloseViewer(L"Nothing"));
    ShowInWindow(picture.get(), L"ByName");
    TQFormImage* byKey = ShowInWindow(picture.get(), L"ByKey");
    EXPECT_EQ(session.Items.size(), 2u); // one surface per viewer

    EXPECT_TRUE(CloseViewer(L"ByName"));
    WORD key = VK_ESCAPE;
    byKey->KeyDown(key, 0);
    // Messages are processed before counting, since a form closed by a key may be freed only once
    // its queued messages run.
    Application->ProcessMessages();
    EXPECT_TRUE(Open().empty());
    EXPECT_TRUE(session.Items.empty());
    QSession = nullptr;
}

// Fitted is the text expected in the zoom box; the test also turns it into a number to derive the
// image size.
struct TZoomCase
{
    const char* Name;
    int PictureWidth, PictureHeight;
    int ViewerWidth;
    String Fitted;
};

// Viewers already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FitZoom : public Viewers, public testing::WithParamInterface<TZoomCase>
{
};

TEST_P(FitZoom, FitsThePictureIntoTheScrollBox)
{
    const TZoomCase& c = GetParam();
    const auto picture = Picture(c.PictureWidth, c.PictureHeight);
    TQFormImage* viewer = ShowInWindow(picture.get(), L"Fit", c.ViewerWidth, 470, true);
    EXPECT_EQ(viewer->ScrollBox->Height(), 447);
    EXPECT_EQ(viewer->ComboBoxZoom->Text(), c.Fitted);
    const int zoom = StrToIntDef(c.Fitted, 0);
    // The division drops the fraction: 2000 * 37 / 100 is 740, and in the FarTooLarge case the
    // height 10 * 1 / 100 becomes 0.
    EXPECT_EQ(viewer->Image->Width(), c.PictureWidth * zoom / 100);
    EXPECT_EQ(viewer->Image->Height(), c.PictureHeight * zoom / 100);
}

// The smaller ratio wins and is rounded down. For Wide, 746 / 2000 is 37.3 percent against 447 /
// 1000 at 44.7, which gives 37. Small is enlarged to 746, since its height would allow more.
// FarTooLarge comes to 0.2 percent and is held at 1.
INSTANTIATE_TEST_SUITE_P(Cases, FitZoom,
                         testing::Values(TZoomCase{"Wide", 2000, 1000, 746, L"37"},
                                         TZoomCase{"Small", 100, 40, 746, L"746"},
                                         TZoomCase{"FarTooLarge", 10000, 10, 20, L"1"}),
                         TCaseName());

TEST_F(Viewers, TheZoomTextSizesThePictureAndANonNumberIsAHundred)
{
    const auto picture = Picture(200, 100);
    TQFormImage* viewer = ShowInWindow(picture.get(), L"Zoom");
    viewer->ComboBoxZoom->UserSetText(L"50");
    EXPECT_EQ(viewer->Image->BoundsRect(), TRect(0, 0, 100, 50));
    viewer->ComboBoxZoom->UserSetText(L"abc");
    EXPECT_EQ(viewer->Image->BoundsRect(), TRect(0, 0, 200, 100));
    // The first entry of the list is a zoom of 4000 percent: 200 pixels become 8000.
    viewer->ComboBoxZoom->SelectItem(0);
    EXPECT_EQ(viewer->Image->Width(), 8000);
}

TEST_F(Viewers, AutoSizeHandsTheFitToTheControlAndBack)
{
    const auto picture = Picture(2000, 1000);
    TQFormImage* viewer = ShowInWindow(picture.get(), L"Auto", 746, 470);
    viewer->CheckBoxAutoSize->SetChecked(true);
    EXPECT_FALSE(viewer->ComboBoxZoom->Enabled());
    EXPECT_EQ(viewer->Image->Align(), alClient);
    EXPECT_TRUE(viewer->Image->Proportional());
    EXPECT_TRUE(viewer->Image->Center());
    EXPECT_EQ(viewer->Image->Width(), viewer->ScrollBox->ClientWidth());

    viewer->CheckBoxAutoSize->SetChecked(false);
    EXPECT_TRUE(viewer->ComboBoxZoom->Enabled());
    EXPECT_EQ(viewer->Image->Align(), alNone);
    // Switching back computes a fitted zoom for the scroll box, 746 / 2000 rounded down to 37, and
    // the image takes 2000 * 37 / 100 = 740.
    EXPECT_EQ(viewer->ComboBoxZoom->Text(), L"37");
    EXPECT_EQ(viewer->Image->Width(), 740);
}

TEST_F(Viewers, DraggingScrollsTheViewWithTheMouse)
{
    const auto picture = Picture(2000, 1000);
    TQFormImage* viewer = ShowInWindow(picture.get(), L"Drag", 746, 470);
    TImage* image = viewer->Image;
    TControlScrollBar* horizontal = viewer->ScrollBox->HorzScrollBar();
    TControlScrollBar* vertical = viewer->ScrollBox->VertScrollBar();
    // A cursor other than the default shows that the viewer restores the one it found and does not
    // simply set the default.
    Screen->SetCursor(crCross);

    image->MouseEnter();
    image->MouseDown(mbLeft, 0, 100, 100);
    EXPECT_EQ(Screen->Cursor(), crSizeAll);
    // The view scrolls by the press point minus the mouse point: 100 - 60 = 40 and 100 - 70 = 30.
    image->MouseMove(0, 60, 70);
    EXPECT_EQ(horizontal->Position(), 40);
    EXPECT_EQ(vertical->Position(), 30);

    image->MouseLeave(); // restores the cursor, the drag goes on
    EXPECT_EQ(Screen->Cursor(), crCross);
    // Coordinates are relative to the image, which has moved with the scrolling, so the distance
    // from the press point adds to the current position: 40 + (100 - 50) = 90, and 30 + 0
    // vertically.
    image->MouseMove(0, 50, 100);
    EXPECT_EQ(horizontal->Position(), 90);
    EXPECT_EQ(vertical->Position(), 30);

    image->MouseEnter(); // ends the drag
    image->MouseMove(0, 0, 0);
    EXPECT_EQ(horizontal->Position(), 90);

    // The right button drags as well, starting from the scroll position left by the first drag.
    image->MouseDown(mbRight, 0, 0, 0);
    image->MouseMove(0, -5000, -5000); // clamped to the end of the range
    EXPECT_EQ(horizontal->Position(), 2000 - 746);
    EXPECT_EQ(vertical->Position(), 1000 - 447);
    image->MouseUp(mbRight, 0, 0, 0);
    EXPECT_EQ(Screen->Cursor(), crCross);
    EXPECT_EQ(viewer->Dragging, 0);
}

TEST_F(Viewers, CopyAndSaveTakeTheShownPicture)
{
    ScratchFolder folder;
    TCheckedDialogService dialogs;
    IDialogService* previous = SetDialogService(&dialogs);
    const auto picture = Picture(30, 20);
    TQFormImage* viewer = ShowInWindow(picture.get(), L"Out");

    viewer->ButtonCopy->Click();
    ASSERT_NE(clipboard.Bitmap(), nullptr);
    EXPECT_EQ(clipboard.Bitmap()->Width(), 30);
    // The last column has the value 29, which is 0x1D in all three channels.
    EXPECT_EQ(clipboard.Bitmap()->PixelColor(29, 0), TColor(0x1D1D1D));

    dialogs.QueueFileName(folder.File("view.png"));
    viewer->ButtonSave->Click();
    // The second click is answered with a cancel, so saving has to cope with having no file name.
    dialogs.QueueCancel();
    viewer->ButtonSave->Click();
    SetDialogService(previous);
    TBitmap saved;
    // PNG keeps pixels exactly, so the colour can be compared without a tolerance.
    ASSERT_TRUE(LoadBitmapByExtension(folder.File("view.png"), &saved));
    EXPECT_EQ(saved.Width(), 30);
    EXPECT_EQ(saved.PixelColor(29, 0), TColor(0x1D1D1D));
    EXPECT_EQ(viewer->SavePictureDialog->Filter(), L"*.bmp;*.jpg|*.bmp;*.jpg|*.*|*.*");
}

TEST_F(Viewers, ARegionIsShownAtTheCornerOnItsBackground)
{
    auto region = MaskFromText({"#..", ".#.", "..#", "..."});
    // The origin lies far outside the 3 x 4 picture. The viewer must draw the region from its
    // corner all the same, and leave the caller's origin unchanged.
    region->X0 = 500;
    region->Y0 = 400;
    TQFormImage* viewer = ShowInWindow(region.get(), L"Region");
    EXPECT_EQ(region->X0, 500);
    EXPECT_EQ(region->Y0, 400);
    const TBitmap& shown = Shown(viewer);
    ASSERT_EQ(shown.Width(), 3);
    ASSERT_EQ(shown.Height(), 4);
    // The diagonal in a picture that is not square would expose a mirrored image or swapped axes.
    EXPECT_EQ(InkRows(shown), (TMaskRows{"#..", ".#.", "..#", "..."}));
}
} // namespace
