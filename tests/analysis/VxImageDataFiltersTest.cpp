/*
 * Checks the rank, mean, contrast, difference and product operations on masked byte planes against
 * plain definitions, hand-worked numbers and one another. RandomData builds a seeded picture,
 * ReferenceRank or ReferenceMean works out the expected plane from the values of each window, and
 * FirstDifference turns a mismatch into text that is compared with an empty string. The
 * parameterised suites run one test body over tables of sizes, mask densities, radii and
 * fractions. The operations overwrite planes, so a test takes its copies or its reference before
 * the call that changes them. Planes are indexed column first, as Values[x][y].
 */
#include "analysis/RankFilter.h"
#include "analysis/VxImageData.h"
#include "platform/ui/CommonControls.h"
#include "tests/analysis/PixelDataTestSupport.h"
#include "tests/imaging/CaseName.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace
{
enum class TValueKind
{
    Noise,     // any byte
    FewLevels, // a handful of levels, so the window holds long runs of equal values
    Gradient   // smooth ramp plus a little noise, the way background looks
};

// Random values and a mask of the given density (a few mask bytes 2 with withTwos: they are
// filtered but never enter a window).
std::unique_ptr<TVxImageData> RandomData(int width, int height, unsigned seed, double density,
                                         TValueKind kind, bool withTwos = false)
{
    auto data = std::make_unique<TVxImageData>(width, height);
    // The seed is passed in rather than taken from the clock, so a failing picture comes back on
    // the next run.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            const double draw = share(random);
            // The draws lie in [0, 1), so density 1.0 sets every mask byte and density 0.0 sets
            // none.
            data->Mask[x][y] = draw < density ? 1 : 0;
            // The same draw is used again, so a 2 can replace a 1 or a 0: a draw of 0.98 turns a 1
            // into a 2 at density 1.0, and a 0 into a 2 at density 0.4.
            if (withTwos && draw > 0.97)
                data->Mask[x][y] = 2;
            switch (kind)
            {
            case TValueKind::Noise:
                data->Values[x][y] = static_cast<uint8_t>(random());
                break;
            case TValueKind::FewLevels:
                // Gives one of the four levels 15, 75, 135 and 195.
                data->Values[x][y] = static_cast<uint8_t>(random() % 4 * 60 + 15);
                break;
            case TValueKind::Gradient:
                // The ramp ends at 199 and the noise at 39, so the sum is at most 238 and the cast
                // never wraps.
                data->Values[x][y] = static_cast<uint8_t>((x * 3 + y * 2) % 200 + random() % 40);
                break;
            }
        }
    return data;
}

// The values with mask byte 1 in the window around (x, y), clipped to the planes, ascending.
std::vector<int> WindowValues(const TVxImageData& data, int x, int y, int radius)
{
    std::vector<int> window;
    // The clipping keeps the indices inside the planes and lets a radius larger than the picture
    // simply mean the whole picture. At x = 0 with radius 2 the columns are 0 to 2.
    for (int wx = std::max(x - radius, 0); wx <= std::min(x + radius, data.Width - 1); ++wx)
        for (int wy = std::max(y - radius, 0); wy <= std::min(y + radius, data.Height - 1); ++wy)
            if (data.Mask[wx][wy] == 1)
                window.push_back(data.Values[wx][wy]);
    // The sort turns a rank into an index, which is what ReferenceRank relies on; ReferenceMean
    // only needs the sum.
    std::sort(window.begin(), window.end());
    return window;
}

// The filter as defined, window by window.
TBytePlane ReferenceRank(const TVxImageData& data, int radius, float fraction)
{
    // Starting from a copy keeps the source value wherever the loop skips a pixel.
    TBytePlane out(data.Values);
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
        {
            // Only mask byte 0 is skipped. A pixel with mask byte 2 gets a result although its own
            // value is not in the window.
            if (data.Mask[x][y] == 0)
                continue;
            const std::vector<int> window = WindowValues(data, x, y, radius);
            const auto n = static_cast<uint32_t>(window.size());
            // The product is taken in float, since rounding decides the rank at the borders. With
            // n = 9 and fraction 0.5 the share is 4.5 and the truncated index 4, the median of
            // nine.
            const float share = static_cast<float>(n) * fraction;
            // A share that reaches n has no value to pick and gives 255, as does an empty window,
            // which can occur around a pixel with mask byte 2. Negative and NaN shares fail this
            // comparison and also the test for share > 0 below, so they take index 0, the smallest
            // value.
            if (n == 0 || static_cast<double>(share) >= n)
                out[x][y] = 255;
            else
                out[x][y] =
                    static_cast<uint8_t>(window[share > 0 ? static_cast<size_t>(share) : 0]);
        }
    return out;
}

