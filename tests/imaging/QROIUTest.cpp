/*
 * Checks grey byte regions, whose constant arithmetic saturates at 0 and 255 instead of wrapping,
 * together with rescaling, lookup tables, filters, thresholds and drawing. Grey turns a drawn mask
 * and rows of numbers into a region, RowValues reads one row back, and Step supplies a vertical
 * edge for the gradient and threshold tests. Most expected numbers follow from a short formula
 * that also fixes where truncation happens. The abort test raises a flag on the global QStatus and
 * has to lower it again, since later filters would see it.
 */
#include "imaging/QROIU.h"

#include "CaseName.h"
#include "MaskText.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A grey region of the drawn mask with the values given row by row, top row first.
std::unique_ptr<TQROIU> Grey(const TMaskRows& mask, const std::vector<std::vector<int>>& rows)
{
    // There must be at least one row, and all rows need the length of the first, which sets the
    // width.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto region = std::make_unique<TQROIU>(width, height);
    SetMaskText(*region, mask);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            region->Values[x][y] =
                static_cast<uint8_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    return region;
}

std::vector<int> RowValues(const TQROIU& region, int y = 0)
{
    std::vector<int> values;
    for (int x = 0; x < region.Width; ++x)
        values.push_back(region.Values[x][y]);
    return values;
}

// The operation is stored as a callable, so one test body covers adding, subtracting and
// multiplying.
struct TConstCase
{
    std::string Name;
    std::function<void(TQROIU&)> operation;
    int before;
    int after;
};

class QROIUConstArithmetic : public ::testing::TestWithParam<TConstCase>
{
};

TEST_P(QROIUConstArithmetic, SaturatesAfterTruncation)
{
    auto region = Grey({"#"}, {{GetParam().before}});
    GetParam().operation(*region);
    EXPECT_EQ(region->Values[0][0], GetParam().after);
}

// The fraction is dropped, not rounded: 201 * 0.5 = 100.5 gives 100. 1e300 fits no integer type,
// so the limit must be applied before or during the conversion, not after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, QROIUConstArithmetic,
    ::testing::Values(
        TConstCase{"AddAbove255", [](TQROIU& r) { r.AddConst(10.7, true); }, 250, 255},
        TConstCase{"SubtractBelow0", [](TQROIU& r) { r.SubtractConst(5.5, true); }, 3, 0},
        TConstCase{"MultiplyHalf", [](TQROIU& r) { r.MultiplyConst(0.5, false); }, 201, 100},
        TConstCase{"MultiplyNegative", [](TQROIU& r) { r.MultiplyConst(-2.0, false); }, 9, 0},
        TConstCase{"AddHuge", [](TQROIU& r) { r.AddConst(1e300, true); }, 1, 255}),
    TCaseName());

TEST(QROIU, SubtractROIHalvesAround128)
{
    auto a = Grey({"###"}, {{10, 255, 0}});
    auto b = Grey({"###"}, {{20, 0, 255}});
    // The result is 128 + (a - b) / 2 with the half cut towards zero: 128 - 5 = 123, 128 + 127 =
    // 255 and 128 - 127 = 1. Every difference of two bytes fits without clamping.
    a->SubtractROI(b.get(), false);
    EXPECT_EQ(RowValues(*a), (std::vector<int>{123, 255, 1}));
}

TEST(QROIU, NegateMapsSelectedPixelsOnly)
{
    // The last pixel is drawn as 2 and keeps its 7 just like the unselected one.
    auto region = Grey({"#.2"}, {{0, 7, 7}});
    region->Negate(false);
    EXPECT_EQ(RowValues(*region), (std::vector<int>{255, 7, 7}));
}

TEST(QROIU, AddROIOfConstantRegionsWraps)
{
    auto a = Grey({"##"}, {{200, 200}});
    auto b = Grey({"##"}, {{200, 200}});
    // A constant region has no range to stretch, so the raw values are added: 400 - 256 = 144.
    a->AddROI(b.get(), false);
    EXPECT_EQ(RowValues(*a), (std::vector<int>{144, 144}));
    EXPECT_EQ(RowValues(*b), (std::vector<int>{200, 200})); // the other is stretched in a copy
}

