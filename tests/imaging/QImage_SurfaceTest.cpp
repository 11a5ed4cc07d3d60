/*
 * Checks how a TQImage draws on, sizes, clears, saves and loads the picture of the TImage it is
 * bound to, and how region objects paint through it. The fixture holds a panel, an image control
 * and a surface; its Show method sizes the control, gives it a picture and binds the surface last,
 * so it runs before the first drawing. Results are read back from the picture's pixels, often by
 * counting those of one colour. The scale factors are picture size divided by control size, and
 * several cases depend on when they are refreshed.
 */
#include "imaging/QImage.h"
#include "imaging/QROID.h"
#include "imaging/QROIL.h"
#include "platform/core/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"
#include "tests/imaging/CaseName.h"
#include "tests/imaging/MaskText.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
constexpr TColor SurfaceInk = 0x123456;

// An image control of the given size on a parent, showing a white picture.
class Surface : public testing::Test
{
protected:
    // Binding comes last because the picture and the control size must already be in place when
    // the surface first works out its factors. The parent matters too: without one the factors
    // stay at 1.
    void Show(int pictureWidth, int pictureHeight, int controlWidth, int controlHeight)
    {
        image.SetParent(&parent);
        image.SetBounds(0, 0, controlWidth, controlHeight);
        TBitmap picture;
        picture.SetSize(pictureWidth, pictureHeight);
        image.Picture()->Assign(picture);
        surface.Bind(&image);
    }
    const TBitmap& Shown() { return *image.Picture()->Bitmap(); }

    // Members are destroyed in reverse order, so the surface goes before the image it is bound to,
    // and the image before its parent panel.
    TPanel parent{nullptr};
    TImage image{nullptr};
    TQImage surface;
};

// Each comparison adds 0 or 1, so an empty bitmap gives 0 and a fully matching one gives width
// times height.
int CountInk(const TBitmap& bitmap, TColor colour = SurfaceInk)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            count += bitmap.PixelColor(x, y) == colour;
    return count;
}

TEST(QImageUnbound, MemberOperationsDoNothingAndReturnFalse)
{
    TQImage surface;
    // Left is greater than right and top greater than bottom, so normalising would change this
    // rectangle. Finding it unchanged below shows that the unbound call gives up before touching
    // its argument.
    TRect rect(5, 5, 1, 1);
    EXPECT_FALSE(surface.DrawPixel(1, 1, SurfaceInk));
    EXPECT_FALSE(surface.DrawLineNoRepaint(0, 0, 3, 3, SurfaceInk));
    EXPECT_FALSE(surface.DrawRectangleNoRepaint(rect, SurfaceInk));
    EXPECT_EQ(rect, TRect(5, 5, 1, 1));
    EXPECT_FALSE(surface.TextOut(0, 0, L"x", SurfaceInk));
    EXPECT_FALSE(surface.Clear());
    EXPECT_FALSE(surface.SetSize(4, 4));
    EXPECT_FALSE(surface.SaveToFile(L"never.bmp", -1));
    EXPECT_FALSE(surface.LoadFromFile(L"never.bmp"));
    EXPECT_FALSE(surface.UpdateScales());
    EXPECT_FALSE(surface.Bind(nullptr));
    surface.MakeEmpty();
    EXPECT_EQ(surface.SourceMark, 2);
    // 128 is 0x000080, the same colour that a bound surface uses when cleared without an argument.
    EXPECT_EQ(surface.Background, 128);
}

TEST_F(Surface, BindingMakesThePicture32BitsWithAClearBrush)
{
    image.Picture()->Bitmap()->SetPixelFormat(pf24bit);
    Show(8, 6, 8, 6);
    EXPECT_EQ(Shown().PixelFormat(), pf32bit);
    EXPECT_EQ(image.Picture()->Bitmap()->Canvas()->Brush.Style, bsClear);
    EXPECT_EQ(surface.Control, &image);
}

struct TScaleCase
{
    const char* Name;
    int PictureWidth, PictureHeight, ControlWidth, ControlHeight;
    bool Parented;
    // One value serves both axes, so a case needs the same ratio in width and height, or an
    // expected fallback to 1.
    double Scale;
    int Block; // side of a drawn pixel
};

class SurfaceScales : public Surface, public testing::WithParamInterface<TScaleCase>
{
};