// The mean as defined, window by window. Unlike ReferenceRank it changes only pixels with mask
// byte 1, so those with mask byte 2 keep their value.
TBytePlane ReferenceMean(const TVxImageData& data, int radius)
{
    TBytePlane out(data.Values);
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
            if (data.Mask[x][y] == 1)
            {
                const std::vector<int> window = WindowValues(data, x, y, radius);
                uint64_t sum = 0;
                for (const int v : window)
                    sum += static_cast<uint64_t>(v);
                // The window contains at least the pixel itself, because its mask byte is 1, so
                // the size is never zero here. The integer division truncates: 1 and 2 give 3 / 2
                // = 1.
                out[x][y] = static_cast<uint8_t>(sum / window.size());
            }
    return out;
}

// Empty when equal, else the first differing pixel and both values.
std::string FirstDifference(const TBytePlane& actual, const TBytePlane& expected, int width,
                            int height)
{
    // The scan runs down each column before it moves right, so the first difference reported is
    // the one with the smallest x, not the one in the topmost row.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (actual[x][y] != expected[x][y])
                return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(actual[x][y]) + " instead of " +
                       std::to_string(expected[x][y]);
    return {};
}

// ---- Rank filter against the definition ----------------------------------------------------

struct TRankCase
{
    std::string Name;
    int Width = 0;
    int Height = 0;
    // Share of pixels with mask byte 1, before WithTwos turns some pixels into 2.
    double Density = 1.0;
    TValueKind Kind = TValueKind::Noise;
    // Each radius is combined with each fraction of the same case, so long lists multiply the
    // running time.
    std::vector<int> Radii;
    std::vector<float> Fractions;
    bool WithTwos = false;
};

// Carries one row of the case table into both tests below, which draw different pictures from it
// because their seeds differ.
class RankFilterTable : public testing::TestWithParam<TRankCase>
{
};

TEST_P(RankFilterTable, EqualsTheDefinitionForEveryRadiusFractionAndBandCount)
{
    const TRankCase& c = GetParam();
    const auto data = RandomData(c.Width, c.Height, 1234u + static_cast<unsigned>(c.Width),
                                 c.Density, c.Kind, c.WithTwos);
    // Kept to show at the end that filtering into another plane leaves the source values and mask
    // alone.
    const TVxImageData original(*data);
    for (const int radius : c.Radii)
        for (const float fraction : c.Fractions)
        {
            // The reference does not depend on the number of bands, so it is computed once and all
            // four band counts must match it.
            const TBytePlane expected = ReferenceRank(*data, radius, fraction);
            for (const int bands : {1, 2, 3, 8})
            {
                // A fresh copy of the source for each run. Pixels with mask byte 0 are expected to
                // show the source value, and no result of an earlier band count can hide a pixel
                // that was not written.
                TBytePlane target(data->Values);
                RankFilter({data->Values, data->Mask, data->Width, data->Height}, radius, fraction,
                           target, bands);
                EXPECT_EQ(FirstDifference(target, expected, c.Width, c.Height), "")
                    << "radius " << radius << ", fraction " << fraction << ", " << bands
                    << " bands";
            }
        }
    EXPECT_EQ(FirstDifference(data->Values, original.Values, c.Width, c.Height), "");
    EXPECT_EQ(FirstDifference(data->Mask, original.Mask, c.Width, c.Height), "");
}

