/*
 * Checks the region of doubles: copies and conversions, arithmetic, filters, gradients, grey
 * views, export and drawing. Doubles builds a region from a drawn mask and rows of values, and
 * RowValues reads one row back. The mask usually decides which pixels count, so several tests put
 * wild values outside it that would show up if a range, mean or stretch took them in. Operations
 * that cannot work return false, and some tests check that the values then stay as they were.
 */
#include "imaging/QROID.h"

#include "MaskText.h"
#include "RegionRows.h"
#include "tests/testing/ScratchFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A double region of the drawn mask with the values given row by row, top row first.
std::unique_ptr<TQROID> Doubles(const TMaskRows& mask, const std::vector<std::vector<double>>& rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto region = std::make_unique<TQROID>(width, height);
    SetMaskText(*region, mask);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            region->Values[x][y] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
    return region;
}

std::vector<double> RowValues(const TQROID& region, int y = 0)
{
    std::vector<double> values;
    for (int x = 0; x < region.Width; ++x)
        values.push_back(region.Values[x][y]);
    return values;
}

} // namespace

TEST(QROID, NewRegionsAreZeroedAndCopiesAreExact)
{
    TQROID fresh(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(fresh.Values[x][y], 0.0);

    TQROITemplate<int> ints(2, 1);
    ints.Fill(1);
    // Written as a difference because 2147483648 alone does not fit an int. A double holds every
    // 32-bit integer exactly, so plain equality is the right check.
    ints.Values[0][0] = -2147483647 - 1;
    ints.Values[1][0] = 123456789;
    const TQROID fromInts(&ints);
    EXPECT_EQ(RowValues(fromInts), (std::vector<double>{-2147483648.0, 123456789.0}));

    auto source = Doubles({"#.#"}, {{0.25, -1.5, 1e200}});
    const TQROID copy(source.get());
    EXPECT_EQ(RowValues(copy), RowValues(*source));
    EXPECT_EQ(copy.Mask[1][0], 0);
    const std::unique_ptr<TQROIL> made(source->CreateNew(4, 5));
    EXPECT_TRUE(made->InheritsFrom(L"TQROID"));
}

TEST(QROID, CopyOfAnotherRegionKindKeepsOriginBorderAndMask)
{
    TQROIU grey(2, 2);
    grey.X0 = -3;
    grey.Y0 = 12;
    grey.Bordered = true;
    grey.BorderWidth = 1;
    SetMaskText(grey, {"#.", "2#"});
    grey.Values[1][1] = 250;
    // The cast leaves just the base class visible to the compiler, so the constructor has to find
    // out at run time that this is a grey region in order to bring over 250.
    const TQROID copy(static_cast<const TQROIL*>(&grey));
    EXPECT_EQ(copy.X0, -3);
    EXPECT_EQ(copy.Y0, 12);
    EXPECT_TRUE(copy.Bordered);
    EXPECT_EQ(copy.BorderWidth, 1);
    EXPECT_EQ(MaskText(copy), (TMaskRows{"#.", "2#"}));
    EXPECT_EQ(copy.Values[1][1], 250.0);
    const TQROIL plain(2, 1);
    const TQROID fromPlain(&plain); // no values to take: zeros
    EXPECT_EQ(RowValues(fromPlain), (std::vector<double>{0.0, 0.0}));
}

TEST(QROID, ArithmeticStoresUntruncatedValues)
{
    auto a = Doubles({"##"}, {{0.0, 2.5}});
    auto b = Doubles({"##"}, {{0.25, 1.5}});
    a->AddConst(0.7, true);
    EXPECT_EQ(RowValues(*a), (std::vector<double>{0.7, 3.2}));
    a->MultiplyROI(b.get(), true);
    EXPECT_DOUBLE_EQ(a->Values[0][0], 0.175);
    EXPECT_DOUBLE_EQ(a->Values[1][0], 4.8);
    auto zero = Doubles({"#"}, {{0.0}});
    zero->Negate(false);
    // Negating 0.0 gives -0.0, which compares equal to 0.0; the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(zero->Values[0][0]));
}

// One row of fully selected values, the range passed in and the greys expected. With lo and hi
// both 0 the range is taken from the values.
struct GreyCase
{
    std::vector<double> values;
    double lo;
    double hi;
    std::vector<int> grey;
};

class QROIDToGrey : public ::testing::TestWithParam<GreyCase>
{
};

TEST_P(QROIDToGrey, ScalesMaskValues)
{
    const GreyCase& c = GetParam();
    auto region = Doubles({std::string(c.values.size(), '#')}, {c.values});
    const std::unique_ptr<TQROIU> grey(region->ToTQROIU(c.lo, c.hi));
    EXPECT_EQ(GreyRow(*grey), c.grey);
}

// Values are clamped to the range, then scaled as (v - lo) / (hi - lo) * 255 with the fraction
// cut: 5 in the range 0 to 10 gives 127.5, so 127. Equal values leave no range and give 0.
INSTANTIATE_TEST_SUITE_P(
    Ranges, QROIDToGrey,
    ::testing::Values(GreyCase{{1.5, 3.5}, 0.0, 0.0, {0, 255}},
                      GreyCase{{2.0, 2.0}, 0.0, 0.0, {0, 0}},
                      GreyCase{{12.0, -1.0, 5.0}, 0.0, 10.0, {255, 0, 127}},
                      // A reversed range clamps everything to lo.
                      GreyCase{{1.0, 7.0}, 5.0, 2.0, {0, 0}},
                      // NaN fails every comparison of the clamp and lands on hi.
                      GreyCase{{NAN, 1.0}, 0.0, 2.0, {255, 127}}));

TEST(QROID, ToGreyKeepsOriginAndLeavesOutsidePixelsUnset)
{
    // 1000 lies outside the mask and must not widen the range: 1 and 3 give 0 and 255, whereas
    // with it 3 would end up at 0 as well.
    auto region = Doubles({"#.#"}, {{1.0, 1000.0, 3.0}});
    region->X0 = -4;
    region->Y0 = 9;
    const std::unique_ptr<TQROIU> grey(region->ToTQROIU(0.0, 0.0));
    EXPECT_EQ(grey->X0, -4);
    EXPECT_EQ(grey->Y0, 9);
    EXPECT_EQ(GreyRow(*grey), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(grey->Mask[1][0], 0);
}

TEST(QROID, MeanFilterAveragesAndReportsFailures)
{
    auto row = Doubles({"###"}, {{0.0, 0.0, 3.0}});
    ASSERT_TRUE(row->FilterMean(1, true));
    EXPECT_EQ(RowValues(*row), (std::vector<double>{0.0, 1.0, 1.5}));

    auto masked = Doubles({"#.#", "###"}, {{4.0, 100.0, 8.0}, {0.0, 0.0, 0.0}});
    ASSERT_TRUE(masked->FilterMean(1, false));
    // The unselected centre neither counts nor changes.
    EXPECT_EQ(masked->Values[1][0], 100.0);
    // Row pass: 4 alone; column pass: (4 + 0) / 2.
    EXPECT_DOUBLE_EQ(masked->Values[0][0], 2.0);

    auto kept = Doubles({"##"}, {{0.0, 100.0}});
    EXPECT_FALSE(kept->FilterMean(0, true));
    EXPECT_FALSE(kept->FilterMean(-2, true));
    EXPECT_EQ(RowValues(*kept), (std::vector<double>{0.0, 100.0}));
    // QStatus outlives this test, so the result is stored and the flag cleared before the check; a
    // flag left set would reach later filter calls.
    QStatus->Abort = true;
    const bool result = kept->FilterMean(1, true);
    QStatus->Abort = false;
    EXPECT_FALSE(result);
}

TEST(QROID, StretchMapsTheMaskRange)
{
    auto region = Doubles({"###."}, {{2.0, 3.0, 4.0, 50.0}});
    // (3 - 2) / (4 - 2) = 0.5. 50 is outside the mask, so it neither sets the maximum nor changes.
    // An empty or reversed target range is refused, and so are source values that are all equal.
    ASSERT_TRUE(region->Stretch(0.0, 1.0));
    EXPECT_EQ(RowValues(*region), (std::vector<double>{0.0, 0.5, 1.0, 50.0}));
    EXPECT_FALSE(region->Stretch(1.0, 1.0));
    EXPECT_FALSE(region->Stretch(2.0, 1.0));
    auto flat = Doubles({"##"}, {{7.0, 7.0}});
    EXPECT_FALSE(flat->Stretch(0.0, 1.0));
    EXPECT_EQ(RowValues(*flat), (std::vector<double>{7.0, 7.0}));
}

TEST(QROID, GradientTakesTheLargerDifference)
{
    auto region =
        Doubles({"###", "###", "###"}, {{0.0, 1.0, 0.0}, {0.5, 9.0, 2.0}, {0.0, -3.0, 0.0}});
    // The differences need the original values: had the top neighbour already been replaced by its
    // own gradient 0, the centre would get |0 - (-3)| = 3 and not 4.
    ASSERT_TRUE(region->Gradient(false));
    EXPECT_DOUBLE_EQ(region->Values[1][1], 4.0); // |1 - (-3)| beats |0.5 - 2|
    EXPECT_DOUBLE_EQ(region->Values[1][0], 0.0); // only x-neighbours 0 and 0
    EXPECT_EQ(region->Mask[0][0], 0);            // a corner has no difference
}

TEST(QROID, MeanGradientNeedsInteriorWeight)
{
    auto small = Doubles({"##", "##"}, {{0.0, 9.0}, {9.0, 0.0}});
    double result = 7.0;
    // A 2x2 region has no pixel with neighbours on both sides, so there is nothing to weight; the
    // old 7 is replaced by 0 even on failure.
    EXPECT_FALSE(MeanGradient(small.get(), result));
    EXPECT_EQ(result, 0.0);

    // Differences are truncated to whole numbers before weighting.
    auto region =
        Doubles({"###", "###", "###"}, {{0.0, 0.0, 0.0}, {0.0, 5.0, 1.9}, {0.0, 0.0, 0.0}});
    EXPECT_FALSE(MeanGradient(region.get(), result));
    // 1.9 counted as 1, which was too little weight; 2.9 counts as 2. The centre is the one
    // interior pixel, so the weighted mean is its own value, 5.
    region->Values[2][1] = 2.9;
    ASSERT_TRUE(MeanGradient(region.get(), result));
    EXPECT_DOUBLE_EQ(result, 5.0);
}

TEST(QROID, SaveToFileWritesSinglePrecisionValues)
{
    ScratchFolder folder;
    auto region = Doubles({"#.", "##"}, {{0.1, 100.01}, {-2.0, 0.0}});
    const String name = folder.File("values.txt");
    region->SaveToFile(name);
    // 100.01 passes through a float, hence the last digits; a double would print 100.010000.
    EXPECT_EQ(ReadWholeFile(name), "i\tj\tl\tg\n"
                                   "0\t0\t1\t0.100000\n"
                                   "1\t0\t0\t100.010002\n"
                                   "0\t1\t1\t-2.000000\n"
                                   "1\t1\t1\t0.000000\n");
    EXPECT_THROW(region->SaveToFile(folder.File("missing/values.txt")), EFCreateError);
    EXPECT_EQ(ReadWholeFile(folder.File("missing/values.txt")), "");
}

TEST(QROID, SplitComponentsCopiesBoxValues)
{
    auto region =
        Doubles({"#..", "#.#", "..#"}, {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}, {7.0, 8.0, 9.0}});
    region->X0 = 10;
    region->Y0 = 20;
    const std::unique_ptr<TQListTemplate<TQROID>> parts(region->SplitComponents(0));
    ASSERT_EQ(parts->Count(), 2);
    const TQROID* first = parts->Item(0);
    EXPECT_EQ(first->X0, 10);
    EXPECT_EQ(first->Y0, 20);
    EXPECT_EQ(MaskText(*first), (TMaskRows{"#", "#"}));
    const TQROID* second = parts->Item(1);
    // The second part's box starts at (2, 1), which is added to the origin (10, 20), and its
    // [0][1] is the source's (2, 2).
    EXPECT_EQ(second->X0, 12);
    EXPECT_EQ(second->Y0, 21);
    EXPECT_EQ(second->Values[0][1], 9.0);
}

TEST(QROID, CopyThenOperateLeavesTheSourceAlone)
{
    auto source = Doubles({"###"}, {{0.0, 0.0, 3.0}});
    auto other = Doubles({"##"}, {{1.0, 1.0}});
    auto dest = std::make_unique<TQROID>(1, 1);
    TQROID* raw = dest.get();
    // raw points to the 1x1 region that dest owns. The checks read through dest, so the method
    // must resize that object and not put a new one into raw.
    ASSERT_TRUE(source->FilterMeanTo(&raw, 1, true));
    EXPECT_EQ(RowValues(*dest), (std::vector<double>{0.0, 1.0, 1.5}));
    // Starts again from source and not from the filtered result, which would give 1 - 1 = 0 at x
    // 1.
    ASSERT_TRUE(source->SubtractROITo(&raw, other.get(), false));
    // The pixel the other region does not cover leaves the mask.
    EXPECT_EQ(RowValues(*dest), (std::vector<double>{-1.0, -1.0, 3.0}));
    EXPECT_EQ(MaskText(*dest), (TMaskRows{"##."}));
    EXPECT_EQ(RowValues(*source), (std::vector<double>{0.0, 0.0, 3.0}));
}

TEST(QROID, CreateFittedPastesScaledSource)
{
    auto source = Doubles({"#.##"}, {{4.0, 5.0, 6.0, 8.0}});
    const std::unique_ptr<TQROID> fitted(CreateFitted(source.get(), 2, -1.0));
    ASSERT_EQ(fitted->Width, 2);
    EXPECT_EQ(MaskText(*fitted), (TMaskRows{"##", "##"}));
    EXPECT_EQ(fitted->Values[0][0], 4.0);
    EXPECT_EQ(fitted->Values[0][1], -1.0);
    EXPECT_EQ(fitted->Values[1][1], -1.0);
}

TEST(QROID, LocalThresholdKeepsBrightPixelsAboveTheSurface)
{
    TQROID region(9, 9);
    region.Fill(1);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            region.Values[x][y] = x >= 3 && x <= 5 && y >= 3 && y <= 5 ? 200.0 : 10.0;
    // Given a null pointer, the method creates the surface itself, and the caller has to take
    // ownership of it.
    TQROID* raw = nullptr;
    ASSERT_TRUE(region.LocalThresholdSurface(&raw, 1.0, 2));
    const std::unique_ptr<TQROID> surface(raw);
    EXPECT_GT(surface->Values[4][4], 10.0);
    // Works on the region's own mask: the centre of the bright 3x3 block stays selected and the
    // flat corner drops out.
    region.ApplyLocalThreshold(1.0, 1.0, 2, false);
    EXPECT_EQ(region.Mask[4][4], 1);
    EXPECT_EQ(region.Mask[0][0], 0);
}

TEST(QROID, DrawToPaintsTheScaledGreyAtTheOrigin)
{
    auto region = Doubles({"#.#"}, {{-5.0, -99.0, 5.0}});
    region->X0 = 1;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(4, 1);
    // A null bitmap has to be accepted without drawing.
    region->DrawTo(nullptr, 1.0, 1.0);
    region->DrawTo(&bitmap, 1.0, 1.0);
    // Grey comes from the masked range -5 to 5, so -5 is black; counting -99 would make it light
    // grey. The gap at x 2 keeps the bitmap's white.
    EXPECT_EQ(bitmap.PixelColor(1, 0), static_cast<TColor>(0x000000));
    EXPECT_EQ(bitmap.PixelColor(2, 0), static_cast<TColor>(0xFFFFFF)); // outside the mask
    EXPECT_EQ(bitmap.PixelColor(3, 0), static_cast<TColor>(0xFFFFFF));
}
