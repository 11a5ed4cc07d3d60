/*
 * Pins down the statistics of a pixel plane held as Values and Mask, both indexed [x][y]: mean and
 * deviation, percentiles, extremes, area and centroid, a gradient-weighted level, the bimodal
 * split, integer sorting and bit-quad measures. Small hand-made planes carry results that can be
 * worked out on paper. The gradient level and the split are also compared with slow reference
 * functions on random input, whose fixed seeds make a failure repeat. StdDev depends on an earlier
 * Mean call, which leaves its result in MeanValue.
 */
#include "analysis/VxImageData.h"
#include "tests/analysis/PixelDataTestSupport.h"
#include "tests/imaging/CaseName.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// One row of mask pixels with the given values.
std::unique_ptr<TVxImageData> RowOf(const std::vector<int>& values)
{
    auto data = std::make_unique<TVxImageData>(static_cast<int>(values.size()), 1);
    for (size_t x = 0; x < values.size(); ++x)
    {
        // Mask 1 marks the pixel as counted, so the whole row takes part. Values are narrowed to
        // bytes, so callers must stay within 0 to 255.
        data->Mask[static_cast<int>(x)][0] = 1;
        data->Values[static_cast<int>(x)][0] = static_cast<uint8_t>(values[x]);
    }
    return data;
}

