// Distance transform, flooding by immersion, the index quicksort and the small region routines
// of the separation.

#include "analysis/Watershed.h"

#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "tests/imaging/CaseName.h"
#include "tests/imaging/MaskText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{

// ---- distance transform -----------------------------------------------------------------------

struct TMetricCase
{
    std::string Name;
    int Metric = 0;
    // The distance of a step of dx columns and dy rows.
    std::function<double(int, int)> Step;
};

class DistanceTransformMetric : public testing::TestWithParam<TMetricCase>
{
};

// The least step distance from (x, y) to a pixel of mask 0 or to the ring around the region.
double NearestBackground(const TQROIL& region, int x, int y,
                         const std::function<double(int, int)>& step)
{
    double best = 1e300;
    for (int bx = -1; bx <= region.Width; ++bx)
        for (int by = -1; by <= region.Height; ++by)
        {
            const bool inside = bx >= 0 && by >= 0 && bx < region.Width && by < region.Height;
            if (!inside || region.Mask[bx][by] == 0)
                best = std::min(best, step(std::abs(bx - x), std::abs(by - y)));
        }
    return best;
}

TEST_P(DistanceTransformMetric, FullSquareCountsRingsInwards)
{
    auto square = MaskFromText({"#####", "#####", "#####", "#####", "#####"});
    const auto d = EuclideanDistanceTransform(square.get(), GetParam().Metric, 1);
    ASSERT_NE(d, nullptr);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
            EXPECT_DOUBLE_EQ(d->Values[x][y], 1 + std::min({x, y, 4 - x, 4 - y})) << x << "," << y;
}

// A full region of up to maxSide pixels a side with holes pixels cleared at random, placed at
// (7, -3).
std::unique_ptr<TQROIL> RandomRegionWithHoles(std::mt19937& random, int maxSide, int holes)
{
    const int width = 1 + static_cast<int>(random() % static_cast<unsigned>(maxSide));
    const int height = 1 + static_cast<int>(random() % static_cast<unsigned>(maxSide));
    auto region = std::make_unique<TQROIL>(width, height);
    region->Fill(1);
    for (int k = 0; k < holes; ++k)
        region->Mask[random() % static_cast<unsigned>(width)]
                    [random() % static_cast<unsigned>(height)] = 0;
    region->X0 = 7;
    region->Y0 = -3;
    return region;
}

// Every inside pixel of d holds its step distance to the nearest background; mask and offset
// are the region's.
void ExpectNearestBackgroundDistances(const TQROIL& region, const TQROID* d,
                                      const std::function<double(int, int)>& step, int round)
{
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->X0, region.X0);
    EXPECT_EQ(d->Y0, region.Y0);
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            const double expected =
                region.Mask[x][y] == 0 ? 0.0 : NearestBackground(region, x, y, step);
            ASSERT_NEAR(d->Values[x][y], expected, 1e-9)
                << "round " << round << " at " << x << "," << y;
            ASSERT_EQ(d->Mask[x][y], region.Mask[x][y]);
        }
}

TEST_P(DistanceTransformMetric, EqualsTheNearestBackgroundOnRandomMasks)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round)
    {
        const auto region = RandomRegionWithHoles(random, 25, 6);
        ExpectNearestBackgroundDistances(
            *region, EuclideanDistanceTransform(region.get(), GetParam().Metric, 1).get(),
            GetParam().Step, round);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, DistanceTransformMetric,
    testing::Values(
        TMetricCase{"ChamferWindow", 0,
                    [](int dx, int dy)
                    { return std::abs(dx - dy) + std::numbers::sqrt2 * std::min(dx, dy); }},
        TMetricCase{"CityBlock", 1, [](int dx, int dy) { return double(dx + dy); }},
        TMetricCase{"Chessboard", 2, [](int dx, int dy) { return double(std::max(dx, dy)); }}),
    TCaseName());

