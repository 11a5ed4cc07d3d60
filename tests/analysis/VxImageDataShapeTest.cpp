// Skeleton and shape operations of the pixel data: thinning, skeleton nodes, mask smoothing,
// contour wrapping and the chessboard distance map.

#include "analysis/VxImageData.h"
#include "tests/analysis/PixelDataTestSupport.h"
#include "tests/analysis/PointListTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace
{

// A filled axis-parallel rectangle of mask 1 in an empty plane.
std::unique_ptr<TVxImageData> Block(int width, int height, int x0, int y0, int x1, int y1)
{
    auto data = std::make_unique<TVxImageData>(width, height);
    // Both corners belong to the rectangle, so x from 2 to 9 is 8 pixels wide. Nothing is clipped,
    // so the corners must lie inside the plane.
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            data->Mask[x][y] = 1;
    return data;
}

using TVxImageDataShapeTest = TRecordedMessagesTest;

// ---- Thin -------------------------------------------------------------------------------------

TEST_F(TVxImageDataShapeTest, ThinOfABarIsItsMiddleRowAndTheMaskKeepsTheBar)
{
    // A bar of 8 x 3 pixels. With the tables of PlainThinning the first pass takes the bottom row
    // and the right column, the second the top row and the left column, which leaves row 3 from x
    // = 3 to 8.
    auto data = Block(12, 7, 2, 2, 9, 4);
    // The bar does not touch the frame, so clearing the frame cannot alter this mask, and Thin has
    // to do its deletions somewhere else.
    const TRows before = MaskRows(*data);
    data->Thin();
    EXPECT_EQ(Points(data->Skeleton), (TPointList{{3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}}));
    EXPECT_EQ(MaskRows(*data), before);
}

TEST_F(TVxImageDataShapeTest, ThinOfASquareIsItsCentre)
{
    // A 5 x 5 square around (4, 4) loses one ring after the other until a single pixel is left,
    // which has no neighbours and is never deleted.
    auto data = Block(9, 9, 2, 2, 6, 6);
    data->Thin();
    EXPECT_EQ(Points(data->Skeleton), (TPointList{{4, 4}}));
}

TEST_F(TVxImageDataShapeTest, ThinClearsTheFrameForGoodAndKeepsTheOtherLists)
{
    auto data = DataFromRows({"#####", "#####", "#####", "#####"});
    SetPoints(data->Contour, {{0, 0}, {4, 3}});
    // A leftover point outside the 5 x 4 plane; it must be gone afterwards, which shows that the
    // skeleton is replaced and not extended.
    SetPoints(data->Skeleton, {{9, 9}});
    data->Thin();
    EXPECT_EQ(MaskRows(*data), (TRows{".....", ".###.", ".###.", "....."}));
    EXPECT_EQ(Points(data->Contour), (TPointList{{0, 0}, {4, 3}}));
    // Without this check the loop below would pass on an empty skeleton.
    ASSERT_GT(data->Skeleton.Count, 0);
    for (const auto& [x, y] : Points(data->Skeleton))
        EXPECT_TRUE(x >= 1 && x <= 3 && y >= 1 && y <= 2) << x << "," << y;
}

TEST_F(TVxImageDataShapeTest, ThinOfAThinPlaneClearsTheMaskAndLeavesNoSkeleton)
{
    // With only two rows every pixel belongs to the frame, so clearing the frame leaves nothing to
    // thin.
    auto data = DataFromRows({"######", "######"});
    SetPoints(data->Skeleton, {{1, 1}});
    data->Thin();
    EXPECT_EQ(MaskRows(*data), (TRows{"......", "......"}));
    EXPECT_EQ(data->Skeleton.Count, 0);
}

TEST_F(TVxImageDataShapeTest, ThinKeepsALineThatIsAlreadyThin)
{
    // A diagonal and a vertical one-pixel line: no code of either pass removes them.
    auto data = DataFromRows({".......", ".#...#.", "..#..#.", "...#.#.", ".......", "......."});
    // The inner diagonal pixel has the neighbour code 8 + 128 = 136, the inner vertical one 1 + 16
    // = 17, and the ends have a single bit. None of these codes stands in either table.
    data->Thin();
    EXPECT_EQ(Points(data->Skeleton), (TPointList{{1, 1}, {2, 2}, {3, 3}, {5, 1}, {5, 2}, {5, 3}}));
}

// The skeleton by whole-plane passes, each deciding on a copy of the mask taken before it.
TPointList PlainThinning(TVxImageData data)
{
    // The neighbour codes at which a pixel is deleted, one table for each of two alternating
    // passes. A pixel inside the bottom edge of a block has code 199 and goes in the first pass;
    // one inside the top edge has code 124 and goes in the second.
    static const std::vector<std::vector<int>> tables{
        {3,   6,   7,   12,  14,  15,  24,  48,  56,  96,  112, 120, 129, 131, 135,
         143, 192, 193, 195, 199, 207, 224, 225, 227, 231, 240, 241, 243, 248, 249},
        {3,  6,   7,   12,  14,  15,  24,  28,  30,  31,  48,  56,  60,  62,  63,
         96, 112, 120, 124, 126, 129, 131, 135, 143, 159, 192, 224, 240, 248, 252}};
    const int w = data.Width;
    const int h = data.Height;
    // Clearing the frame first means that every pixel looked at below has eight neighbours inside
    // the plane, so the code needs no bounds checks.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                data.Mask[x][y] = 0;
    int deleted = 1;
    // Ends when both passes in a row delete nothing. Pixels are only ever removed, so the loop
    // must come to an end.
    while (deleted > 0)
    {
        deleted = 0;
        for (const auto& table : tables)
        {
            // Each pass decides on the mask as it stood before the pass. Deciding on the mask
            // being changed would make the result depend on the scan order and could eat a line
            // away from one side.
            const TVxImageData before(data);
            const auto set = [&](int x, int y) { return before.Mask[x][y] != 0; };
            for (int x = 1; x <= w - 2; ++x)
                for (int y = 1; y <= h - 2; ++y)
                {
                    if (!set(x, y))
                        continue;
                    // One bit for each neighbour, clockwise from the pixel above with 1 to the
                    // pixel at the upper left with 128. A pixel with neighbours only to its left
                    // and right has 4 + 64 = 68.
                    const int code = set(x, y - 1) * 1 + set(x + 1, y - 1) * 2 + set(x + 1, y) * 4 +
                                     set(x + 1, y + 1) * 8 + set(x, y + 1) * 16 +
                                     set(x - 1, y + 1) * 32 + set(x - 1, y) * 64 +
                                     set(x - 1, y - 1) * 128;
                    if (std::find(table.begin(), table.end(), code) != table.end())
                    {
                        data.Mask[x][y] = 0;
                        ++deleted;
                    }
                }
        }
    }
    TPointList skeleton;
    // Collected column by column, because the test compares the lists in order and not as sets.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (data.Mask[x][y] == 1)
                skeleton.emplace_back(x, y);
    return skeleton;
}

TEST_F(TVxImageDataShapeTest, ThinEqualsWholePlanePassesOnRandomBlobs)
{
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round)
    {
        // At least 3, so the plane always has a pixel inside the frame.
        const int width = 3 + static_cast<int>(random() % 30);
        const int height = 3 + static_cast<int>(random() % 30);
        TVxImageData data(width, height);
        // Overlapping filled rectangles with a few holes punched in.
        for (int k = 0; k < 4; ++k)
        {
            const int x0 = static_cast<int>(random() % static_cast<unsigned>(width));
            const int y0 = static_cast<int>(random() % static_cast<unsigned>(height));
            // Sides are 1 to 15 pixels long and cut off at the plane edge, so some rectangles
            // touch the frame that thinning clears.
            const int x1 = std::min(width - 1, x0 + static_cast<int>(random() % 15));
            const int y1 = std::min(height - 1, y0 + static_cast<int>(random() % 15));
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    data.Mask[x][y] = 1;
        }
        // A hole may fall on an empty pixel or on an earlier hole, so 6 is an upper limit.
        for (int k = 0; k < 6; ++k)
            data.Mask[random() % static_cast<unsigned>(width)]
                     [random() % static_cast<unsigned>(height)] = 0;
        // The reference works on its own copy and destroys that mask, so data still has the full
        // picture when Thin runs on it.
        const TPointList expected = PlainThinning(TVxImageData(data));
        data.Thin();
        EXPECT_EQ(Points(data.Skeleton), expected) << "round " << round;
    }
}

