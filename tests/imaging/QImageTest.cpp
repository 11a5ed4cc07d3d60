/*
 * Checks the drawing primitives of TQImage by painting on small white bitmaps and reading the
 * pixels back. FindInk reduces a bitmap to a pixel count and an inclusive bounding box, and
 * InkInColumn measures the thickness of a horizontal line. The scale factors change pen widths and
 * block sizes but not positions. Other tests read the canvas afterwards, because the pen, brush
 * and font settings left by a primitive are part of what is checked.
 */
#include "imaging/QImage.h"

#include "platform/graphics/Graphics.h"

#include <climits>
#include <gtest/gtest.h>

namespace
{
// The three colour bytes differ, so a result with red and blue swapped would not compare equal.
constexpr TColor Ink = 0x123456;

// Nothing is filled here; the tests rely on a new bitmap reading as white.
std::unique_ptr<TBitmap> WhiteBitmap(int width, int height)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(width, height);
    return bitmap;
}

struct InkBox
{
    int count = 0;
    // Without any ink the limits keep these reversed extremes, so look at count before using them.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN; // inclusive
};

// Counts exact matches only, so blended pixels at smoothed edges would be missed.
InkBox FindInk(const TBitmap& bitmap, TColor colour = Ink)
{
    InkBox box;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.PixelColor(x, y) == colour)
            {
                ++box.count;
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

int InkInColumn(const TBitmap& bitmap, int x)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        count += bitmap.PixelColor(x, y) == Ink;
    return count;
}

struct ScaleCase
{
    const char* name;
    double scaleX, scaleY;
    // The pen width is the rounded mean of both factors and may be 0; the block sides are rounded
    // separately and are at least 1. For 2.6 and 0.4 the mean 1.5 gives pen width 2, and the block
    // is 3 x 1.
    int penWidth, blockWidth, blockHeight;
};

class PrimitiveScale : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(PrimitiveScale, PixelBlockGrowsFromItsCorner)
{
    const ScaleCase& c = GetParam();
    auto bitmap = WhiteBitmap(40, 40);
    TQImage::DrawPixel(bitmap.get(), 7, 9, Ink, c.scaleX, c.scaleY);
    const InkBox box = FindInk(*bitmap);
    EXPECT_EQ(box.count, c.blockWidth * c.blockHeight);
    EXPECT_EQ(box.left, 7);
    EXPECT_EQ(box.top, 9);
    // The limits are inclusive, so a block 3 wide starting at 7 ends at 9.
    EXPECT_EQ(box.right, 7 + c.blockWidth - 1);
    EXPECT_EQ(box.bottom, 9 + c.blockHeight - 1);
}

TEST_P(PrimitiveScale, LinePenWidthFollowsTheMeanFactor)
{
    const ScaleCase& c = GetParam();
    auto bitmap = WhiteBitmap(60, 60);
    TQImage::DrawLine(bitmap.get(), 10, 30, 50, 30, Ink, c.scaleX, c.scaleY);
    EXPECT_EQ(bitmap->Canvas()->Pen.Width, c.penWidth);
    // Pen widths 0 and 1 are both the thinnest line; wider pens cover about their width.
    const int thickness = InkInColumn(*bitmap, 30);
    if (c.penWidth <= 1)
        EXPECT_EQ(thickness, 1);
    else
        EXPECT_NEAR(thickness, c.penWidth, 1);
}

INSTANTIATE_TEST_SUITE_P(Factors, PrimitiveScale,
                         testing::Values(ScaleCase{"Ten", 10.0, 10.0, 10, 10, 10},
                                         ScaleCase{"Shrunk", 0.4, 0.4, 0, 1, 1},
                                         ScaleCase{"One", 1.0, 1.0, 1, 1, 1},
                                         ScaleCase{"Uneven", 2.6, 0.4, 2, 3, 1},
                                         ScaleCase{"HalfRoundsUp", 0.5, 0.5, 1, 1, 1},
                                         ScaleCase{"Zero", 0.0, 0.0, 0, 1, 1}),
                         [](const testing::TestParamInfo<ScaleCase>& testInfo)
                         { return std::string(testInfo.param.name); });