// Compares the two kernels with each other instead of with the definition. The Sse2 run with one
// band is the yardstick, and the Avx2 run uses three bands, so a fault at a band border would show
// here too.
TEST_P(RankFilterTable, EveryKernelGivesTheSameBits)
{
    const TRankCase& c = GetParam();
    const auto data = RandomData(c.Width, c.Height, 4321u + static_cast<unsigned>(c.Height),
                                 c.Density, c.Kind, c.WithTwos);
    const TRankFilterPlanes planes{data->Values, data->Mask, data->Width, data->Height};
    for (const int radius : c.Radii)
        for (const float fraction : c.Fractions)
        {
            TBytePlane expected(data->Values);
            RankFilterOn(TMedianKernel::Sse2, planes, radius, fraction, expected, 1);
            // Where the Avx2 kernel does not run there is nothing to compare, so only the Sse2
            // call is made.
            if (!MedianKernelRuns(TMedianKernel::Avx2))
                continue;
            TBytePlane filtered(data->Values);
            RankFilterOn(TMedianKernel::Avx2, planes, radius, fraction, filtered, 3);
            EXPECT_EQ(FirstDifference(filtered, expected, c.Width, c.Height), "")
                << "radius " << radius << ", fraction " << fraction;
        }
}

// Covers the ordinary ranks and the borders of the definition. In a full 3 x 3 window 0.999 gives
// 8.991 and so index 8, the largest value; 1.0 and 1.5 reach n and give 255; zero, the negative
// fractions and NaN give the smallest value.
const std::vector<float> AllFractions = {
    0.0f, 0.1f, 0.5f,  0.73f, 0.999f,
    1.0f, 1.5f, -0.5f, -3.0f, std::numeric_limits<float>::quiet_NaN()};

// The shapes aim at the limits of the window: radius 30 in a 23 x 17 picture makes every window
// the whole picture, and with EmptyMask the expected plane is the source itself. By the tile rule
// noted below, 1100 rows split into 512, 512 and 76 for radius 2, but into 520, 520 and 60 for
// radius 130.
INSTANTIATE_TEST_SUITE_P(
    RandomPictures, RankFilterTable,
    testing::Values(
        TRankCase{"NoiseFullMask", 37, 29, 1.0, TValueKind::Noise, {1, 2, 3, 7}, AllFractions},
        TRankCase{"NoiseSparseMask", 41, 33, 0.35, TValueKind::Noise, {1, 4, 9, 16}, AllFractions},
        TRankCase{"FewLevels", 52, 40, 0.8, TValueKind::FewLevels, {1, 5, 12, 25}, {0.5f, 0.2f}},
        TRankCase{"Gradient", 90, 70, 0.9, TValueKind::Gradient, {2, 6, 21, 40}, {0.5f, 0.9f}},
        TRankCase{"RadiusBeyondThePicture", 23, 17, 0.7, TValueKind::Noise, {30, 1000}, {0.5f}},
        TRankCase{"OneColumn", 1, 61, 0.8, TValueKind::Noise, {1, 3, 20, 80}, {0.5f, 0.1f}},
        TRankCase{"OneRow", 61, 1, 0.8, TValueKind::Noise, {1, 3, 20, 80}, {0.5f, 0.9f}},
        // Rows are filtered in tiles of 512 (at least 4 r) rows with r rows of margin.
        TRankCase{"TilesOfRows", 3, 1100, 0.8, TValueKind::Gradient, {2, 30, 130}, {0.5f, 0.1f}},
        TRankCase{"FewerRowsThanBands", 25, 2, 0.9, TValueKind::Noise, {1, 2}, {0.5f}},
        TRankCase{"EmptyMask", 20, 15, 0.0, TValueKind::Noise, {1, 3}, {0.5f}},
        TRankCase{"MaskBytesTwo", 30, 30, 0.6, TValueKind::Noise, {1, 3}, {0.5f, 1.0f}, true}),
    TCaseName{});

// ---- Rank filter in place -------------------------------------------------------------------

struct TInPlaceCase
{
    std::string Name;
    int Width = 0;
    int Height = 0;
};

// Supplies only the picture size; masks, kernels, radii, fractions and band counts are looped over
// inside the test.
class RankFilterInPlace : public testing::TestWithParam<TInPlaceCase>
{
};

