/*
 * Checks the plain mask region, which has a size, an origin and one mask byte per pixel but no
 * values. Masks are drawn as text, put through construction, copying, windowing, drawing or
 * saving, and read back as text. Drawing tests paint onto a black bitmap and turn its white pixels
 * back into the same notation. Several cases place the region or window partly outside its
 * counterpart, where clipping has to hold.
 */
#include "imaging/QROIL.h"

#include "CaseName.h"
#include "MaskText.h"
#include "platform/graphics/Graphics.h"
#include "tests/testing/ScratchFolder.h"

#include <gtest/gtest.h>

namespace
{
TEST(QROIL, SizedConstructorGivesAZeroedMaskAtTheOrigin)
{
    TQROIL region(4, 3);
    EXPECT_EQ(region.Width, 4);
    EXPECT_EQ(region.Height, 3);
    EXPECT_EQ(region.X0, 0);
    EXPECT_FALSE(region.Bordered);
    EXPECT_EQ(MaskText(region), (TMaskRows{"....", "....", "...."}));
}

struct TRectCase
{
    const char* Name;
    TRect Given;
    // Expected in the caller's own rectangle after construction, since the constructor reorders
    // its argument in place.
    TRect Normalised;
};

class QROILFromRect : public testing::TestWithParam<TRectCase>
{
};

TEST_P(QROILFromRect, TakesSizeAndOriginFromTheNormalisedRectangle)
{
    // A copy is needed because the parameter is const and the constructor modifies the rectangle
    // it is given.
    TRect rect = GetParam().Given;
    TQROIL region(rect);
    EXPECT_EQ(rect, GetParam().Normalised);
    EXPECT_EQ(region.Width, 20);
    EXPECT_EQ(region.Height, 5);
    EXPECT_EQ(region.X0, 10);
    EXPECT_EQ(region.Y0, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Rects, QROILFromRect,
    testing::Values(TRectCase{"AsGiven", {10, 20, 30, 25}, {10, 20, 30, 25}},
                    TRectCase{"RightLeftOfLeft", {30, 20, 10, 25}, {10, 20, 30, 25}},
                    TRectCase{"BottomAboveTop", {10, 25, 30, 20}, {10, 20, 30, 25}},
                    TRectCase{"BothSwapped", {30, 25, 10, 20}, {10, 20, 30, 25}}),
    TCaseName());

TEST(QROIL, CopyConstructorTakesBorderStateAndCopyFromKeepsTheReceivers)
{
    auto source = MaskFromText({"#.", ".#", "##"});
    source->Bordered = true;
    source->BorderWidth = 1;
    source->X0 = 5;
    TQROIL copy(source.get());
    EXPECT_TRUE(copy.Bordered);
    EXPECT_EQ(copy.BorderWidth, 1);
    EXPECT_EQ(copy.X0, 5);
    EXPECT_EQ(MaskText(copy), MaskText(*source));
    // The copy has its own mask storage, so changing one region leaves the other as it was.
    EXPECT_NE(copy.Mask, source->Mask);

    // The receiver starts larger and without a border: CopyFrom replaces its size and mask but
    // leaves its border state alone, unlike the copy constructor above.
    TQROIL receiver(7, 7);
    receiver.CopyFrom(source.get());
    EXPECT_FALSE(receiver.Bordered);
    EXPECT_EQ(receiver.Width, 2);
    EXPECT_EQ(receiver.Height, 3);
    EXPECT_EQ(MaskText(receiver), MaskText(*source));
}

TEST(QROIL, WindowConstructorsCopyFromTheOffset)
{
    auto source = MaskFromText({"....", ".##.", ".#..", "...."});
    source->X0 = 9;
    TQROIL window(source.get(), 1, 1, 2, 2);
    // A window starts at origin 0; neither the source's 9 nor the offset is carried over.
    EXPECT_EQ(window.X0, 0);
    EXPECT_EQ(MaskText(window), (TMaskRows{"##", "#."}));

    TRect rect{3, 3, 1, 1}; // given the wrong way round
    TQROIL fromRect(source.get(), rect);
    EXPECT_EQ(rect, (TRect{1, 1, 3, 3}));
    EXPECT_EQ(MaskText(fromRect), (TMaskRows{"##", "#."}));
}

TEST(QROIL, CopyMaskFromClipsToTheSourceAndClearsTheRest)
{
    auto source = MaskFromText({"##", "##"});
    // Window pixel (x, y) reads source pixel (x + 1, y - 1). Row 0 would read row -1 and column 1
    // would read column 2, both outside, so they are cleared.
    TQROIL window(source.get(), 1, -1, 3, 3);
    EXPECT_EQ(MaskText(window), (TMaskRows{"...", "#..", "#.."}));
    TQROIL outside(source.get(), 5, 5, 2, 2);
    EXPECT_EQ(MaskText(outside), (TMaskRows{"..", ".."}));
}

TEST(QROIL, CopyMaskFromWithAnOffsetClearsTheBorderState)
{
    auto source = MaskFromText({"##", "##"});
    TQROIL region(2, 2);
    region.Bordered = true;
    region.BorderWidth = 2;
    region.CopyMaskFrom(source.get(), 0, 0);
    EXPECT_TRUE(region.Bordered); // same size, no offset: one block copy
    // Shifted by one, column 0 takes source column 1 and column 1 falls outside. The old border no
    // longer fits the mask, so its state is reset.
    region.CopyMaskFrom(source.get(), 1, 0);
    EXPECT_FALSE(region.Bordered);
    EXPECT_EQ(region.BorderWidth, 0);
    EXPECT_EQ(MaskText(region), (TMaskRows{"#.", "#."}));
}

// A drawable object that is not a region.
class TMarker : public TQDataObject
{
    VX_CLASS(TMarker, TQDataObject)
public:
    void DrawTo(TBitmap*, double, double) override {}
    void GetExtent(int&, int&) override {}
};

TEST(QROIL, NonRegionSourceGivesAnEmptyRegionWithItsOrigin)
{
    TMarker marker;
    marker.X0 = 4;
    // Without a mask to copy, the size becomes 0 by 0, but the origin common to all data objects
    // is still taken.
    TQROIL copy(&marker);
    EXPECT_EQ(copy.Width, 0);
    EXPECT_EQ(copy.Height, 0);
    EXPECT_EQ(copy.X0, 4);
}

TEST(QROIL, CreateNewMakesAPlainRegionWithoutValues)
{
    TQROIL region(1, 1);
    EXPECT_FALSE(region.HasScalarValues());
    // The new region belongs to the caller.
    std::unique_ptr<TQROIL> made(region.CreateNew(3, 2));
    EXPECT_EQ(made->ClassName(), L"TQROIL");
    EXPECT_EQ(made->Width, 3);
    EXPECT_EQ(made->Height, 2);
}

TEST(QROIL, CountNeighboursCountsOnlyInsidePixels)
{
    auto full = MaskFromText({"###", "###", "###"});
    // The pixel itself isn't counted, so the centre of a full 3 by 3 mask has 8. Positions outside
    // the region are allowed and count whichever neighbours lie inside.
    EXPECT_EQ(full->CountNeighbours(1, 1), 8);
    EXPECT_EQ(full->CountNeighbours(0, 0), 3);
    EXPECT_EQ(full->CountNeighbours(-1, 0), 2); // (0, 0) and (0, 1)
    EXPECT_EQ(full->CountNeighbours(5, 5), 0);
}

TEST(QROIL, SaveToFileWritesOnePixelPerLineRowsOuter)
{
    ScratchFolder folder;
    const String path = folder.File("save.txt");
    auto region = MaskFromText({"#.", ".#"});
    region->SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), "i\tj\tl\n0\t0\t1\n1\t0\t0\n0\t1\t0\n1\t1\t1\n");
    // With no columns there are no pixel lines, but the heading is still written, and it replaces
    // the earlier contents of the same file.
    TQROIL empty(0, 3);
    empty.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), "i\tj\tl\n");
}

