/*
 * Checks a list of integer points: editing by index, geometry, filtering, painting, text files,
 * rotation and copying. The helpers turn coordinate pairs into a list and back, so that most
 * expectations compare positions and order at once. Origin and colour are checked apart from that,
 * because some operations keep the points while others build new ones that take these values from
 * the list. Parameterised suites hold the worked shapes for the axis fit, the neighbour count, the
 * chain filter and the rotation.
 */
#include "imaging/QListPoint.h"

#include "MaskText.h"
#include "imaging/QBitmapFiles.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Coordinates = std::vector<std::pair<int, int>>;

// Gives all points the same origin. Tests pass a nonzero one to prove that an operation ignores or
// replaces it.
std::unique_ptr<TQListPoint> ListOf(const Coordinates& points, int originX = 0, int originY = 0)
{
    auto list = std::make_unique<TQListPoint>();
    for (const auto& [x, y] : points)
        list->AddPoint(x, y, originX, originY);
    return list;
}

// Drops origin and colour but keeps the order, so comparing two results also compares the sequence
// of points.
Coordinates CoordinatesOf(const TQListPoint& list)
{
    Coordinates points;
    for (const TQPoint* p : list.Items)
        points.emplace_back(p->x, p->y);
    return points;
}

// Runs down each column before moving to the next x. The selection tests rely on this order, since
// kept points come back in the order of the source list.
Coordinates Block3x3()
{
    Coordinates points;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            points.emplace_back(x, y);
    return points;
}

TEST(TQListPoint, ColourGoesToNewAndExistingPoints)
{
    auto list = ListOf({{1, 1}});
    EXPECT_EQ(list->Colour, TColor(0xFF0000));
    EXPECT_EQ(list->Items[0]->Colour, TColor(0xFF0000));
    list->SetColour(0x00FF00);
    EXPECT_EQ(list->Items[0]->Colour, TColor(0x00FF00));
    // Points added after SetColour must take the new colour too, not the default one.
    list->AddPoint(2, 2, 5, 6);
    list->InsertPoint(0, 3, 3, 0, 0);
    EXPECT_EQ(CoordinatesOf(*list), (Coordinates{{3, 3}, {1, 1}, {2, 2}}));
    for (const TQPoint* p : list->Items)
        EXPECT_EQ(p->Colour, TColor(0x00FF00));
    EXPECT_EQ(list->Items[2]->X0, 5);
    EXPECT_EQ(list->Items[2]->Y0, 6);
    // Index 5 lies beyond the three points. The insertion must throw and leave the count
    // unchanged.
    EXPECT_THROW(list->InsertPoint(5, 0, 0, 0, 0), EListError);
    EXPECT_EQ(list->Count(), 3);
}

TEST(TQListPoint, IndexAccessorsIgnoreIndicesOutside)
{
    auto list = ListOf({{4, 5}, {6, 7}});
    EXPECT_EQ(list->GetX(1), 6);
    EXPECT_EQ(list->GetY(0), 5);
    // One below the first index, exactly the count, and far above it: reads give 0 and writes
    // change nothing.
    for (int outside : {-1, 2, 1000})
    {
        EXPECT_EQ(list->GetX(outside), 0);
        EXPECT_EQ(list->GetY(outside), 0);
        list->SetX(outside, 99);
        list->SetY(outside, 99);
    }
    list->SetX(0, -3);
    list->SetY(1, 8);
    EXPECT_EQ(CoordinatesOf(*list), (Coordinates{{-3, 5}, {6, 8}}));
}

TEST(TQListPoint, ExtremesAndCentroid)
{
    TQListPoint empty;
    // Marker values: on an empty list the two extreme calls return false and must not write to
    // them.
    int a = 42;
    int b = 43;
    EXPECT_FALSE(empty.MaxXY(a, b));
    EXPECT_FALSE(empty.MinXY(a, b));
    EXPECT_EQ(a, 42);
    EXPECT_EQ(b, 43);
    double cx = 5;
    double cy = 5;
    // Unlike the extremes, a failed Centroid does write: both results go from 5 to 0.
    EXPECT_FALSE(empty.Centroid(cx, cy));
    EXPECT_EQ(cx, 0.0);
    EXPECT_EQ(cy, 0.0);

    // Extremes are taken for each axis separately, so the maximum (5, 7) is not itself a point of
    // the list. The centroid is ((-2 + 5 + 3) / 3, (7 - 1 + 3) / 3) = (2, 3).
    auto list = ListOf({{-2, 7}, {5, -1}, {3, 3}});
    ASSERT_TRUE(list->MaxXY(a, b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 7);
    ASSERT_TRUE(list->MinXY(a, b));
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, -1);
    ASSERT_TRUE(list->Centroid(cx, cy));
    EXPECT_DOUBLE_EQ(cx, 2.0);
    EXPECT_DOUBLE_EQ(cy, 3.0);
}