// Filtering into the source plane gives the bits of filtering into another one: the 3 x 3 windows
// in place (band cuts included), larger ones through a copy.
TEST_P(RankFilterInPlace, EqualsFilteringIntoAnotherPlane)
{
    const TInPlaceCase& c = GetParam();
    struct TMaskKind
    {
        double Density;
        bool WithTwos;
    };
    // A full mask, a nearly full one and a sparse one, the last two with mask bytes 2, whose
    // pixels are written but must not be read into a window.
    for (const TMaskKind mask : {TMaskKind{1.0, false}, {0.9, true}, {0.4, true}})
    {
        const auto data = RandomData(c.Width, c.Height, 99u + static_cast<unsigned>(c.Width),
                                     mask.Density, TValueKind::Noise, mask.WithTwos);
        const TRankFilterPlanes planes{data->Values, data->Mask, c.Width, c.Height};
        for (const TMedianKernel kernel : {TMedianKernel::Sse2, TMedianKernel::Avx2})
            for (const int radius : {1, 2})
                for (const float fraction : {0.5f, 0.2f, 1.0f})
                    for (const int bands : {1, 2, 3, 8, 64})
                    {
                        // The expected plane comes from the same kernel, radius, fraction and band
                        // count, so the target plane is the only thing that differs between the
                        // two runs.
                        TBytePlane expected(data->Values);
                        RankFilterOn(kernel, planes, radius, fraction, expected, bands);
                        // A separate copy, because this run overwrites its own source; data must
                        // stay intact for the next combination.
                        TVxImageData filtered(*data);
                        // Values is source and target at once. A window that read a neighbour
                        // after it was overwritten would give other bits than the run above.
                        RankFilterOn(kernel, {filtered.Values, filtered.Mask, c.Width, c.Height},
                                     radius, fraction, filtered.Values, bands);
                        EXPECT_EQ(FirstDifference(filtered.Values, expected, c.Width, c.Height), "")
                            << "density " << mask.Density << ", radius " << radius << ", fraction "
                            << fraction << ", " << bands << " bands";
                        EXPECT_EQ(FirstDifference(filtered.Mask, data->Mask, c.Width, c.Height),
                                  "");
                    }
    }
}

// The sizes go down to a single column, where no pixel has a left or right neighbour, and 70
// columns exceed the largest band count of 64.
INSTANTIATE_TEST_SUITE_P(RandomPictures, RankFilterInPlace,
                         testing::Values(TInPlaceCase{"OneColumn", 1, 45},
                                         TInPlaceCase{"TwoColumns", 2, 45},
                                         TInPlaceCase{"ThreeColumns", 3, 45},
                                         TInPlaceCase{"ShortColumns", 40, 3},
                                         // Blocks of 16 rows, the last one overlapping.
                                         TInPlaceCase{"BlocksOfRows", 37, 50},
                                         TInPlaceCase{"WiderThanTheBands", 70, 34}),
                         TCaseName{});

// The background step: the filter reads the values of another data equal to its own, under its
// own mask.
TEST(RankFilter, ThePercentileFilterFromOtherValuesUsesItsOwnMask)
{
    const auto original = RandomData(45, 38, 21u, 0.8, TValueKind::Gradient, true);
    TVxImageData background(*original);
    // Changes the mask of background only, so the two data now differ in their masks while the
    // filter below reads the values of the original.
    background.Rethreshold(100, false, false);
    // Must be taken before the filter overwrites background.Values. It uses the new mask, so a
    // filter that looked at the mask of the original would differ wherever the two masks do.
    const TBytePlane expected = ReferenceRank(background, 5, 0.5f);
    background.PercentileFilterFrom(original->Values, 5, 0.5f, nullptr, 0, 100);
    EXPECT_EQ(FirstDifference(background.Values, expected, 45, 38), "");
}

TEST(RankFilter, TheThreeByThreeExample)
{
    auto data = DataFromRows({"###", "###", "###"});
    // Numbers the pixels 1 to 9 row by row, so a value tells its position: 5 is the centre and 6
    // lies to its right.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            data->Values[x][y] = static_cast<uint8_t>(1 + x + 3 * y);
    data->PercentileFilter(1, 0.5f, nullptr, 0, 100);
    EXPECT_EQ(data->Values[1][1], 5); // n = 9, k = 4
    EXPECT_EQ(data->Values[0][0], 4); // 1, 2, 4, 5: k = 2
    EXPECT_EQ(data->Values[2][2], 8); // 5, 6, 8, 9: k = 2
}