TEST(DistanceTransform, ASinglePixelLiesOneFromTheOutside)
{
    auto pixel = MaskFromText({"#"});
    const auto d = EuclideanDistanceTransform(pixel.get(), 0, 1);
    EXPECT_DOUBLE_EQ(d->Values[0][0], 1.0);
}

TEST(DistanceTransform, AWiderWindowTakesEuclideanSteps)
{
    // A 3-pixel-high strip: with radius 2 the middle row still lies one step from the edge,
    // and a mask-0 pixel two columns over and one row down is sqrt(5) away through the window.
    auto strip = MaskFromText({"#####", "#####", "####."});
    const auto d = EuclideanDistanceTransform(strip.get(), 0, 2);
    EXPECT_DOUBLE_EQ(d->Values[0][1], 1.0);
    EXPECT_DOUBLE_EQ(d->Values[2][1], 2.0);
    EXPECT_DOUBLE_EQ(d->Values[4][2], 0.0);
    EXPECT_DOUBLE_EQ(d->Values[3][1], std::sqrt(2.0));
}

TEST(DistanceTransform, RefusesUnknownMetricsAndANegativeRadiusLeavesTheInsideUnreached)
{
    auto square = MaskFromText({"##", "##"});
    EXPECT_EQ(EuclideanDistanceTransform(square.get(), 3, 1), nullptr);
    EXPECT_EQ(EuclideanDistanceTransform(square.get(), -1, 1), nullptr);
    EXPECT_EQ(EuclideanDistanceTransform(nullptr, 0, 1), nullptr);
    const auto d = EuclideanDistanceTransform(square.get(), 0, -1);
    EXPECT_DOUBLE_EQ(d->Values[1][1], 1e300);
}

TEST(ExactDistanceMap, EqualsTheNearestBackgroundByEuclideanDistance)
{
    const auto euclidean = [](int dx, int dy) { return std::hypot(dx, dy); };
    std::mt19937 random(4321);
    for (int round = 0; round < 30; ++round)
    {
        const auto region = RandomRegionWithHoles(random, 40, round % 7);
        ExpectNearestBackgroundDistances(*region, ExactDistanceMap(region.get()).get(), euclidean,
                                         round);
    }
    // Rows far from the background above and below take another way than shallow rows.
    auto deep = MaskFromText(std::vector<std::string>(60, std::string(60, '#')));
    deep->Mask[20][30] = 0;
    deep->Mask[41][12] = 0;
    ExpectNearestBackgroundDistances(*deep, ExactDistanceMap(deep.get()).get(), euclidean, -1);
    EXPECT_EQ(ExactDistanceMap(nullptr), nullptr);
}

// ---- flooding ---------------------------------------------------------------------------------

// A double map of the drawn mask, every value the given level.
std::unique_ptr<TQROID> Plateau(const TMaskRows& rows, double level)
{
    auto mask = MaskFromText(rows);
    auto map = std::make_unique<TQROID>(mask.get());
    map->FillValue(level, true);
    return map;
}

TMaskRows LabelText(const TQROII& labels)
{
    TMaskRows rows;
    for (int y = 0; y < labels.Height; ++y)
    {
        std::string row;
        for (int x = 0; x < labels.Width; ++x)
        {
            const int v = labels.Values[x][y];
            row += v < 0 ? '.' : static_cast<char>('0' + v);
        }
        rows.push_back(row);
    }
    return rows;
}

void ExpectMaskFollowsLabels(const TQROII& labels)
{
    for (int x = 0; x < labels.Width; ++x)
        for (int y = 0; y < labels.Height; ++y)
            ASSERT_EQ(labels.Mask[x][y], labels.Values[x][y] > 0 ? 1 : 0) << x << "," << y;
}

TEST(FloodFromMarkers, APlateauIsOneBasinAndTheOutsideStaysMinusOne)
{
    auto map = Plateau({"......", ".####.", ".####.", "......"}, -4.7);
    map->X0 = 3;
    map->Y0 = 5;
    const auto labels = FloodFromMarkersInt(map.get());
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->X0, 3);
    EXPECT_EQ(labels->Y0, 5);
    EXPECT_EQ(LabelText(*labels), (TMaskRows{"......", ".1111.", ".1111.", "......"}));
    ExpectMaskFollowsLabels(*labels);
}

