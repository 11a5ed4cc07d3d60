/*
 * Checks the smallest circle round the set pixels of a mask region against known shapes and
 * against a brute-force search. SetPixels turns a mask into points in picture coordinates,
 * BruteForceRadius finds the best radius from those points alone, and FarthestFrom measures how
 * far a given centre must reach. The search shares no code with the calculation under test, so
 * agreement over random masks means something. The fixed shapes also pin the centre, the region's
 * offset and the rule that the mask is not changed.
 */
#include "analysis/CircumCircle.h"

#include "imaging/QROIL.h"
#include "tests/imaging/CaseName.h"
#include "tests/imaging/MaskText.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// A pixel counts as a point at its integer coordinates, without extent: a row of five pixels has
// radius 2, not 2.5.
struct TPixel
{
    double x = 0.0;
    double y = 0.0;
};

// Mask indexes are local to the region, so X0 and Y0 are added to get the picture coordinates in
// which the circle is given.
std::vector<TPixel> SetPixels(const TQROIL& region)
{
    std::vector<TPixel> pixels;
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
            if (region.Mask[x][y] != 0)
                pixels.push_back(
                    {static_cast<double>(region.X0 + x), static_cast<double>(region.Y0 + y)});
    return pixels;
}

double FarthestFrom(const std::vector<TPixel>& pixels, double cx, double cy)
{
    double farthest = 0.0;
    for (const TPixel& p : pixels)
        farthest = std::max(farthest, std::hypot(p.x - cx, p.y - cy));
    return farthest;
}

// Brute force: the smallest circle is fixed by two points on a diameter or by three points;
// try every such circle that holds all pixels.
double BruteForceRadius(const std::vector<TPixel>& p)
{
    // A single point has no pair to try, so the loops below would leave best at its huge start
    // value.
    if (p.size() == 1)
        return 0.0;
    double best = 1e300;
    // A candidate centre is not tested for holding all pixels. Its radius is stretched to the
    // farthest pixel instead, so each candidate encloses everything, a poor centre merely gives a
    // larger radius, and the minimum is the answer.
    const auto consider = [&](double cx, double cy)
    { best = std::min(best, FarthestFrom(p, cx, cy)); };
    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = i + 1; j < p.size(); ++j)
        {
            consider((p[i].x + p[j].x) / 2, (p[i].y + p[j].y) / 2);
            for (size_t k = j + 1; k < p.size(); ++k)
            {
                const double bx = p[j].x - p[i].x, by = p[j].y - p[i].y;
                const double cx = p[k].x - p[i].x, cy = p[k].y - p[i].y;
                const double d = 2 * (bx * cy - by * cx);
                // Zero means the three points lie on one line and have no common circle; the pairs
                // cover that case. The exact comparison works because whole pixel coordinates of
                // this size are computed without rounding.
                if (d == 0)
                    continue;
                const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
                // The circumcentre is worked out relative to point i and then moved back. For (0,
                // 0), (4, 0), (0, 2): d = 16, b2 = 16, c2 = 4, which gives (32 / 16, 16 / 16) =
                // (2, 1), the middle of the hypotenuse.
                consider(p[i].x + (cy * b2 - by * c2) / d, p[i].y + (bx * c2 - cx * b2) / d);
            }
        }
    return best;
}

struct TCircleCase
{
    std::string Name;
    TMaskRows Rows;
    int X0 = 0;
    int Y0 = 0;
    double CentreX = 0.0;
    double CentreY = 0.0;
    double Radius = 0.0;
};

class CircumCircleShapes : public testing::TestWithParam<TCircleCase>
{
};

TEST_P(CircumCircleShapes, CentreAndRadiusInPictureCoordinates)
{
    const TCircleCase& c = GetParam();
    auto region = MaskFromText(c.Rows);
    region->X0 = c.X0;
    region->Y0 = c.Y0;
    // No case expects -7, so an output that Calculate failed to write would show up.
    double cx = -7, cy = -7, radius = -7;
    ASSERT_TRUE(TCalcGeneralCircumCircle().Calculate(region.get(), cx, cy, radius));
    EXPECT_NEAR(cx, c.CentreX, 1e-9);
    EXPECT_NEAR(cy, c.CentreY, 1e-9);
    EXPECT_NEAR(radius, c.Radius, 1e-9);
    EXPECT_EQ(MaskText(*region), c.Rows); // the region is left as it was
}