TEST(RankFilter, MaskZeroPixelsStayAndNeverEnterAWindow)
{
    auto data = DataFromRows({"#.#", "#.#"}, 10);
    // The larger values sit where the mask is 0. If one of them entered a window, the near-maximum
    // rank below would return 250 instead of 10.
    data->Values[1][0] = 250;
    data->Values[1][1] = 250;
    // Just below 1, so that the largest value is picked and not the 255 that a fraction of 1
    // gives. The windows here hold 2 values: a share of about 1.999998 truncates to index 1.
    data->PercentileFilter(1, 1.0f - 1e-6f, nullptr, 0, 100);
    // Without the 250s every window holds only 10s; the largest rank then is 10.
    EXPECT_EQ(data->Values[0][0], 10);
    EXPECT_EQ(data->Values[2][1], 10);
    EXPECT_EQ(data->Values[1][0], 250);
    EXPECT_EQ(MaskRows(*data), (TRows{"#.#", "#.#"}));
}

// The values are compared with the untouched original, so a radius below 1 must act as no filter
// at all, also for pixels inside the mask.
TEST(RankFilter, ZeroOrNegativeRadiusChangesNothing)
{
    const auto original = RandomData(9, 7, 5u, 0.7, TValueKind::Noise);
    for (const int radius : {0, -1, -50})
    {
        TVxImageData data(*original);
        data.PercentileFilter(radius, 0.5f, nullptr, 0, 100);
        EXPECT_EQ(FirstDifference(data.Values, original->Values, 9, 7), "") << radius;
    }
}

TEST(RankFilter, CountsBeyondSixteenBits)
{
    // 69000 values 10, then 1000 values 200, in one column and in one row; every window is the
    // whole line. Bin 10 holds more than a 16-bit count, in the window histogram (the column) and
    // in a row histogram (the row).
    const int length = 70000;
    // The same values are laid out once as a single column and once as a single row, to fill one
    // histogram or the other.
    for (const bool column : {true, false})
    {
        TVxImageData data(column ? 1 : length, column ? length : 1);
        for (int i = 0; i < length; ++i)
        {
            const int x = column ? 0 : i;
            const int y = column ? i : 0;
            data.Mask[x][y] = 1;
            data.Values[x][y] = i < 69000 ? 10 : 200;
        }
        const TRankFilterPlanes planes{data.Values, data.Mask, data.Width, data.Height};
        TBytePlane target(data.Values);
        // Radius 100000 exceeds the length of 70000, so both ends of the line see all values. Held
        // in 16 bits the 69000 would become 3464, and the ranks checked below would fall into the
        // wrong bin.
        RankFilter(planes, 100000, 0.99f, target, 2);
        EXPECT_EQ(target[0][0], 200) << column; // k = 69300
        EXPECT_EQ(target[data.Width - 1][data.Height - 1], 200) << column;
        // The target can be used again, since the filter reads its source from data.Values, which
        // it has not changed.
        RankFilter(planes, 100000, 0.98f, target, 2);
        EXPECT_EQ(target[0][0], 10) << column; // k = 68600
    }
}

TEST(RankFilter, ThePercentileFilterMovesTheBarOverItsRange)
{
    const auto original = RandomData(40, 50, 9u, 0.9, TValueKind::Gradient);
    TVxImageData data(*original);
    TProgressBar bar(nullptr);
    bar.SetMax(100);
    bar.SetPosition(0);
    // The bar gets the range from 8 to 25, that is 17 steps over 40 columns. It stops at 24
    // because it is last moved when the last column starts, not after it.
    data.PercentileFilter(3, 0.5f, &bar, 8, 25);
    // The last column starts at 8 + trunc(39 * 17 / 40).
    EXPECT_EQ(bar.Position(), 24);
    // The reference is built from the original, since data.Values already holds the filtered
    // result.
    EXPECT_EQ(FirstDifference(data.Values, ReferenceRank(*original, 3, 0.5f), 40, 50), "");
}

// ---- Mean filter --------------------------------------------------------------------------

TEST(MeanFilter, TwoPixelsSideBySideBothBecomeTheTruncatedMean)
{
    auto data = DataFromRows({"##"});
    data->Values[0][0] = 1;
    data->Values[1][0] = 2;
    // Both windows hold the values 1 and 2, so both pixels get 3 / 2 truncated to 1.
    data->MeanFilter(1);
    EXPECT_EQ(data->Values[0][0], 1);
    EXPECT_EQ(data->Values[1][0], 1);
}

