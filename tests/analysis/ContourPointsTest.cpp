/*
 * Exercises a list of contour points kept as two parallel integer arrays with a count, a bounding
 * box, a flag, an origin and a list of lines, together with the checked array access and the line
 * type it relies on. Fill and PointsOf move whole point lists in and out, and BoxOf gathers the
 * four bounds, so a test can compare contents and box separately. That separation matters because
 * some operations change the points and leave the box as it was. The fixture records message
 * boxes, which is how a bad array index is reported.
 */
#include "analysis/ContourPoints.h"

#include "platform/core/Services.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace
{

struct TPoint2
{
    int x;
    int y;
    friend bool operator==(const TPoint2&, const TPoint2&) = default;
};

// Reads go up to Count through CheckedIntAt, so an array shorter than Count would leave a recorded
// message box rather than read out of bounds.
std::vector<TPoint2> PointsOf(TContourPoints& list)
{
    std::vector<TPoint2> points;
    for (int i = 0; i < list.Count; ++i)
        points.push_back({*CheckedIntAt(list.X, i), *CheckedIntAt(list.Y, i)});
    return points;
}

void Fill(TContourPoints& list, const std::vector<TPoint2>& points)
{
    for (const TPoint2& p : points)
        list.Append(p.x, p.y);
}

struct TBox
{
    // Both x bounds come before the y bounds, and the expected values in the tests rely on this
    // order: {-1, 7, 0, 9} is x from -1 to 7 and y from 0 to 9.
    int MinX, MaxX, MinY, MaxY;
    friend bool operator==(const TBox&, const TBox&) = default;
};

TBox BoxOf(const TContourPoints& list)
{
    return {list.MinX, list.MaxX, list.MinY, list.MaxY};
}

// Records the message boxes shown while a test runs.
class TContourPointsTest : public testing::Test
{
protected:
    TInstalledScriptedMessageBoxes Boxes;
};

// The open box has its minimum at the largest int and its maximum at the smallest, so whatever
// point comes first narrows it to that point.
TEST_F(TContourPointsTest, NewListIsEmptyWithAnOpenBox)
{
    TContourPoints list;
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Flag, 0);
    EXPECT_EQ(BoxOf(list), (TBox{INT_MAX, INT_MIN, INT_MAX, INT_MIN}));
    EXPECT_EQ(list.Lines->Count(), 0);
    EXPECT_EQ(list.OriginX, 0);
    EXPECT_EQ(list.OriginY, 0);
}

TEST_F(TContourPointsTest, AppendAndInsertGrowTheBoxAndKeepOrder)
{
    TContourPoints list;
    // Append returns the new number of points, not the index of the added one.
    EXPECT_EQ(list.Append(3, 4), 1);
    EXPECT_EQ(list.Append(-1, 9), 2);
    list.Insert(1, 7, 0);  // before point 1
    list.Insert(-5, 2, 2); // outside: appended
    list.Insert(4, 5, 5);  // index == Count: appended
    EXPECT_EQ(PointsOf(list), (std::vector<TPoint2>{{3, 4}, {7, 0}, {-1, 9}, {2, 2}, {5, 5}}));
    EXPECT_EQ(list.Count, 5);
    EXPECT_EQ(list.X.Count(), 5);
    EXPECT_EQ(BoxOf(list), (TBox{-1, 7, 0, 9}));
    // An index outside the list is a valid way to append, so Insert must not report it as an
    // error.
    EXPECT_TRUE(Boxes.Shown().empty());
}

TEST_F(TContourPointsTest, DeleteInsideTheBoxKeepsItAndOnItsEdgeRecomputesIt)
{
    TContourPoints list;
    Fill(list, {{0, 0}, {5, 5}, {2, 3}, {10, 8}});
    list.UpdateBoundingBox(-20, -20); // a box wider than the points shows whether it is kept
    // The point (2, 3) touches no bound, so the widened box stays even though no point reaches
    // -20.
    list.Delete(2);
    EXPECT_EQ(PointsOf(list), (std::vector<TPoint2>{{0, 0}, {5, 5}, {10, 8}}));
    EXPECT_EQ(BoxOf(list), (TBox{-20, 10, -20, 8}));

    // The recomputation takes in all four bounds, so the artificial -20 disappears along with the
    // 10 and the 8.
    list.Delete(2); // the only point with x = MaxX
    EXPECT_EQ(PointsOf(list), (std::vector<TPoint2>{{0, 0}, {5, 5}}));
    EXPECT_EQ(BoxOf(list), (TBox{0, 5, 0, 5}));

    // With two points left, index 2 is one past the end; it and -1 are ignored.
    list.Delete(2);
    list.Delete(-1);
    EXPECT_EQ(list.Count, 2);
}