TEST(TQListPoint, PathLengthIsOpen)
{
    // The sides 5 and 4 add up to 9. Closing the path from (3, 0) back to (0, 0) would make it 12.
    EXPECT_DOUBLE_EQ(ListOf({{0, 0}, {3, 4}, {3, 0}})->PathLength(), 9.0);
    EXPECT_DOUBLE_EQ(ListOf({{7, 7}})->PathLength(), 0.0);
    EXPECT_DOUBLE_EQ(TQListPoint().PathLength(), 0.0);
}

// One shape with its expected fit: (xi, yi) is the centroid and (xf, yf) lies one unit further
// along the main axis.
struct FitCase
{
    const char* name;
    Coordinates points;
    double ratio;
    double xi, yi, xf, yf;
};

class PrincipalAxis : public testing::TestWithParam<FitCase>
{
};

TEST_P(PrincipalAxis, IsAUnitSegmentFromTheCentroid)
{
    const FitCase& c = GetParam();
    // A spread ratio cannot be negative, so a leftover -1 would show that the call never wrote its
    // result.
    double ratio = -1;
    // The caller owns the returned line. The origin (30, 40) is given to the points only to show
    // that it does not reach the line.
    const std::unique_ptr<TQLine> line(ListOf(c.points, 30, 40)->FitPrincipalAxisLine(ratio));
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(ratio, c.ratio);
    EXPECT_NEAR(line->Xi, c.xi, 1e-12);
    EXPECT_NEAR(line->Yi, c.yi, 1e-12);
    EXPECT_NEAR(line->Xf, c.xf, 1e-12);
    EXPECT_NEAR(line->Yf, c.yf, 1e-12);
    EXPECT_EQ(line->X0, 0) << "origins are ignored";
    EXPECT_NEAR(line->Length, 1.0, 1e-12);
}

// Each component of a unit vector at 45 degrees, as the diagonal case needs.
const double Half = std::sqrt(0.5);