TEST(QROIU, MultiplyROIRescalesTheProductRange)
{
    auto a = Grey({"###"}, {{1, 2, 3}});
    auto b = Grey({"###"}, {{2, 2, 2}});
    // The products 2, 4 and 6 are spread over 0 .. 255; the middle one is 2 * 255 / 4 = 127.5, cut
    // to 127.
    ASSERT_TRUE(a->MultiplyROI(b.get(), false));
    EXPECT_EQ(RowValues(*a), (std::vector<int>{0, 127, 255}));
    auto flat = Grey({"##"}, {{4, 4}});
    // Equal products have no range to spread, so the call fails and leaves the values alone. A
    // region with nothing selected fails too.
    EXPECT_FALSE(flat->MultiplyROI(b.get(), false));
    EXPECT_EQ(RowValues(*flat), (std::vector<int>{4, 4}));
    auto empty = Grey({".."}, {{4, 5}});
    EXPECT_FALSE(empty->MultiplyROI(b.get(), false));
}

TEST(QROIU, StretchMapsMaskValuesOntoTheRange)
{
    auto region = Grey({"###"}, {{10, 15, 20}});
    // 15 lies halfway between 10 and 20 and so maps to 50.
    ASSERT_TRUE(region->Stretch(0, 100));
    EXPECT_EQ(RowValues(*region), (std::vector<int>{0, 50, 100}));
    // A target range of zero width is refused.
    EXPECT_FALSE(region->Stretch(5, 5));
    // The unselected 1 must not count as the minimum; otherwise the range would be 1 .. 9 and the
    // stretch would go ahead.
    auto flat = Grey({"##."}, {{9, 9, 1}});
    EXPECT_FALSE(flat->Stretch(0, 255));
    EXPECT_EQ(RowValues(*flat), (std::vector<int>{9, 9, 1}));
}

TEST(QROIU, SubtractWithOffsetClamps)
{
    auto a = Grey({"###"}, {{10, 250, 0}});
    auto b = Grey({"###"}, {{20, 0, 200}});
    // a - b + 100 gives 90, 350 and -100; the last two are clamped to 255 and 0.
    a->SubtractROIWithOffset(b.get(), 100, true);
    EXPECT_EQ(RowValues(*a), (std::vector<int>{90, 255, 0}));
}

TEST(QROIU, MultiplyConstNormalizedSpreadsTheRange)
{
    auto region = Grey({"###"}, {{10, 20, 30}});
    // The scaled values 20, 40 and 60 are spread over 0 .. 255, so 40 becomes 127.5, cut to 127. A
    // single pixel has no range, and the call fails.
    ASSERT_TRUE(region->MultiplyConstNormalized(2.0, false));
    EXPECT_EQ(RowValues(*region), (std::vector<int>{0, 127, 255}));
    auto flat = Grey({"#"}, {{10}});
    EXPECT_FALSE(flat->MultiplyConstNormalized(2.0, false));
}

// The last entry of values is the pixel left out of the mask, so it counts only when allPixels is
// true.
struct TPercentileCase
{
    std::string Name;
    std::vector<int> values;
    double fraction;
    bool allPixels;
    int expected;
};

class QROIUPercentile : public ::testing::TestWithParam<TPercentileCase>
{
};

TEST_P(QROIUPercentile, RanksSelectedValues)
{
    const auto& c = GetParam();
    // One # per value except the last. A single value therefore gives an empty mask, which is the
    // NothingSelected case.
    auto region = Grey({std::string(c.values.size() - 1, '#') + "."}, {c.values});
    EXPECT_EQ(region->Percentile(c.fraction, c.allPixels), c.expected);
}

// In SmallestOfMask the unselected 0 would win if the mask were ignored. A fraction of 7.0 acts
// like 1.0 and picks the largest selected value, and an empty selection yields 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, QROIUPercentile,
    ::testing::Values(TPercentileCase{"MedianOfThree", {1, 9, 5, 200}, 0.5, false, 5},
                      TPercentileCase{"RankTruncates", {4, 8, 4, 4, 0}, 0.5, false, 4},
                      TPercentileCase{"LargestOfAll", {4, 8, 4, 200}, 1.0, true, 200},
                      TPercentileCase{"SmallestOfMask", {4, 8, 4, 0}, 0.0, false, 4},
                      TPercentileCase{"FractionClamped", {4, 8, 3, 0}, 7.0, false, 8},
                      TPercentileCase{"NothingSelected", {200}, 0.5, false, 0}),
    TCaseName());