TEST(QImagePrimitives, CrossStrokesRunTowardTheLowerEnds)
{
    // Each stroke leaves out its end pixel: (x - r, y) and (x, y - r) stay blank.
    auto bitmap = WhiteBitmap(20, 20);
    TQImage::DrawCross(bitmap.get(), 10, 10, 3, Ink, 1.0, 1.0);
    for (int d = -3; d <= 3; ++d)
    {
        EXPECT_EQ(bitmap->PixelColor(10 + d, 10) == Ink, d != -3) << "horizontal " << d;
        EXPECT_EQ(bitmap->PixelColor(10, 10 + d) == Ink, d != -3) << "vertical " << d;
    }
    // Each stroke covers 6 pixels, offsets -2 to 3, and the centre is shared: 6 + 6 - 1 = 11.
    EXPECT_EQ(FindInk(*bitmap).count, 11);
}

TEST(QImagePrimitives, RectangleTakesTheRectAsGiven)
{
    auto bitmap = WhiteBitmap(20, 20);
    const TRect reversed(12, 3, 4, 9); // left greater than right
    TQImage::DrawRectangle(bitmap.get(), reversed, Ink, 1.0, 1.0);
    EXPECT_EQ(reversed, TRect(12, 3, 4, 9));
    const InkBox box = FindInk(*bitmap);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 3);
    // The larger coordinates are exclusive, so 12 and 9 end at 11 and 8, even though the rectangle
    // was given with its sides reversed.
    EXPECT_EQ(box.right, 11);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_NE(bitmap->PixelColor(8, 6), Ink) << "the inside stays unfilled";
    EXPECT_EQ(bitmap->Canvas()->Brush.Style, bsClear);
}

TEST(QImagePrimitives, CanvasKeepsTheLastPrimitivesSettings)
{
    auto bitmap = WhiteBitmap(40, 40);
    TCanvas* canvas = bitmap->Canvas();
    // Set beforehand so that the solid style checked below can only come from DrawPixel.
    canvas->Pen.Style = psDash;
    TQImage::DrawPixel(bitmap.get(), 1, 1, Ink, 1.0, 1.0);
    EXPECT_EQ(canvas->Brush.Style, bsSolid);
    EXPECT_EQ(canvas->Brush.Color, Ink);
    EXPECT_EQ(canvas->Pen.Color, Ink);
    EXPECT_EQ(canvas->Pen.Style, psSolid);

    TQImage::DrawCircle(bitmap.get(), 20, 20, 8, clRed, 3.0, 3.0);
    EXPECT_EQ(canvas->Brush.Style, bsClear);
    EXPECT_EQ(canvas->Brush.Color, Ink) << "the circle does not touch the brush colour";
    EXPECT_EQ(canvas->Pen.Color, clRed);
    EXPECT_EQ(canvas->Pen.Width, 3);
    EXPECT_EQ(bitmap->PixelColor(20, 20), clWhite) << "the circle is not filled";
    // The centre is (20, 20) and the radius 8, so the top of the outline passes through y = 12.
    EXPECT_EQ(bitmap->PixelColor(20, 12), clRed);
}

TEST(QImagePrimitives, TextUsesTheColourAsFontColour)
{
    auto bitmap = WhiteBitmap(80, 30);
    TQImage::TextOut(bitmap.get(), 2, 2, L"Vx", clRed, 4.0, 2.0);
    EXPECT_EQ(bitmap->Canvas()->Font.Color, clRed);
    // The pen width is set from the factors for text as well: (4 + 2) / 2 = 3.
    EXPECT_EQ(bitmap->Canvas()->Pen.Width, 3);
    // Glyph edges are smoothed: every inked pixel is a blend of red into white, none left of or
    // above the text position.
    int inked = 0;
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x)
        {
            const TColor c = bitmap->PixelColor(x, y);
            if (c == clWhite)
                continue;
            ++inked;
            EXPECT_GE(x, 2);
            EXPECT_GE(y, 2);
            EXPECT_EQ(GetRValue(c), 255) << "red keeps its full red channel";
            // Blending pure red into white lowers green and blue by the same amount. Smoothing per
            // colour channel would break this equality.
            EXPECT_EQ(GetGValue(c), GetBValue(c));
        }
    // The checks in the loop run only for inked pixels and would pass on a blank bitmap.
    EXPECT_GT(inked, 10);
}

} // namespace