// The split as defined: every split scored with two-pass total variances over the sorted array.
double ReferenceSplit(const std::vector<int>& a, int mode)
{
    // The array must be sorted ascending and hold at least two values, because score(0) already
    // reads the second one.
    const int n = static_cast<int>(a.size());
    std::vector<long double> t(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        t[i] = mode == 1 ? std::log(static_cast<long double>(a[i]) + 1) : a[i];
    auto variance = [&](int lo, int hi) // t[lo .. hi]
    {
        // A side with a single value scores that value itself, not a variance of zero. This is
        // part of the rule under test: for {10, 10, 200, 200} the split after the first value
        // scores 10 plus the spread of the other three.
        if (lo == hi)
            return static_cast<float>(t[static_cast<size_t>(lo)]);
        long double mean = 0;
        for (int i = lo; i <= hi; ++i)
            mean += t[static_cast<size_t>(i)];
        mean /= hi - lo + 1;
        long double squares = 0;
        for (int i = lo; i <= hi; ++i)
            squares += (t[static_cast<size_t>(i)] - mean) * (t[static_cast<size_t>(i)] - mean);
        // The squares are not divided by the count, so a larger side weighs more. Narrowing to
        // float makes near-equal scores tie, and which split wins a tie depends on it.
        return static_cast<float>(squares);
    };
    auto score = [&](int i) { return variance(0, i) + variance(i + 1, n - 1); };
    float best = std::min(score(0), 1.0e31f);
    // k is the number of values on the lower side. The first split is scored here, ahead of the
    // loop, so that ties with it keep k at 1.
    int k = score(0) < 1.0e31f ? 1 : n / 2 + 1;
    for (int i = 1; i <= n - 2; ++i)
    {
        // A split between two equal values would cut through a class and is passed over. The last
        // split, i = n - 2, is scored even when its neighbours are equal.
        if (i < n - 2 && t[static_cast<size_t>(i)] == t[static_cast<size_t>(i + 1)])
            continue;
        if (score(i) < best)
        {
            best = score(i);
            k = i + 1;
        }
    }
    // The result is the midpoint of the original values on both sides of the cut, also in log
    // mode. For {10, 10, 200, 200} the split after two values scores 0, so k = 2 and the result is
    // (10 + 200) / 2 = 105.
    return (static_cast<double>(a[static_cast<size_t>(k - 1)]) + a[static_cast<size_t>(k)]) / 2;
}

// ---- Mean and standard deviation ----------------------------------------------------------

TEST(Mean, AveragesTheMaskPixelsAndStoresTheMean)
{
    // The third pixel is off the mask, so its 200 must not count: (2 + 4 + 9) / 3 = 5.
    auto data = DataFromRows({"##.#"});
    const uint8_t values[] = {2, 4, 200, 9};
    for (int x = 0; x < 4; ++x)
        data->Values[x][0] = values[x];
    double mean = 0;
    EXPECT_TRUE(data->Mean(mean));
    EXPECT_DOUBLE_EQ(mean, 5.0);
    EXPECT_DOUBLE_EQ(data->MeanValue, 5.0);
    double sd = 0;
    EXPECT_TRUE(data->StdDev(sd));
    // Squared distances from 5 are 9, 1 and 16, divided by the count less one.
    EXPECT_DOUBLE_EQ(sd, std::sqrt((9.0 + 1.0 + 16.0) / 2));
}

TEST(Mean, WithoutMaskPixelsOrBeforeTheMeanThereIsNone)
{
    auto data = DataFromRows({"..."}, 10);
    // Failure is reported twice, by the return value and by -1 in the output, so the 0 set here
    // has to be overwritten.
    double sd = 0;
    EXPECT_FALSE(data->StdDev(sd)); // mean not computed yet
    EXPECT_EQ(sd, -1.0);
    double mean = 0;
    EXPECT_FALSE(data->Mean(mean));
    EXPECT_EQ(mean, -1.0);
    EXPECT_EQ(data->MeanValue, -1.0);

    auto single = DataFromRows({"#"}, 10);
    EXPECT_TRUE(single->Mean(mean));
    EXPECT_FALSE(single->StdDev(sd)); // one value has no sample deviation
    EXPECT_EQ(sd, -1.0);
}

TEST(Mean, SumsBeyondThirtyTwoBits)
{
    // 17.2 million values 255 sum to more than 2^32.
    TVxImageData data(4200, 4100);
    // The exact sum is 17,220,000 * 255 = 4,391,100,000, while 32 bits end at 4,294,967,295. A
    // wrapped sum would give a mean far below 255.
    data.Values.Fill(255);
    data.Mask.Fill(1);
    double mean = 0;
    EXPECT_TRUE(data.Mean(mean));
    EXPECT_DOUBLE_EQ(mean, 255.0);
}

// ---- Percentile, median, minimum, maximum -------------------------------------------------

struct TPercentileCase
{
    std::string Name;
    std::vector<int> Values;
    float Fraction = 0.5f;
    int Expected = 0;
};

class PercentileTable : public testing::TestWithParam<TPercentileCase>
{
};

TEST_P(PercentileTable, IsOneAboveTheValueWhereTheShareIsReached)
{
    const TPercentileCase& c = GetParam();
    EXPECT_EQ(RowOf(c.Values)->Percentile(c.Fraction, true), c.Expected);
}

// With {1, 2, 3, 4}, a share of 0.75 is reached at value 3, giving 4; a share of 0.26 needs a
// second pixel, is reached at value 2 and gives 3. The result stops at 255, so it still fits the
// byte range when one above would be 256.
INSTANTIATE_TEST_SUITE_P(
    Shares, PercentileTable,
    testing::Values(TPercentileCase{"TwoValues", {10, 20}, 0.5f, 11},
                    TPercentileCase{"OneValue", {10}, 0.5f, 11},
                    TPercentileCase{"UpperQuarter", {1, 2, 3, 4}, 0.75f, 4},
                    TPercentileCase{"JustAboveAQuarter", {1, 2, 3, 4}, 0.26f, 3},
                    TPercentileCase{"ZeroShareIsZero", {50, 60}, 0.0f, 0},
                    TPercentileCase{"NegativeShareIsZero", {50, 60}, -1.0f, 0},
                    TPercentileCase{"FullShare", {50, 60}, 1.0f, 61},
                    // The share is never reached below 255: the top of the range.
                    TPercentileCase{"AllValues255", {255, 255, 255}, 0.5f, 255},
                    TPercentileCase{"ShareAboveOne", {3, 4}, 1.5f, 255}),
    TCaseName{});

TEST(Percentile, MaskOnlyOrEveryPixelAndNoneCounted)
{
    auto data = DataFromRows({"#..."}, 100);
    data->Values[0][0] = 10;
    EXPECT_EQ(data->Percentile(0.5f, true), 11);
    // One pixel of four is a share of 0.25 at value 10, so 0.5 is reached at 100 and the result is
    // 101.
    EXPECT_EQ(data->Percentile(0.5f, false), 101); // 10, 100, 100, 100
    EXPECT_EQ(data->Median(false), 101);
    EXPECT_EQ(data->Median(true), 11);
    EXPECT_EQ(DataFromRows({"..."}, 100)->Percentile(0.5f, true), 0);
}

TEST(MinMax, OverTheMaskAndTheirValuesWithoutOne)
{
    auto data = DataFromRows({".##."}, 0);
    const uint8_t values[] = {1, 30, 90, 250};
    for (int x = 0; x < 4; ++x)
        data->Values[x][0] = values[x];
    EXPECT_EQ(data->Min(), 30);
    EXPECT_EQ(data->Max(), 90);
    auto empty = DataFromRows({"..."}, 40);
    // With no mask pixels the answers are the ends of the byte range, 0 for Min and 255 for Max,
    // so here the minimum and maximum do not come from the plane's 40.
    EXPECT_EQ(empty->Min(), 0);
    EXPECT_EQ(empty->Max(), 255);
}

// ---- Area, centroid, gradient-weighted level ----------------------------------------------

TEST(Area, CountsMaskPixelsAndTheCentroidIsTheirMeanPosition)
{
    auto data = DataFromRows({"....", ".##.", ".#..", "...."});
    // The pixels are (1, 1), (2, 1) and (1, 2), so both coordinates sum to 4 over three pixels.
    EXPECT_EQ(data->Area(), 3);
    float x = -7;
    float y = -7;
    ASSERT_TRUE(data->Centroid(x, y));
    EXPECT_FLOAT_EQ(x, 4.0f / 3);
    EXPECT_FLOAT_EQ(y, 4.0f / 3);

    auto empty = DataFromRows({"..", ".."});
    EXPECT_EQ(empty->Area(), 0);
    EXPECT_FALSE(empty->Centroid(x, y));
    EXPECT_FLOAT_EQ(x, 4.0f / 3); // left untouched
}

TEST(GradientWeightedLevel, WeightsEachValueByItsLocalGradient)
{
    // Only the centre has four mask neighbours; its vertical gradient is |0 - 10| = 10.
    auto data = DataFromRows({"###", "###", "###"});
    data->Values[1][1] = 50;
    data->Values[1][2] = 10;
    // A single weighted pixel gives its own value back: 50 * 10 / 10 = 50.
    EXPECT_EQ(data->GradientWeightedLevel(), 50);
    // A gradient of 1 in total is not enough.
    data->Values[1][2] = 1;
    EXPECT_EQ(data->GradientWeightedLevel(), 0);
}

TEST(GradientWeightedLevel, ZeroForAConstantPlaneOrFewerThanThreeRowsOrColumns)
{
    EXPECT_EQ(DataFromRows({"####", "####", "####", "####"}, 77)->GradientWeightedLevel(), 0);
    // Two columns leave no inner pixel, so the 200 cannot contribute.
    auto thin = DataFromRows({"##", "##", "##"});
    thin->Values[0][0] = 200;
    EXPECT_EQ(thin->GradientWeightedLevel(), 0);
}

// The level as defined: sums in double over the inner pixels whose four side neighbours have
// mask 1 (bytes of 2 count as outside).
int GradientWeightedLevelOracle(const TVxImageData& d)
{
    if (d.Width < 3 || d.Height < 3)
        return 0;
    double gradients = 0;
    double weighted = 0;
    for (int x = 1; x + 1 < d.Width; ++x)
        for (int y = 1; y + 1 < d.Height; ++y)
        {
            // The pixel's own mask byte is not asked, just those of its four side neighbours. An
            // implementation that also tested the centre would differ on the random planes.
            if (d.Mask[x][y - 1] != 1 || d.Mask[x][y + 1] != 1 || d.Mask[x - 1][y] != 1 ||
                d.Mask[x + 1][y] != 1)
                continue;
            const int g = std::max(std::abs(d.Values[x][y - 1] - d.Values[x][y + 1]),
                                   std::abs(d.Values[x - 1][y] - d.Values[x + 1][y]));
            gradients += g;
            weighted += static_cast<double>(d.Values[x][y]) * g;
        }
    // The gradient sum must exceed 1, which also keeps the division away from zero on a constant
    // plane. The quotient is cut to an integer, not rounded.
    return gradients > 1.0 ? static_cast<int>(weighted / gradients) : 0;
}

TEST(GradientWeightedLevel, AgreesWithTheDefinitionOnRandomPlanes)
{
    std::mt19937 random(5);
    // Columns of up to 70 rows: several 16-row steps of the vector path and every tail length.
    for (int round = 0; round < 40; ++round)
    {
        TVxImageData data(1 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 70));
        for (int x = 0; x < data.Width; ++x)
            for (int y = 0; y < data.Height; ++y)
            {
                data.Values[x][y] = static_cast<uint8_t>(random());
                // About one byte in seven is 2, to catch code that treats a non-zero mask as set;
                // four fifths of the others are 1.
                data.Mask[x][y] = static_cast<uint8_t>(random() % 7 == 0 ? 2 : random() % 5 != 0);
            }
        EXPECT_EQ(data.GradientWeightedLevel(), GradientWeightedLevelOracle(data)) << round;
    }
}