// The ratio compares the spread along the axis with the spread across it. In WideRectangle the
// squared deviations sum to 4 in x and 1 in y, giving 4. Points on one line have no spread across,
// which is reported as 1e99 instead of dividing by zero. Two equal points have no direction at
// all, and the axis then falls back to +x.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrincipalAxis,
    testing::Values(FitCase{"HorizontalRun", {{0, 0}, {2, 0}, {4, 0}}, 1e99, 2, 0, 3, 0},
                    FitCase{"VerticalPair", {{0, 0}, {0, 3}}, 1e99, 0, 1.5, 0, 2.5},
                    FitCase{"Diagonal", {{0, 0}, {1, 1}, {2, 2}}, 1e99, 1, 1, 1 + Half, 1 + Half},
                    FitCase{"WideRectangle", {{0, 0}, {2, 0}, {0, 1}, {2, 1}}, 4.0, 1, 0.5, 2, 0.5},
                    FitCase{"TallRectangle", {{0, 0}, {1, 0}, {0, 2}, {1, 2}}, 4.0, 0.5, 1, 0.5, 2},
                    FitCase{"SamePointTwice", {{3, 3}, {3, 3}}, 1e99, 3, 3, 4, 3}),
    [](const testing::TestParamInfo<FitCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(TQListPoint, PrincipalAxisNeedsTwoPoints)
{
    // With fewer than two points the result is null and the ratio is set to 0, so the 7 must
    // disappear. The ratio argument may also be left out.
    double ratio = 7;
    EXPECT_EQ(ListOf({{1, 1}})->FitPrincipalAxisLine(ratio), nullptr);
    EXPECT_EQ(ratio, 0.0);
    EXPECT_EQ(TQListPoint().FitPrincipalAxisLine(), nullptr);
}

TEST(TQListPoint, PaintIntoMaskSetsThePointsInside)
{
    auto region = MaskFromText({"#...", "....", "...."});
    // (4, 0) and (-1, 1) fall outside the 4 x 3 region and are skipped. The origin 100 must not
    // shift the other two, or nothing would be painted.
    auto list = ListOf({{1, 1}, {3, 2}, {4, 0}, {-1, 1}}, 100, 100);
    list->PaintIntoMask(region.get(), false);
    EXPECT_EQ(MaskText(*region), (TMaskRows{"#...", ".#..", "...#"}));
    // True clears the mask first, so the three pixels set before vanish; the call above with false
    // kept the existing one.
    ListOf({{2, 0}})->PaintIntoMask(region.get(), true);
    EXPECT_EQ(MaskText(*region), (TMaskRows{"..#.", "....", "...."}));
}

TEST(TQListPoint, ToBitmapHoldsTheExtremePoints)
{
    auto list = ListOf({{0, 0}, {4, 1}, {2, 3}});
    list->SetColour(clRed);
    const std::unique_ptr<TBitmap> bitmap(list->ToBitmap());
    // The size is the largest coordinate plus one on each axis: 4 + 1 by 3 + 1.
    EXPECT_EQ(bitmap->Width(), 5);
    EXPECT_EQ(bitmap->Height(), 4);
    EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
    EXPECT_EQ(bitmap->PixelColor(0, 0), clRed);
    EXPECT_EQ(bitmap->PixelColor(4, 1), clRed);
    EXPECT_EQ(bitmap->PixelColor(2, 3), clRed);
    // A pixel that has no point must not carry the point colour.
    EXPECT_NE(bitmap->PixelColor(1, 1), clRed);
}

TEST(TQListPoint, SaveAsBitmapWritesTheFormatOfTheName)
{
    ScratchFolder folder;
    auto list = ListOf({{1, 2}, {3, 0}});
    list->SetColour(clLime);
    list->SaveAsBitmap(folder.File("points.png"), -1);
    // The extension chooses the format, so the file has to begin with the PNG signature. PNG is
    // lossless, which allows the exact colour comparisons after loading.
    EXPECT_TRUE(ReadWholeFile(folder.File("points.png")).starts_with("\x89PNG"));
    TBitmap loaded;
    ASSERT_TRUE(LoadBitmapByExtension(folder.File("points.png"), &loaded));
    EXPECT_EQ(loaded.Width(), 4);
    EXPECT_EQ(loaded.Height(), 3);
    EXPECT_EQ(loaded.PixelColor(1, 2), clLime);
    EXPECT_EQ(loaded.PixelColor(3, 0), clLime);
}

// A threshold and the points of the 3 x 3 block that survive it, in list order.
struct NeighbourCase
{
    int minNeighbours;
    Coordinates kept;
};

class NeighbourCount : public testing::TestWithParam<NeighbourCase>
{
};

TEST_P(NeighbourCount, OnABlockOfNine)
{
    auto list = ListOf(Block3x3(), 7, 8);
    list->SetColour(clRed);
    // Selection builds a new list owned by the caller; the source must still hold its nine points
    // afterwards.
    const std::unique_ptr<TQListPoint> selected(
        list->SelectByNeighbourCount(GetParam().minNeighbours));
    EXPECT_EQ(CoordinatesOf(*selected), GetParam().kept);
    for (const TQPoint* p : selected->Items)
    {
        EXPECT_EQ(p->X0, 0) << "the list's origin, not the points'";
        // This is the default colour of a new list; the clRed set on the source is not carried
        // over.
        EXPECT_EQ(p->Colour, TColor(0xFF0000));
    }
    EXPECT_EQ(list->Count(), 9);
}

// In the block a corner has 3 neighbours, an edge point 5 and the centre 8, diagonals included. A
// point stays when its count is greater than the threshold, not equal to it: 2 keeps all nine, 3
// drops the corners, 5 leaves the centre and 8 leaves nothing.
INSTANTIATE_TEST_SUITE_P(Thresholds, NeighbourCount,
                         testing::Values(NeighbourCase{1, Block3x3()}, NeighbourCase{2, Block3x3()},
                                         NeighbourCase{3, {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}}},
                                         NeighbourCase{5, {{1, 1}}}, NeighbourCase{8, {}}));

TEST(TQListPoint, SelectByNeighbourCountTakesTheListsOrigin)
{
    // The two points are each other's sole neighbour, so with a threshold of 0 both pass.
    auto list = ListOf({{0, 0}, {1, 0}});
    // Set on the list after its points were made with origin 0, so a 12 or 13 in the result can
    // come only from the list.
    list->X0 = 12;
    list->Y0 = 13;
    const std::unique_ptr<TQListPoint> selected(list->SelectByNeighbourCount(0));
    ASSERT_EQ(selected->Count(), 2);
    EXPECT_EQ(selected->Items[0]->X0, 12);
    EXPECT_EQ(selected->Items[1]->Y0, 13);
}