// ---- FindSkeletonNodes ------------------------------------------------------------------------

TEST_F(TVxImageDataShapeTest, SkeletonNodesOfALineAreItsEnds)
{
    auto data = Block(12, 7, 2, 2, 9, 4);
    // Must come first: FindSkeletonNodes works on the skeleton list that Thin fills.
    data->Thin();
    data->FindSkeletonNodes();
    EXPECT_EQ(Points(data->Nodes), (TPointList{{3, 3}, {8, 3}}));
}

TEST_F(TVxImageDataShapeTest, SkeletonNodesAreEndsAndPointsWithFiveOrMoreNeighbours)
{
    // The mask is left empty on purpose, as the neighbours are counted among the skeleton points
    // and not in the mask.
    TVxImageData data(8, 8);
    // (3, 3) has five neighbours, the others of its cluster two to four; the line (5..7, 6) has
    // two ends; (7, 0) has no neighbour.
    SetPoints(data.Skeleton,
              {{3, 3}, {2, 2}, {3, 2}, {4, 2}, {2, 3}, {2, 4}, {5, 6}, {6, 6}, {7, 6}, {7, 0}});
    data.FindSkeletonNodes();
    EXPECT_EQ(Points(data.Nodes), (TPointList{{3, 3}, {5, 6}, {7, 6}}));
}