TEST(FloodFromMarkers, PlateausTouchingOnlyDiagonallyFormOneBasin)
{
    auto map = Plateau({"##..", "##..", "..##", "..##"}, 0.0);
    const auto labels = FloodFromMarkersInt(map.get());
    EXPECT_EQ(LabelText(*labels), (TMaskRows{"11..", "11..", "..11", "..11"}));
}

TEST(FloodFromMarkers, OnlyMaskBytesOfOneAreFlooded)
{
    auto map = Plateau({"###"}, 1.0);
    map->Mask[2][0] = 2;
    const auto labels = FloodFromMarkersInt(map.get());
    EXPECT_EQ(LabelText(*labels), (TMaskRows{"11."}));
    EXPECT_EQ(FloodFromMarkersInt(nullptr), nullptr);
}

TEST(FloodFromMarkers, TwoValleysMeetOnALine)
{
    // Levels along a row: two minima (0 and 1) with a ridge between them.
    TQROID map(7, 1);
    map.Fill(1);
    const double levels[] = {0, 2, 5, 9, 5, 3, 1};
    for (int x = 0; x < 7; ++x)
        map.Values[x][0] = levels[x];
    const auto labels = FloodFromMarkersInt(&map);
    // Basin 1 rises from level 0, basin 2 from level 1; they meet at the ridge pixel.
    EXPECT_EQ(LabelText(*labels), (TMaskRows{"1110222"}));
    ExpectMaskFollowsLabels(*labels);
}

// ---- the repairs of the separation's flooding --------------------------------------------------

struct TRepairCase
{
    std::string Name;
    std::vector<double> Levels; // along one row
    std::string Plain;
    std::string Repaired;
};

class FloodRepairs : public testing::TestWithParam<TRepairCase>
{
};

// Quarter levels; a peak opens its basin when it stands above the pass to a higher one by 0.15
// of its own height.
TFloodRepairs QuarterLevelsDeepPeaks()
{
    TFloodRepairs repairs;
    repairs.LevelsPerStep = 4;
    repairs.PeakDepth = 0.15;
    repairs.LineBetweenAllBasins = true;
    return repairs;
}

TEST_P(FloodRepairs, PlainStepsAndRepairedFlooding)
{
    const TRepairCase& c = GetParam();
    TQROID map(static_cast<int>(c.Levels.size()), 1);
    map.Fill(1);
    for (size_t x = 0; x < c.Levels.size(); ++x)
        map.Values[x][0] = c.Levels[x];
    EXPECT_EQ(LabelText(*FloodFromMarkersInt(&map))[0], c.Plain);
    const auto repaired = FloodFromMarkersInt(&map, QuarterLevelsDeepPeaks());
    EXPECT_EQ(LabelText(*repaired)[0], c.Repaired);
    ExpectMaskFollowsLabels(*repaired);
}

INSTANTIATE_TEST_SUITE_P(
    FloodFromMarkers, FloodRepairs,
    testing::Values(
        // A dip half a step deep at a height of 6 between two higher tops: the plain steps open a
        // sliver basin there; for its height it is a ripple, flooded by the two basins.
        TRepairCase{"RippleBetweenTwoHighTops",
                    {-20, -15, -10, -5.5, -6, -5.5, -10, -15, -19},
                    "111030222",
                    "111102222"},
        // A dip a step deep at a height of 5 is an object of its own.
        TRepairCase{"SmallObjectBetweenTwoLowTops",
                    {-6, -5.5, -5, -4, -5, -4, -5, -5.5, -5.8},
                    "111030222",
                    "111030222"},
        // A small top (3.9) and the pass to its neighbour (3.3) in one whole level: the plain
        // steps flood both from the neighbour; at quarter levels the top opens its own basin.
        TRepairCase{"SmallTopAndNeckInOneLevel",
                    {-5, -4.5, -4, -3.3, -3.9, -3, -2, -1},
                    "11111111",
                    "11102222"},
        // Two tops (3 and 2.9) over a pass of 2, with a dip between them too shallow for its
        // height: the plain steps see one level; the repaired flooding two basins and no third
        // one at the dip.
        TRepairCase{
            "TwoTopsAndAShallowDip", {-3, -2.5, -2, -2.3, -2, -2.6, -2.9}, "1111111", "1110222"},
        // Two fronts reaching neighbouring pixels at once: no line in the plain steps.
        TRepairCase{"HeadOnFronts", {-4, -2, -1, -1, -2, -3}, "111222", "111022"}),
    TCaseName());

