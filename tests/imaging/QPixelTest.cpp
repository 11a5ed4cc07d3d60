/*
 * Checks the pixel objects that hold one bool, byte, int, double or complex value, and the
 * functions that turn a region into a list of them. The first tests work on single pixels: colour
 * from value, place on a bitmap, and what an assignment takes over. The region tests draw a mask
 * as text, store values by [x][y], collect the pixels and compare the list in order, with x as the
 * outer loop and y as the inner one.
 */
#include "imaging/QPixel.h"

#include "MaskText.h"
#include "imaging/QROIC.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"
#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
TEST(TQPixel, DrawingColoursFollowTheValue)
{
    // The colour is the value times 65793 (0x010101), which puts a byte into all three channels:
    // 128 becomes 0x808080. Larger values spill over, 256 giving 0x01010100. Fractions are cut
    // toward zero after the product, so -0.5 gives -32896 from -32896.5.
    EXPECT_EQ(TQPixelL(0, 0, true).DrawColour(), TColor(0xFFFFFF));
    EXPECT_EQ(TQPixelL(0, 0, false).DrawColour(), TColor(0));
    EXPECT_EQ(TQPixelU(0, 0, 0).DrawColour(), TColor(0));
    EXPECT_EQ(TQPixelU(0, 0, 128).DrawColour(), TColor(0x808080));
    EXPECT_EQ(TQPixelU(0, 0, 255).DrawColour(), TColor(0xFFFFFF));
    EXPECT_EQ(TQPixelI(0, 0, 2).DrawColour(), TColor(0x020202));
    EXPECT_EQ(TQPixelI(0, 0, 256).DrawColour(), TColor(256u * 65793u)) << "not clamped";
    EXPECT_EQ(TQPixelI(0, 0, -1).DrawColour(), TColor(0xFFFEFEFF)) << "wraps at 32 bits";
    EXPECT_EQ(TQPixelD(0, 0, 1.99).DrawColour(), TColor(130928)) << "trunc(1.99 x 65793)";
    EXPECT_EQ(TQPixelD(0, 0, -0.5).DrawColour(), static_cast<TColor>(-32896));
    EXPECT_EQ(TQPixelC(0, 0, {3.5, 100.0}).DrawColour(), TColor(230275)) << "the real part";
}

TEST(TQPixel, DrawsItsColourAtTheOriginPlusPosition)
{
    // Origin (3, 4) plus position (2, 1) gives (5, 5). The zoom factors stretch the dot but not
    // this position: with 3.0 and 1.0 it covers x 5 to 7 on row 5 alone.
    TQPixelU pixel(2, 1, 64);
    pixel.X0 = 3;
    pixel.Y0 = 4;
    int width = 0;
    int height = 0;
    pixel.GetExtent(width, height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 5);
    TBitmap bitmap;
    bitmap.SetSize(10, 10);
    pixel.DrawTo(&bitmap, 3.0, 1.0);
    for (int x = 4; x <= 9; ++x)
        EXPECT_EQ(bitmap.PixelColor(x, 5) == TColor(0x404040), x >= 5 && x <= 7) << x;
    EXPECT_EQ(bitmap.PixelColor(5, 6), clWhite);
}

TEST(TQPixel, AssignTakesValuesOnlyFromTheSameKind)
{
    TQPixelD source(4, 5, 2.5);
    source.X0 = 9;
    TQPixelD copy(&source);
    EXPECT_EQ(copy.x, 4);
    EXPECT_EQ(copy.y, 5);
    EXPECT_EQ(copy.Value, 2.5);
    EXPECT_EQ(copy.X0, 9);

    TQPixelI other(1, 1, 7);
    other.Assign(&source, false);
    EXPECT_EQ(other.x, 1) << "a double pixel is another kind";
    EXPECT_EQ(other.Value, 7);
    EXPECT_EQ(other.X0, 9) << "the data-object part is still copied";
}

using PixelRecord = std::tuple<int, int, bool>;

// Flattens the list into tuples so that one comparison covers positions, values, count and order.
std::vector<PixelRecord> RecordsOf(const TQListTemplate<TQPixelL>& list)
{
    std::vector<PixelRecord> records;
    for (const TQPixelL* p : list.Items)
        records.emplace_back(p->x, p->y, p->Value);
    return records;
}

