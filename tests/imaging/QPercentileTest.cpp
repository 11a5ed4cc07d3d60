/*
 * These tests check the percentile filter, and the median, minimum, maximum and background
 * subtraction related to it, on grey, int and colour regions. Small inputs are worked out by hand;
 * larger random ones are compared with BruteForce, which sorts each window. The filter splits the
 * rows into bands, one worker thread each, so the same input runs with several worker caps, with
 * hand-made bands and, for grey regions, on a single thread. The last tests stop the filter by
 * abort flag and by time-out. Worker cap, time-out and abort flag are globals, which the fixture
 * resets after each test.
 */
#include "imaging/QPercentile.h"

#include "CaseName.h"
#include "MaskText.h"
#include "RegionRows.h"
#include "imaging/QListROIU.h"
#include "imaging/QROII.h"
#include "imaging/QROIRGB.h"
#include "imaging/QROIU.h"
#include "imaging/QStatus.h"
#include "platform/core/Services.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

namespace
{
// A grey region with the values given row by row, top row first, and a full mask.
std::unique_ptr<TQROIU> Grey(const std::vector<std::vector<int>>& rows)
{
    // The first row sets the width, so there must be at least one row and the others must be no
    // shorter.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    auto region = std::make_unique<TQROIU>(width, height);
    region->Fill(1);
    // The input is listed by rows, but regions are indexed column first, hence the swapped
    // indices.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            region->Values[x][y] =
                static_cast<uint8_t>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    return region;
}

// Random values and a mask mixing 0, 1 and 2 (2 counts in windows but is not filtered).
std::unique_ptr<TQROIU> RandomRegion(int width, int height, unsigned seed)
{
    auto region = std::make_unique<TQROIU>(width, height);
    // The generator's sequence is fixed by the standard, so a seed gives the same region on each
    // run and a failure can be repeated.
    std::mt19937 random(seed);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            // Few distinct values make ties common.
            region->Values[x][y] =
                static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : 100 + random() % 5);
            // Of the ten outcomes, 0 to 5 give mask 1, 6 to 8 give 0 and 9 gives 2.
            const unsigned m = random() % 10;
            region->Mask[x][y] = static_cast<uint8_t>(m < 6 ? 1 : m < 9 ? 0 : 2);
        }
    return region;
}

// Sorts every window; what the sliding histogram must reproduce.
template <class TRegion>
std::vector<std::vector<int>> BruteForce(const TRegion& region, int radius, double fraction,
                                         bool allPixels)
{
    // Starting from the unfiltered values means that pixels skipped below keep what they had.
    std::vector<std::vector<int>> rows = ValueRows(region);
    for (int y = 0; y < region.Height; ++y)
        for (int x = 0; x < region.Width; ++x)
        {
            // A pixel is filtered only if its mask is exactly 1, while the window further down
            // takes in each non-zero mask.
            if (!allPixels && region.Mask[x][y] != 1)
                continue;
            std::vector<int> window;
            // Windows are cut off at the border, not padded: a corner pixel with radius 1 sees at
            // most 4 values.
            for (int wx = std::max(0, x - radius); wx <= std::min(region.Width - 1, x + radius);
                 ++wx)
                for (int wy = std::max(0, y - radius);
                     wy <= std::min(region.Height - 1, y + radius); ++wy)
                    if (allPixels || region.Mask[wx][wy] != 0)
                        window.push_back(region.Values[wx][wy]);
            std::sort(window.begin(), window.end());
            // The rank is truncated, so 4 values at fraction 0.5 give trunc(1.5) = 1, the lower of
            // the two middle ones. The window is never empty, because a filtered pixel counts
            // itself, so the subtraction cannot wrap around.
            const auto t = static_cast<size_t>(static_cast<double>(window.size() - 1) * fraction);
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = window[t];
        }
    return rows;
}

template <class TRegion> std::vector<uint8_t> MaskBytes(const TRegion& region)
{
    // This reads the mask as one block starting at its first column, which relies on the columns
    // lying one after another in memory without gaps.
    return std::vector<uint8_t>(region.Mask[0],
                                region.Mask[0] + static_cast<size_t>(region.Width) * region.Height);
}

