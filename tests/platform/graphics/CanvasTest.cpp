// TCanvas pixel rules, checked pixel by pixel on small white bitmaps drawn in black.

#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{
// '#' for black, '.' for white, '?' for anything else; one string per row.
std::vector<std::string> Picture(const TBitmap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        std::string row;
        for (int x = 0; x < bitmap.Width(); ++x)
        {
            const TColor c = bitmap.PixelColor(x, y);
            // Only an exact match counts as black or white, so a blended or coloured pixel shows
            // up as '?' instead of passing for either; the polygon test uses this to tell its red
            // fill from its black outline.
            row += c == clBlack ? '#' : c == clWhite ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Relies on a freshly sized bitmap being white, since nothing here paints it. Pen and brush are
// both black, so outline and fill look alike in Picture until a test changes one of them.
struct WhiteBitmap : TBitmap
{
    WhiteBitmap(int width, int height, TPixelFormat format = pf24bit)
    {
        SetPixelFormat(format);
        SetSize(width, height);
        Canvas()->Pen.Color = clBlack;
        Canvas()->Brush.Color = clBlack;
    }
};

using Rows = std::vector<std::string>;

TEST(CanvasRectangles, RectangleAndFillRectLeaveOutRightAndBottom)
{
    WhiteBitmap a(6, 5);
    a.Canvas()->Brush.Color = clWhite;
    // Columns 1 to 4 and rows 1 to 3 are covered: right 5 and bottom 4 are the first ones outside.
    // The white brush fills columns 2 and 3 of row 2, inside the black outline.
    a.Canvas()->Rectangle(1, 1, 5, 4);
    EXPECT_EQ(Picture(a), (Rows{"......", ".####.", ".#..#.", ".####.", "......"}));

    WhiteBitmap b(6, 5);
    b.Canvas()->FillRect({1, 1, 4, 3});
    EXPECT_EQ(Picture(b), (Rows{"......", ".###..", ".###..", "......", "......"}));
}

TEST(CanvasRectangles, CornersAreNormalisedButFillRectIsNot)
{
    WhiteBitmap a(5, 4), b(5, 4);
    a.Canvas()->Rectangle(4, 3, 1, 0);
    b.Canvas()->Rectangle(1, 0, 4, 3);
    EXPECT_EQ(Picture(a), Picture(b));
    WhiteBitmap c(5, 4);
    // Left 4 is beyond right 1 and top 3 beyond bottom 0; FillRect takes that as an empty
    // rectangle and does not swap the corners.
    c.Canvas()->FillRect({4, 3, 1, 0});
    EXPECT_EQ(Picture(c), (Rows{".....", ".....", ".....", "....."}));
}

TEST(CanvasRectangles, ClearPenFillsOnePixelLessAndClearBrushOnlyFrames)
{
    WhiteBitmap a(5, 4);
    a.Canvas()->Pen.Style = psClear;
    // With a visible pen this would cover 4 x 3 pixels. The clear pen draws no outline and the
    // fill gives up one more column and row at the right and bottom, which leaves 3 x 2.
    a.Canvas()->Rectangle(0, 0, 4, 3);
    EXPECT_EQ(Picture(a), (Rows{"###..", "###..", ".....", "....."}));

    WhiteBitmap b(5, 4);
    b.Canvas()->Brush.Style = bsClear;
    b.Canvas()->Rectangle(0, 0, 4, 4);
    b.Canvas()->FillRect({2, 0, 5, 1}); // a clear brush fills nothing
    EXPECT_EQ(Picture(b), (Rows{"####.", "#..#.", "#..#.", "####."}));
}

TEST(CanvasRectangles, FrameRectDrawsOnePixelFrame)
{
    WhiteBitmap a(5, 4);
    a.Canvas()->FrameRect({0, 0, 4, 3});
    EXPECT_EQ(Picture(a), (Rows{"####.", "#..#.", "####.", "....."}));
}

TEST(CanvasLines, LineToLeavesOutItsEndPixelAndMovesThePen)
{
    WhiteBitmap a(6, 4);
    a.Canvas()->MoveTo(0, 0);
    a.Canvas()->LineTo(4, 0);
    // The first line stops at column 3; pixel (4, 0) is black because this line starts on it.
    // Joined lines therefore have no hole and no pixel drawn twice at the corner, while the pen
    // still ends on the undrawn (4, 3).
    a.Canvas()->LineTo(4, 3);
    EXPECT_EQ(a.Canvas()->PenPos(), TPoint(4, 3));
    EXPECT_EQ(Picture(a), (Rows{"#####.", "....#.", "....#.", "......"}));

    WhiteBitmap b(5, 5);
    b.Canvas()->MoveTo(0, 0);
    b.Canvas()->LineTo(4, 4);
    b.Canvas()->MoveTo(2, 2);
    b.Canvas()->LineTo(2, 2); // no length, no pixel
    EXPECT_EQ(Picture(b), (Rows{"#....", ".#...", "..#..", "...#.", "....."}));
}

TEST(CanvasLines, BresenhamSteepAndShallowAndBackwards)
{
    WhiteBitmap a(7, 4);
    a.Canvas()->MoveTo(0, 0);
    // The row is x / 3 rounded: 0 for x = 0 and 1, 1 for x = 2 to 4, 2 for x = 5. Pixel (6, 2) is
    // the end and stays white.
    a.Canvas()->LineTo(6, 2);
    EXPECT_EQ(Picture(a), (Rows{"##.....", "..###..", ".....#.", "......."}));
    WhiteBitmap b(7, 4);
    b.Canvas()->MoveTo(6, 2);
    b.Canvas()->LineTo(0, 0);
    EXPECT_EQ(b.PixelColor(6, 2), clBlack);
    EXPECT_EQ(b.PixelColor(0, 0), clWhite) << "the end pixel is left out in either direction";
    WhiteBitmap c(3, 5);
    c.Canvas()->MoveTo(0, 0);
    c.Canvas()->LineTo(1, 4);
    EXPECT_EQ(Picture(c), (Rows{"#..", "#..", ".#.", ".#.", "..."}));
}

TEST(CanvasLines, PenWidthZeroAndOneDrawOnePixelWiderPensMore)
{
    for (int width : {0, 1})
    {
        WhiteBitmap a(5, 3);
        a.Canvas()->Pen.Width = width;
        a.Canvas()->MoveTo(0, 1);
        a.Canvas()->LineTo(4, 1);
        EXPECT_EQ(Picture(a), (Rows{".....", "####.", "....."})) << width;
    }
    for (int width : {2, 3, 10})
    {
        WhiteBitmap a(40, 40);
        a.Canvas()->Pen.Width = width;
        a.Canvas()->MoveTo(5, 20);
        a.Canvas()->LineTo(35, 20);
        // Column 20 is far from both ends, so the shape of the line's ends cannot affect the
        // count. Counting leaves open to which side of row 20 an even width gets its extra pixel.
        int covered = 0;
        for (int y = 0; y < 40; ++y)
            covered += a.PixelColor(20, y) == clBlack;
        EXPECT_EQ(covered, width) << "a wide pen covers its width across the line";
    }
}

TEST(CanvasLines, ClippedAndFarAwayLinesDrawOnlyInside)
{
    WhiteBitmap a(4, 3);
    // Stepping from the start pixel would take a thousand million steps to reach column 0, so the
    // line has to be cut to the bitmap first, and its length of 2000000000 must not overflow on
    // the way.
    a.Canvas()->MoveTo(-1000000000, 1);
    a.Canvas()->LineTo(1000000000, 1);
    EXPECT_EQ(Picture(a), (Rows{"....", "####", "...."}));
    a.Canvas()->Pen.Width = 10;
    a.Canvas()->MoveTo(-50, -50);
    a.Canvas()->LineTo(-40, -40); // entirely outside
    EXPECT_EQ(Picture(a), (Rows{"....", "####", "...."}));
}

TEST(CanvasLines, DottedPenLeavesGaps)
{
    WhiteBitmap a(12, 1);
    a.Canvas()->Pen.Style = psDot;
    a.Canvas()->Brush.Style = bsClear;
    a.Canvas()->MoveTo(0, 0);
    a.Canvas()->LineTo(12, 0);
    EXPECT_EQ(Picture(a), (Rows{"###...###..."}));
}

TEST(CanvasShapes, EllipseIsSymmetricInsideItsBox)
{
    WhiteBitmap a(9, 7);
    a.Canvas()->Brush.Style = bsClear;
    // The box covers columns 1 to 7 and rows 1 to 5, centred on (4, 3) in the 9 x 7 bitmap. That
    // is why the mirror of x is 8 - x and the mirror of y is 6 - y below.
    a.Canvas()->Ellipse(1, 1, 8, 6);
    const Rows rows = Picture(a);
    EXPECT_EQ(rows[0], ".........");
    EXPECT_EQ(rows[6], ".........");
    for (int y = 0; y < 7; ++y)
    {
        EXPECT_EQ(rows[size_t(y)][0], '.');
        EXPECT_EQ(rows[size_t(y)][8], '.');
        for (int x = 0; x < 9; ++x)
        {
            EXPECT_EQ(rows[size_t(y)][size_t(x)], rows[size_t(y)][size_t(8 - x)]) << x << "," << y;
            EXPECT_EQ(rows[size_t(y)][size_t(x)], rows[size_t(6 - y)][size_t(x)]) << x << "," << y;
        }
    }
    EXPECT_EQ(rows[3][1], '#');
    EXPECT_EQ(rows[1][4], '#');
    EXPECT_EQ(rows[3][4], '.') << "a clear brush leaves the inside";
}

TEST(CanvasShapes, PolygonFillsItsInsideAndOutlinesIt)
{
    WhiteBitmap a(6, 6);
    a.Canvas()->Brush.Color = clRed;
    // Polygon corners are pixels on the outline, so column 4 and row 4 are drawn, unlike the right
    // and bottom of a Rectangle. The last corner is joined back to the first.
    const TPoint square[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    a.Canvas()->Polygon(square);
    const Rows rows = Picture(a);
    EXPECT_EQ(rows[1], ".####.");
    EXPECT_EQ(rows[2], ".#??#.");
    EXPECT_EQ(rows[4], ".####.");
    EXPECT_EQ(rows[5], "......");
}

// Every primitive drawn twice with pmNot gives back the picture, pixel for pixel.
TEST(CanvasModes, NotDrawnTwiceRestoresEveryPixel)
{
    for (TPixelFormat format : {pf1bit, pf8bit, pf24bit, pf32bit})
        for (int width : {0, 1, 2, 7})
        {
            TBitmap bitmap;
            bitmap.SetPixelFormat(format);
            bitmap.SetSize(37, 29);
            // The fixed seed gives the same picture on each run. The copy is taken after the
            // colours are stored, so a format that cannot hold them exactly is compared with what
            // it kept.
            std::mt19937 random(3);
            for (int y = 0; y < bitmap.Height(); ++y)
                for (int x = 0; x < bitmap.Width(); ++x)
                    bitmap.SetPixelColor(x, y, random() & 0xFFFFFF);
            TBitmap before;
            before.Assign(bitmap);
            TCanvas& canvas = *bitmap.Canvas();
            canvas.Pen.Mode = pmNot;
            canvas.Pen.Width = width;
            const TPoint path[] = {{2, 2}, {30, 5}, {10, 25}, {2, 2}, {35, 28}};
            // Inverting twice changes nothing, so even a pixel met several times, as at the
            // repeated corner (2, 2), is restored if both passes touch the same pixels. The fills
            // have to use the mode as well: a brush colour copied in would remain after the second
            // pass.
            for (int pass = 0; pass < 2; ++pass)
            {
                canvas.MoveTo(-5, 3);
                canvas.LineTo(40, 20);
                canvas.Polyline(path);
                canvas.Rectangle(3, 4, 20, 15);
                canvas.Ellipse(5, 5, 33, 27);
                canvas.Polygon(path);
            }
            for (int y = 0; y < bitmap.Height(); ++y)
                for (int x = 0; x < bitmap.Width(); ++x)
                    ASSERT_EQ(bitmap.PixelColor(x, y), before.PixelColor(x, y))
                        << "format " << format << " width " << width << " at " << x << "," << y;
        }
}

TEST(CanvasModes, RasterOperationsCombinePenAndPixel)
{
    // Pixel 0x00FF0F, pen 0x0000F0.
    const struct
    {
        TPenMode mode;
        // The operations work bit by bit on the 24 colour bits: pmXor gives 0x00FF0F ^ 0x0000F0 =
        // 0x00FFFF, and pmNot inverts the pixel to 0xFF00F0 with the top byte left at zero. Pen
        // and pixel share no set bit, so pmMerge equals pmXor and pmMask gives 0.
        TColor expected;
    } cases[] = {{pmCopy, 0x0000F0},  {pmNot, 0xFF00F0},   {pmXor, 0x00FFFF},
                 {pmMerge, 0x00FFFF}, {pmMask, 0x000000},  {pmNotCopy, 0xFFFF0F},
                 {pmBlack, 0x000000}, {pmWhite, 0xFFFFFF}, {pmNop, 0x00FF0F},
                 {pmNotXor, 0xFF0000}};
    for (const auto& c : cases)
    {
        WhiteBitmap a(2, 1);
        a.SetPixelColor(0, 0, 0x00FF0F);
        a.Canvas()->Pen.Mode = c.mode;
        a.Canvas()->Pen.Color = 0x0000F0;
        a.Canvas()->MoveTo(0, 0);
        a.Canvas()->LineTo(1, 0);
        EXPECT_EQ(a.PixelColor(0, 0), c.expected) << "mode " << c.mode;
        EXPECT_EQ(a.PixelColor(1, 0), clWhite);
    }
}

TEST(CanvasPixels, OutsideReadsInvalidAndWritesNothing)
{
    WhiteBitmap a(2, 2);
    EXPECT_EQ(a.Canvas()->Pixels(2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(a.Canvas()->Pixels(0, -1), 0xFFFFFFFFu);
    a.Canvas()->SetPixels(-1, 0, clBlack);
    a.Canvas()->SetPixels(1, 1, clBlack);
    EXPECT_EQ(Picture(a), (Rows{"..", ".#"}));
    EXPECT_EQ(a.Canvas()->ClipRect(), TRect(0, 0, 2, 2));
}

TEST(CanvasPixels, EveryDrawingStaysInsideTheClipRectangle)
{
    WhiteBitmap source(4, 4);
    source.Canvas()->FillRect({0, 0, 4, 4});
    using TDraw = void (*)(TCanvas&, const TBitmap&);
    // Lambdas without captures convert to plain function pointers, so they fit in one array. Each
    // one reaches beyond the clip rectangle used below; an entry for a new drawing method has to
    // do so too, or it proves nothing.
    const TDraw draws[] = {
        [](TCanvas& c, const TBitmap&) {
            c.FillRect({0, 0, 4, 4});
        },
        [](TCanvas& c, const TBitmap&) {
            c.FrameRect({0, 0, 4, 4});
        },
        [](TCanvas& c, const TBitmap&) { c.Rectangle(0, 0, 4, 4); },
        [](TCanvas& c, const TBitmap&) { c.Ellipse(0, 0, 4, 4); },
        [](TCanvas& c, const TBitmap&)
        {
            c.MoveTo(0, 1);
            c.LineTo(4, 1);
        },
        [](TCanvas& c, const TBitmap&) { c.SetPixels(0, 1, clBlack); },
        [](TCanvas& c, const TBitmap& s) { c.Draw(0, 0, s); },
        [](TCanvas& c, const TBitmap& s) {
            c.StretchDraw({0, 0, 4, 4}, s);
        },
    };
    for (size_t i = 0; i < std::size(draws); ++i)
    {
        WhiteBitmap a(4, 4);
        a.Canvas()->SetClipRect({1, 1, 3, 3});
        EXPECT_EQ(a.Canvas()->ClipRect(), TRect(1, 1, 3, 3));
        draws[i](*a.Canvas(), source);
        const Rows picture = Picture(a);
        EXPECT_EQ(picture[0], "....") << "drawing " << i;
        EXPECT_EQ(picture[3], "....") << "drawing " << i;
        for (const std::string& row : picture)
            EXPECT_TRUE(row[0] == '.' && row[3] == '.') << "drawing " << i;
    }
    WhiteBitmap b(4, 4);
    b.Canvas()->SetClipRect({-5, 2, 9, 9}); // limited to the bitmap
    EXPECT_EQ(b.Canvas()->ClipRect(), TRect(0, 2, 4, 4));
    b.Canvas()->ClearClipRect();
    b.Canvas()->FillRect({0, 0, 4, 4});
    EXPECT_EQ(Picture(b), (Rows{"####", "####", "####", "####"}));
}

TEST(CanvasPictures, DrawCopiesAndStretchDrawScalesByNearestPixel)
{
    WhiteBitmap source(2, 2);
    source.SetPixelColor(0, 0, clBlack);
    source.SetPixelColor(1, 1, clBlack);
    WhiteBitmap a(5, 4);
    a.Canvas()->Draw(3, 3, source); // clipped
    EXPECT_EQ(Picture(a), (Rows{".....", ".....", ".....", "...#."}));
    WhiteBitmap b(4, 4);
    b.Canvas()->StretchDraw({0, 0, 4, 4}, source);
    EXPECT_EQ(Picture(b), (Rows{"##..", "##..", "..##", "..##"}));
    WhiteBitmap c(4, 4);
    c.Canvas()->CopyRect({0, 0, 2, 2}, *b.Canvas(), {1, 1, 3, 3});
    EXPECT_EQ(Picture(c), (Rows{"#...", ".#..", "....", "...."}));
    // Columns 2 and 3 are read and written in the same call. Each is doubled in width, and the
    // result has to be as if the source had been read completely before the first write.
    b.Canvas()->CopyRect({0, 0, 4, 4}, *b.Canvas(), {2, 0, 4, 4}); // onto itself
    EXPECT_EQ(Picture(b), (Rows{"....", "....", "####", "####"}));
}
} // namespace