TEST(GradientWeightedLevel, IgnoresPixelsWithAMissingNeighbour)
{
    // The gap at (1, 0) is the upper neighbour of the centre, the one inner pixel of a 3 by 3
    // plane.
    auto data = DataFromRows({"#.#", "###", "###"});
    data->Values[1][1] = 50;
    data->Values[1][2] = 10;
    EXPECT_EQ(data->GradientWeightedLevel(), 0);
}

// ---- Bimodal split -------------------------------------------------------------------------

TEST(AutoThreshold, SplitsTwoClearClassesInTheMiddle)
{
    EXPECT_EQ(RowOf({10, 10, 200, 200})->AutoThreshold(0), 105);
    // AutoThreshold accepts pixels in any order, whereas FindBimodalSplit below is handed a sorted
    // array.
    EXPECT_EQ(RowOf({200, 10, 10, 200})->AutoThreshold(1), 105);
    const int sorted[] = {10, 10, 200, 200};
    EXPECT_DOUBLE_EQ(TVxImageData::FindBimodalSplit(sorted, 4, 0), 105.0);
}

TEST(AutoThreshold, FewerThanTwoMaskPixels)
{
    EXPECT_EQ(DataFromRows({"..."}, 90)->AutoThreshold(0), 0);
    EXPECT_EQ(RowOf({90})->AutoThreshold(0), 90);
    EXPECT_EQ(RowOf({90})->AutoThreshold(1), 90);
    const int one[] = {42};
    EXPECT_DOUBLE_EQ(TVxImageData::FindBimodalSplit(one, 1, 0), 42.0);
    // A count of 0 gives 0 although the array holds 42, so the count decides and not the contents.
    EXPECT_DOUBLE_EQ(TVxImageData::FindBimodalSplit(one, 0, 0), 0.0);
}

