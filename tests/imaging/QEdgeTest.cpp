/*
 * Checks contours as ordered point lists: tracing them from masks, collecting boundary pixels,
 * closing gaps, simplifying, and turning them back into filled regions. Masks are drawn as text,
 * an edge is built from them or point by point, and the result is reduced to plain coordinate
 * pairs for comparison. Because the order of the points is part of the result, whole lists are
 * compared where the order matters. The last test covers lists of edges and how their colour is
 * copied.
 */
#include "imaging/QEdge.h"

#include "CaseName.h"
#include "MaskCase.h"
#include "MaskText.h"
#include "imaging/QListROIL.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using TPoints = std::vector<std::pair<int, int>>;

// Keeps the order of the edge and drops the region origin that each point also carries, so a
// comparison covers x and y alone.
TPoints PointsOf(const TQEdge& edge)
{
    TPoints points;
    for (const TQPoint* p : edge.Items)
        points.emplace_back(p->x, p->y);
    return points;
}

using TTraceCase = TMaskCase<TPoints>;

class QEdgeTrace : public testing::TestWithParam<TTraceCase>
{
};

TEST_P(QEdgeTrace, FollowsTheFirstObject)
{
    auto region = MaskFromText(GetParam().Rows);
    TQEdge edge;
    // Tracing has to discard this earlier point. In the Empty case that leaves no points, and the
    // trace still returns true.
    edge.AddPoint(9, 9, 0, 0); // replaced
    EXPECT_TRUE(edge.TraceContour(region.get(), GetParam().Connectivity));
    EXPECT_EQ(PointsOf(edge), GetParam().Expected);
}

// Starts at the top left, goes down the left side, along the bottom, up the right side and back
// along the top. The centre (1, 1) is missing because it does not touch the outside.
const TPoints Frame3x3 = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}};

// A line one pixel thick is walked out and back: five points out and the three inner ones again
// make eight. In OnlyFirstObjectInRowOrder a search by columns would meet (0, 1) first; searching
// by rows finds (2, 0).
INSTANTIATE_TEST_SUITE_P(
    Cases, QEdgeTrace,
    testing::Values(TTraceCase{"Empty", {"..", ".."}, 1, {}},
                    TTraceCase{"OnePixel", {"...", ".#."}, 1, {{1, 1}}},
                    TTraceCase{"PairLeftFirst", {".##"}, 1, {{1, 0}, {2, 0}}},
                    TTraceCase{"Block2x2Eight", {"##", "##"}, 1, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
                    TTraceCase{"Block3x3Eight", {"###", "###", "###"}, 1, Frame3x3},
                    TTraceCase{"Block3x3Four", {"###", "###", "###"}, 0, Frame3x3},
                    // Connectivity other than 0 and 1 traces with 4 neighbours.
                    TTraceCase{"Block3x3Two", {"###", "###", "###"}, 2, Frame3x3},
                    TTraceCase{"LineOutAndBack",
                               {"#####"},
                               1,
                               {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}}},
                    TTraceCase{"OnlyFirstObjectInRowOrder", {"..#", "#..", "#.."}, 1, {{2, 0}}},
                    // The step onto a byte of 2 is allowed first, but the walk only follows bytes
                    // of 1 and ends when none is left.
                    TTraceCase{"StopsWithoutNextOne", {"#2"}, 1, {{0, 0}, {1, 0}}}),
    TCaseName());

TEST(QEdgeTrace, PointsCarryTheRegionOrigin)
{
    auto region = MaskFromText({"##"});
    // The origin is set before tracing, since the points take it from the region at that time.
    region->X0 = 4;
    region->Y0 = -3;
    TQEdge edge;
    edge.TraceContour(region.get(), 1);
    ASSERT_EQ(edge.Count(), 2);
    EXPECT_EQ(edge.Item(1)->X0, 4);
    EXPECT_EQ(edge.Item(1)->Y0, -3);
}