// Random int values spread over a wide range (with ties) and the same kind of mask.
std::unique_ptr<TQROII> RandomInts(int width, int height, unsigned seed)
{
    auto region = std::make_unique<TQROII>(width, height);
    std::mt19937 random(seed);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            // One value in three is spread over -100000 to 100000; the others are -7 to -4, which
            // makes ties common. The cast comes before the subtraction because the generator's
            // type is unsigned and would wrap below zero.
            region->Values[x][y] = random() % 3 == 0 ? static_cast<int>(random() % 200001) - 100000
                                                     : -7 + static_cast<int>(random() % 4);
            const unsigned m = random() % 10;
            region->Mask[x][y] = static_cast<uint8_t>(m < 6 ? 1 : m < 9 ? 0 : 2);
        }
    return region;
}

// Restores the worker cap, the abort flag, the time-out and the message box service.
class PercentileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Constructing a library object brings QStatus into being, so TearDown can use it even if
        // the test body made no region.
        TQROIU warmUp; // creates QStatus
        // Messages go to the scripted service, so a time-out is recorded for the test to read and
        // does not wait for a user.
        previousBoxes = SetMessageBoxService(&boxes);
    }
    void TearDown() override
    {
        MaxThreadCount = 0;
        ThreadTimeOutMs = 200000;
        QStatus->Abort = false;
        // The earlier service must be put back before boxes is destroyed with the fixture.
        SetMessageBoxService(previousBoxes);
    }

    TScriptedMessageBoxService boxes;

private:
    IMessageBoxService* previousBoxes = nullptr;
};