TEST(AutoThreshold, EqualsTheDefinitionOnRandomValues)
{
    std::mt19937 random(99);
    for (int round = 0; round < 300; ++round)
    {
        const int n = 2 + static_cast<int>(random() % 60);
        // With a spread of 4 the values are 0, 64, 128 and 192, so up to 61 pixels share four
        // levels and the tie rule is exercised.
        const int spread = round % 3 == 0 ? 4 : 256; // few levels make many ties
        std::vector<int> values(static_cast<size_t>(n));
        for (int& v : values)
            v = static_cast<int>(random() % static_cast<unsigned>(spread)) * (256 / spread);
        std::vector<int> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        for (const int mode : {0, 1})
        {
            const double expected = ReferenceSplit(sorted, mode);
            EXPECT_DOUBLE_EQ(TVxImageData::FindBimodalSplit(sorted.data(), n, mode), expected)
                << "round " << round << ", mode " << mode;
            // The split may end in .5, and AutoThreshold drops the fraction: a split of 10.5
            // becomes 10.
            EXPECT_EQ(RowOf(values)->AutoThreshold(mode), static_cast<int>(expected))
                << "round " << round << ", mode " << mode;
        }
    }
}

TEST(AutoThreshold, CountsOnlyMaskPixels)
{
    auto data = RowOf({10, 10, 200, 200, 250});
    data->Mask[4][0] = 0;
    EXPECT_EQ(data->AutoThreshold(0), 105);
}