TEST(QEdgeBoundary, FrameOfBlockInColumnOrderWithoutCentre)
{
    auto region = MaskFromText({"###", "###", "###"});
    TQEdge edge;
    EXPECT_TRUE(edge.FromBoundaryPixels(region.get()));
    // The order is by x and then y, unlike a traced contour, which follows the outline.
    EXPECT_EQ(PointsOf(edge),
              (TPoints{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
}

TEST(QEdgeBoundary, InnerPixelNextToUnsetOrTwoIsBoundary)
{
    auto region = MaskFromText({"####", "##.#", "####", "####"});
    // Mask is indexed by x and then y, so this is the pixel in the second column of the third row.
    // It lies diagonally across from the unset pixel (2, 1).
    region->Mask[1][2] = 2;
    TQEdge edge;
    edge.FromBoundaryPixels(region.get());
    const TPoints points = PointsOf(edge);
    EXPECT_EQ(std::count(points.begin(), points.end(), std::make_pair(1, 1)), 1);
    EXPECT_EQ(std::count(points.begin(), points.end(), std::make_pair(2, 2)), 1);
    EXPECT_EQ(std::count(points.begin(), points.end(), std::make_pair(1, 2)), 0);
    // The frame of the 4 x 4 block gives 12 points. Of the four inner pixels one is unset and one
    // holds 2; the other two touch both of these and count as boundary, which makes 14.
    EXPECT_EQ(points.size(), 14u);
}

TEST(QEdge, NextDirection)
{
    // Directions wrap after 7 with eight neighbours and after 3 with four. A connectivity other
    // than 0 or 1 gives -1.
    EXPECT_EQ(TQEdge::NextDirection(7, 1), 0);
    EXPECT_EQ(TQEdge::NextDirection(2, 1), 3);
    EXPECT_EQ(TQEdge::NextDirection(3, 0), 0);
    EXPECT_EQ(TQEdge::NextDirection(1, 0), 2);
    EXPECT_EQ(TQEdge::NextDirection(2, 5), -1);
}

TEST(QEdgeCloseGaps, FillsBothGapsAndSearchesFromIndexOne)
{
    TQEdge edge;
    edge.AddPoint(0, 0, 0, 0);
    edge.AddPoint(4, 0, 0, 0);
    EXPECT_TRUE(edge.CloseGaps());
    // The outline is treated as a ring: the three points placed before (0, 0) lead from the last
    // point (4, 0) back to the first.
    EXPECT_EQ(PointsOf(edge), (TPoints{{3, 0}, {2, 0}, {1, 0}, {0, 0}, {3, 0}, {4, 0}}));
}

TEST(QEdgeCloseGaps, NeighboursNeedNoFilling)
{
    TQEdge edge;
    // Each step, including the one from (1, 0) back to (0, 0), moves by at most one in x and in y.
    // Diagonal neighbours therefore count as touching.
    for (auto [x, y] : TPoints{{0, 0}, {1, 1}, {2, 1}, {1, 0}})
        edge.AddPoint(x, y, 0, 0);
    edge.CloseGaps();
    EXPECT_EQ(PointsOf(edge), (TPoints{{0, 0}, {1, 1}, {2, 1}, {1, 0}}));
}

TEST(QEdgeToRegion, TracedRingGivesFilledRingAtSmallestPoint)
{
    auto region = MaskFromText({"......", "..###.", "..#.#.", "..###.", "......"});
    TQEdge edge;
    edge.TraceContour(region.get(), 1);
    // ToRegion returns a raw pointer that the caller has to free, or null for an edge without
    // points.
    std::unique_ptr<TQROIL> filled(edge.ToRegion());
    ASSERT_NE(filled, nullptr);
    // The hole of the drawn ring is filled, since an edge keeps only the outer outline. The region
    // is cut to the 3 x 3 box of the points, and its origin (2, 1) is their smallest x and y.
    EXPECT_EQ(MaskText(*filled), (TMaskRows{"###", "###", "###"}));
    EXPECT_EQ(filled->X0, 2);
    EXPECT_EQ(filled->Y0, 1);
    TQEdge empty;
    EXPECT_EQ(empty.ToRegion(), nullptr);
}

TEST(QEdgeToRegion, MergeIntoRegionReportsWhetherItMerged)
{
    TQEdge edge;
    for (auto [x, y] : TPoints{{1, 0}, {0, 1}, {1, 2}, {2, 1}})
        edge.AddPoint(x, y, 0, 0);
    TQROIL target(4, 4);
    EXPECT_TRUE(edge.MergeIntoRegion(&target));
    // The diagonal outline counts as closed: its centre is filled.
    EXPECT_EQ(MaskText(target), (TMaskRows{".#..", "###.", ".#..", "...."}));
    TQEdge empty;
    EXPECT_FALSE(empty.MergeIntoRegion(&target));
}

// The points to add in order, the tolerance passed on, and the points that must remain.
struct TSimplifyCase
{
    const char* Name;
    TPoints Points;
    double Tolerance;
    TPoints Expected;
};

class QEdgeSimplify : public testing::TestWithParam<TSimplifyCase>
{
};

TEST_P(QEdgeSimplify, KeepsTheCorners)
{
    TQEdge edge;
    for (auto [x, y] : GetParam().Points)
        edge.AddPoint(x, y, 0, 0);
    edge.Simplify(GetParam().Tolerance);
    EXPECT_EQ(PointsOf(edge), GetParam().Expected);
}

// OpenSquare goes from ten points to its four corners. The first and last points remain in each
// row, even in a straight run where nothing turns.
INSTANTIATE_TEST_SUITE_P(
    Cases, QEdgeSimplify,
    testing::Values(
        TSimplifyCase{"TwoPointsUntouched", {{0, 0}, {5, 5}}, 0.5, {{0, 0}, {5, 5}}},
        TSimplifyCase{
            "RunThenTurn", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}}, 0.5, {{0, 0}, {3, 0}, {3, 1}}},
        TSimplifyCase{
            "OpenSquare",
            {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3}},
            0.5,
            {{0, 0}, {3, 0}, {3, 3}, {0, 3}}},
        TSimplifyCase{
            "StraightRunKeepsEnds", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 0.5, {{0, 0}, {3, 0}}}),
    TCaseName());

TEST(QListEdge, ColourFollowsCopiesButNotKeepDisplayAssign)
{
    TQListROIL regions;
    // release() gives up ownership, so the list is the only holder of each region afterwards.
    regions.Add(MaskFromText({"##", "##"}).release());
    regions.Add(MaskFromText({"#"}).release());
    TQListEdge edges;
    EXPECT_TRUE(edges.FromRegions(&regions));
    ASSERT_EQ(edges.Count(), 2);
    EXPECT_EQ(edges.Item(0)->Count(), 4);
    EXPECT_EQ(edges.Item(1)->Count(), 1);
    edges.SetColour(0x00FF00);
    // Setting the colour on the list also reaches the edges in it.
    EXPECT_EQ(edges.Item(1)->Colour, static_cast<TColor>(0x00FF00));

    TQListEdge copy(&edges);
    EXPECT_EQ(copy.Colour, 0x00FF00);
    EXPECT_EQ(copy.Count(), 2);
    TQListEdge kept;
    kept.Colour = 7;
    // With true the edges are copied but the list's own colour stays, so 7 survives while the
    // count becomes 2.
    kept.Assign(&edges, true);
    EXPECT_EQ(kept.Colour, 7);
    EXPECT_EQ(kept.Count(), 2);
}
} // namespace