TEST(MeanFilter, EqualsTheDefinitionOnRandomPictures)
{
    for (const double density : {1.0, 0.4})
    {
        // With mask bytes 2 in the picture the test also shows that such pixels neither enter a
        // mean nor receive one.
        const auto original = RandomData(47, 38, 77u, density, TValueKind::Noise, true);
        // Radius 60 is larger than both sides, so every window covers the whole 47 x 38 picture.
        for (const int radius : {1, 2, 5, 13, 60})
        {
            TVxImageData data(*original);
            data.MeanFilter(radius);
            EXPECT_EQ(FirstDifference(data.Values, ReferenceMean(*original, radius), 47, 38), "")
                << "radius " << radius << ", density " << density;
            EXPECT_EQ(FirstDifference(data.Mask, original->Mask, 47, 38), "");
        }
    }
}

TEST(MeanFilter, ZeroOrNegativeRadiusChangesNothing)
{
    const auto original = RandomData(6, 6, 3u, 1.0, TValueKind::Noise);
    for (const int radius : {0, -2})
    {
        TVxImageData data(*original);
        data.MeanFilter(radius);
        EXPECT_EQ(FirstDifference(data.Values, original->Values, 6, 6), "");
    }
}

// ---- Value transformations ----------------------------------------------------------------

TEST(ContrastStretch, SpreadsTheMaskValuesOntoTheByteRange)
{
    auto data = DataFromRows({"###."});
    // The 7 lies outside the mask. If it counted as the minimum, the 50 could not map to 0.
    const uint8_t values[] = {50, 100, 150, 7};
    for (int x = 0; x < 4; ++x)
        data->Values[x][0] = values[x];
    data->ContrastStretch();
    EXPECT_EQ(data->Values[0][0], 0);
    EXPECT_EQ(data->Values[1][0], 127); // 50 * 255 / 100 = 127.5
    EXPECT_EQ(data->Values[2][0], 255);
    EXPECT_EQ(data->Values[3][0], 7); // outside the mask
}

// Two cases without a usable range: no pixel in the mask, and a maximum equal to the minimum,
// which would otherwise mean a division by zero.
TEST(ContrastStretch, WithoutMaskPixelsOrRangeNothingChanges)
{
    auto empty = DataFromRows({"...."}, 40);
    empty->ContrastStretch();
    auto flat = DataFromRows({"##"}, 90);
    flat->ContrastStretch();
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(empty->Values[x][0], 40);
    EXPECT_EQ(flat->Values[0][0], 90);
}

// One pair of pixel values with the result of (Others - Mine) / 2 + 128, where the division
// truncates towards zero. For 10 and 7 that is -3 / 2 = -1 and so 127. The result runs from 1 to
// 255 and is never 0.
struct TDifferenceCase
{
    std::string Name;
    uint8_t Mine = 0;
    uint8_t Others = 0;
    uint8_t Expected = 0;
};

class DifferenceTable : public testing::TestWithParam<TDifferenceCase>
{
};