TEST(FloodFromMarkers, PeaksAreMeasuredInTheHeightsGiven)
{
    // Two flattened tops (10) over a pass of 9.7: too shallow as flooded, but their heights
    // before the flattening (14 and 13) stand well above the pass.
    TQROID map(5, 1);
    map.Fill(1);
    TQROID heights(5, 1);
    heights.Fill(1);
    const double clipped[] = {-10, -10, -9.7, -10, -10};
    const double unclipped[] = {14, 12, 9.7, 12, 13};
    for (int x = 0; x < 5; ++x)
    {
        map.Values[x][0] = clipped[x];
        heights.Values[x][0] = unclipped[x];
    }
    TFloodRepairs repairs = QuarterLevelsDeepPeaks();
    EXPECT_EQ(LabelText(*FloodFromMarkersInt(&map, repairs))[0], "11111");
    repairs.Heights = &heights;
    EXPECT_EQ(LabelText(*FloodFromMarkersInt(&map, repairs))[0], "11022");
}

TEST(FloodFromMarkers, SeparatesTwoOverlappingCirclesLargerFirst)
{
    // Radius 12 around (15, 15) and radius 8 around (33, 15): centres 18 apart, so they overlap.
    TQROIL region(47, 31);
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            const int a = (x - 15) * (x - 15) + (y - 15) * (y - 15);
            const int b = (x - 33) * (x - 33) + (y - 15) * (y - 15);
            region.Mask[x][y] = a <= 144 || b <= 64 ? 1 : 0;
        }
    auto d = EuclideanDistanceTransform(&region, 0, 1);
    d->Negate(true);
    const auto labels = FloodFromMarkersInt(d.get());
    EXPECT_EQ(labels->Values[15][15], 1);
    EXPECT_EQ(labels->Values[33][15], 2);
    ExpectMaskFollowsLabels(*labels);
    int lines = 0;
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            const int v = labels->Values[x][y];
            if (region.Mask[x][y] == 0)
            {
                EXPECT_EQ(v, -1);
            }
            else
            {
                EXPECT_TRUE(v == 0 || v == 1 || v == 2) << v;
            }
            if (v == 1)
            {
                EXPECT_LT(x, 28);
            }
            if (v == 2)
            {
                EXPECT_GT(x, 22);
            }
            if (v == 0)
            {
                ++lines;
                EXPECT_TRUE(x > 22 && x < 28) << x << "," << y;
            }
        }
    EXPECT_GT(lines, 0);
}

TEST(FloodFromMarkers, HasLabelledNeighbourLooksAtTheEightNeighboursInside)
{
    TQROII labels(3, 3);
    labels.FillValue(-1, true);
    EXPECT_FALSE(HasLabelledNeighbour(&labels, 1, 1));
    labels.Values[1][1] = 0; // the pixel itself does not count
    EXPECT_FALSE(HasLabelledNeighbour(&labels, 1, 1));
    EXPECT_TRUE(HasLabelledNeighbour(&labels, 0, 0));
    labels.Values[1][1] = -1;
    labels.Values[2][2] = 7;
    EXPECT_TRUE(HasLabelledNeighbour(&labels, 1, 1));
    EXPECT_TRUE(HasLabelledNeighbour(&labels, 3, 3)); // outside, next to (2, 2)
    EXPECT_FALSE(HasLabelledNeighbour(&labels, 0, 0));
    EXPECT_FALSE(HasLabelledNeighbour(nullptr, 0, 0));
}

