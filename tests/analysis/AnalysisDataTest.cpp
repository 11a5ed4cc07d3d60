/*
 * Masks drawn as rows of text, or filled from a seeded random source, go through FillHoles, and
 * the result is compared with expected rows or with ReferenceFilledMask, a slower flood written
 * for these tests. FillHoles works in place, so the reference has to be computed from the same
 * data beforehand. The worker tests set the global AnalysisWorkers and put it back afterwards. The
 * Feret tests skip the mask and append contour points directly, then check the measured widths and
 * the angle tables behind them.
 */
#include "analysis/AnalysisData.h"

#include "analysis/ParallelSteps.h"
#include "tests/analysis/PixelDataTestSupport.h"
#include "tests/imaging/CaseName.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

TEST(AnalysisDataConstruction, CopyOfPixelDataIsDeepAndHasNoTables)
{
    auto source = DataFromRows({"#.", "##"}, 8);
    source->X0 = 4;
    source->Y0 = 5;
    source->MeanValue = 8.0;
    source->Contour.Append(1, 1);
    TAnalysisData copy(source.get());
    EXPECT_EQ(MaskRows(copy), (TRows{"#.", "##"}));
    EXPECT_EQ(copy.Values[0][1], 8);
    EXPECT_EQ(copy.X0, 4);
    EXPECT_EQ(copy.Y0, 5);
    EXPECT_EQ(copy.MeanValue, 8.0);
    EXPECT_EQ(copy.Contour.Count, 1);
    // The angle tables come from InitFeretTables, which nobody has called here, so the copy starts
    // without them.
    EXPECT_EQ(copy.CosineTable(), nullptr);
    EXPECT_EQ(copy.SineTable(), nullptr);
}

// ---- FillHoles -------------------------------------------------------------------------------

struct TFillCase
{
    std::string Name;
    TRows Before;
    TRows After;
};

class AnalysisDataFillHoles : public testing::TestWithParam<TFillCase>
{
};

TEST_P(AnalysisDataFillHoles, FillsWhatTheOutsideCannotReach)
{
    const TFillCase& c = GetParam();
    auto data = DataFromRows<TAnalysisData>(c.Before, 5);
    data->FillHoles();
    EXPECT_EQ(MaskRows(*data), c.After);
    // The filling changes the mask alone: in BorderPixelsAreLost the pixel (0, 0) drops out of the
    // mask, yet its value stays 5.
    EXPECT_EQ(data->Values[0][0], 5);
}

// Border pixels are dropped before the flood, so in BorderPixelsAreLost the ring vanishes and its
// inside is no hole any more. In DiagonalLeakStaysOpen the gap at (2, 2) touches (3, 3) by a
// corner, and (3, 3) opens to the row below: background connects over corners. In
// TwoHolesAndAnIsland the pixel (6, 4) disappears because it lies on the border.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisDataFillHoles,
    testing::Values(TFillCase{"RingIsFilled",
                              {"......", ".####.", ".#..#.", ".#..#.", ".####.", "......"},
                              {"......", ".####.", ".####.", ".####.", ".####.", "......"}},
                    TFillCase{"BorderPixelsAreLost",
                              {"#####", "#...#", "#...#", "#####"},
                              {".....", ".....", ".....", "....."}},
                    TFillCase{"DiagonalLeakStaysOpen",
                              {".......", ".###...", ".#.#...", ".##.#..", ".......", "......."},
                              {".......", ".###...", ".#.#...", ".##.#..", ".......", "......."}},
                    TFillCase{"TwoHolesAndAnIsland",
                              {".......", ".#####.", ".#.#.#.", ".#####.", "......#"},
                              {".......", ".#####.", ".#####.", ".#####.", "......."}},
                    TFillCase{"EmptyStaysEmpty", {"...", "..."}, {"...", "..."}},
                    TFillCase{"SinglePixelPlane", {"#"}, {"."}}),
    TCaseName());

// The plain form of the hole filling: a breadth-first flood of the background from the frame.
TBytePlane ReferenceFilledMask(const TAnalysisData& before)
{
    const int w = before.Width;
    const int h = before.Height;
    TBytePlane mask(w, h);
    // Any nonzero mask value becomes 1 here and the border becomes background, so the flood below
    // can start from the entire frame.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            mask[x][y] = x > 0 && y > 0 && x < w - 1 && y < h - 1 && before.Mask[x][y] != 0;
    TBytePlane outside(w, h);
    std::vector<std::pair<int, int>> queue;
    // The bounds are tested before the planes are indexed, so callers may pass neighbours outside
    // the picture. A pixel is marked when it enters the queue, not when it leaves, which keeps it
    // from being queued twice.
    const auto enter = [&](int x, int y)
    {
        if (x >= 0 && y >= 0 && x < w && y < h && outside[x][y] == 0 && mask[x][y] == 0)
        {
            outside[x][y] = 1;
            queue.emplace_back(x, y);
        }
    };
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                enter(x, y);
    // An index is used instead of an iterator because enter appends to the queue during the loop.
    for (size_t head = 0; head < queue.size(); ++head)
    {
        // The pair is copied, not referenced: appending may move the queue's storage while px and
        // py are still needed.
        const auto [px, py] = queue[head];
        // Eight neighbours are tried, corners included. The pixel itself is tried too, but it is
        // already marked and so is ignored.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                enter(px + dx, py + dy);
    }
    // What the flood did not reach is either object or hole, and both become 1.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            mask[x][y] = outside[x][y] == 0;
    return mask;
}