// An explicit recomputation without points gives -1 throughout, unlike the open box of a new list,
// so code that asks for an empty box must tell the two states apart.
TEST_F(TContourPointsTest, RecalcBoundingBoxOfNoPointsIsMinusOne)
{
    TContourPoints list;
    list.RecalcBoundingBox();
    EXPECT_EQ(BoxOf(list), (TBox{-1, -1, -1, -1}));
}

TEST_F(TContourPointsTest, RemoveValueDropsMarkedPointsAndRecomputesTheBox)
{
    TContourPoints list;
    Fill(list, {{1, 2}, {3, 4}, {20, 30}, {5, 6}, {7, 8}});
    *CheckedIntAt(list.X, 2) = -1;
    *CheckedIntAt(list.Y, 2) = -1;
    // The marker stands in both arrays at the same index, so the remaining x and y values stay
    // paired. The box had grown to 20 and 30 through the removed point and shrinks to 7 and 8.
    list.RemoveValue(-1);
    EXPECT_EQ(PointsOf(list), (std::vector<TPoint2>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}));
    EXPECT_EQ(BoxOf(list), (TBox{1, 7, 2, 8}));
}

// X goes from 1, 5, 5 to 1, and Y from 5, 2, 3 to 2, 3, so Count becomes 1. The surviving pair (1,
// 2) was never a point: pairs hold together only when the value stands in both arrays of a point.
TEST_F(TContourPointsTest, RemoveValueWorksOnEachArrayApartAndCountsTheShorter)
{
    TContourPoints list;
    Fill(list, {{1, 5}, {5, 2}, {5, 3}});
    list.RemoveValue(5);
    EXPECT_EQ(list.X.Count(), 1);
    EXPECT_EQ(list.Y.Count(), 2);
    EXPECT_EQ(list.Count, 1);
}

TEST_F(TContourPointsTest, ResizeFillsBothArraysAndResetsTheFlag)
{
    TContourPoints list;
    Fill(list, {{1, 1}});
    list.Flag = 7;
    // The old point is overwritten too, not just the added ones. The box is left alone and still
    // describes (1, 1), so it does not match the new points until it is recomputed.
    list.Resize(3, -1);
    EXPECT_EQ(PointsOf(list), (std::vector<TPoint2>{{-1, -1}, {-1, -1}, {-1, -1}}));
    EXPECT_EQ(list.Flag, 0);
    EXPECT_EQ(BoxOf(list), (TBox{1, 1, 1, 1}));
    // A negative size empties the list.
    list.Resize(-2, 0);
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.X.Count(), 0);
}

TEST_F(TContourPointsTest, FarthestPairFindsTheFirstLongestPair)
{
    TContourPoints list;
    Fill(list, {{0, 0}, {3, 4}, {0, 4}});
    int x1 = -9, y1 = -9, x2 = -9, y2 = -9;
    // The distances are 5, 4 and 3, so the first pair is taken, in list order.
    list.FarthestPair(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{0, 0, 3, 4}));

    TContourPoints square; // two diagonals of equal length: the first pair wins
    Fill(square, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    // Points 0 and 2 are found before points 1 and 3. A later pair has to be strictly longer to
    // replace the one found.
    square.FarthestPair(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{0, 0, 2, 2}));
}