// ---- sorting ----------------------------------------------------------------------------------

std::vector<int> SortedTags(const std::vector<TFloodPoint>& points)
{
    std::vector<int> tags;
    for (const TFloodPoint& p : points)
        tags.push_back(p.X);
    return tags;
}

TEST(SortByValue, SortsTheListByTheLeadingKey)
{
    TList list;
    for (const int key : {3, 1, 2})
        AddFloodPoint(&list, key, key * 10, 0);
    SortByValue(&list);
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<TFloodPoint*>(list.Items(i))->Value, i + 1);
    while (TFloodPoint* p = TakeFirstPoint(&list))
        delete p;

    SortByValue(&list);
    EXPECT_EQ(list.Count(), 0);
}

TEST(SortByValue, EqualKeysComeOutInTheQuicksortsOrder)
{
    // Keys 2, 1, 2, 1 tagged A..D: the first exchange swaps A and D, so D leads B (a stable sort
    // would give B, D, A, C).
    std::vector<TFloodPoint> points{{2, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 3, 0}};
    SortFloodPoints(points);
    EXPECT_EQ(SortedTags(points), (std::vector<int>{3, 1, 0, 2}));

    TList list;
    for (const TFloodPoint& p :
         std::vector<TFloodPoint>{{2, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 3, 0}})
        AddFloodPoint(&list, p.Value, p.X, p.Y);
    SortByValue(&list);
    std::vector<int> tags;
    while (TFloodPoint* p = TakeFirstPoint(&list))
    {
        tags.push_back(p->X);
        delete p;
    }
    EXPECT_EQ(tags, (std::vector<int>{3, 1, 0, 2}));
}

TEST(QuickSortKeysWithIndex, SortsTheGivenPositionsAndCarriesTheIndices)
{
    std::vector<double> keys{9, 5, 3, 7, 1, 0};
    std::vector<int> indices{0, 1, 2, 3, 4, 5};
    QuickSortKeysWithIndex(keys.data(), indices.data(), 6, 1, 4);
    EXPECT_EQ(keys, (std::vector<double>{9, 1, 3, 5, 7, 0}));
    EXPECT_EQ(indices, (std::vector<int>{0, 4, 2, 1, 3, 5}));

    QuickSortKeysWithIndex(keys.data(), indices.data(), 6, 0, 6); // beyond the array: refused
    EXPECT_EQ(keys, (std::vector<double>{9, 1, 3, 5, 7, 0}));
}

TEST(QuickSortKeysWithIndex, SortsLargeInputsWithEveryKeyKept)
{
    std::mt19937 random(99);
    std::vector<double> keys(200000);
    for (double& k : keys)
        k = static_cast<double>(random() % 50);
    const std::vector<double> original = keys;
    std::vector<int> indices(keys.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int>(i);
    QuickSortKeysWithIndex(keys.data(), indices.data(), static_cast<int>(keys.size()));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(original[static_cast<size_t>(indices[i])], keys[i]);
    EXPECT_EQ(std::set<int>(indices.begin(), indices.end()).size(), indices.size());
}

// ---- queue, conversions, window filters, distances ---------------------------------------------

TEST(FloodPointQueue, TakesPointsInTheOrderTheyCame)
{
    TList queue;
    EXPECT_TRUE(IsQueueEmpty(&queue));
    EXPECT_EQ(AddFloodPoint(&queue, 5, 1, 2), 0);
    EXPECT_EQ(AddFloodPoint(&queue, 6, 3, 4), 1);
    EXPECT_FALSE(IsQueueEmpty(&queue));
    TFloodPoint* first = TakeFirstPoint(&queue);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Value, 5);
    EXPECT_EQ(first->X, 1);
    EXPECT_EQ(first->Y, 2);
    delete first;
    delete TakeFirstPoint(&queue);
    EXPECT_TRUE(IsQueueEmpty(&queue));
    EXPECT_EQ(TakeFirstPoint(&queue), nullptr);
}