TEST(AddRegionPixels, MaskPixelsColumnByColumn)
{
    auto region = MaskFromText({"#.#", ".#.", "..."});
    // The origin of 20 must leave no trace: positions stay relative to the region, so the last
    // pixel is at x 2, not 22, and its own X0 is 0.
    region->X0 = 20;
    TQListTemplate<TQPixelL> list;
    AddRegionPixels(&list, region.get(), false);
    EXPECT_EQ(RecordsOf(list),
              (std::vector<PixelRecord>{{0, 0, true}, {1, 1, true}, {2, 0, true}}));
    for (const TQPixelL* p : list.Items)
        EXPECT_EQ(p->X0, 0);
}

TEST(AddRegionPixels, AllPixelsIncludeTheUnsetOnes)
{
    auto region = MaskFromText({"#.", ".2"});
    TQListTemplate<TQPixelL> list;
    list.Add(new TQPixelL(9, 9, false));
    AddRegionPixels(&list, region.get(), true);
    EXPECT_EQ(RecordsOf(list),
              (std::vector<PixelRecord>{
                  {9, 9, false}, {0, 0, true}, {0, 1, false}, {1, 0, false}, {1, 1, true}}))
        << "appended after what the list held; a byte other than 0 is set";
}

TEST(AddRegionPixels, ValuesComeFromTheValueMatrix)
{
    auto region = MaskFromText({"#.", "##"});
    double** values = nullptr;
    CreateMatrix(values, 2, 2);
    // 2.5 sits at (1, 0), the one unset pixel, and so must be missing from the list, which runs
    // 1.5, 3.5, 4.5.
    values[0][0] = 1.5;
    values[1][0] = 2.5;
    values[0][1] = 3.5;
    values[1][1] = 4.5;
    TQListTemplate<TQPixelD> list;
    AddRegionPixelValues(&list, region.get(), values, false);
    // Released before the checks, so the pixels must hold copies of the values and not point into
    // the matrix.
    ReleaseMatrix(values);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items[0]->Value, 1.5);
    EXPECT_EQ(list.Items[1]->Value, 3.5);
    EXPECT_EQ(list.Items[2]->Value, 4.5);
    EXPECT_EQ(list.Items[2]->x, 1);
    EXPECT_EQ(list.Items[2]->y, 1);
}

// The typed regions' forms take the value of each selected pixel, column by column.
template <class TRegion, class TPixel> void ExpectRegionValues()
{
    using V = typename TPixel::ValueType;
    TRegion region(2, 2);
    SetMaskText(region, {"#.", "##"});
    region.Values[0][0] = V(1);
    region.Values[1][0] = V(2);
    region.Values[0][1] = V(3);
    region.Values[1][1] = V(4);
    TQListTemplate<TPixel> list;
    AddRegionPixels(&list, &region, false);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items[0]->Value, V(1));
    EXPECT_EQ(list.Items[1]->Value, V(3));
    EXPECT_EQ(list.Items[2]->Value, V(4));
    // Appends four more to the three already there. Their order is (0,0), (0,1), (1,0), (1,1), so
    // index 3 + 2 = 5 is the unset pixel with value 2.
    AddRegionPixels(&list, &region, true);
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list.Items[5]->Value, V(2));
}

TEST(AddRegionPixels, TypedRegionsGiveTheirValues)
{
    ExpectRegionValues<TQROIU, TQPixelU>();
    ExpectRegionValues<TQROII, TQPixelI>();
    ExpectRegionValues<TQROID, TQPixelD>();
    ExpectRegionValues<TQROIC, TQPixelC>();
}

TEST(AddRegionPixels, ComplexPixelsKeepBothParts)
{
    TQROIC region(1, 2);
    SetMaskText(region, {"#", "."});
    region.Values[0][0] = {1.5, -2.25};
    region.Values[0][1] = {7.0, 8.0};
    TQListTemplate<TQPixelC> list;
    AddRegionPixels(&list, &region, false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items[0]->Value, std::complex<double>(1.5, -2.25));
    EXPECT_EQ(list.Items[0]->X0, 0);
    EXPECT_EQ(list.Items[0]->DrawColour(), TColor(98689)) << "trunc(1.5 x 65793)";
}
} // namespace