// In the ring the pixels farthest from (2, 2) are those like (1, 0), at sqrt(1 + 4); its box
// corners are not set and do not count.
INSTANTIATE_TEST_SUITE_P(
    Masks, CircumCircleShapes,
    testing::Values(
        TCircleCase{"SinglePixel", {"...", ".#.", "..."}, 0, 0, 1, 1, 0},
        TCircleCase{"SinglePixelWithOffset", {"#"}, 40, 7, 40, 7, 0},
        TCircleCase{"HorizontalLine", {"#####"}, 10, 20, 12, 20, 2},
        TCircleCase{"VerticalLine", {"#", "#", "#", "#"}, 0, 0, 0, 1.5, 1.5},
        TCircleCase{"DiagonalPair", {"#..", "...", "..#"}, 0, 0, 1, 1, std::sqrt(2.0)},
        // An obtuse triangle's circle has its longest side as diameter.
        TCircleCase{"ObtuseTriangle", {"#...#", "..#.."}, 0, 0, 2, 0, 2},
        // A right triangle's circle is centred on the middle of its hypotenuse.
        TCircleCase{"RightTriangle",
                    {"#...", "##..", "###.", "####"},
                    5,
                    5,
                    6.5,
                    6.5,
                    std::hypot(1.5, 1.5)},
        TCircleCase{"SquareBlock",
                    {".....", ".###.", ".###.", ".###.", "....."},
                    0,
                    0,
                    2,
                    2,
                    std::sqrt(2.0)},
        TCircleCase{
            "Ring", {".###.", "#...#", "#...#", "#...#", ".###."}, 0, 0, 2, 2, std::sqrt(5.0)}),
    TCaseName());

TEST(CircumCircle, EmptyOrMissingRegionGivesNoCircle)
{
    // Values other than the expected ones show that a failed calculation still writes its outputs:
    // radius -1 and centre (0, 0).
    double cx = 3, cy = 3, radius = 3;
    TQROIL empty(4, 4);
    EXPECT_FALSE(TCalcGeneralCircumCircle().Calculate(&empty, cx, cy, radius));
    EXPECT_EQ(radius, -1.0);
    EXPECT_EQ(cx, 0.0);
    EXPECT_EQ(cy, 0.0);
    EXPECT_FALSE(TCalcGeneralCircumCircle().Calculate(nullptr, cx, cy, radius));
    TQROIL unsized;
    EXPECT_FALSE(TCalcGeneralCircumCircle().Calculate(&unsized, cx, cy, radius));
}

// Random scattered masks: the circle holds every set pixel and is as small as the brute force.
TEST(CircumCircle, RandomMasksMatchBruteForce)
{
    // The fixed seed gives the same masks on each run, so the round number in a failure message is
    // enough to find the mask again.
    std::mt19937 random(4711);
    for (int round = 0; round < 200; ++round)
    {
        const int width = 1 + static_cast<int>(random() % 12);
        const int height = 1 + static_cast<int>(random() % 12);
        TQROIL region(width, height);
        region.X0 = static_cast<int>(random() % 1000);
        region.Y0 = static_cast<int>(random() % 1000);
        // Between 2 and 11 percent of the pixels are set. Keeping the masks sparse matters because
        // the brute force measures all points for each triple, so its cost grows with the fourth
        // power of their number.
        const unsigned density = 2 + random() % 10;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                region.Mask[x][y] = random() % 100 < density ? 1 : 0;
        // One pixel is set for certain; an empty mask would make Calculate return false and stop
        // the test.
        region.Mask[random() % width][random() % height] = 1;

        const std::vector<TPixel> pixels = SetPixels(region);
        double cx = 0, cy = 0, radius = 0;
        ASSERT_TRUE(TCalcGeneralCircumCircle().Calculate(&region, cx, cy, radius));
        // There is no tolerance here: a radius that falls short of the farthest pixel by a
        // rounding step already fails.
        EXPECT_GE(radius, FarthestFrom(pixels, cx, cy)) << "round " << round;
        EXPECT_NEAR(radius, BruteForceRadius(pixels), 1e-9) << "round " << round;
    }
}

TEST(CircumCircle, FilledDiscHasItsOwnRadius)
{
    const int r = 60;
    TQROIL disc(2 * r + 1, 2 * r + 1);
    // The four outermost pixels, such as (0, 60) and (120, 60), lie exactly 60 from the centre, so
    // they fix the circle at r.
    for (int x = 0; x <= 2 * r; ++x)
        for (int y = 0; y <= 2 * r; ++y)
            disc.Mask[x][y] = (x - r) * (x - r) + (y - r) * (y - r) <= r * r ? 1 : 0;
    double cx = 0, cy = 0, radius = 0;
    ASSERT_TRUE(TCalcGeneralCircumCircle().Calculate(&disc, cx, cy, radius));
    EXPECT_NEAR(cx, r, 1e-9);
    EXPECT_NEAR(cy, r, 1e-9);
    EXPECT_NEAR(radius, r, 1e-9);
}
} // namespace