// A black bitmap of the given format; Painted lists the white pixels row by row.
std::unique_ptr<TBitmap> BlackBitmap(int width, int height, TPixelFormat format)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    bitmap->Canvas()->Brush.Color = clBlack;
    bitmap->Canvas()->FillRect(Rect(0, 0, width, height));
    return bitmap;
}

TMaskRows Painted(TBitmap& bitmap)
{
    TMaskRows rows;
    for (int y = 0; y < bitmap.Height(); ++y)
    {
        std::string row;
        // Any colour other than pure white reads as unset, so a pixel painted in a wrong colour
        // shows up as a missing one.
        for (int x = 0; x < bitmap.Width(); ++x)
            row += bitmap.Canvas()->Pixels(x, y) == clWhite ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(QROIL, DrawToPaintsSetPixelsClippedToTheBitmap)
{
    TQROIL region(5, 5);
    region.Fill(1);
    region.X0 = 8;
    region.Y0 = 1;
    auto bitmap = BlackBitmap(10, 3, pf24bit);
    region.DrawTo(bitmap.get(), 3.0, 3.0); // scale factors play no part
    // Of region columns 8 to 12 the bitmap has just 8 and 9, and of rows 1 to 5 just 1 and 2.
    EXPECT_EQ(Painted(*bitmap), (TMaskRows{"..........", "........##", "........##"}));
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
}

TEST(QROIL, DrawToPaintsOnlyBytesOfOneAndSkipsPixelsAboveAndLeft)
{
    auto region = MaskFromText({"###", "#2#", "#.#"});
    // Bitmap pixel (x, y) shows region pixel (x + 1, y + 1). The 2 in the middle therefore falls
    // on (0, 0) and stays black, and bitmap row 2 lies beyond the region.
    region->X0 = -1;
    region->Y0 = -1;
    auto bitmap = BlackBitmap(3, 3, pf32bit);
    region->DrawTo(bitmap.get(), 1, 1);
    EXPECT_EQ(Painted(*bitmap), (TMaskRows{".#.", ".#.", "..."}));
}

TEST(QROIL, DrawToBelowTheBitmapPaintsNothing)
{
    TQROIL region(2, 2);
    region.Fill(1);
    // The first region row would be row 5 of a bitmap with 4 rows, so the clipped height is
    // negative and must count as nothing to draw.
    region.Y0 = 5;
    auto bitmap = BlackBitmap(4, 4, pf32bit);
    region.DrawTo(bitmap.get(), 1, 1);
    EXPECT_EQ(Painted(*bitmap), TMaskRows(4, "...."));
}

TEST(QROIL, PaintOnAnEmptyBitmapTakesTheRegionSize)
{
    auto region = MaskFromText({"#..", ".#."});
    // No size is set: PaintOn has to give the bitmap the region's 3 by 2 before it paints.
    TBitmap bitmap;
    EXPECT_TRUE(region->PaintOn(&bitmap, true, clBlack, 1, 1));
    EXPECT_EQ(Painted(bitmap), (TMaskRows{"#..", ".#."}));
}

TEST(QROIL, NegativeSizesFailWithTheMatrixException)
{
    EXPECT_THROW(TQROIL(-1, 4), Exception);
}
} // namespace