TEST_F(PercentileTest, ThreeByThreeCentreAndCorner)
{
    auto region = Grey({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_TRUE(region->FilterMedian(1, true));
    EXPECT_EQ(region->Values[1][1], 5);
    EXPECT_EQ(region->Values[0][0], 2); // sees 1, 2, 4, 5; rank trunc(3 * 0.5) = 1
    // The filter works in place, so the reference needs a fresh copy of the input.
    EXPECT_EQ(ValueRows(*region),
              BruteForce(*Grey({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 1, 0.5, true));
}

TEST_F(PercentileTest, MinimumMedianAndMaximumOfOneWindow)
{
    const std::vector<std::vector<int>> row{{9, 1, 5}};
    auto minimum = Grey(row);
    auto median = Grey(row);
    auto maximum = Grey(row);
    // The middle pixel sees the whole row, sorted 1, 5, 9, and the three filters pick ranks 0, 1
    // and 2.
    EXPECT_TRUE(minimum->FilterMinimum(1, true));
    EXPECT_TRUE(median->FilterMedian(1, true));
    EXPECT_TRUE(maximum->FilterMaximum(1, true));
    EXPECT_EQ(minimum->Values[1][0], 1);
    EXPECT_EQ(median->Values[1][0], 5);
    EXPECT_EQ(maximum->Values[1][0], 9);
}

TEST_F(PercentileTest, MaskLimitsScopeAndWindows)
{
    auto region = Grey({{50, 10, 90, 30}, {70, 20, 60, 40}});
    SetMaskText(*region, {"#.#2", "..##"});
    const std::vector<uint8_t> maskBefore = MaskBytes(*region);
    // Pixels (2, 0), (2, 1) and (3, 1) each see 90, 30, 60 and 40, since 10 and 20 are masked out.
    // Sorted, rank trunc(3 * 0.5) = 1 is 40.
    EXPECT_TRUE(region->FilterMedian(1, false));
    // (0, 0) only sees itself; the unmasked pixels keep their values; the 2 counts but stays.
    EXPECT_EQ(ValueRows(*region),
              (std::vector<std::vector<int>>{{50, 10, 40, 30}, {70, 20, 40, 40}}));
    EXPECT_EQ(MaskBytes(*region), maskBefore);
}

// A call that leaves the filter nothing to do, through its radius or its mask.
struct TUnchangedCase
{
    std::string Name;
    int radius;
    TMaskRows mask;
    bool allPixels;
};

class PercentileUnchangedTest : public PercentileTest,
                                public testing::WithParamInterface<TUnchangedCase>
{
};

TEST_P(PercentileUnchangedTest, ReturnsTrueAndChangesNothing)
{
    const TUnchangedCase& c = GetParam();
    auto region = Grey({{9, 1, 5}, {0, 200, 3}});
    SetMaskText(*region, c.mask);
    const auto before = ValueRows(*region);
    const auto maskBefore = MaskBytes(*region);
    // Having nothing to do counts as success, so both calls return true. They can share one region
    // because neither may change it.
    EXPECT_TRUE(region->FilterPercentile(c.radius, 0.5, c.allPixels));
    EXPECT_TRUE(region->FilterPercentileSingleThread(c.radius, 0.5, c.allPixels));
    EXPECT_EQ(ValueRows(*region), before);
    EXPECT_EQ(MaskBytes(*region), maskBefore);
}

// In the last case the pixels with mask 2 would count in a window, but none has mask 1, so no
// window is ever evaluated.
INSTANTIATE_TEST_SUITE_P(, PercentileUnchangedTest,
                         testing::Values(TUnchangedCase{"RadiusZero", 0, {"###", "###"}, true},
                                         TUnchangedCase{"NegativeRadius", -4, {"###", "###"}, true},
                                         TUnchangedCase{
                                             "NoPixelInScope", 1, {".2.", "2.2"}, false}),
                         TCaseName());

TEST_F(PercentileTest, FractionIsClampedAndRadiusBeyondTheRegionIsTheWholeRegion)
{
    auto source = RandomRegion(9, 6, 3);
    struct TCase
    {
        double given;
        double meant;
    };
    // Fractions outside 0 to 1 move to the nearer end, and a value that is not a number acts as 0,
    // the minimum.
    for (const TCase c : {TCase{-0.5, 0.0}, TCase{7.0, 1.0}, TCase{NAN, 0.0}})
    {
        TQROIU region(source.get());
        EXPECT_TRUE(region.FilterPercentile(1000000, c.given, true));
        // On a 9 by 6 region radius 20 already reaches all pixels from each position, so it stands
        // for the huge radius without a needlessly long loop.
        EXPECT_EQ(ValueRows(region), BruteForce(*source, 20, c.meant, true)) << c.given;
    }
}

TEST_F(PercentileTest, BandsSplitRowsEvenly)
{
    std::vector<int> four;
    for (int i = 0; i <= 4; ++i)
        four.push_back(PercentileBandBound(10, i, 4));
    // Bound i is the truncated rows * i / bands: 10 * 1 / 4 gives 2 and 10 * 3 / 4 gives 7. Band i
    // runs from bound i up to, but not including, bound i + 1.
    EXPECT_EQ(four, (std::vector<int>{0, 2, 5, 7, 10}));
    std::vector<int> twelve;
    for (int i = 0; i <= 12; ++i)
        twelve.push_back(PercentileBandBound(5, i, 12));
    // With more bands than rows some bands are empty: 7 of these 12 have equal bounds, and the
    // other 5 hold one row each.
    EXPECT_EQ(twelve, (std::vector<int>{0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5}));
    // The product before the division is 6000000000, which needs a 64-bit type.
    EXPECT_EQ(PercentileBandBound(2000000000, 3, 4), 1500000000); // no 32-bit overflow
}

// One set of filter arguments, used by both the grey and the int reference suites.
struct TReferenceCase
{
    std::string Name;
    int radius;
    double fraction;
    bool allPixels;
};

// The threaded filter with several worker counts equals the sorted windows and leaves the mask
// alone.
template <class TRegion>
void ExpectEveryWorkerCountEquals(const TRegion& source, const TReferenceCase& c,
                                  const std::vector<std::vector<int>>& expected)
{
    for (const int workers : {1, 2, 3, 8})
    {
        MaxThreadCount = workers;
        // Each worker count needs its own copy, since the previous pass has overwritten its
        // region.
        TRegion region(&source);
        EXPECT_TRUE(region.FilterPercentile(c.radius, c.fraction, c.allPixels));
        EXPECT_EQ(ValueRows(region), expected) << workers << " workers";
        EXPECT_EQ(MaskBytes(region), MaskBytes(source));
    }
}

// Hand-made band splits, each band a worker made by makeBand(destination, firstRow, endRow,
// reportProgress), together equal the sorted windows.
template <class TRegion, class TMakeBand>
void ExpectEveryBandSplitEquals(const TRegion& source, std::initializer_list<int> splits,
                                const std::vector<std::vector<int>>& expected, TMakeBand makeBand)
{
    for (const int bands : splits)
    {
        TRegion region(&source);
        // The call inside decltype is not evaluated; it only supplies the pointer type, so no
        // worker is started here.
        std::vector<decltype(makeBand(region, 0, 0, false))> threads;
        // Neighbouring bands share a bound, so together they cover each row exactly once, and no
        // two workers write the same row. Only the first band reports progress.
        for (int i = 0; i < bands; ++i)
            threads.push_back(makeBand(region, PercentileBandBound(region.Height, i, bands),
                                       PercentileBandBound(region.Height, i + 1, bands), i == 0));
        // All workers must have ended before the region is read. The vector is declared after the
        // region, so the workers are also destroyed first.
        for (auto& thread : threads)
            thread->WaitFor();
        EXPECT_EQ(ValueRows(region), expected) << bands << " bands";
    }
}

class PercentileReferenceTest : public PercentileTest,
                                public testing::WithParamInterface<TReferenceCase>
{
};

// Threaded with several worker counts, hand-made band splits and the single-threaded filter all
// equal the sorted windows, and only the single-threaded filter writes mask bytes.
TEST_P(PercentileReferenceTest, EqualsSortedWindows)
{
    const TReferenceCase& c = GetParam();
    auto source = RandomRegion(37, 23, 11);
    const auto expected = BruteForce(*source, c.radius, c.fraction, c.allPixels);
    ExpectEveryWorkerCountEquals(*source, c, expected);
    // With 30 bands for 23 rows, 7 bands are empty, so a worker must also cope with having no row.
    ExpectEveryBandSplitEquals(*source, {5, 12, 30}, expected,
                               [&](TQROIU& region, int firstRow, int endRow, bool report)
                               {
                                   // Workers read from the untouched source and write to the copy.
                                   // Windows near a band's edge reach into rows of the next band,
                                   // which would otherwise be partly filtered already.
                                   return std::make_unique<TQThreadTQROIUFilterPercentile>(
                                       false, source.get(), &region, firstRow, endRow, c.radius,
                                       c.fraction, c.allPixels, report);
                               });
    TQROIU single(source.get());
    EXPECT_TRUE(single.FilterPercentileSingleThread(c.radius, c.fraction, c.allPixels));
    EXPECT_EQ(ValueRows(single), expected);
    for (int x = 0; x < single.Width; ++x)
        for (int y = 0; y < single.Height; ++y)
        {
            // The single-threaded filter sets the mask of each pixel it writes to 1. With all
            // pixels in scope this also turns masks 0 and 2 into 1; otherwise they stay as they
            // were.
            const bool written = c.allPixels || source->Mask[x][y] == 1;
            EXPECT_EQ(single.Mask[x][y], written ? 1 : source->Mask[x][y]) << x << "," << y;
        }
}

// Fractions 0 and 1 test both ends of the sorted window. Radius 40 exceeds both sides of the 37 by
// 23 region, so there each window covers all of it.
INSTANTIATE_TEST_SUITE_P(, PercentileReferenceTest,
                         testing::Values(TReferenceCase{"MedianAll", 1, 0.5, true},
                                         TReferenceCase{"MedianMasked", 2, 0.5, false},
                                         TReferenceCase{"MinimumMasked", 3, 0.0, false},
                                         TReferenceCase{"MaximumAll", 4, 1.0, true},
                                         TReferenceCase{"LowQuantileMasked", 5, 0.3, false},
                                         TReferenceCase{"HighQuantileAll", 8, 0.85, true},
                                         TReferenceCase{"WiderThanTheRegion", 40, 0.5, false}),
                         TCaseName());

TEST_F(PercentileTest, SubtractBackgroundUsesTheMedianAndOptionallyItsMean)
{
    const std::vector<std::vector<int>> row{{20, 20, 200, 20, 0}};
    auto plain = Grey(row);
    // Each result is value - background + 128, limited to a byte: 200 - 20 + 128 = 308 becomes
    // 255. The last pixel sees 20 and 0, and rank trunc(0.5) = 0 makes its background 0.
    EXPECT_TRUE(plain->SubtractBackground(1, false, true));
    // Background (median, radius 1) is 20, 20, 20, 20, 0.
    EXPECT_EQ(ValueRows(*plain), (std::vector<std::vector<int>>{{128, 128, 255, 128, 128}}));
    auto withMean = Grey(row);
    // With the mean option the background's mean replaces 128 as the offset, so the bright pixel
    // becomes 200 - 20 + 16 = 196 and is no longer cut off.
    EXPECT_TRUE(withMean->SubtractBackground(1, true, true));
    // The background's mean is 80 / 5 = 16.
    EXPECT_EQ(ValueRows(*withMean), (std::vector<std::vector<int>>{{16, 16, 196, 16, 16}}));
}

TEST_F(PercentileTest, FilterMedianToFiltersACopyAndLeavesTheSource)
{
    auto source = Grey({{20, 20, 200, 20, 0}});
    auto target = std::make_unique<TQROIU>(1, 1);
    // The target starts at 1 by 1 and must take on the source's size. The result is read through
    // the original owner, so the call has to fill this object and not put another in its place.
    TQROIU* dest = target.get();
    EXPECT_TRUE(source->FilterMedianTo(&dest, 1, true));
    EXPECT_EQ(ValueRows(*target), (std::vector<std::vector<int>>{{20, 20, 20, 20, 0}}));
    EXPECT_EQ(ValueRows(*source), (std::vector<std::vector<int>>{{20, 20, 200, 20, 0}}));
}

TEST_F(PercentileTest, IntFilterWritesBackTheExactValues)
{
    auto region = std::make_unique<TQROII>(3, 1);
    region->Fill(1);
    region->Values[0][0] = -3;
    region->Values[1][0] = 0;
    region->Values[2][0] = 7;
    // Both copies are taken before the median overwrites the region.
    auto minimum = std::make_unique<TQROII>(region.get());
    auto maximum = std::make_unique<TQROII>(region.get());
    EXPECT_TRUE(region->FilterMedian(1, true));
    // The end pixels see two values each, and the truncated rank picks the smaller: -3 from -3 and
    // 0, then 0 from 0 and 7.
    EXPECT_EQ(ValueRows(*region), (std::vector<std::vector<int>>{{-3, 0, 0}}));
    EXPECT_TRUE(minimum->FilterMinimum(1, true));
    EXPECT_EQ(ValueRows(*minimum), (std::vector<std::vector<int>>{{-3, -3, 0}}));
    EXPECT_TRUE(maximum->FilterMaximum(1, true));
    EXPECT_EQ(ValueRows(*maximum), (std::vector<std::vector<int>>{{0, 7, 7}}));

    TQROII three(3, 3);
    three.Fill(1);
    // The values run from -1000 to -992, so a result must be turned from a histogram position back
    // into the true value. The centre has rank trunc(8 * 0.5) = 4, which is -996.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            three.Values[x][y] = -1000 + x + 3 * y;
    EXPECT_TRUE(three.FilterMedian(1, true));
    EXPECT_EQ(three.Values[1][1], -996);
    EXPECT_EQ(three.Values[0][0], -999); // sees -1000, -999, -997, -996
}

TEST_F(PercentileTest, IntWorkerHistogramSpansTheValueRange)
{
    auto source = std::make_unique<TQROII>(3, 1);
    source->Fill(1);
    source->Values[0][0] = 7;
    source->Values[1][0] = -3;
    source->Values[2][0] = 0;
    TQROII region(source.get());
    // The full range is one bin per value: -3 .. 7 is 11 bins; one value less would not hold 7.
    TQThreadTQROIIFilterPercentile worker(false, source.get(), &region, -3, 7, 0, 1, 1, 1.0, true,
                                          false);
    worker.WaitFor();
    // Fraction 1 takes the largest value of each window: 7 and -3 give 7, all three give 7, and -3
    // and 0 give 0.
    EXPECT_EQ(ValueRows(region), (std::vector<std::vector<int>>{{7, 7, 0}}));
}

TEST_F(PercentileTest, IntValueRangeWiderThanAHistogramIsRefused)
{
    auto region = std::make_unique<TQROII>(2, 2);
    region->Fill(1);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // Up to the largest int the range has 2 to the power 32 values, so even counting the bins
    // overflows 32 bits.
    region->Values[0][0] = -2147483647 - 1;
    region->Values[1][1] = 2147483647;
    const auto before = ValueRows(*region);
    EXPECT_THROW(region->FilterMedian(1, true), EInvalidOperation);
    // The range is checked before the first write, so a refused call leaves the values as they
    // were.
    EXPECT_EQ(ValueRows(*region), before);
    // A range whose lower end, 5, lies above its upper end, 4, is refused by the worker's
    // constructor as well.
    EXPECT_THROW(TQThreadTQROIIFilterPercentile(false, region.get(), region.get(), 5, 4, 0, 2, 1,
                                                0.5, true, false),
                 EInvalidOperation);
    // Just inside the limit the filter runs.
    region->Values[0][0] = 0;
    // From 0 to MaxBinCount - 1 is exactly MaxBinCount values, the widest range still accepted.
    // With radius 1 each pixel of the 2 by 2 region sees all four, so the maximum reaches (0, 0).
    region->Values[1][1] = static_cast<int>(TQThreadTQROIIFilterPercentile::MaxBinCount - 1);
    EXPECT_TRUE(region->FilterMaximum(1, true));
    EXPECT_EQ(region->Values[0][0], TQThreadTQROIIFilterPercentile::MaxBinCount - 1);
}

TEST_F(PercentileTest, IntRegionWithoutPixelInScopeIsLeftAlone)
{
    auto region = RandomInts(5, 4, 2);
    // The mask holds only 0 and 2, so no pixel is in scope. The next two calls do put all pixels
    // in scope, but their radius is zero or negative.
    SetMaskText(*region, {"2..2.", ".....", ".2...", "....."});
    const auto before = ValueRows(*region);
    EXPECT_TRUE(region->FilterMedian(2, false));
    EXPECT_TRUE(region->FilterMedian(0, true));
    EXPECT_TRUE(region->FilterMedian(-3, true));
    EXPECT_EQ(ValueRows(*region), before);
}

class IntPercentileReferenceTest : public PercentileTest,
                                   public testing::WithParamInterface<TReferenceCase>
{
};

// The int filter equals the sorted windows for every worker count and band split, and leaves
// the mask alone.
TEST_P(IntPercentileReferenceTest, EqualsSortedWindows)
{
    const TReferenceCase& c = GetParam();
    auto source = RandomInts(31, 19, 23);
    const auto expected = BruteForce(*source, c.radius, c.fraction, c.allPixels);
    ExpectEveryWorkerCountEquals(*source, c, expected);
    // A worker needs the value range to lay out its histogram. It is taken once from the source
    // and passed to all bands.
    int smallest = 0, largest = 0;
    ASSERT_TRUE(source->GetMinMax(smallest, largest, c.allPixels));
    // The 19 rows are split unevenly into 5 bands, then into one row per band, and finally into 30
    // bands, of which 11 are empty.
    ExpectEveryBandSplitEquals(*source, {5, 19, 30}, expected,
                               [&](TQROII& region, int firstRow, int endRow, bool report)
                               {
                                   return std::make_unique<TQThreadTQROIIFilterPercentile>(
                                       false, source.get(), &region, smallest, largest, firstRow,
                                       endRow, c.radius, c.fraction, c.allPixels, report);
                               });
}

INSTANTIATE_TEST_SUITE_P(, IntPercentileReferenceTest,
                         testing::Values(TReferenceCase{"MedianAll", 1, 0.5, true},
                                         TReferenceCase{"MedianMasked", 2, 0.5, false},
                                         TReferenceCase{"MinimumMasked", 3, 0.0, false},
                                         TReferenceCase{"MaximumAll", 4, 1.0, true},
                                         TReferenceCase{"HighQuantileMasked", 6, 0.85, false},
                                         TReferenceCase{"WiderThanTheRegion", 40, 0.3, true}),
                         TCaseName());

// The grey, int and colour filters stop the same way; only their random values, the plane they
// write and their messages differ.
template <class TRegion> struct PercentileKind;
// The general template is only declared, so adding a region type to the stop tests without a
// specialisation here fails to compile.
template <> struct PercentileKind<TQROIU>
{
    static std::unique_ptr<TQROIU> Random(int width, int height, unsigned seed)
    {
        return RandomRegion(width, height, seed);
    }
    static TRows Written(const TQROIU& region) { return ValueRows(region); }
    static constexpr const wchar_t* TimeOutMessage =
        L"Internal error #361: Timeout of Threads - FilterPercentile TQROIU";
};
template <> struct PercentileKind<TQROII>
{
    static std::unique_ptr<TQROII> Random(int width, int height, unsigned seed)
    {
        return RandomInts(width, height, seed);
    }
    static TRows Written(const TQROII& region) { return ValueRows(region); }
    static constexpr const wchar_t* TimeOutMessage =
        L"Internal error #364: Timeout of Threads - FilterPercentile TQROII";
};
template <> struct PercentileKind<TQROIRGB>
{
    static std::unique_ptr<TQROIRGB> Random(int width, int height, unsigned seed)
    {
        auto region = std::make_unique<TQROIRGB>(width, height);
        region->Fill(1);
        std::mt19937 random(seed);
        // Colours are limited to 24 bits, so Written can convert them to int without loss or sign
        // change.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                region->Colours[x][y] = static_cast<uint32_t>(random()) & 0xFFFFFFu;
        return region;
    }
    // The colours, which the colour filter writes (its grey values stay).
    static TRows Written(const TQROIRGB& region)
    {
        // The outer index is the row, as in ValueRows, so the last element is the bottom row for
        // all three region types.
        TRows rows(static_cast<size_t>(region.Height));
        for (int y = 0; y < region.Height; ++y)
            for (int x = 0; x < region.Width; ++x)
                rows[static_cast<size_t>(y)].push_back(static_cast<int>(region.Colours[x][y]));
        return rows;
    }
    static constexpr const wchar_t* TimeOutMessage =
        L"Internal error #616: Timeout of Threads - FilterPercentile TQROIRGB";
};

template <class TRegion> class PercentileStopTest : public PercentileTest
{
};
using StoppableRegions = testing::Types<TQROIU, TQROII, TQROIRGB>;
// Each test below runs once per region type, with TypeParam naming the current one.
TYPED_TEST_SUITE(PercentileStopTest, StoppableRegions);

TYPED_TEST(PercentileStopTest, AbortReturnsFalseBeforeTheFirstRow)
{
    MaxThreadCount = 1; // a later band would first look at the flag at its next report step
    using TKind = PercentileKind<TypeParam>;
    auto region = TKind::Random(30, 30, 5);
    const auto before = TKind::Written(*region);
    // For a colour region this differs from before, which holds the colours, so both planes are
    // checked.
    const auto greyBefore = ValueRows(*region);
    // The flag is set once for all the calls below, so no filter may clear it on its way out.
    QStatus->Abort = true;
    EXPECT_FALSE(region->FilterPercentile(2, 0.5, true));
    EXPECT_FALSE(region->FilterMedian(2, true));
    EXPECT_FALSE(region->FilterMinimum(2, true));
    EXPECT_FALSE(region->FilterMaximum(2, true));
    EXPECT_FALSE(region->SubtractBackground(2, false, true));
    EXPECT_FALSE(region->SubtractBackground(2, true, true));
    // The int region is left out at compile time, so this block need not even compile for it.
    if constexpr (!std::is_same_v<TypeParam, TQROII>)
    {
        EXPECT_FALSE(region->FilterPercentileSingleThread(2, 0.5, true));
        // The grey list's wrappers see the failure of a colour item too.
        TQListROIU list;
        // The list gets a copy, so its filters cannot affect the region compared at the end.
        list.Add(new TypeParam(region.get()));
        EXPECT_FALSE(list.FilterMedian(2, true));
        EXPECT_FALSE(list.FilterPercentile(2, 0.3, true));
    }
    EXPECT_EQ(TKind::Written(*region), before);
    EXPECT_EQ(ValueRows(*region), greyBefore);
}

TYPED_TEST(PercentileStopTest, TimeOutShowsTheMessageAndReturnsFalseWithEveryWorkerEnded)
{
    MaxThreadCount = 2;
    ThreadTimeOutMs = 0; // one 50 ms poll; the filter below takes far longer
    using TKind = PercentileKind<TypeParam>;
    // The region and radius are large enough that the work cannot finish within the single poll.
    auto region = TKind::Random(1500, 400, 9);
    // With two bands the bottom row is the last one of the second worker, so finding it unchanged
    // shows that the filter really stopped early.
    const auto lastRowBefore = TKind::Written(*region).back();
    EXPECT_FALSE(region->FilterPercentile(250, 0.5, true));
    // The typed fixture depends on a template parameter, so the inherited member is found only
    // through this.
    ASSERT_EQ(this->boxes.Shown().size(), 1u);
    EXPECT_EQ(this->boxes.Shown()[0].Text, TKind::TimeOutMessage);
    const auto afterReturn = TKind::Written(*region);
    EXPECT_EQ(afterReturn.back(), lastRowBefore); // not reached before the stop
    // A worker still running would change further rows during this pause, and the second
    // comparison would show it.
    TThread::Sleep(100);
    EXPECT_EQ(TKind::Written(*region), afterReturn); // no worker writes after the return
}
} // namespace