TEST(QROIU, LookupTablesMatchTheirFormulas)
{
    TQROIU region(1, 1);
    // Contrast 2 doubles the distance from the middle: 100 is 28 below 128 and drops to 72, while
    // 200 would reach 272 and stops at 255.
    region.SetLUTContrast(2.0);
    EXPECT_EQ(region.LUT[0], 0);
    EXPECT_EQ(region.LUT[100], 72);
    EXPECT_EQ(region.LUT[127], 126);
    EXPECT_EQ(region.LUT[200], 255);
    region.SetLUTGamma(2.0);
    // 255 * (64 / 255) ^ (1 / 2) = 127.75, which is rounded to 128 here, not truncated.
    EXPECT_EQ(region.LUT[64], 128);
    region.SetLUTGamma(0.0); // ignored
    EXPECT_EQ(region.LUT[64], 128);
    // Each setter replaces the whole table, so nothing of the gamma curve remains: 5 - 10 stops at
    // 0 and 255 - 10 is 245.
    region.SetLUTBrightness(-10);
    EXPECT_EQ(region.LUT[5], 0);
    EXPECT_EQ(region.LUT[255], 245);
}

TEST(QROIU, CopyStartsWithAZeroTable)
{
    auto region = Grey({".#"}, {{3, 200}});
    region->ResetLUT();
    // The copy takes the pixels but not the source's table, so applying its own table before
    // setting one turns everything to 0.
    TQROIU copy(region.get());
    copy.ApplyLUT(); // every pixel of the rectangle, mask ignored
    EXPECT_EQ(RowValues(copy), (std::vector<int>{0, 0}));
    // A gamma that is not positive leaves the pixels as they are.
    region->AdjustGamma(-1.0);
    EXPECT_EQ(RowValues(*region), (std::vector<int>{3, 200}));
}

TEST(QROIU, EqualizeMapsTheWholeRectangle)
{
    auto region = Grey({"##..", "##.."}, {{10, 20, 30, 40}, {30, 40, 50, 60}});
    region->EqualizeHistogram(true);
    // The stretch maps the mask values 10 .. 40 onto 0 .. 255 first: 0, 85, 170, 255.
    EXPECT_EQ(region->Values[1][1], 255);
    // All eight pixels enter the histogram, sorted as 0, 30, 40, 50, 60, 85, 170, 255. Each maps
    // to 255 times its rank over 8, truncated, so the 30 in second place gives 63.
    EXPECT_EQ(region->Values[0][0], 31); // 1 of 8 values at or below, 255 / 8
    // Pixels outside the mask keep 30 .. 60 after the stretch and go through the same table.
    EXPECT_EQ(region->Values[2][0], 63);
    // The original 60 is fifth of eight: 5 * 255 / 8 = 159.4.
    EXPECT_EQ(region->Values[3][1], 159);
}

TEST(QROIU, GradientTakesTheLargerCentralDifference)
{
    auto region = Grey({"###", "###", "###"}, {{0, 10, 40}, {0, 0, 0}, {0, 100, 0}});
    region->Gradient(false);
    EXPECT_EQ(region->Values[1][1], 90); // vertical |10 - 100| beats horizontal 0
    EXPECT_EQ(region->Values[1][0], 40); // only the horizontal difference exists
    // A corner has no complete pair of opposite neighbours in either direction and leaves the
    // mask. An edge pixel still has one pair and stays.
    EXPECT_EQ(MaskText(*region), (TMaskRows{".#.", "###", ".#."}));
}