TEST_F(TContourPointsTest, CopyFromCopiesPointsAndAppendsCopiesOfTheLines)
{
    TContourPoints source;
    Fill(source, {{1, 2}, {3, 4}});
    source.Flag = 3;
    source.OriginX = 10;
    source.OriginY = 20;
    auto piece = std::make_unique<TContourLine>();
    piece->Set(1, 2, 3, 4);
    // The list takes over the line, so only a plain pointer is kept, to show later that the copy
    // is a different object.
    const TContourLine* line = source.Lines->Items(source.Lines->Add(std::move(piece)));

    TContourPoints target;
    // The target has a line of its own beforehand. Points, flag, box and origin are replaced, but
    // lines are added behind those present, so the copy is found at index 1.
    target.Lines->Add(std::make_unique<TContourLine>());
    target.CopyFrom(source);
    EXPECT_EQ(PointsOf(target), PointsOf(source));
    EXPECT_EQ(target.Flag, 3);
    EXPECT_EQ(BoxOf(target), BoxOf(source));
    EXPECT_EQ(target.OriginX, 10);
    EXPECT_EQ(target.OriginY, 20);
    ASSERT_EQ(target.Lines->Count(), 2);
    const TContourLine* copied = target.Lines->Items(1);
    EXPECT_NE(copied, line);
    EXPECT_EQ(copied->X2, 3.0f);

    *CheckedIntAt(source.X, 0) = 99; // the copy has its own arrays
    EXPECT_EQ(*CheckedIntAt(target.X, 0), 1);
}

TEST_F(TContourPointsTest, SwapExchangesEverythingIncludingTheLines)
{
    TContourPoints a;
    TContourPoints b;
    Fill(a, {{1, 1}, {2, 2}});
    a.OriginX = 5;
    a.Lines->Add(std::make_unique<TContourLine>());
    b.Flag = 1;
    // Each side starts with something the other lacks, so a member left out of the exchange would
    // show on one side or the other.
    a.Swap(b);
    EXPECT_EQ(a.Count, 0);
    EXPECT_EQ(a.Flag, 1);
    EXPECT_EQ(a.Lines->Count(), 0);
    EXPECT_EQ(PointsOf(b), (std::vector<TPoint2>{{1, 1}, {2, 2}}));
    EXPECT_EQ(b.OriginX, 5);
    EXPECT_EQ(b.Lines->Count(), 1);
    EXPECT_EQ(BoxOf(b), (TBox{1, 2, 1, 2}));
}

// Works on one array alone; a caller that deletes a point has to do it for both arrays and keep
// Count in step. Index 3 equals the size here and is already out of range.
TEST_F(TContourPointsTest, DeleteElementIgnoresBadIndexes)
{
    TCheckedIntArray array{{4, 5, 6}};
    TContourPoints::DeleteElement(array, 3);
    TContourPoints::DeleteElement(array, -1);
    TContourPoints::DeleteElement(array, 1);
    EXPECT_EQ(array.Items, (std::vector<int>{4, 6}));
}

// ---- CheckedIntAt ----------------------------------------------------------------------------

TEST_F(TContourPointsTest, CheckedIntAtReportsABadIndexAndReadsElementZero)
{
    // The first element is distinct from the others, so reading 7 proves that element zero was
    // used.
    TCheckedIntArray array{{7, 1, 2, 3, 4}};
    EXPECT_EQ(CheckedIntAt(array, 4), &array.Items[4]);
    EXPECT_TRUE(Boxes.Shown().empty());

    EXPECT_EQ(*CheckedIntAt(array, 5), 7);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    // The text is compared literally, including the missing space and closing bracket.
    EXPECT_EQ(Boxes.Shown()[0].Text, L"Internal error: access violation [i:5size:5");
    EXPECT_TRUE(Boxes.Shown()[0].IsShowMessage);

    EXPECT_EQ(*CheckedIntAt(array, -3), 7);
    EXPECT_EQ(Boxes.Shown()[1].Text, L"Internal error: access violation [i:-3size:5");
}

TEST_F(TContourPointsTest, WriteThroughABadIndexGoesNowhere)
{
    TCheckedIntArray array{{7, 8}};
    TCheckedIntArray empty;
    *CheckedIntAt(array, 2) = 100;
    *CheckedIntAt(empty, 0) = 100;
    EXPECT_EQ(array.Items, (std::vector<int>{7, 8}));
    EXPECT_EQ(*CheckedIntAt(empty, 0), 0); // the shared fallback does not keep the write
    // The bad write left element zero at 7, though a bad read returns its value: the pointer
    // handed out does not point into the array.
    EXPECT_EQ(*CheckedIntAt(array, -1), 7);
    // Two writes and two reads went out of range, and each was reported.
    EXPECT_EQ(Boxes.Shown().size(), 4u);
}

