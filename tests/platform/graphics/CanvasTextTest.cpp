// Text on a canvas: drawn through the Qt text engine that the graphics layer starts by itself.

#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

namespace
{
// Compares exactly, so on a white bitmap the blended edge pixels of smoothed glyphs count as well
// as the solid ones.
int CountNot(const TBitmap& bitmap, TColor color)
{
    int n = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            n += bitmap.PixelColor(x, y) != color;
    return n;
}

TEST(CanvasText, WidthGrowsWithTheTextAndTheFont)
{
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    TCanvas& canvas = *bitmap.Canvas();
    EXPECT_EQ(canvas.TextWidth(L""), 0);
    const int one = canvas.TextWidth(L"W");
    EXPECT_GT(one, 0);
    EXPECT_GT(canvas.TextWidth(L"WW"), one);
    EXPECT_GT(canvas.TextWidth(L"Messung 12,5 µm"), canvas.TextWidth(L"Messung"));
    // Measured before the font changes: the extent follows the canvas font as it is at the time of
    // the call, so this has to come before SetSize.
    const TPoint small = canvas.TextExtent(L"Text");
    canvas.Font.SetSize(24);
    const TPoint large = canvas.TextExtent(L"Text");
    EXPECT_GT(large.x, small.x);
    EXPECT_GT(large.y, small.y);
    EXPECT_EQ(canvas.TextHeight(L"Text"), large.y);
}

// Height is the size in pixels with a minus sign, at 96 pixels and 72 points to the inch: 8 x 96 /
// 72 = 10.67 rounds to 11, hence -11, and 16 x 72 / 96 = 12. Setting one therefore changes the
// other.
TEST(CanvasText, FontSizeAndHeightAreOneValue)
{
    TFont font;
    EXPECT_EQ(font.Size(), 8);
    EXPECT_EQ(font.Height(), -11);
    font.SetHeight(-16);
    EXPECT_EQ(font.Size(), 12);
    TFont copy;
    copy.Assign(font);
    EXPECT_EQ(copy.Height(), -16);
}

class CanvasTextFormats : public ::testing::TestWithParam<TPixelFormat>
{
};

TEST_P(CanvasTextFormats, TextOutPaintsInTheFontColourOnlyNearItsPlace)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(GetParam());
    bitmap.SetSize(80, 40);
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = clBlack;
    canvas.Font.SetSize(14);
    canvas.TextOut(5, 5, L"Abc");
    EXPECT_GT(CountNot(bitmap, clWhite), 10);
    EXPECT_EQ(canvas.PenPos(), TPoint(5 + canvas.TextWidth(L"Abc"), 5));
    const int right = 5 + canvas.TextWidth(L"Abc"), bottom = 5 + canvas.TextHeight(L"Abc");
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
        {
            // One pixel of margin on each side allows for glyph edges that spill over the measured
            // box.
            const bool away = x < 4 || y < 4 || x > right + 1 || y > bottom + 1;
            ASSERT_TRUE(!away || bitmap.PixelColor(x, y) == clWhite) << x << "," << y;
        }
}

TEST_P(CanvasTextFormats, TextOutLeavesThePixelsOutsideTheClipRectangle)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(GetParam());
    bitmap.SetSize(80, 40);
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush.Color = clBlue;
    canvas.Font.Color = clBlack;
    canvas.Font.SetSize(14);
    const TRect clip(10, 6, 30, 30);
    canvas.SetClipRect(clip);
    // The text begins left of and above the clip rectangle, so a missing cut would show at once.
    // The pen still moves by the full text width, whatever part was visible.
    canvas.TextOut(2, 2, L"WWWWWW");
    int inside = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
        {
            const bool in = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
            if (in)
                inside += bitmap.PixelColor(x, y) != clWhite;
            else
                ASSERT_EQ(bitmap.PixelColor(x, y), clWhite) << x << "," << y;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(canvas.PenPos(), TPoint(2 + canvas.TextWidth(L"WWWWWW"), 2));
}

INSTANTIATE_TEST_SUITE_P(Formats, CanvasTextFormats, ::testing::Values(pf8bit, pf24bit, pf32bit));

TEST(CanvasText, SolidBrushFillsTheTextBox)
{
    TBitmap bitmap;
    bitmap.SetSize(60, 30);
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Brush.Color = clBlue;
    canvas.Font.Color = clYellow;
    canvas.TextOut(2, 2, L"x");
    // The box's corner holds no ink of the small letter, so it shows the brush colour; the far
    // corner of the bitmap is beyond the box and stays untouched.
    EXPECT_EQ(bitmap.PixelColor(2, 2), clBlue);
    EXPECT_EQ(bitmap.PixelColor(59, 29), clWhite);
}
} // namespace