TEST(QROIU, MeanFilterEqualsTwoNaivePasses)
{
    // The fixed seed repeats the same values and holes on each run; about three pixels in four are
    // selected.
    std::mt19937 random(7);
    TQROIU region(9, 6);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 6; ++y)
        {
            region.Values[x][y] = static_cast<uint8_t>(random() % 256);
            region.Mask[x][y] = random() % 4 != 0;
        }
    for (const bool allPixels : {false, true})
    {
        TQROIU filtered(&region);
        ASSERT_TRUE(filtered.FilterMean(2, allPixels));
        // Oracle: each pass as a plain window average over the counting pixels.
        TQROIU expected(&region);
        // The oracle averages along x first and then along y over the first pass's rounded bytes.
        // The filter has to round between the passes as well to match.
        for (int pass = 0; pass < 2; ++pass)
        {
            // The snapshot keeps the window reading unfiltered pixels while expected is being
            // overwritten.
            const TQROIU source(&expected);
            for (int x = 0; x < 9; ++x)
                for (int y = 0; y < 6; ++y)
                {
                    if (!allPixels && source.Mask[x][y] == 0)
                        continue;
                    uint32_t sum = 0;
                    int count = 0;
                    for (int d = -2; d <= 2; ++d)
                    {
                        const int sx = pass == 0 ? x + d : x;
                        const int sy = pass == 0 ? y : y + d;
                        // At the border the window shrinks and the divisor with it; nothing is
                        // padded.
                        if (sx < 0 || sy < 0 || sx >= 9 || sy >= 6)
                            continue;
                        if (allPixels || source.Mask[sx][sy] != 0)
                        {
                            sum += source.Values[sx][sy];
                            ++count;
                        }
                    }
                    // A pixel that gets this far counts itself at d = 0, so the sum always has a
                    // divisor.
                    if (count > 0)
                        expected.Values[x][y] =
                            static_cast<uint8_t>(static_cast<double>(sum) / count + 0.5);
                }
        }
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 6; ++y)
                EXPECT_EQ(filtered.Values[x][y], expected.Values[x][y]) << x << "," << y;
    }
}

TEST(QROIU, MeanFilterRefusesRadiusBelowOneAndReportsAbort)
{
    auto region = Grey({"##"}, {{0, 100}});
    EXPECT_FALSE(region->FilterMean(0, true));
    EXPECT_FALSE(region->FilterMean(-3, true));
    EXPECT_EQ(RowValues(*region), (std::vector<int>{0, 100}));
    QStatus->Abort = true;
    // The result is kept in a variable so that the flag is down again before anything is checked.
    const bool result = region->FilterMean(1, true);
    QStatus->Abort = false;
    EXPECT_FALSE(result);
}

TEST(QROIU, DrawToClipsToTheBitmap)
{
    TQROIU region(10, 10);
    region.Fill(1);
    region.FillValue(0x40, true);
    // The region covers 5 .. 14 but the bitmap ends at 7, so just a 3 x 3 corner is drawn. (4, 7)
    // lies outside the region and stays white.
    region.X0 = region.Y0 = 5;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(8, 8);
    region.DrawTo(&bitmap, 1.0, 1.0);
    EXPECT_EQ(bitmap.PixelColor(5, 5), static_cast<TColor>(0x404040));
    EXPECT_EQ(bitmap.PixelColor(7, 7), static_cast<TColor>(0x404040));
    EXPECT_EQ(bitmap.PixelColor(4, 7), static_cast<TColor>(0xFFFFFF));

    region.X0 = region.Y0 = -8; // only the region's (8 .. 9, 8 .. 9) lands on the bitmap
    region.Values[9][9] = 0x11;
    region.DrawTo(&bitmap, 1.0, 1.0);
    EXPECT_EQ(bitmap.PixelColor(1, 1), static_cast<TColor>(0x111111));
}

TEST(QROIU, CreateNewMakesAGreyRegion)
{
    TQROIU region;
    // The caller owns the new region. It comes back as the base type, so the cast and ClassName
    // confirm what was really created.
    std::unique_ptr<TQROIL> made(region.CreateNew(3, 2));
    ASSERT_NE(dynamic_cast<TQROIU*>(made.get()), nullptr);
    EXPECT_EQ(made->Width, 3);
    EXPECT_EQ(made->ClassName(), L"TQROIU");
}
// Left columns 0, right columns 200, full mask.
std::unique_ptr<TQROIU> Step(int width, int height)
{
    // New values are zero, so only the right half is written. At width 1 the half starts at column
    // 0 and the single column is 200.
    auto region = std::make_unique<TQROIU>(width, height);
    region->Fill(1);
    for (int x = width / 2; x < width; ++x)
        for (int y = 0; y < height; ++y)
            region->Values[x][y] = 200;
    return region;
}