// Input points for the chain filter and what must remain. An empty kept list means that no chain
// was found.
struct ChainCase
{
    const char* name;
    Coordinates points;
    Coordinates kept; // column by column
};

class Chains : public testing::TestWithParam<ChainCase>
{
};

TEST_P(Chains, KeepTheLinkedPoints)
{
    auto list = ListOf(GetParam().points, 3, 4);
    list->SetColour(clRed);
    // Works in place, unlike the neighbour selection. The remaining points take the list's origin,
    // here 0 instead of (3, 4), and the list's colour.
    list->FilterChains();
    EXPECT_EQ(CoordinatesOf(*list), GetParam().kept);
    for (const TQPoint* p : list->Items)
    {
        EXPECT_EQ(p->X0, 0);
        EXPECT_EQ(p->Colour, clRed);
    }
}

// Two linked points are not enough and three are, whether the links run straight or diagonally. In
// KnightBridge the point (1, 0) joins (0, 0) to (2, 1); without it the gap is not closed and both
// ends go. VerticalRunOfThree enters as y 2, 0, 1 and returns sorted, so the filter does not keep
// the input order. A point with a negative coordinate is dropped even when it touches a chain.
INSTANTIATE_TEST_SUITE_P(
    Shapes, Chains,
    testing::Values(
        ChainCase{"Pair", {{0, 0}, {1, 0}}, {}}, ChainCase{"Single", {{2, 2}}, {}},
        ChainCase{"StraightRun",
                  {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}},
                  {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        ChainCase{"VerticalRunOfThree", {{1, 2}, {1, 0}, {1, 1}}, {{1, 0}, {1, 1}, {1, 2}}},
        ChainCase{"DiagonalRun", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}},
        ChainCase{"KnightBridge", {{0, 0}, {1, 0}, {2, 1}}, {{0, 0}, {1, 0}, {2, 1}}},
        ChainCase{"KnightGapWithoutBridge", {{0, 0}, {2, 1}}, {}},
        ChainCase{"RunAndStrayPoint", {{0, 0}, {1, 0}, {2, 0}, {5, 4}}, {{0, 0}, {1, 0}, {2, 0}}},
        ChainCase{"NegativePointsAreDropped",
                  {{-1, 0}, {0, 0}, {1, 0}, {2, 0}},
                  {{0, 0}, {1, 0}, {2, 0}}},
        ChainCase{"Empty", {}, {}}),
    [](const testing::TestParamInfo<ChainCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(TQListPoint, TextFormatRoundTrip)
{
    ScratchFolder folder;
    const String fileName = folder.File("points.txt");
    // The origin (10, 20) is not part of the format: the file holds just the index and the
    // coordinates, so it is lost on saving.
    ListOf({{3, 4}, {5, 6}}, 10, 20)->SaveToFile(fileName);
    EXPECT_EQ(ReadWholeFile(fileName), "i\tx\ty\n0\t3\t4\n1\t5\t6\n");

    // The point (9, 9) must be replaced by the load, not extended, while the list colour set here
    // is passed on to the loaded points.
    auto loaded = ListOf({{9, 9}});
    loaded->SetColour(clLime);
    ASSERT_TRUE(loaded->LoadFromFile(fileName));
    EXPECT_EQ(CoordinatesOf(*loaded), (Coordinates{{3, 4}, {5, 6}}));
    for (const TQPoint* p : loaded->Items)
    {
        EXPECT_EQ(p->X0, 0);
        EXPECT_EQ(p->Y0, 0);
        EXPECT_EQ(p->Colour, clLime);
    }
}

TEST(TQListPoint, LoadSkipsLinesOfOtherFieldCounts)
{
    ScratchFolder folder;
    const String fileName = folder.File("points.txt");
    // Blanks separate fields as tabs do, and quotes group.
    WriteWholeFile(fileName, "whatever header\n0\t1\t2\n1 7 8\n2\t3\n\n3\t4\t5\t6\n"
                             "4\t\"9\"\t10\r\n\"a b\" 11 12\n");
    TQListPoint list;
    ASSERT_TRUE(list.LoadFromFile(fileName));
    // Four rows have exactly three fields. The header and "2 3" have two, the blank line none and
    // the last dropped row four. The quoted "a b" counts as one field, which also shows that the
    // index column need not be a number.
    EXPECT_EQ(CoordinatesOf(list), (Coordinates{{1, 2}, {7, 8}, {9, 10}, {11, 12}}));
}

TEST(TQListPoint, FailedLoadsKeepThePoints)
{
    ScratchFolder folder;
    const String bad = folder.File("bad.txt");
    // Row 0 is valid and row 1 is not, so a loader that replaced points while reading would
    // already have lost (4, 4) when it failed.
    WriteWholeFile(bad, "i\tx\ty\n0\t1\t2\n1\tx\t3\n");
    auto list = ListOf({{4, 4}});
    EXPECT_FALSE(list->LoadFromFile(bad)) << "a field that is not an integer";
    EXPECT_FALSE(list->LoadFromFile(folder.File("missing.txt")));
    EXPECT_EQ(CoordinatesOf(*list), (Coordinates{{4, 4}}));
}

TEST(TQListPoint, SaveToAnUnwritablePlaceRaisesAndWritesNothing)
{
    ScratchFolder folder;
    // The parent folders do not exist. Saving must raise the error and not create them.
    const String fileName = folder.File("no/such/folder.txt");
    EXPECT_THROW(ListOf({{1, 1}})->SaveToFile(fileName), EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(fileName)));
}

// A shift and the resulting order of five points written as letters.
struct RotateCase
{
    int k;
    const char* order;
};

class RotateOrder : public testing::TestWithParam<RotateCase>
{
};

TEST_P(RotateOrder, OfFivePoints)
{
    auto list = ListOf({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}); // A B C D E
    // The pointers are kept to prove that rotation reorders the same objects instead of building
    // new ones.
    const std::vector<TQPoint*> before = list->Items;
    list->RotateOrder(GetParam().k);
    std::string order;
    for (const TQPoint* p : list->Items)
    {
        // The x values 0 to 4 become the letters A to E, which makes the order readable in a
        // failure.
        order += static_cast<char>('A' + p->x);
        EXPECT_NE(std::find(before.begin(), before.end(), p), before.end()) << "moved, not copied";
    }
    EXPECT_EQ(order, GetParam().order);
}

// The point at index k comes first, with k reduced modulo 5 into 0 to 4. So 7 acts as 2 and gives
// CDEAB, while -6 acts as 4 and gives EABCD. A plain C++ remainder would leave -6 % 5 at -1, so
// negative shifts need an extra step.
INSTANTIATE_TEST_SUITE_P(Shifts, RotateOrder,
                         testing::Values(RotateCase{2, "CDEAB"}, RotateCase{0, "ABCDE"},
                                         RotateCase{5, "ABCDE"}, RotateCase{7, "CDEAB"},
                                         RotateCase{4, "EABCD"}, RotateCase{-1, "EABCD"},
                                         RotateCase{-6, "EABCD"}, RotateCase{-5, "ABCDE"}));

TEST(TQListPoint, RotateOrderOfAnEmptyListDoesNothing)
{
    TQListPoint list;
    // Reducing the shift modulo a count of 0 would be undefined, so the empty list has to be
    // handled before that.
    list.RotateOrder(3);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TQListPoint, CopiesTakeTheListColourOnlyFromPointLists)
{
    auto source = ListOf({{1, 2}, {3, 4}});
    source->SetColour(clRed);
    // The copy takes the colour and clones the points; sharing them would make the two lists
    // depend on each other.
    const TQListPoint copy(source.get());
    EXPECT_EQ(CoordinatesOf(copy), CoordinatesOf(*source));
    EXPECT_EQ(copy.Colour, clRed);
    EXPECT_NE(copy.Items[0], source->Items[0]);

    // A single point is accepted as a source but is no list, so the result has no points and ends
    // up black, not in the default colour.
    const TQPoint notAList(1, 1, 0, 0);
    const TQListPoint fromPoint(&notAList);
    EXPECT_EQ(fromPoint.Count(), 0);
    EXPECT_EQ(fromPoint.Colour, clBlack);

    TQListPoint keeping;
    keeping.SetColour(clLime);
    // CopyFrom behaves like Assign with keepDisplay true: the points are taken over but the target
    // keeps its own colour.
    keeping.CopyFrom(source.get());
    EXPECT_EQ(keeping.Colour, clLime) << "keepDisplay keeps the list colour";
    EXPECT_EQ(keeping.Count(), 2);
    keeping.Assign(source.get(), false);
    EXPECT_EQ(keeping.Colour, clRed);
}
} // namespace
