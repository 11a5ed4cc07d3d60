// Contour operations of the pixel data: border pixels in scan order, thinning the list out, the
// longest chord, the neck line and stamping points into the mask.

#include "analysis/VxImageData.h"
#include "imaging/QEdge.h"
#include "imaging/QROIL.h"
#include "tests/analysis/PixelDataTestSupport.h"
#include "tests/analysis/PointListTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <utility>
#include <vector>

namespace
{

// The mask's outline in tracing order.
TPointList TracedOutline(const TVxImageData& data)
{
    // The tracer works on a region, so the mask is copied into one of the same size first; the
    // points then need no shift back.
    TQROIL region(data.Width, data.Height);
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
            region.Mask[x][y] = data.Mask[x][y];
    TQEdge edge;
    // Only the contour of value 1 is traced. The points follow the outline, unlike those of
    // FindContour, which come in scan order.
    edge.TraceContour(&region, 1);
    TPointList points;
    for (int i = 0; i < edge.Count(); ++i)
        points.emplace_back(edge.GetX(i), edge.GetY(i));
    return points;
}

// The ends are compared in order, so a segment with its two ends exchanged fails.
void ExpectSegment(const TContourLine& line, float x1, float y1, float x2, float y2, float offsetX,
                   float offsetY)
{
    EXPECT_FLOAT_EQ(line.X1, x1);
    EXPECT_FLOAT_EQ(line.Y1, y1);
    EXPECT_FLOAT_EQ(line.X2, x2);
    EXPECT_FLOAT_EQ(line.Y2, y2);
    EXPECT_FLOAT_EQ(line.OffsetX, offsetX);
    EXPECT_FLOAT_EQ(line.OffsetY, offsetY);
}

using TVxImageDataContourTest = TRecordedMessagesTest;

// Of the nine set pixels only the centre (2, 2) is missing, since its four side neighbours are all
// set. The order is x first, then y.
TEST_F(TVxImageDataContourTest, FindContourListsTheBorderPixelsColumnByColumn)
{
    auto data = DataFromRows({".....", ".###.", ".###.", ".###.", "....."});
    data->FindContour();
    EXPECT_EQ(Points(data->Contour),
              (TPointList{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}));
    // The coordinate array holds exactly as many items as the list counts, with no spare entries
    // behind them.
    EXPECT_EQ(data->Contour.X.Count(), 8);
}

// Pixels on the edge of the plane count as border although nothing unset touches them. Of 12
// pixels only (1, 1) and (2, 1) drop out.
TEST_F(TVxImageDataContourTest, FindContourOfAFullPlaneIsItsFrame)
{
    auto data = DataFromRows({"####", "####", "####"});
    data->FindContour();
    EXPECT_EQ(Points(data->Contour),
              (TPointList{
                  {0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}));
}

// The box still describes the old points after the search, so it cannot be used as the bounds of
// the new contour.
TEST_F(TVxImageDataContourTest, FindContourReplacesTheOldListAndKeepsItsBox)
{
    auto data = DataFromRows({"...", ".#.", "..."});
    SetPoints(data->Contour, {{7, 9}, {8, 9}, {9, 9}});
    data->FindContour();
    EXPECT_EQ(Points(data->Contour), (TPointList{{1, 1}}));
    EXPECT_EQ(data->Contour.MinX, 7);
    EXPECT_EQ(data->Contour.MaxY, 9);

    // With the only set pixel cleared, the search must empty the list and not keep the previous
    // result.
    data->Mask[1][1] = 0;
    data->FindContour();
    EXPECT_EQ(data->Contour.Count, 0);
}

TEST_F(TVxImageDataContourTest, FindContourFindsHoleBordersAndIgnoresOtherBytes)
{
    auto data = DataFromRows({".....", ".###.", ".#.#.", ".###.", "....."});
    data->Mask[2][2] = 2; // not inside: its neighbours become border pixels, it is not listed
    data->FindContour();
    // The ring has eight pixels of 1, and the byte of 2 in its hole adds no ninth.
    EXPECT_EQ(data->Contour.Count, 8);
    for (const auto& [x, y] : Points(data->Contour))
        EXPECT_FALSE(x == 2 && y == 2);
}

// The plain rule, pixel by pixel: the frame, a side neighbour other than 1, or a lower
// neighbour of 0 (so a byte of 2 below does not make a border).
TPointList BorderPixelsOracle(const TVxImageData& data)
{
    // The loops run x outside and y inside because the test compares the lists in order, not as
    // sets.
    TPointList points;
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
        {
            if (data.Mask[x][y] != 1)
                continue;
            const bool frame = x == 0 || y == 0 || x == data.Width - 1 || y == data.Height - 1;
            // The frame test stands first so that the neighbour reads are skipped for edge pixels,
            // where they would leave the plane.
            if (frame || data.Mask[x - 1][y] != 1 || data.Mask[x + 1][y] != 1 ||
                data.Mask[x][y - 1] != 1 || data.Mask[x][y + 1] == 0)
                points.emplace_back(x, y);
        }
    return points;
}

TEST_F(TVxImageDataContourTest, FindContourAgreesWithThePixelRuleOnRandomMasks)
{
    std::mt19937 random(31);
    for (int round = 0; round < 40; ++round)
    {
        // Sides from 1 to 9 include planes of a single row or column, where each pixel lies on the
        // frame.
        TVxImageData data(1 + static_cast<int>(random() % 9), 1 + static_cast<int>(random() % 9));
        // About one byte in five is 2, three in five are 1 and one in five is 0, so the different
        // treatment of a 2 below and a 2 beside a pixel comes up.
        for (int x = 0; x < data.Width; ++x)
            for (int y = 0; y < data.Height; ++y)
                data.Mask[x][y] = static_cast<uint8_t>(random() % 5 == 0 ? 2 : random() % 4 != 0);
        data.FindContour();
        EXPECT_EQ(Points(data.Contour), BorderPixelsOracle(data)) << "round " << round;
    }
}

// Positions count from 0, so the first point stays: a step of 3 over seven points keeps positions
// 0, 3 and 6.
TEST_F(TVxImageDataContourTest, KeepEveryNthContourPointKeepsTheMultiplesInOrder)
{
    auto data = DataFromRows({"."});
    const TPointList seven{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}};
    SetPoints(data->Contour, seven);
    data->KeepEveryNthContourPoint(3);
    EXPECT_EQ(Points(data->Contour), (TPointList{{0, 0}, {3, 0}, {6, 0}}));

    // The list was thinned in place and has to be filled again before the next call.
    SetPoints(data->Contour, seven);
    data->KeepEveryNthContourPoint(1);
    EXPECT_EQ(Points(data->Contour), seven);
}

// A step of zero or less has no usable multiples, and the list is left whole instead of being
// emptied.
TEST_F(TVxImageDataContourTest, KeepEveryNthContourPointBelowOneChangesNothing)
{
    auto data = DataFromRows({"."});
    const TPointList three{{0, 0}, {1, 0}, {2, 0}};
    for (const int n : {0, -2})
    {
        SetPoints(data->Contour, three);
        data->KeepEveryNthContourPoint(n);
        EXPECT_EQ(Points(data->Contour), three) << n;
    }
}

TEST_F(TVxImageDataContourTest, FindLongestChordTakesTheFarthestContourPair)
{
    auto data = DataFromRows({"......", ".####.", ".####.", "......"});
    // The chord is searched in the contour list, so the list has to be filled first.
    data->FindContour();
    data->FindLongestChord();
    // Both diagonals have the squared length 9 + 1 = 10. The one expected starts at (1, 1), the
    // first point in the list.
    EXPECT_EQ(data->ChordX1, 1);
    EXPECT_EQ(data->ChordY1, 1);
    EXPECT_EQ(data->ChordX2, 4);
    EXPECT_EQ(data->ChordY2, 2);
}

TEST_F(TVxImageDataContourTest, FindLongestChordOfNoContourLeavesNoChord)
{
    auto data = DataFromRows({"..."});
    // The old value 5 makes it visible that an empty contour resets the chord to -1 and does not
    // just leave it.
    data->ChordX1 = data->ChordY1 = data->ChordX2 = data->ChordY2 = 5;
    data->FindLongestChord();
    EXPECT_EQ(data->ChordX1, -1);
    EXPECT_EQ(data->ChordY1, -1);
    EXPECT_EQ(data->ChordX2, -1);
    EXPECT_EQ(data->ChordY2, -1);
}

TEST_F(TVxImageDataContourTest, FindNeckLinePicksTheClosestPairPerListStep)
{
    // Along a 12-point outline, points 2 and 8 come back within one pixel of each other.
    TVxImageData data(1, 1, 30, 40);
    SetPoints(data.Contour, {{0, 0},
                             {4, 0},
                             {8, 0},
                             {12, 0},
                             {16, 0},
                             {20, 0},
                             {20, 4},
                             {16, 4},
                             {9, 1},
                             {4, 4},
                             {0, 4},
                             {0, 2}});
    const auto line = data.FindNeckLine();
    ASSERT_NE(line, nullptr);
    // The pair is root 2 apart and six list steps away either way round, about 0.24 per step. The
    // offsets given to the constructor come back separately and are not added to the coordinates.
    ExpectSegment(*line, 8.0f, 0.0f, 9.0f, 1.0f, 30.0f, 40.0f);
}

// With five points the result is still an object, not null: its ends are zero, but it carries the
// offsets.
TEST_F(TVxImageDataContourTest, FindNeckLineOfFewerThanSixPointsIsAZeroSegment)
{
    TVxImageData data(1, 1, 3, 4);
    SetPoints(data.Contour, {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {2, 2}});
    const auto line = data.FindNeckLine();
    ASSERT_NE(line, nullptr);
    ExpectSegment(*line, 0.0f, 0.0f, 0.0f, 0.0f, 3.0f, 4.0f);
}

TEST_F(TVxImageDataContourTest, FindNeckLineCrossesTheHandleOfADumbbell)
{
    // Two discs of radius 7 joined by a handle three pixels high (rows 11 to 13).
    TVxImageData data(44, 25);
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
        {
            // Radius 7 squared is 49, so the discs cover columns 3 to 17 and 26 to 40 on the
            // centre row.
            const auto inDisc = [&](int cx)
            { return (x - cx) * (x - cx) + (y - 12) * (y - 12) <= 49; };
            data.Mask[x][y] =
                inDisc(10) || inDisc(33) || (x >= 10 && x <= 33 && y >= 11 && y <= 13);
        }
    // The neck search measures distance along the list, so the points must be in tracing order;
    // the column order of FindContour would make list steps meaningless.
    data.Contour.Resize(0, 0);
    for (const auto& [x, y] : TracedOutline(data))
        data.Contour.Append(x, y);
    const auto line = data.FindNeckLine();
    // Either end may be the upper one, so the ends are sorted before they are compared.
    const float top = std::min(line->Y1, line->Y2);
    const float bottom = std::max(line->Y1, line->Y2);
    EXPECT_LE(top, 11.0f);
    EXPECT_GE(bottom, 13.0f);
    // The line has to span the handle's rows 11 to 13, with room for a slight slant or a pixel
    // beyond.
    EXPECT_LE(bottom - top, 4.0f);
    for (const float x : {line->X1, line->X2})
    {
        // The bounds are the facing edges of the two discs, so both ends must lie strictly between
        // them.
        EXPECT_GT(x, 17.0f);
        EXPECT_LT(x, 26.0f);
    }
}

TEST_F(TVxImageDataContourTest, PointsToMaskSetsThePointsInsideAndReportsTheOthers)
{
    auto data = DataFromRows({"...", "...", "..."});
    TContourPoints points;
    SetPoints(points, {{0, 0}, {3, 1}, {2, 2}, {-1, 0}, {1, 1}});
    // Points outside do not stop the work: (2, 2) and (1, 1) follow bad points and are still set.
    // The false result is the only report, since the fixture would fail the test on a message box.
    EXPECT_FALSE(data->PointsToMask(&points));
    EXPECT_EQ(MaskRows(*data), (TRows{"#..", ".#.", "..#"}));

    TContourPoints none;
    // An empty list counts as success, as there is no point outside.
    EXPECT_TRUE(data->PointsToMask(&none));
    SetPoints(points, {{2, 0}});
    EXPECT_TRUE(data->PointsToMask(&points));
    // The call only adds pixels: those from the first list are still there beside the new (2, 0).
    EXPECT_EQ(MaskRows(*data), (TRows{"#.#", ".#.", "..#"}));
}

} // namespace