TEST(QROIU, MeanGradientLiesBetweenTheLevelsOfAStep)
{
    uint8_t result = 1;
    EXPECT_TRUE(MeanGradient(Step(6, 4).get(), result));
    // The edge columns 2 (level 0) and 3 (level 200) have equal gradients, so weighting the levels
    // by gradient gives 100.
    EXPECT_EQ(result, 100);
    auto flat = Step(1, 4);
    // A single column of equal values has no gradient to weight by, so the call fails and sets the
    // result to 0.
    EXPECT_FALSE(MeanGradient(flat.get(), result));
    EXPECT_EQ(result, 0);
    // Without a full mask only pixels with all four neighbours at 1 count.
    auto holed = Step(6, 4);
    holed->Mask[0][0] = 0;
    // This hole rules out (3, 1) and its neighbours (2, 1), (4, 1) and (3, 2). The corner hole
    // touches no interior pixel's neighbours.
    holed->Mask[3][1] = 0;
    EXPECT_TRUE(MeanGradient(holed.get(), result));
    EXPECT_EQ(result, 0); // only (2, 2), at level 0 beside the step, is left
}

TEST(QROIU, LocalThresholdWithAHugeFactorKeepsNoEdge)
{
    auto region = Step(8, 8);
    TQROIU* raw = nullptr;
    // The surface is returned through the pointer, and the unique_ptr below takes ownership of it.
    ASSERT_TRUE(region->LocalThresholdSurface(&raw, 1000.0, 1));
    const std::unique_ptr<TQROIU> surface(raw);
    EXPECT_EQ(surface->CountPixels(false), 0); // the threshold saturates at 255
    region->ApplyLocalThreshold(1.0, 1000.0, 1, false);
    EXPECT_EQ(region->CountPixels(false), 0);

    auto kept = Step(8, 8);
    // A small factor lets the step pass the threshold, which shows that the empty result above
    // came from the factor and not from the image.
    ASSERT_TRUE(kept->LocalThresholdSurface(&raw, 0.5, 1));
    const std::unique_ptr<TQROIU> edges(raw);
    EXPECT_GT(edges->CountPixels(false), 0);
}

TEST(QROIU, CreateFittedScalesALargeSourceIntoTheTopRows)
{
    auto source = std::make_unique<TQROIU>(40, 20);
    source->Fill(1);
    source->FillValue(9, true);
    // 40 x 20 shrinks by 4 to 10 x 5 and fills rows 0 .. 4. The remaining rows of the 10 x 10
    // result get the fill value 3, and the mask covers everything.
    const std::unique_ptr<TQROIU> fitted(CreateFitted(source.get(), 10, 3));
    ASSERT_EQ(fitted->Width, 10);
    EXPECT_EQ(fitted->Values[9][4], 9);
    EXPECT_EQ(fitted->Values[9][5], 3);
    EXPECT_EQ(fitted->CountPixels(false), 100);
}

TEST(QROIU, CopyThenOperateLeavesTheSourceAlone)
{
    auto a = Grey({"##"}, {{10, 10}});
    auto b = Grey({"#."}, {{20, 20}});
    auto dest = std::make_unique<TQROIU>(5, 5);
    TQROIU* target = dest.get();
    // The existing 5 x 5 region is reused and takes on the size and content of a before the
    // subtraction. Column 0 becomes 128 - 5 = 123; column 1 is unselected in b, so it keeps its 10
    // and leaves the mask.
    a->SubtractROITo(&target, b.get(), false);
    EXPECT_EQ(RowValues(*dest), (std::vector<int>{123, 10}));
    EXPECT_EQ(MaskText(*dest), (TMaskRows{"#."}));
    EXPECT_EQ(RowValues(*a), (std::vector<int>{10, 10}));
    EXPECT_FALSE(a->FilterMeanTo(&target, 0, true));
    // The destination is copied from a again, so its mask is full once more and both pixels are
    // filled, not just the one left by the subtraction.
    EXPECT_TRUE(a->FillValueTo(&target, 4, false));
    EXPECT_EQ(RowValues(*dest), (std::vector<int>{4, 4}));
}
} // namespace