TEST(RegionConversions, ToDoubleROICopiesValueRegionsOnly)
{
    TQROIU grey(2, 1);
    grey.X0 = 4;
    grey.Values[1][0] = 200;
    grey.Mask[1][0] = 1;
    const auto d = ToDoubleROI(&grey);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->X0, 4);
    EXPECT_DOUBLE_EQ(d->Values[1][0], 200.0);
    EXPECT_EQ(d->Mask[1][0], 1);
    TQROIL plain(2, 2);
    EXPECT_EQ(ToDoubleROI(&plain), nullptr);
}

TEST(RegionConversions, ToIntROIReportsADoubleRegion)
{
    TInstalledScriptedMessageBoxes boxes;
    TQROID doubles(2, 2);
    EXPECT_EQ(ToIntROI(&doubles), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal error #100989");

    TQROIU grey(1, 1);
    grey.Values[0][0] = 77;
    const auto ints = ToIntROI(&grey);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ints->Values[0][0], 77);
    TQROIL plain(1, 1);
    EXPECT_EQ(ToIntROI(&plain), nullptr);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST(RegionConversions, IntToGreyROIKeepsTheLowByte)
{
    TQROII ints(3, 1);
    ints.X0 = 9;
    ints.Values[0][0] = 300;
    ints.Values[1][0] = -1;
    ints.Values[2][0] = 255;
    ints.Mask[1][0] = 1;
    const auto grey = IntToGreyROI(&ints);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->X0, 0);
    EXPECT_EQ(grey->Values[0][0], 44);
    EXPECT_EQ(grey->Values[1][0], 255);
    EXPECT_EQ(grey->Values[2][0], 255);
    EXPECT_EQ(grey->Mask[1][0], 1);
    EXPECT_EQ(grey->Mask[0][0], 0);
}

TEST(WindowFiltersROID, TakeTheExtremeOfTheMaskPixelsInTheWindow)
{
    TQROID region(4, 1);
    const double values[] = {5, 1, 9, 4};
    for (int x = 0; x < 4; ++x)
    {
        region.Values[x][0] = values[x];
        region.Mask[x][0] = 1;
    }
    region.Mask[1][0] = 0; // neither filtered nor read
    TQROID minimum(&region);
    EXPECT_TRUE(MinimumFilterROID(&minimum, 1, false));
    EXPECT_EQ(std::vector<double>({minimum.Values[0][0], minimum.Values[1][0], minimum.Values[2][0],
                                   minimum.Values[3][0]}),
              (std::vector<double>{5, 1, 4, 4}));
    TQROID maximum(&region);
    EXPECT_TRUE(MaximumFilterROID(&maximum, 1, true));
    EXPECT_EQ(std::vector<double>({maximum.Values[0][0], maximum.Values[1][0], maximum.Values[2][0],
                                   maximum.Values[3][0]}),
              (std::vector<double>{5, 9, 9, 9}));
    EXPECT_FALSE(MinimumFilterROID(&minimum, 0, false));
    EXPECT_FALSE(MaximumFilterROID(nullptr, 1, false));
}

TEST(PointDistanceMetric, EuclideanCityBlockChessboardAndNone)
{
    EXPECT_DOUBLE_EQ(PointDistance(0, 3, 0, 4, 0), 5.0);
    EXPECT_DOUBLE_EQ(PointDistance(0, 3, 0, 4, 1), 7.0);
    EXPECT_DOUBLE_EQ(PointDistance(0, 3, 0, 4, 2), 4.0);
    EXPECT_DOUBLE_EQ(PointDistance(0, 3, 0, 4, 3), 0.0);
}

} // namespace