TEST_P(DifferenceTable, HalvesTheDifferenceAroundTheMiddle)
{
    const TDifferenceCase& c = GetParam();
    auto mine = DataFromRows({"#"}, c.Mine);
    auto other = DataFromRows({"#"}, c.Others);
    // Stops the test on a refusal, as the value below would then be the input and say nothing
    // about the rule.
    ASSERT_TRUE(mine->Difference(other.get()));
    EXPECT_EQ(mine->Values[0][0], c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Values, DifferenceTable,
                         testing::Values(TDifferenceCase{"OtherBelow", 10, 7, 127},
                                         TDifferenceCase{"OtherAbove", 7, 10, 129},
                                         TDifferenceCase{"Equal", 90, 90, 128},
                                         TDifferenceCase{"Lowest", 255, 0, 1},
                                         TDifferenceCase{"Highest", 0, 255, 255}),
                         TCaseName{});

// Columns long enough for the 16-pixel steps and every tail length, against the rule per pixel;
// also with the data itself as the other.
TEST(Difference, LongColumnsFollowTheRuleAtEveryPixel)
{
    std::mt19937 random(3);
    // Height 15 is shorter than one step of 16 pixels, and height 50 holds three steps and a tail
    // of 2.
    for (int height = 15; height <= 50; height += 7)
    {
        TVxImageData mine(2, height);
        TVxImageData other(2, height);
        for (TVxImageData* data : {&mine, &other})
            for (int x = 0; x < 2; ++x)
                for (int y = 0; y < height; ++y)
                {
                    data->Values[x][y] = static_cast<uint8_t>(random());
                    // Mask bytes 0, 1 and 2 occur together, so the rule has to tell 1 from every
                    // other value and not just from 0.
                    data->Mask[x][y] = static_cast<uint8_t>(random() % 3);
                }
        // Both copies are needed before the first call: self as input for the run on itself,
        // original as the state from which the expected values are computed.
        TVxImageData self(mine);
        const TVxImageData original(mine);
        ASSERT_TRUE(mine.Difference(&other));
        // Source and target are the same data here. Each difference is 0, so every pixel with mask
        // byte 1 must become 128.
        ASSERT_TRUE(self.Difference(&self));
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < height; ++y)
            {
                const uint8_t m = original.Mask[x][y];
                const bool both = m == 1 && other.Mask[x][y] == 1;
                // Computed in int, so the sign survives: 10 - 200 stays -190 and gives -95 + 128 =
                // 33.
                const int d = other.Values[x][y] - original.Values[x][y];
                ASSERT_EQ(mine.Values[x][y], both ? uint8_t(d / 2 + 128) : original.Values[x][y]);
                ASSERT_EQ(mine.Mask[x][y], both ? m : uint8_t{0});
                ASSERT_EQ(self.Values[x][y], m == 1 ? 128 : original.Values[x][y]);
                // A mask byte 2 does not survive even against itself; it is cleared to 0.
                ASSERT_EQ(self.Mask[x][y], m == 1 ? 1 : 0);
            }
    }
}

TEST(Difference, ClearsTheMaskWhereEitherMaskIsOffAndRefusesOtherSizes)
{
    auto mine = DataFromRows({"##.", "#.."}, 100);
    auto other = DataFromRows({"#.#", "##."}, 120);
    // Only (0, 0) and (0, 1) are set in both masks. There the result is (120 - 100) / 2 + 128 =
    // 138.
    ASSERT_TRUE(mine->Difference(other.get()));
    EXPECT_EQ(MaskRows(*mine), (TRows{"#..", "#.."}));
    EXPECT_EQ(mine->Values[0][0], 138);
    EXPECT_EQ(mine->Values[1][0], 100); // mask cleared, value kept

    // A plane one column wider is refused, and the mask must still be the one that the first call
    // left.
    auto wider = DataFromRows({"####", "####"}, 1);
    EXPECT_FALSE(mine->Difference(wider.get()));
    EXPECT_EQ(MaskRows(*mine), (TRows{"#..", "#.."}));
}

TEST(NormalisedProduct, ScalesTheProductOntoTheByteRange)
{
    // The products are 6, 20 and 60, so the smallest lands on 0, the largest on 255 and the middle
    // one in between.
    auto mine = DataFromRows({"###"});
    auto other = DataFromRows({"###"});
    const uint8_t a[] = {2, 4, 10};
    const uint8_t b[] = {3, 5, 6};
    for (int x = 0; x < 3; ++x)
    {
        mine->Values[x][0] = a[x];
        other->Values[x][0] = b[x];
    }
    // minP = 2 * 3 = 6, maxP = 10 * 6 = 60.
    ASSERT_TRUE(mine->NormalisedProduct(other.get()));
    EXPECT_EQ(mine->Values[0][0], 0);
    EXPECT_EQ(mine->Values[1][0], 66); // (20 - 6) * 255 / 54 = 66.1
    EXPECT_EQ(mine->Values[2][0], 255);
}

// Equal values give the product 25 everywhere, so the range to scale by is zero. Both refusals
// must leave the values and the mask as they were.
TEST(NormalisedProduct, RefusesOtherSizesAndAnEmptyRange)
{
    auto mine = DataFromRows({"##"}, 5);
    auto flat = DataFromRows({"##"}, 5);
    auto taller = DataFromRows({"##", "##"}, 5);
    EXPECT_FALSE(mine->NormalisedProduct(flat.get()));
    EXPECT_FALSE(mine->NormalisedProduct(taller.get()));
    EXPECT_EQ(mine->Values[0][0], 5);
    EXPECT_EQ(MaskRows(*mine), (TRows{"##"}));
}
} // namespace