TEST_P(SurfaceScales, PixelBlocksFollowTheFactors)
{
    const TScaleCase& c = GetParam();
    Show(c.PictureWidth, c.PictureHeight, c.ControlWidth, c.ControlHeight);
    // Show sets a parent in every case, so the parentless one detaches the control afterwards and
    // must ask for new factors itself; the bound surface would otherwise still hold 10.
    if (!c.Parented)
    {
        image.SetParent(nullptr);
        surface.UpdateScales();
    }
    EXPECT_DOUBLE_EQ(surface.ScaleX, c.Scale);
    EXPECT_DOUBLE_EQ(surface.ScaleY, c.Scale);
    ASSERT_TRUE(surface.DrawPixel(20, 10, SurfaceInk));
    EXPECT_EQ(CountInk(Shown()), c.Block * c.Block);
    EXPECT_EQ(Shown().PixelColor(20, 10), SurfaceInk);
    // The block grows right and down from the given pixel. With factor 10 it covers columns 20 to
    // 29 and rows 10 to 19, which makes 100 pixels.
    EXPECT_EQ(Shown().PixelColor(20 + c.Block - 1, 10 + c.Block - 1), SurfaceInk);
}

// Shrunk gives 4000 / 400 = 10. Enlarged gives 40 / 100 = 0.4, but a drawn pixel never gets
// smaller than one picture pixel. In NoSize only the width is 0, yet both factors fall back to 1,
// although the height alone would give 10.
INSTANTIATE_TEST_SUITE_P(Cases, SurfaceScales,
                         testing::Values(TScaleCase{"Shrunk", 4000, 3000, 400, 300, true, 10.0, 10},
                                         TScaleCase{"Enlarged", 40, 30, 100, 75, true, 0.4, 1},
                                         TScaleCase{"Same", 50, 40, 50, 40, true, 1.0, 1},
                                         TScaleCase{"NoParent", 4000, 3000, 400, 300, false, 1.0,
                                                    1},
                                         TScaleCase{"NoSize", 4000, 3000, 0, 300, true, 1.0, 1}),
                         TCaseName());

TEST_F(Surface, AResizedControlGivesNewFactorsOnTheNextDrawing)
{
    Show(400, 300, 400, 300);
    // Resizing the control does not reach the surface by itself; the next drawing call refreshes
    // the factors, here to 400 / 40 and 300 / 30.
    image.SetBounds(0, 0, 40, 30);
    EXPECT_DOUBLE_EQ(surface.ScaleX, 1.0); // the bare field keeps the old value
    surface.DrawLine(0, 50, 100, 50, SurfaceInk);
    EXPECT_DOUBLE_EQ(surface.ScaleX, 10.0);
    EXPECT_DOUBLE_EQ(surface.GetScaleY(), 10.0);
    EXPECT_EQ(Shown().PixelColor(50, 47), SurfaceInk); // pen width 10 around row 50
    EXPECT_EQ(Shown().PixelColor(50, 40), clWhite);
}

TEST_F(Surface, ClearFillsWithTheDarkRedBackground)
{
    Show(5, 4, 5, 4);
    ASSERT_TRUE(surface.Clear());
    EXPECT_EQ(CountInk(Shown(), 0x000080), 20);
    // The fill must leave the clear brush in place, since later rectangles rely on it to stay
    // outlines.
    EXPECT_EQ(image.Picture()->Bitmap()->Canvas()->Brush.Style, bsClear);
}

TEST_F(Surface, RectanglesAreNormalisedInTheCallersRectOnlyByTheNoRepaintForm)
{
    Show(20, 20, 20, 20);
    const TRect constant(12, 10, 2, 3);
    ASSERT_TRUE(surface.DrawRectangle(constant, SurfaceInk));
    EXPECT_EQ(constant, TRect(12, 10, 2, 3));
    const int outline = CountInk(Shown());
    // Right and bottom are exclusive, so the outline spans columns 2 to 11 and rows 3 to 9: two
    // rows of 10 pixels, plus two side pixels in each of the 5 rows between them.
    EXPECT_EQ(outline, 2 * 10 + 2 * 5);

    TRect rect(12, 10, 2, 3);
    // Wiping the first outline is needed for the second count to stand alone.
    surface.Clear(clWhite);
    ASSERT_TRUE(surface.DrawRectangleNoRepaint(rect, SurfaceInk));
    EXPECT_EQ(rect, TRect(2, 3, 12, 10));
    EXPECT_EQ(CountInk(Shown()), outline);
}

TEST_F(Surface, SetSizeSizesThePictureAndTheFactors)
{
    Show(10, 10, 100, 50);
    ASSERT_TRUE(surface.SetSize(200, 100));
    EXPECT_EQ(Shown().Width(), 200);
    EXPECT_EQ(Shown().Height(), 100);
    // The factor follows the new picture size, 200 / 100, and no longer the 10 / 100 from binding.
    EXPECT_DOUBLE_EQ(surface.ScaleX, 2.0);
    surface.MakeEmpty();
    EXPECT_TRUE(Shown().Empty());
}