struct TRandomFillCase
{
    std::string Name;
    int Width = 0;
    int Height = 0;
    double Density = 0.0; // chance of a mask pixel
    // With 7 the reference still gives 1 for a set pixel, so the comparison also demands that
    // FillHoles reduces mask values to 0 and 1.
    uint8_t MaskValue = 1;
};

class AnalysisDataFillHolesRandom : public testing::TestWithParam<TRandomFillCase>
{
};

TEST_P(AnalysisDataFillHolesRandom, MatchesThePlainFlood)
{
    const TRandomFillCase& c = GetParam();
    // The fixed seed repeats the same pictures on each run, so a failing round can be reproduced.
    std::mt19937 random(12345);
    std::bernoulli_distribution isMask(c.Density);
    for (int round = 0; round < 20; ++round)
    {
        TAnalysisData data(c.Width, c.Height);
        for (int x = 0; x < c.Width; ++x)
            for (int y = 0; y < c.Height; ++y)
                data.Mask[x][y] = isMask(random) ? c.MaskValue : 0;
        const TBytePlane expected = ReferenceFilledMask(data);
        data.FillHoles();
        // Differences are counted over the picture so that a failure gives one message per round
        // instead of one per pixel.
        int differences = 0;
        for (int x = 0; x < c.Width; ++x)
            for (int y = 0; y < c.Height; ++y)
                differences += data.Mask[x][y] != expected[x][y];
        ASSERT_EQ(differences, 0) << "round " << round;
    }
}

// OneColumn, OneRow and TwoRows consist of border pixels alone, so their expected result is an
// empty mask.
INSTANTIATE_TEST_SUITE_P(Cases, AnalysisDataFillHolesRandom,
                         testing::Values(TRandomFillCase{"Sparse", 61, 47, 0.3},
                                         TRandomFillCase{"NearPercolation", 64, 64, 0.45},
                                         TRandomFillCase{"HalfFull", 53, 71, 0.5},
                                         TRandomFillCase{"Dense", 40, 90, 0.7},
                                         TRandomFillCase{"NearlyFull", 33, 33, 0.92},
                                         TRandomFillCase{"OneColumn", 1, 40, 0.5},
                                         TRandomFillCase{"OneRow", 40, 1, 0.5},
                                         TRandomFillCase{"TwoRows", 50, 2, 0.5},
                                         TRandomFillCase{"OtherMaskValue", 45, 45, 0.6, 7}),
                         TCaseName());

// A picture large enough to be cut into column bands: every worker count fills the same holes.
class AnalysisDataFillHolesWorkers : public testing::TestWithParam<int>
{
protected:
    // The worker count is global; without the reset the last case's count would carry over into
    // later tests.
    void TearDown() override { AnalysisWorkers = 0; }
};

