/*
 * Checks the convex hull of integer points and the hull filled into a region's mask. Point hulls
 * are compared as exact sequences, so the start point and the direction count as well as the
 * corners.
 */
#include "imaging/QHull.h"

#include "MaskText.h"
#include "imaging/QROIL.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using TPoly = std::vector<THullPoint>;

TEST(ConvexHull, SquareKeepsCornersOnlyAndCloses)
{
    // The hull starts at the smallest x, then the smallest y, and repeats that point at the end.
    const TPoly hull = ConvexHull({{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {1, 0}}).Hull();
    EXPECT_EQ(hull, (TPoly{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}));
}

TEST(ConvexHull, FewPoints)
{
    EXPECT_TRUE(ConvexHull({}).Hull().empty());
    // A single point is not repeated, while two points give a closed path of three entries.
    EXPECT_EQ(ConvexHull({{3, 4}}).Hull(), (TPoly{{3, 4}}));
    EXPECT_EQ(ConvexHull({{5, 1}, {2, 7}}).Hull(), (TPoly{{2, 7}, {5, 1}, {2, 7}}));
    // Duplicates of the end points and collinear points drop out.
    EXPECT_EQ(ConvexHull({{0, 0}, {1, 1}, {0, 0}, {2, 2}, {2, 2}}).Hull(),
              (TPoly{{0, 0}, {2, 2}, {0, 0}}));
}

TEST(ConvexHull, FarApartCoordinatesDoNotOverflow)
{
    // Differences reach INT_MAX - 1, so their products come near 2^62 and need 64-bit arithmetic.
    const int big = INT_MAX / 2;
    const TPoly hull =
        ConvexHull({{-big, -big}, {big, -big}, {0, 0}, {big, big}, {-big, big}}).Hull();
    EXPECT_EQ(hull, (TPoly{{-big, -big}, {big, -big}, {big, big}, {-big, big}, {-big, -big}}));
}

TEST(ConvexHullRegion, LShapeFillsTheTriangleBetweenTheArms)
{
    auto region = MaskFromText({".....", ".#...", ".#...", ".#...", ".####", "....."});
    region->X0 = 3;
    region->Y0 = 4;
    std::unique_ptr<TQROIL> hull(region->ConvexHullRegion());
    // Pixels on the slanted edge from (1, 1) to (4, 4) belong to the hull.
    EXPECT_EQ(MaskText(*hull), (TMaskRows{".....", ".#...", ".##..", ".###.", ".####", "....."}));
    EXPECT_EQ(hull->X0, 3);
    EXPECT_EQ(hull->Y0, 4);
    EXPECT_EQ(MaskText(*region)[2], ".#...") << "source unchanged";
}

TEST(ConvexHullRegion, FullMaskHasNoBorderPixelAndStaysACopy)
{
    auto region = MaskFromText({"###", "###"});
    std::unique_ptr<TQROIL> hull(region->ConvexHullRegion());
    EXPECT_EQ(MaskText(*hull), MaskText(*region));
    TQROIL empty(3, 2);
    std::unique_ptr<TQROIL> none(empty.ConvexHullRegion());
    EXPECT_EQ(MaskText(*none), MaskText(empty));
}
} // namespace