TEST_F(TVxImageDataShapeTest, SkeletonNodesCountOnlyPositionsInsideThePlanes)
{
    TVxImageData data(3, 3);
    // The point (5, 5) lies outside the 3 x 3 planes and must neither become a node nor be used as
    // an index. The other two are neighbours of each other, so each has one neighbour and counts
    // as an end.
    SetPoints(data.Skeleton, {{0, 0}, {1, 0}, {5, 5}});
    data.FindSkeletonNodes();
    EXPECT_EQ(Points(data.Nodes), (TPointList{{0, 0}, {1, 0}}));
}

// ---- SmoothMask -------------------------------------------------------------------------------

TEST_F(TVxImageDataShapeTest, SmoothMaskCutsALineToItsIsolatedEnds)
{
    auto data = DataFromRows({".......", ".#####.", "......."});
    // The three inner pixels go as bridges. That leaves both ends without a neighbour, and a pixel
    // standing alone is not removed as a spur, so the ends stay and form the contour.
    data->SmoothMask();
    EXPECT_EQ(MaskRows(*data), (TRows{".......", ".#...#.", "......."}));
    EXPECT_EQ(Points(data->Contour), (TPointList{{1, 1}, {5, 1}}));
}

TEST_F(TVxImageDataShapeTest, SmoothMaskRemovesBridgesThenSpurs)
{
    auto data = DataFromRows({
        "###.....",
        "###.....",
        "####....", // a spur to the right of the block
        "###.....",
        ".#......", // a vertical bridge between the blocks
        "###.....",
        "###.....",
    });
    // The spur at (3, 2) and the bridge at (1, 4) disappear, while the corners of both blocks must
    // stay.
    data->SmoothMask();
    EXPECT_EQ(MaskRows(*data), (TRows{"###.....", "###.....", "###.....", "###.....", "........",
                                      "###.....", "###....."}));
}