// ---- TContourLine ----------------------------------------------------------------------------

TEST_F(TContourPointsTest, DistanceToPointWithAndWithoutClamp)
{
    TContourLine line;
    line.Set(0, 0, 10, 0);
    EXPECT_FLOAT_EQ(line.DistanceToPoint(5, 3, true), 3.0f);
    EXPECT_FLOAT_EQ(line.DistanceToPoint(5, -3, true), 3.0f);
    // The foot of the perpendicular lies at x = 12, past the end at 10. With the clamp on, the
    // result is a huge distance, so such a line loses any comparison for the nearest one.
    EXPECT_FLOAT_EQ(line.DistanceToPoint(12, 3, true), 1.0e38f);
    // Without the clamp the line counts as endless in both directions.
    EXPECT_FLOAT_EQ(line.DistanceToPoint(12, 3, false), 3.0f);

    TContourLine point; // length 0: measured from the start
    point.Set(1, 1, 1, 1);
    EXPECT_FLOAT_EQ(point.DistanceToPoint(4, 5, true), 5.0f);
}

TEST_F(TContourPointsTest, PointAtDistance)
{
    TContourLine line;
    line.Set(0, 0, 10, 0);
    float x = -1, y = -1;
    EXPECT_TRUE(line.PointAtDistance(2.5f, x, y, true));
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    // With the last argument true the start itself is refused, and so is a point past the length
    // of 10; with false the second is allowed.
    EXPECT_FALSE(line.PointAtDistance(0.0f, x, y, true));
    EXPECT_FALSE(line.PointAtDistance(11.0f, x, y, true));
    EXPECT_TRUE(line.PointAtDistance(11.0f, x, y, false));
    EXPECT_FLOAT_EQ(x, 11.0f);

    TContourLine point;
    // A line without length has no direction to walk along, so it fails even without the limit.
    EXPECT_FALSE(point.PointAtDistance(1.0f, x, y, false));
}

TEST_F(TContourPointsTest, ShiftAlongNormalMovesToTheLeftNormal)
{
    TContourLine line;
    line.Set(0, 0, 10, 0);
    // The direction (1, 0) turned by a quarter gives the normal (0, 1), so a positive distance
    // raises both y values by 1.
    line.ShiftAlongNormal(1.0f);
    EXPECT_FLOAT_EQ(line.X1, 0.0f);
    EXPECT_FLOAT_EQ(line.Y1, 1.0f);
    EXPECT_FLOAT_EQ(line.X2, 10.0f);
    EXPECT_FLOAT_EQ(line.Y2, 1.0f);
    // Both ends move by the same amount, so the direction worked out for the shift still holds.
    EXPECT_EQ(line.UnitValid, 1);
}

TEST_F(TContourPointsTest, ChangingEndPointsInvalidatesTheDirection)
{
    TContourLine line;
    line.SetWithOffset(0, 0, 0, 4, 3, 5);
    EXPECT_EQ(line.OffsetX, 3.0f);
    EXPECT_EQ(line.OffsetY, 5.0f);
    // Fills the stored direction, here (0, 1), so that the copy and the swap below have something
    // to invalidate.
    line.UnitDirection();
    EXPECT_FLOAT_EQ(line.UnitY, 1.0f);

    TContourLine copy(line);
    // The copy takes the offsets but not the stored direction, which is worked out again when
    // needed.
    EXPECT_EQ(copy.UnitValid, 0);
    EXPECT_EQ(copy.OffsetX, 3.0f);

    TContourLine other;
    other.Set(1, 1, 2, 2);
    // Swap returns its argument, which now holds the former contents of this line, offsets
    // included.
    EXPECT_EQ(&line.Swap(other), &other);
    EXPECT_EQ(line.UnitValid, 0);
    EXPECT_EQ(line.X2, 2.0f);
    EXPECT_EQ(line.OffsetX, 0.0f);
    EXPECT_EQ(other.Y2, 4.0f);
    EXPECT_EQ(other.OffsetY, 5.0f);

    other.Reset();
    EXPECT_EQ(other.Y2, 0.0f);
    EXPECT_EQ(other.OffsetY, 0.0f);
}

} // namespace