TEST_F(Surface, MissingFileIsReportedAndChangesNothing)
{
    Show(6, 4, 6, 4);
    // Has to exist before the load, so that the error box is recorded instead of shown.
    TInstalledScriptedMessageBoxes boxes;
    EXPECT_FALSE(surface.LoadFromFile(L"/nonexistent/picture.bmp"));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"File /nonexistent/picture.bmp not found.");
    EXPECT_EQ(surface.SourceMark, 2);
    EXPECT_TRUE(surface.FileName.empty());
    EXPECT_EQ(Shown().Width(), 6);
}

TEST_F(Surface, SavedPictureLoadsBackAndMarksTheSource)
{
    ScratchFolder folder;
    Show(7, 5, 7, 5);
    surface.DrawPixel(3, 2, SurfaceInk);
    ASSERT_TRUE(surface.SaveToFile(folder.File("shot.png"), -1));

    TImage other(nullptr);
    TQImage loaded;
    loaded.Bind(&other);
    // PNG is lossless, so the ink can be compared exactly after the round trip. A successful load
    // also moves the mark from its initial 2 to 0.
    ASSERT_TRUE(loaded.LoadFromFile(folder.File("shot.png")));
    EXPECT_EQ(loaded.SourceMark, 0);
    EXPECT_EQ(loaded.FileName, folder.File("shot.png"));
    EXPECT_EQ(other.Picture()->Bitmap()->Width(), 7);
    EXPECT_EQ(other.Picture()->Bitmap()->PixelColor(3, 2), SurfaceInk);
    EXPECT_EQ(other.Picture()->Bitmap()->PixelFormat(), pf32bit);
}

TEST_F(Surface, CopyingConstructorTakesThePictureAndTheMark)
{
    Show(9, 3, 9, 3);
    // Differs from the initial 2, so the check on the copy can only pass if the mark was really
    // taken over.
    surface.SourceMark = 0;
    // The last pixel of the 9 by 3 picture, which shows that the copy reaches the far corner.
    surface.DrawPixel(8, 2, SurfaceInk);
    TImage other(nullptr);
    TQImage copy(&surface, &other);
    EXPECT_EQ(copy.SourceMark, 0);
    EXPECT_EQ(copy.Control, &other);
    EXPECT_EQ(other.Picture()->Bitmap()->PixelColor(8, 2), SurfaceInk);
}

TEST_F(Surface, ObjectsDrawOnTheSurfaceWithItsBackgroundAndFactors)
{
    Show(40, 40, 4, 4); // factor 10: a region still paints single pixels
    const auto region = MaskFromText({"#.", ".#"});
    region->X0 = 5;
    region->Y0 = 6;
    region->SetDisplay(&surface);
    // The display is set first, because the region hands its background on to the surface it is
    // shown on.
    region->SetBackground(0x00FF00);
    EXPECT_EQ(surface.Background, 0x00FF00);
    ASSERT_TRUE(region->Draw(true));
    // Only the two set cells escape the background: (0, 0) and (1, 1) of the mask, moved by the
    // region's origin to (5, 6) and (6, 7).
    EXPECT_EQ(CountInk(Shown(), 0x00FF00), 40 * 40 - 2);
    EXPECT_EQ(Shown().PixelColor(5, 6), clWhite);
    EXPECT_EQ(Shown().PixelColor(6, 7), clWhite);
    region->Clear(SurfaceInk);
    EXPECT_EQ(CountInk(Shown()), 40 * 40);
}

TEST_F(Surface, ADoubleRegionIsDrawnScaledOntoItsSurface)
{
    Show(2, 1, 2, 1);
    TQROID values(3, 1);
    for (int x = 0; x < 3; ++x)
    {
        values.Mask[x][0] = 1;
        values.Values[x][0] = x;
    }
    values.SetDisplay(&surface);
    // The values 0 to 2 are spread over the grey range 0 to 255. The middle one lands at 127.5 and
    // is stored as 127, or 0x7F.
    values.DrawScaled(true, 0.0, 0.0);
    ASSERT_EQ(Shown().Width(), 3); // grown to the region
    EXPECT_EQ(Shown().PixelColor(0, 0), TColor(0x000000));
    EXPECT_EQ(Shown().PixelColor(1, 0), TColor(0x7F7F7F));
    EXPECT_EQ(Shown().PixelColor(2, 0), TColor(0xFFFFFF));
}

TEST_F(Surface, ARegionGrowsTheSurfaceItIsShownOnButNeverShrinksIt)
{
    Show(10, 3, 10, 3);
    TQROIL region(4, 8);
    // Setting the display is enough to grow the picture, without any drawing. Each axis is handled
    // on its own: width stays 10 because 4 is smaller, while height goes from 3 to 8.
    region.SetDisplay(&surface);
    EXPECT_EQ(Shown().Width(), 10);
    EXPECT_EQ(Shown().Height(), 8);
}
} // namespace