TEST_P(AnalysisDataFillHolesWorkers, FillsAsThePlainFloodOnAnyNumberOfWorkers)
{
    AnalysisWorkers = GetParam();
    const int width = 1100;
    const int height = 1000;
    // Guards the premise of the test: if the band size grew beyond a third of these 1,100,000
    // pixels, the picture might no longer be divided enough to exercise several workers.
    ASSERT_GT(int64_t{width} * height, 3 * ColumnBandPixels);
    std::mt19937 random(4242);
    std::bernoulli_distribution isMask(0.55);
    TAnalysisData data(width, height);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            data.Mask[x][y] = isMask(random) ? 1 : 0;
    const TBytePlane expected = ReferenceFilledMask(data);
    data.FillHoles();
    int differences = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            differences += data.Mask[x][y] != expected[x][y];
    EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(Workers, AnalysisDataFillHolesWorkers, testing::Values(1, 2, 3, 8));

// A background corridor winds from the middle back and forth to the frame: nothing is a hole.
TEST(AnalysisDataFillHolesShapes, WindingCorridorStaysOutside)
{
    // The way out runs from (4, 4) down to row 6, right to column 7, up to row 2, left to column
    // 2, down to row 8 and right to the frame at (9, 8).
    TRows rows = {"..........", ".########.", ".#......#.", ".#.####.#.", ".#.#..#.#.",
                  ".#.#.##.#.", ".#.#....#.", ".#.######.", ".#........", ".#########"};
    auto data = DataFromRows<TAnalysisData>(rows);
    data->FillHoles();
    // The bottom row lies on the border and is lost, which is the one change expected.
    rows.back() = "..........";
    EXPECT_EQ(MaskRows(*data), rows);
}

// ---- Feret diameters -------------------------------------------------------------------------

std::unique_ptr<TAnalysisData> WithContour(const std::vector<std::pair<int, int>>& points)
{
    // The mask stays empty, since the measurement is meant to depend on the contour points alone.
    auto data = std::make_unique<TAnalysisData>(12, 12);
    for (const auto& [x, y] : points)
        data->Contour.Append(x, y);
    return data;
}

// Points come column by column, not in walking order round the edge; the widths depend on where
// the points lie, not on their sequence.
std::vector<std::pair<int, int>> RectangleOutline(int width, int height)
{
    std::vector<std::pair<int, int>> points;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                points.emplace_back(x, y);
    return points;
}

// A width is the extent of the pixel centres along a direction plus 1 for the pixel itself: two
// neighbours give 1 + 1 = 2 along their line and 0 + 1 = 1 across it, so Ratio, Min divided by
// Max, is 0.5.
struct TFeretCase
{
    std::string Name;
    std::vector<std::pair<int, int>> Points;
    double Min;
    double Max;
    double Ratio;
};

class AnalysisDataFeret : public testing::TestWithParam<TFeretCase>
{
};

TEST_P(AnalysisDataFeret, GivesTheCaliperWidthsOverHalfATurn)
{
    const TFeretCase& c = GetParam();
    auto data = WithContour(c.Points);
    double min = 0, max = 0, ratio = 0;
    // The call returns true for the empty contour as well; there the three results of -1 are the
    // sign that nothing was measured.
    EXPECT_TRUE(data->CalcFeretDiameters(90, min, max, ratio));
    EXPECT_NEAR(min, c.Min, 1e-4);
    EXPECT_NEAR(max, c.Max, 1e-4);
    EXPECT_NEAR(ratio, c.Ratio, 1e-5);
    EXPECT_EQ(data->CosineTable(), nullptr); // tables are released again
}

// The exact diagonal of the 10 x 3 outline is 1 + sqrt(81 + 4) = 10.2195, at about 12.53 degrees.
// The expected 10.2192 is slightly less because the sampled angles miss that direction. The
// square's diagonal at 45 degrees is hit exactly.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisDataFeret,
    testing::Values(TFeretCase{"SinglePixel", {{4, 4}}, 1.0, 1.0, 1.0},
                    TFeretCase{"TwoPixelsSideBySide", {{0, 0}, {1, 0}}, 1.0, 2.0, 0.5},
                    TFeretCase{"Rectangle10x3", RectangleOutline(10, 3), 3.0, 10.2192, 0.29356},
                    TFeretCase{"Square", RectangleOutline(5, 5), 5.0, 1.0 + 4.0 * std::sqrt(2.0),
                               5.0 / (1.0 + 4.0 * std::sqrt(2.0))},
                    TFeretCase{"EmptyContourIsMinusOne", {}, -1.0, -1.0, -1.0}),
    TCaseName());

TEST(AnalysisDataFeretTables, InitKeepsTablesOfAQuarterTurn)
{
    TAnalysisData data(1, 1);
    EXPECT_TRUE(data.InitFeretTables(4));
    ASSERT_NE(data.CosineTable(), nullptr);
    EXPECT_DOUBLE_EQ(data.CosineTable()[0], 1.0);
    EXPECT_DOUBLE_EQ(data.SineTable()[0], 0.0);
    // Four entries divide 90 degrees into steps of 22.5, so entry 2 stands for 45 degrees and
    // entry 3 for 67.5.
    EXPECT_DOUBLE_EQ(data.CosineTable()[2], std::cos(3.14159265358979323846 / 4));
    EXPECT_DOUBLE_EQ(data.SineTable()[3], std::sin(3 * 3.14159265358979323846 / 8));
}

// There are points but no direction to measure them in, so the results are the same -1 as for an
// empty contour.
TEST(AnalysisDataFeretTables, NoAnglesMeasureNothing)
{
    auto data = WithContour({{0, 0}, {3, 0}});
    double min = 0, max = 0, ratio = 0;
    EXPECT_TRUE(data->CalcFeretDiameters(0, min, max, ratio));
    EXPECT_EQ(min, -1.0);
    EXPECT_EQ(max, -1.0);
    EXPECT_EQ(ratio, -1.0);
}

} // namespace