TEST(QuickSortInt, SortsAscendingInPlaceAlsoWithDuplicatesAndRuns)
{
    std::mt19937 random(5);
    for (const int n : {1, 2, 3, 10, 1000, 20000})
        for (const unsigned spread : {3u, 1000000u})
        {
            std::vector<int> values(static_cast<size_t>(n));
            // The shift makes about half the values negative; a spread of 3 gives just -1, 0 and
            // 1.
            for (int& v : values)
                v = static_cast<int>(random() % spread) - static_cast<int>(spread / 2);
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            TVxImageData::QuickSortInt(values.data(), 0, n - 1);
            EXPECT_EQ(values, expected) << n << " values";
        }
    // Already sorted and all equal: the shapes that make a plain quicksort recurse deepest.
    std::vector<int> ascending(100000);
    for (size_t i = 0; i < ascending.size(); ++i)
        ascending[i] = static_cast<int>(i);
    std::vector<int> reversed(ascending.rbegin(), ascending.rend());
    // The second argument is the last index, not the count. A descending run of 100,000 values has
    // to come back ascending.
    TVxImageData::SortValues(reversed.data(), static_cast<int>(reversed.size()) - 1);
    EXPECT_EQ(reversed, ascending);
    std::vector<int> part = {5, 4, 3, 2, 1};
    // Both bounds are inclusive: indices 1 to 3 are sorted and the 5 and 1 at the ends stay.
    TVxImageData::QuickSortInt(part.data(), 1, 3);
    EXPECT_EQ(part, (std::vector<int>{5, 2, 3, 4, 1}));
}

// ---- Bit quads -----------------------------------------------------------------------------

struct TQuadCase
{
    std::string Name;
    TRows Rows;
    double Area = 0;
    double Perimeter = 0;
};

class BitQuadTable : public testing::TestWithParam<TQuadCase>
{
};

TEST_P(BitQuadTable, AreaAndPerimeterFromTheTwoByTwoPatterns)
{
    const TQuadCase& c = GetParam();
    double area = 0;
    double perimeter = 0;
    EXPECT_EQ(DataFromRows(c.Rows)->CalcAreaAndPerimeter(area, perimeter), c.Area > 0);
    EXPECT_NEAR(area, c.Area, 1e-12);
    // The tolerance is tighter than the gap of about 3e-7 between 4 * 0.7071067 and twice the root
    // of 2, so the seven-digit factor is part of the expected result.
    EXPECT_NEAR(perimeter, c.Perimeter, 1e-9);
}

// The 2 by 2 windows reach past the plane's edge, so a lone pixel lies in four of them: 4 * 0.25 =
// 1. The block has four corner windows, four side windows and a full one: 4 * 0.25 + 4 * 0.5 + 1 =
// 4, with perimeter 4 * 0.7071067 + 4.
INSTANTIATE_TEST_SUITE_P(
    Masks, BitQuadTable,
    testing::Values(TQuadCase{"SinglePixel", {"#"}, 1.0, 2.8284268},
                    TQuadCase{"PixelInsideAFrame", {"...", ".#.", "..."}, 1.0, 2.8284268},
                    TQuadCase{"TwoByTwoBlock", {"##", "##"}, 4.0, 6.8284268},
                    // Two corner windows of one pixel each side, one diagonal window.
                    TQuadCase{"DiagonalPair", {"#.", ".#"}, 0.25 * 6 + 0.75, 0.7071067 * 8},
                    TQuadCase{"Empty", {"..", ".."}, 0.0, 0.0}),
    TCaseName{});
} // namespace
