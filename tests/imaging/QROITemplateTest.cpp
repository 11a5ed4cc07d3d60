/*
 * Exercises a region that carries one value per pixel beside its mask, with byte, int and double
 * values. Row and the constructors build small regions. The tests then edit mask bytes or values
 * directly, run an operation and read back Values[x][y], column index first. The trailing bool of
 * most operations decides whether the whole rectangle takes part (true) or just the pixels
 * selected by the mask (false), so many tests run both ways. No test depends on state left by
 * another.
 */
#include "imaging/QROITemplate.h"

#include "CaseName.h"
#include "MaskText.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace
{
using TByteRegion = TQROITemplate<unsigned char>;
using TIntRegion = TQROITemplate<int>;
using TDoubleRegion = TQROITemplate<double>;

// A width x 1 region holding the values, every mask byte 1.
template <class T> std::unique_ptr<TQROITemplate<T>> Row(const std::vector<T>& values)
{
    // A new region starts with an empty mask, so without Fill(1) a masked operation on the row
    // would touch nothing.
    auto region = std::make_unique<TQROITemplate<T>>(static_cast<int>(values.size()), 1);
    region->Fill(1);
    for (size_t x = 0; x < values.size(); ++x)
        region->Values[x][0] = values[x];
    return region;
}

TEST(QROITemplate, NewValuesAreZeroedAndSizedLikeTheMask)
{
    // Values[x] has one entry per row; a swapped width and height would show up here because 4 and
    // 3 differ.
    TIntRegion region(4, 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(region.Values[x][y], 0);
    region.Values[3][2] = 5;
    // Row 4 did not exist in the 4 x 3 region, so reading a zero at (1, 4) shows that the values
    // were resized together with the mask.
    region.SetSize(2, 5);
    EXPECT_EQ(region.Width, 2);
    EXPECT_EQ(region.Values[1][4], 0);
    EXPECT_TRUE(region.HasScalarValues());
    EXPECT_TRUE(region.InheritsFrom(L"TQROIL"));
}

TEST(QROITemplate, RectangleConstructorNormalisesAndPlaces)
{
    // Left 30 lies right of 10 and top 25 lies below 20. The sides become 30 - 10 = 20 and 25 - 20
    // = 5, and the origin is the smaller corner (10, 20).
    TRect rect{30, 25, 10, 20};
    TByteRegion region(rect);
    EXPECT_EQ(region.Width, 20);
    EXPECT_EQ(region.Height, 5);
    EXPECT_EQ(region.X0, 10);
    EXPECT_EQ(region.Y0, 20);
}

TEST(QROITemplate, ByteConstantArithmeticWrapsAfterTruncation)
{
    // 250 + 10.7 = 260.7 is cut to 260 and stored as 260 - 256 = 4. In the next case 3 - 5.5 =
    // -2.5 is cut towards zero to -2, which gives 254.
    auto add = Row<unsigned char>({250});
    add->AddConst(10.7, true);
    EXPECT_EQ(add->Values[0][0], 4);
    auto subtract = Row<unsigned char>({3});
    subtract->SubtractConst(5.5, true);
    EXPECT_EQ(subtract->Values[0][0], 254);
    auto multiply = Row<unsigned char>({100});
    // The factor must reach the product with its fraction: cut to 2 beforehand it would give 200.
    multiply->MultiplyConst(2.59, true);
    EXPECT_EQ(multiply->Values[0][0], 3); // trunc(259) = 259, low byte 3
}

TEST(QROITemplate, IntArithmeticWrapsAt32Bits)
{
    auto a = Row<int>({std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 7});
    auto b = Row<int>({1, 1, -3});
    a->AddROI(b.get(), true);
    EXPECT_EQ(a->Values[0][0], std::numeric_limits<int>::min());
    // Subtracting the same operand undoes the wrapped addition, so all three start values are back
    // before Negate runs.
    a->SubtractROI(b.get(), true);
    EXPECT_EQ(a->Values[0][0], std::numeric_limits<int>::max());
    EXPECT_EQ(a->Values[1][0], std::numeric_limits<int>::min());
    a->Negate(true);
    EXPECT_EQ(a->Values[0][0], -std::numeric_limits<int>::max());
    EXPECT_EQ(a->Values[1][0], std::numeric_limits<int>::min()); // -min wraps to itself
    EXPECT_EQ(a->Values[2][0], -7);
    // Doubles out of the int range saturate in the truncation before storing.
    auto big = Row<int>({0});
    big->AddConst(1e20, true);
    EXPECT_EQ(big->Values[0][0], std::numeric_limits<int>::max());
}

TEST(QROITemplate, NegateTakesOnlyMaskBytesEqualToOne)
{
    auto bytes = Row<unsigned char>({0, 10, 10});
    // Negate wants a mask byte of exactly 1, whereas FillValue also accepts other nonzero bytes,
    // as the byte 3 in the next test shows.
    bytes->Mask[1][0] = 2;
    bytes->Negate(false);
    EXPECT_EQ(bytes->Values[0][0], 0);  // (256 - 0) mod 256
    EXPECT_EQ(bytes->Values[1][0], 10); // mask byte 2 is not selected
    EXPECT_EQ(bytes->Values[2][0], 246);

    auto doubles = Row<double>({0.0});
    doubles->Negate(false);
    // -0.0 compares equal to 0.0, so only the sign bit reveals the change. Computing 0.0 - value
    // instead would give +0.0 and fail here.
    EXPECT_TRUE(std::signbit(doubles->Values[0][0]));
}

TEST(QROITemplate, FillValueFollowsTheMask)
{
    // Nothing is selected in a new region, so the first masked fill must leave the zeros in place.
    TByteRegion region(3, 2);
    region.FillValue(7, false);
    EXPECT_EQ(region.Values[2][1], 0);
    region.Mask[1][0] = 3;
    region.FillValue(5, false);
    EXPECT_EQ(region.Values[1][0], 5);
    EXPECT_EQ(region.Values[0][0], 0);
    region.FillValue(7, true);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(region.Values[x][y], 7);
}

TEST(QROITemplate, MinMaxKeepsTheFirstPixelOfATie)
{
    // The 2 occurs at x = 1 and 3, the 9 at x = 2 and 4. A later equal value must not replace the
    // position already found.
    auto region = Row<unsigned char>({5, 2, 9, 2, 9});
    unsigned char minimum = 0, maximum = 0;
    TPoint atMinimum{}, atMaximum{};
    ASSERT_TRUE(region->GetMinMax(minimum, maximum, atMinimum, atMaximum, false));
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 9);
    EXPECT_EQ(atMinimum.x, 1);
    EXPECT_EQ(atMaximum.x, 2);

    // Columns are visited before rows: (1, 0) comes after (0, 1).
    TIntRegion grid(2, 2);
    grid.Fill(1);
    grid.Values[0][1] = -4;
    grid.Values[1][0] = -4;
    // Starting at -1 makes a reported coordinate of 0 distinguishable from an output that was
    // never written.
    int xMin = -1, yMin = -1, xMax = -1, yMax = -1;
    ASSERT_TRUE(grid.GetMinMax(xMin, yMin, xMax, yMax, false));
    EXPECT_EQ(xMin, 0);
    EXPECT_EQ(yMin, 1);
}

TEST(QROITemplate, MinMaxWithoutSelectedPixelLeavesOutputs)
{
    TDoubleRegion region(2, 2);
    // Two different start values, neither of them present in the region, prove that the failed
    // call writes to neither output.
    double minimum = -1.0, maximum = -2.0;
    EXPECT_FALSE(region.GetMinMax(minimum, maximum, false));
    EXPECT_EQ(minimum, -1.0);
    EXPECT_EQ(maximum, -2.0);
    // With all pixels requested the empty mask no longer matters, and the zeroed values give a
    // valid minimum.
    EXPECT_TRUE(region.GetMinMax(minimum, maximum, true));
    EXPECT_EQ(minimum, 0.0);
}

TEST(QROITemplate, PasteCopiesTheOverlapByOrigin)
{
    TByteRegion source(3, 3);
    // The source covers 10 .. 12 and the target 11 .. 15 on both axes, so they share 11 .. 12: a 2
    // x 2 block at the target's top left corner. Adding 1 to each source value keeps a copied
    // pixel apart from the target's zeros.
    source.X0 = source.Y0 = 10;
    source.Fill(1);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            source.Values[x][y] = static_cast<unsigned char>(10 * x + y + 1);
    TByteRegion target(5, 5);
    target.X0 = target.Y0 = 11;
    target.Paste(&source, false);
    // Paste carries the mask along with the values: the target started with an empty mask and ends
    // up selected where the two overlap.
    EXPECT_EQ(MaskText(target), (TMaskRows{"##...", "##...", ".....", ".....", "....."}));
    EXPECT_EQ(target.Values[0][0], 12); // source (1, 1)
    EXPECT_EQ(target.Values[1][1], 23); // source (2, 2)
    EXPECT_EQ(target.Values[2][2], 0);

    // Without allPixels an unselected source pixel is not copied.
    source.Mask[1][1] = 0;
    TByteRegion again(5, 5);
    again.X0 = again.Y0 = 11;
    again.Paste(&source, false);
    EXPECT_EQ(again.Values[0][0], 0);
    // The same source pixel, its mask byte still 0, now arrives because the mask is ignored.
    again.Paste(&source, true);
    EXPECT_EQ(again.Values[0][0], 12);
}

TEST(QROITemplate, RegionArithmeticIntersectsMasks)
{
    auto a = Row<unsigned char>({10, 10, 10});
    auto b = Row<unsigned char>({20, 20, 20});
    b->Mask[1][0] = 0;
    // Where both masks are set, 10 - 20 = -10 is stored as 246. The pixel missing from b drops out
    // of a's mask and keeps its 10.
    a->SubtractROI(b.get(), false);
    EXPECT_EQ(MaskText(*a), (TMaskRows{"#.#"}));
    EXPECT_EQ(a->Values[0][0], 246);
    EXPECT_EQ(a->Values[1][0], 10);

    // A new operand is needed because a has already lost its middle mask pixel. With true the mask
    // stays whole and that pixel is computed too.
    auto c = Row<unsigned char>({10, 10, 10});
    c->SubtractROI(b.get(), true);
    EXPECT_EQ(MaskText(*c), (TMaskRows{"###"}));
    EXPECT_EQ(c->Values[1][0], 246);
}

TEST(QROITemplate, RegionArithmeticStaysInsideASmallerOther)
{
    auto a = Row<int>({1, 2, 3});
    auto b = Row<int>({5});
    // Only column 0 exists in both. The columns beyond b keep their values instead of being
    // multiplied by something read outside it.
    a->MultiplyROI(b.get(), true);
    EXPECT_EQ(a->Values[0][0], 5);
    EXPECT_EQ(a->Values[2][0], 3);
    // The masked form treats columns outside b as unselected, so they leave a's mask, while column
    // 0 becomes 5 + 5 = 10.
    a->AddROI(b.get(), false);
    EXPECT_EQ(MaskText(*a), (TMaskRows{"#.."}));
    EXPECT_EQ(a->Values[0][0], 10);
}

TEST(QROITemplate, CopyConvertsBetweenValueTypes)
{
    auto doubles = Row<double>({-2.7, 300.9, 1.5});
    TByteRegion bytes(doubles.get(), 0, 0, 3, 1);
    EXPECT_EQ(bytes.Values[0][0], 254); // trunc(-2.7) = -2, low byte
    EXPECT_EQ(bytes.Values[1][0], 44);  // 300 mod 256
    // The four numbers are the left and top of the source area, then its width and height, so
    // column 0 here is source column 1.
    TIntRegion ints(doubles.get(), 1, 0, 2, 1);
    EXPECT_EQ(ints.Values[0][0], 300);
    EXPECT_EQ(ints.Values[1][0], 1);

    // A sub-area reaching past the source keeps zeros there instead of reading outside.
    TIntRegion past(doubles.get(), 2, 0, 3, 1);
    // Source column 2 lands in column 0 as trunc(1.5) = 1; columns 1 and 2 would be source columns
    // 3 and 4, which do not exist.
    EXPECT_EQ(past.Values[0][0], 1);
    EXPECT_EQ(past.Values[2][0], 0);

    // A plain mask region has no values to copy.
    auto mask = MaskFromText({"##"});
    TDoubleRegion fromMask(mask.get(), 0, 0, 2, 1);
    EXPECT_EQ(fromMask.Values[1][0], 0.0);
}

TEST(QROITemplate, CopyAndAssignTakeValuesAndMask)
{
    auto source = Row<double>({1.25, -3.5});
    source->X0 = 4;
    TDoubleRegion copy(source.get());
    EXPECT_EQ(copy.Values[1][0], -3.5);
    EXPECT_EQ(copy.X0, 4);
    source->Values[1][0] = 9.0; // the copy owns its own values
    EXPECT_EQ(copy.Values[1][0], -3.5);

    TIntRegion assigned(7, 7);
    // Assign takes over the source's size as well, so the 7 x 7 region shrinks to 2 wide.
    assigned.Assign(source.get(), false);
    EXPECT_EQ(assigned.Width, 2);
    EXPECT_EQ(assigned.Values[1][0], 9);
    // Self-assignment must not clear or resize the target before reading from it, or the 9 would
    // be lost.
    assigned.Assign(&assigned, false);
    EXPECT_EQ(assigned.Values[1][0], 9);
}

// One channel selector with the value it should read from the shared test pixel.
struct TBitmapCase
{
    std::string Name;
    int channel;
    int expected;
};

class QROITemplateFromBitmap : public ::testing::TestWithParam<TBitmapCase>
{
};

TEST_P(QROITemplateFromBitmap, ReadsTheChannelOfA24BitPixel)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(2, 1);
    // A TColor holds red in its low byte, then green, then blue. Three different levels expose a
    // swapped channel order. For channel 0, (31 + 20 + 10) / 3 = 20.33 agrees with the expected
    // 20.
    bitmap.SetPixelColor(1, 0, static_cast<TColor>(31 | (20 << 8) | (10 << 16)));
    TIntRegion region;
    // FromBitmap has to size the empty region itself and select every pixel, which the full mask
    // confirms.
    region.FromBitmap(&bitmap, GetParam().channel);
    ASSERT_EQ(region.Width, 2);
    EXPECT_EQ(MaskText(region), (TMaskRows{"##"}));
    EXPECT_EQ(region.Values[1][0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Channels, QROITemplateFromBitmap,
                         ::testing::Values(TBitmapCase{"Grey", 0, 20}, TBitmapCase{"Red", 1, 31},
                                           TBitmapCase{"Green", 2, 20}, TBitmapCase{"Blue", 3, 10}),
                         TCaseName());

TEST(QROITemplate, FromBitmapStoresPaletteIndicesOfAPaletteBitmap)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetSize(3, 2);
    bitmap.ScanLine(1)[2] = 77;
    TByteRegion region;
    region.FromBitmap(&bitmap, 0);
    EXPECT_EQ(region.Values[2][1], 77);

    TBitmap bits;
    bits.SetPixelFormat(pf1bit);
    // Ten pixels at one bit each spill into a second byte, so pixels 8 and 9 check the addressing
    // past the first one.
    bits.SetSize(10, 1);
    bits.SetPixelColor(9, 0, clBlack);
    // The region still has its 3 x 2 size from the first bitmap and must be resized to 10 x 1 by
    // this call.
    region.FromBitmap(&bits, 0);
    EXPECT_EQ(region.Values[9][0], 0);
    EXPECT_EQ(region.Values[8][0], 1);
}
} // namespace
