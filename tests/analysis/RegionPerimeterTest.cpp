// Region perimeter by boundary steps and the filled convex hull of a traced contour.

#include "analysis/RegionPerimeter.h"

#include "imaging/QEdge.h"
#include "imaging/QLine.h"
#include "imaging/QROIL.h"
#include "imaging/QROIU.h"
#include "tests/imaging/CaseName.h"
#include "tests/imaging/MaskText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

struct TPerimeterCase
{
    std::string Name;
    TMaskRows Rows;
    double Perimeter = 0.0;
};

class RegionPerimeter : public testing::TestWithParam<TPerimeterCase>
{
};

TEST_P(RegionPerimeter, SumsTheWholeStepsOfEveryPixel)
{
    const auto region = MaskFromText(GetParam().Rows);
    const TMaskRows before = MaskText(*region);
    EXPECT_DOUBLE_EQ(CalcPerimeter(region.get()), GetParam().Perimeter);
    EXPECT_EQ(MaskText(*region), before);
}

TMaskRows DigitalDisc(int radius)
{
    TMaskRows rows;
    for (int y = -radius - 1; y <= radius + 1; ++y)
    {
        std::string row;
        for (int x = -radius - 1; x <= radius + 1; ++x)
            row += x * x + y * y <= radius * radius ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TMaskRows Square(int side)
{
    TMaskRows rows(1, std::string(static_cast<size_t>(side) + 2, '.'));
    for (int y = 0; y < side; ++y)
        rows.push_back("." + std::string(static_cast<size_t>(side), '#') + ".");
    rows.push_back(rows.front());
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RegionPerimeter,
    testing::Values(TPerimeterCase{"SinglePixel", {"...", ".#.", "..."}, 4.0},
                    // Codes 208, 104, 22 and 11: 2 each.
                    TPerimeterCase{"Block2x2", {"....", ".##.", ".##.", "...."}, 8.0},
                    // Off the region counts as unset: the same block without a margin.
                    TPerimeterCase{"Block2x2AtTheRegionEdge", {"##", "##"}, 8.0},
                    TPerimeterCase{"HorizontalLine", {".....", ".###.", "....."}, 8.0},
                    // Codes 128, 129 and 1 all count 4.
                    TPerimeterCase{"Diagonal", {"#..", ".#.", "..#"}, 12.0},
                    // Codes 144 and 3 (root 2 each) count 1, code 72 counts 2.
                    TPerimeterCase{"Corner", {"##", ".#"}, 4.0},
                    TPerimeterCase{"Square10", Square(10), 40.0},
                    TPerimeterCase{"DiscOfRadius10", DigitalDisc(10), 65.0},
                    TPerimeterCase{"Empty", {"...", "..."}, 0.0}),
    TCaseName());

// The perimeter is the sum of each mask-1 pixel's own contribution, which depends on its eight
// neighbours alone: a 3 x 3 region of the pixel (1) and its set neighbours (2: set, not
// counted) gives it. Random masks with bytes of 2, pixels on every edge of the region.
TEST(RegionPerimeterFunctions, EqualsTheSumOverEachPixelsNeighbourhood)
{
    std::mt19937 random(3);
    for (int round = 0; round < 40; ++round)
    {
        TQROIL region(1 + static_cast<int>(random() % 8), 1 + static_cast<int>(random() % 8));
        for (int x = 0; x < region.Width; ++x)
            for (int y = 0; y < region.Height; ++y)
                region.Mask[x][y] = static_cast<uint8_t>(random() % 6 == 0 ? 2 : random() % 3 != 0);
        double expected = 0.0;
        for (int x = 0; x < region.Width; ++x)
            for (int y = 0; y < region.Height; ++y)
            {
                if (region.Mask[x][y] != 1)
                    continue;
                TQROIL around(3, 3);
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                    {
                        const int nx = x + dx, ny = y + dy;
                        const bool set = nx >= 0 && ny >= 0 && nx < region.Width &&
                                         ny < region.Height && region.Mask[nx][ny] != 0;
                        around.Mask[1 + dx][1 + dy] = set ? 2 : 0;
                    }
                around.Mask[1][1] = 1;
                expected += CalcPerimeter(&around);
            }
        EXPECT_DOUBLE_EQ(CalcPerimeter(&region), expected) << "round " << round;
    }
}

TEST(RegionPerimeterFunctions, WithoutARegionThereIsNoPerimeter)
{
    EXPECT_DOUBLE_EQ(CalcPerimeter(nullptr), -1.0);
    EXPECT_EQ(CreateConvexHull(nullptr), nullptr);
}

struct THullCase
{
    std::string Name;
    TMaskRows Rows;
    TMaskRows Hull;
};

class ConvexHullRegion : public testing::TestWithParam<THullCase>
{
};

TEST_P(ConvexHullRegion, FillsTheWalkedHullInARegionOfTheSameFrame)
{
    auto region = MaskFromText(GetParam().Rows);
    region->X0 = 12;
    region->Y0 = 34;
    const TMaskRows before = MaskText(*region);
    const auto hull = CreateConvexHull(region.get());
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->X0, 12);
    EXPECT_EQ(hull->Y0, 34);
    EXPECT_EQ(MaskText(*hull), GetParam().Hull);
    EXPECT_EQ(MaskText(*region), before);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ConvexHullRegion,
    testing::Values(
        // Hull points (2, 2), (2, 8), (8, 8), (8, 7), (3, 2) in the padded frame: the notch
        // of the L is closed by the diagonal from the foot's top right to the stem's top right.
        THullCase{"LShape",
                  {"..........", ".##.......", ".##.......", ".##.......", ".##.......",
                   ".##.......", ".#######..", ".#######..", ".........."},
                  {"..........", ".##.......", ".###......", ".####.....", ".#####....",
                   ".######...", ".#######..", ".#######..", ".........."}},
        THullCase{"Rectangle",
                  {"......", ".####.", ".####.", ".####.", "......"},
                  {"......", ".####.", ".####.", ".####.", "......"}},
        // The trace starts at the top, the walk at the leftmost point of the bottom row. The
        // samples of the last edge, running down to the left, are truncated: the pixel left of
        // the apex is set too.
        THullCase{"Triangle", {"..#..", ".###.", "#####"}, {".##..", ".###.", "#####"}},
        THullCase{"RingIsFilled",
                  {"#####", "#...#", "#...#", "#####"},
                  {"#####", "#####", "#####", "#####"}},
        THullCase{"SinglePixel", {"...", ".#.", "..."}, {"...", ".#.", "..."}},
        THullCase{"TwoPixels", {"##.", "..."}, {"##.", "..."}},
        THullCase{"Empty", {"...", "..."}, {"...", "..."}}),
    TCaseName());

// The walk as plainly stated: the floating-point turn of every later contour point.
std::vector<TPoint> PlainHullWalk(std::vector<TPoint> q)
{
    const auto start = std::min_element(q.begin(), q.end(),
                                        [](const TPoint& a, const TPoint& b)
                                        { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::rotate(q.begin(), start, q.end());
    q.push_back(q.front());
    const auto angle = [](const TPoint& a, const TPoint& b)
    {
        TQLine line;
        line.Set(a.x, a.y, b.x, b.y);
        return line.Angle();
    };
    const size_t n = q.size() - 1;
    std::vector<TPoint> hull{q[0]};
    size_t previous = 0;
    size_t current = 1;
    while (current + 1 < n)
    {
        const double heading = angle(q[previous], q[current]);
        double bestTurn = 1e33;
        size_t best = current;
        for (size_t j = current + 1; j < n; ++j)
        {
            double turn = (heading - angle(q[current], q[j])) * 180.0 / 3.141592653589793;
            if (turn < 0.0)
                turn += 360.0;
            if (turn <= bestTurn)
            {
                bestTurn = turn;
                best = j;
            }
        }
        hull.push_back(q[best]);
        previous = current;
        current = best;
    }
    return hull;
}

// Point sequences full of repeats, collinear runs and exact half turns, on a small grid and on
// coordinates as far apart as a large picture's, and traced contours of random blobs.
TEST(RegionPerimeterFunctions, HullWalkChoosesAsThePlainWalk)
{
    std::mt19937 random(8080);
    for (const int span : {3, 6, 20, 9000})
        for (int round = 0; round < 300; ++round)
        {
            std::uniform_int_distribution<int> coordinate(0, span);
            std::vector<TPoint> points(static_cast<size_t>(3 + random() % 40));
            for (TPoint& point : points)
                point = {coordinate(random), coordinate(random)};
            ASSERT_EQ(WalkConvexHull(points), PlainHullWalk(points)) << span << " " << round;
        }
    std::bernoulli_distribution set(0.6);
    for (int round = 0; round < 200; ++round)
    {
        TQROIL blob(14, 12);
        for (int x = 1; x < 13; ++x)
            for (int y = 1; y < 11; ++y)
                blob.Mask[x][y] = set(random) ? 1 : 0;
        const std::vector<TPoint> contour = TracedContourPoints(&blob, 1);
        if (contour.size() >= 3)
        {
            ASSERT_EQ(WalkConvexHull(contour), PlainHullWalk(contour)) << round;
        }
    }
}

TEST(RegionPerimeterFunctions, HullOfATypedRegionIsAPlainRegion)
{
    TQROIU grey(3, 3);
    SetMaskText(grey, {"#..", "##.", "###"});
    const auto hull = CreateConvexHull(&grey);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->ClassName(), L"TQROIL");
    EXPECT_EQ(MaskText(*hull), (TMaskRows{"#..", "##.", "###"}));
}

} // namespace