TEST_F(TVxImageDataShapeTest, SmoothMaskRebuildsTheContour)
{
    auto data = DataFromRows({"....", ".##.", ".##.", "...."});
    // A stale point outside the block, which must not survive the rebuild. In a 2 x 2 block every
    // pixel is on the contour, so all four are listed, column by column.
    SetPoints(data->Contour, {{0, 0}});
    data->SmoothMask();
    EXPECT_EQ(Points(data->Contour), (TPointList{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
}

// ---- ShrinkWrapContour ------------------------------------------------------------------------

TEST_F(TVxImageDataShapeTest, ShrinkWrapOfAFullPlaneIsTheFrameClockwise)
{
    // The mask fills the plane, so the contour cannot move inwards and stays on the frame: 2 * 4 +
    // 2 * 3 - 4 = 10 points, starting at the upper left corner.
    auto data = DataFromRows({"####", "####", "####"});
    data->ShrinkWrapContour();
    EXPECT_EQ(Points(data->Contour),
              (TPointList{
                  {0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}));
}

TEST_F(TVxImageDataShapeTest, ShrinkWrapAroundAPixelKeepsThePointsBesideIt)
{
    // The left ring point slides onto the pixel, which has no mask neighbour, and is dropped
    // with the corners; the three points beside the pixel have nowhere left to go.
    auto data = DataFromRows({"...", ".#.", "..."});
    data->ShrinkWrapContour();
    // The three points lie on background pixels, so callers cannot assume that a contour point is
    // a mask pixel.
    EXPECT_EQ(Points(data->Contour), (TPointList{{1, 0}, {2, 1}, {1, 2}}));
}

TEST_F(TVxImageDataShapeTest, ShrinkWrapOfAnEmptyMaskIsEmpty)
{
    auto data = DataFromRows({".....", ".....", "....."});
    data->ShrinkWrapContour();
    EXPECT_EQ(data->Contour.Count, 0);
}

// ---- DistanceMap ------------------------------------------------------------------------------

// The map as the in-place 3 x 3 sweeps define it, values saturating at 255.
std::vector<std::vector<int>> SweptDistanceMap(const TVxImageData& data)
{
    // A stored 0 means that a pixel is outside the mask or has no value yet; the sweep must not
    // take such a 0 for a distance.
    std::vector<std::vector<int>> v(static_cast<size_t>(data.Width),
                                    std::vector<int>(static_cast<size_t>(data.Height), 0));
    bool changed = true;
    // Values are updated in place, and a later sweep corrects those that were set before their
    // neighbours had their final value. The map is done when a whole sweep changes nothing.
    while (changed)
    {
        changed = false;
        for (int x = 0; x < data.Width; ++x)
            for (int y = 0; y < data.Height; ++y)
            {
                if (data.Mask[x][y] == 0)
                    continue;
                // Larger than any stored value, so it remains only while no neighbour has a value;
                // the pixel then gets 255 for the time being.
                int m = 256;
                for (int cx = x - 1; cx <= x + 1; ++cx)
                    for (int cy = y - 1; cy <= y + 1; ++cy)
                    {
                        // A position beyond the plane edge counts like one whose mask byte is not
                        // 1. Once m is 0 it stays 0, so the pixel gets distance 1. The pixel
                        // itself is part of the 3 x 3 block, so one with mask byte 2 also gets 1.
                        if (!data.InBounds(cx, cy) || data.Mask[cx][cy] != 1)
                            m = 0;
                        else if (const int c = v[static_cast<size_t>(cx)][static_cast<size_t>(cy)];
                                 c != 0)
                            m = std::min(m, c);
                    }
                // The sum is an int and is limited before it is stored: a minimum of 255 gives 256
                // and is kept as 255 instead of wrapping to 0.
                const int value = std::min(m + 1, 255);
                int& stored = v[static_cast<size_t>(x)][static_cast<size_t>(y)];
                if (value != stored)
                {
                    stored = value;
                    changed = true;
                }
            }
    }
    return v;
}

// Takes the data from before the call for the mask and the data from after it for the values. A
// failed assertion leaves only this function, so a caller that loops goes on with its next round.
void ExpectSweptMap(const TVxImageData& before, const TVxImageData& after)
{
    const auto expected = SweptDistanceMap(before);
    for (int x = 0; x < after.Width; ++x)
        for (int y = 0; y < after.Height; ++y)
            ASSERT_EQ(after.Values[x][y], expected[static_cast<size_t>(x)][static_cast<size_t>(y)])
                << "at " << x << "," << y;
}

TEST_F(TVxImageDataShapeTest, DistanceMapOfABlockCountsRingsInwards)
{
    auto data = Block(7, 7, 1, 1, 5, 5);
    data->Values[0][0] = 9; // outside the mask every value becomes 0
    data->DistanceMap();
    const std::vector<std::vector<int>> expected{
        {0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 0}, {0, 1, 2, 2, 2, 1, 0}, {0, 1, 2, 3, 2, 1, 0},
        {0, 1, 2, 2, 2, 1, 0}, {0, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0}};
    // The expected table is written row by row and is read as [y][x], the other way round from the
    // planes.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(data->Values[x][y], expected[static_cast<size_t>(y)][static_cast<size_t>(x)])
                << "at " << x << "," << y;
}

TEST_F(TVxImageDataShapeTest, DistanceMapCountsThePlaneEdgeAsOutside)
{
    // Every mask byte is 1, so distances can only come from the plane edge: the corner is next to
    // it and gets 1, the centre is one ring further in and gets 2.
    auto data = DataFromRows({"###", "###", "###"});
    data->DistanceMap();
    EXPECT_EQ(data->Values[0][0], 1);
    EXPECT_EQ(data->Values[1][1], 2);
}

TEST_F(TVxImageDataShapeTest, DistanceMapEqualsTheSweepsOnRandomMasks)
{
    std::mt19937 random(20261215);
    for (int round = 0; round < 40; ++round)
    {
        // Sizes start at 1, so planes of a single column or row occur, where each mask pixel lies
        // at the edge and gets 1.
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 40);
        TVxImageData data(width, height);
        // Blobs, so that the distances grow beyond 1.
        const int holes = static_cast<int>(random() % 6);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
            {
                data.Mask[x][y] = 1;
                // Random start values show that the result depends on the mask alone and that
                // nothing is left over from the input.
                data.Values[x][y] = static_cast<uint8_t>(random());
            }
        // Sets at most 5 * 8 = 40 pixels to 0, and none when holes is 0, so the full plane is
        // tested as well.
        for (int k = 0; k < holes * 8; ++k)
            data.Mask[random() % static_cast<unsigned>(width)]
                     [random() % static_cast<unsigned>(height)] = 0;
        // DistanceMap overwrites the values, so the reference needs this copy of the state before
        // the call.
        const TVxImageData before(data);
        data.DistanceMap();
        SCOPED_TRACE(round);
        ExpectSweptMap(before, data);
    }
}

TEST_F(TVxImageDataShapeTest, DistanceMapSaturatesAt255)
{
    // The centre of a 600 x 600 block lies 300 pixels deep; the old byte arithmetic wrapped
    // there and swept on the wrapped values.
    TVxImageData data(600, 600);
    // Mask[x] points to a whole column of 600 contiguous bytes, so one fill covers it.
    for (int x = 0; x < 600; ++x)
        std::fill(data.Mask[x], data.Mask[x] + 600, uint8_t{1});
    data.DistanceMap();
    EXPECT_EQ(data.Values[0][0], 1);
    // Column 254 is 255 pixels deep and the first to reach the limit; column 253 is still one
    // below it. Deeper pixels such as the centre stay at 255.
    EXPECT_EQ(data.Values[254][300], 255);
    EXPECT_EQ(data.Values[253][300], 254);
    EXPECT_EQ(data.Values[300][300], 255);
    EXPECT_EQ(data.Values[599][599], 1);
    for (int x = 0; x < 600; ++x)
        for (int y = 0; y < 600; ++y)
        {
            // The depth is the distance to the nearest of the four edges, counted from 1: at (254,
            // 300) the smallest term is 254 and the depth 255.
            const int depth = 1 + std::min({x, y, 599 - x, 599 - y});
            ASSERT_EQ(data.Values[x][y], std::min(depth, 255)) << x << "," << y;
        }
}

} // namespace
