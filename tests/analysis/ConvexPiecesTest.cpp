/*
 * Tests when the pieces of a cut-up object are joined again and when they stay apart. Objects are
 * drawn as text with one digit for each piece and '#' for the cut lines; DrawPieces turns that
 * into a component and a piece list, JoinConvexPieces changes the list in place, and OnComponent
 * draws a piece back over the component's box for comparison. The convexity test is checked on its
 * own first. The later tests add grey values, with which TNearLevel lets a single dent that lies
 * barely below the threshold count as noise.
 */
#include "analysis/ObjectSeparation.h"
#include "analysis/VxImageData.h"
#include "imaging/QListROIL.h"
#include "tests/analysis/DiscRegions.h"
#include "tests/imaging/MaskText.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct TConvexCase
{
    std::string Name;
    TMaskRows Rows;
    bool Convex = false;
};

TEST(IsDigitallyConvex, HoldsWhenEveryLatticePointOfTheHullIsSet)
{
    // In the rectangle without a corner the hull runs from (1, 0) to (0, 1) and leaves (0, 0)
    // outside, so nothing is missing. In the one with the gap, (2, 0) lies on the hull's top edge
    // and is unset, so the answer is false. A mask without pixels is not convex.
    const std::vector<TConvexCase> cases = {
        {"no pixel", {"..", ".."}, false},
        {"one pixel", {"#"}, true},
        {"a row", {"#####"}, true},
        {"a rectangle without a corner", {".####", "#####", "#####"}, true},
        {"a rectangle whose top edge misses a pixel", {"##.##", "#####", "#####"}, false},
        {"a slanted band", {"..###", ".###.", "###.."}, true},
        // The hull's edge from (0, 0) to (4, 2) passes the lattice point (2, 1).
        {"a triangle with its edge's midpoint", {"#....", "###..", "#####"}, true},
        {"a triangle without it", {"#....", "##...", "#####"}, false},
        {"an L", {"#..", "#..", "###"}, false},
        {"a ring", {"###", "#.#", "###"}, false},
        {"two blobs in one box", {"##..##"}, false},
        {"a column with two runs", {"#", ".", "#"}, false},
        {"empty columns round a pixel", {"..#.."}, true},
    };
    for (const TConvexCase& c : cases)
        EXPECT_EQ(IsDigitallyConvex(*MaskFromText(c.Rows)), c.Convex) << c.Name;
}

TEST(IsDigitallyConvex, HoldsForDrawnDiscsAndEllipsesButNotForTouchingDiscs)
{
    EXPECT_TRUE(IsDigitallyConvex(*DiscsRegion(21, 21, {{10, 10, 7}})));
    // The angles cover an upright position, the diagonal and slopes between them, since the
    // staircase of a drawn edge differs with each slope.
    for (const double degrees : {0.0, 17.0, 30.0, 45.0, 62.0})
        EXPECT_TRUE(IsDigitallyConvex(*EllipseRegion(40, 16.0, 3.5, degrees))) << degrees;
    EXPECT_FALSE(IsDigitallyConvex(*DiscsRegion(30, 16, {{8, 8, 6}, {19, 8, 6}})));
}

// The pieces given as a mask of digits: 1, 2, ... a piece each, '#' a line pixel of the
// component, '.' off it. The component is placed at (x0, y0).
struct TPieceDrawing
{
    // The line pixels belong to the component but to no piece, so the pieces together cover less
    // than the component.
    std::unique_ptr<TQROIL> Component;
    std::unique_ptr<TQListROIL> Pieces = std::make_unique<TQListROIL>();
};

// Text rows are indexed by y first and masks by x first. Each piece gets a mask as large as the
// component and the same origin, so one pair of indexes serves both.
TPieceDrawing DrawPieces(const TMaskRows& rows, int x0, int y0)
{
    TPieceDrawing drawing;
    drawing.Component = MaskFromText(rows);
    drawing.Component->X0 = x0;
    drawing.Component->Y0 = y0;
    TQROIL& component = *drawing.Component;
    for (char digit = '1'; digit <= '9'; ++digit)
    {
        auto piece = std::make_unique<TQROIL>(component.Width, component.Height);
        piece->X0 = x0;
        piece->Y0 = y0;
        bool any = false;
        for (int y = 0; y < component.Height; ++y)
            for (int x = 0; x < component.Width; ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == digit)
                {
                    piece->Mask[x][y] = 1;
                    // MaskText's '#' pixels come from the text conversion; the digits are added
                    // here so that the component covers the pieces as well.
                    component.Mask[x][y] = 1;
                    any = true;
                }
        // Unused digits add nothing, so digit n is found at index n - 1 only if the digits are
        // used without gaps. The release gives up the pointer here, and the list holds the piece
        // from then on.
        if (any)
            drawing.Pieces->Add(piece.release());
    }
    return drawing;
}

// The piece as mask rows over the component's box.
TMaskRows OnComponent(const TQROIL& piece, const TQROIL& component)
{
    // A piece may have another box than the component, so its pixels are moved by the difference
    // of the origins. They have to lie inside the component's box, or the row index would run out
    // of range.
    TMaskRows rows(static_cast<size_t>(component.Height),
                   std::string(static_cast<size_t>(component.Width), '.'));
    for (int x = 0; x < piece.Width; ++x)
        for (int y = 0; y < piece.Height; ++y)
            if (piece.Mask[x][y] == 1)
                rows[static_cast<size_t>(piece.Y0 + y - component.Y0)]
                    [static_cast<size_t>(piece.X0 + x - component.X0)] = '#';
    return rows;
}

TEST(JoinConvexPieces, AGrainCutAcrossIsOnePieceWithItsLine)
{
    TPieceDrawing drawing = DrawPieces(
        {
            "..1111#22",
            ".11111#22",
            "111111#22",
            "11111#222",
            "1111#222.",
        },
        40, 7);
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    ASSERT_EQ(drawing.Pieces->Count(), 1);
    // The result must equal the whole component, so the slanted line of '#' pixels has to be
    // filled in, not just the two pieces merged.
    EXPECT_EQ(OnComponent(*drawing.Pieces->Items[0], *drawing.Component),
              MaskText(*drawing.Component));
}

TEST(JoinConvexPieces, TouchingDiscsStayApart)
{
    TPieceDrawing drawing = DrawPieces(
        {
            ".111...222.",
            "11111#22222",
            "11111#22222",
            "11111#22222",
            ".111...222.",
        },
        0, 0);
    // The hull of both discs runs along the top row from x = 1 to 9, but pixels 4 to 6 are unset
    // there, so the union is not convex.
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    EXPECT_EQ(drawing.Pieces->Count(), 2);
}

TEST(JoinConvexPieces, AGrainCutBesideItsNeighbourJoinsAndKeepsTheLineToIt)
{
    // Pieces 1 and 2 are one slanted grain; 3 is a disc touching it at a notch.
    TPieceDrawing drawing = DrawPieces(
        {
            "...11#22.......",
            "..111#222......",
            ".1111#222#.333.",
            "1111#2222#33333",
            "111#2222#.33333",
            "11#2222...333..",
        },
        5, 5);
    // Taken before the call, to show afterwards that the disc is the same object and only moved
    // from index 2 to 1.
    const TQROIL* disc = drawing.Pieces->Items[2];
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    ASSERT_EQ(drawing.Pieces->Count(), 2);
    // The cut between pieces 1 and 2 is filled, while the line pixels towards the disc, such as
    // the one at x = 9 in the third row, stay out.
    EXPECT_EQ(OnComponent(*drawing.Pieces->Items[0], *drawing.Component), TMaskRows({
                                                                              "...#####.......",
                                                                              "..#######......",
                                                                              ".########......",
                                                                              "#########......",
                                                                              "#########......",
                                                                              "#######........",
                                                                          }));
    EXPECT_EQ(drawing.Pieces->Items[1], disc);
}

TEST(JoinConvexPieces, TheLineToANeighbourMayCrossTheGrainsHull)
{
    // Pieces 1 and 2 are one grain whose straight side a disc (3) touches: the line between
    // them runs inside the grain's hull and belongs to neither.
    TPieceDrawing drawing = DrawPieces(
        {
            "111111....",
            "111111....",
            "11111#.33.",
            "11111#3333",
            "######3333",
            "22222#3333",
            "22222#.33.",
            "222222....",
            "222222....",
            "222222....",
        },
        0, 0);
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    ASSERT_EQ(drawing.Pieces->Count(), 2);
    // Column 5 stays unset in rows 2 to 6, although it is set above and below. The joined piece is
    // therefore not convex by itself, so its shape must be judged with the line to the neighbour
    // allowed for. The cut in row 4 is filled only up to x = 4.
    EXPECT_EQ(OnComponent(*drawing.Pieces->Items[0], *drawing.Component), TMaskRows({
                                                                              "######....",
                                                                              "######....",
                                                                              "#####.....",
                                                                              "#####.....",
                                                                              "#####.....",
                                                                              "#####.....",
                                                                              "#####.....",
                                                                              "######....",
                                                                              "######....",
                                                                              "######....",
                                                                          }));
}

TEST(JoinConvexPieces, AGrainCutTwiceIsJoinedWhenItsThreePiecesMakeItsEllipse)
{
    // A small grain of a drawn picture that the fast separation cut twice: no two of its pieces
    // make a convex region or an ellipse, the three together make the grain.
    TPieceDrawing drawing = DrawPieces(
        {
            ".111...............", "11111..............", "1111111............",
            ".1111111...........", ".11111111..........", ".1111111##2........",
            "..11111##222.......", "...11###22222......", "....##22222222.....",
            "....222222222#.....", ".....2222222##3....", ".....222222##333...",
            "......2222##33333..", ".......22##333333..", ".........#33333333.",
            "..........33333333.", "..........333333333", "............3333333",
            ".............333333", "..............33333", "................33.",
        },
        898, 343);
    // Trying pairs alone would leave all three pieces here, so the join has to consider a group of
    // three as well.
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    ASSERT_EQ(drawing.Pieces->Count(), 1);
    EXPECT_EQ(OnComponent(*drawing.Pieces->Items[0], *drawing.Component),
              MaskText(*drawing.Component));
}

// The lone piece has a line pixel beside it, yet the list must still hold the very same object.
TEST(JoinConvexPieces, FewerThanTwoPiecesAreLeftAlone)
{
    TPieceDrawing drawing = DrawPieces({"11#"}, 0, 0);
    const TQROIL* only = drawing.Pieces->Items[0];
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    ASSERT_EQ(drawing.Pieces->Count(), 1);
    EXPECT_EQ(drawing.Pieces->Items[0], only);
}

} // namespace

// Grey values for a drawing: its component's pixels bright and the rest dark, but for the pixels
// given (at the component's coordinates), on a picture a little larger than the component.
struct TGreyPixel
{
    // Relative to the component's corner, and allowed to lie outside its box: -1 is the column
    // just left of it, provided the picture has room there.
    int X = 0;
    int Y = 0;
    uint8_t Value = 0;
};

constexpr int GreyLevel = 100;
constexpr uint8_t Bright = 200;
constexpr uint8_t Dark = 20;
// The contrast is 100 above the level, so values from 93 to the level lie just below it.
constexpr uint8_t JustBelowLevel = 96;
// Outside the range from 93 to 100, but still well above the dark background of 20.
constexpr uint8_t FarBelowLevel = 60;
// Still in the mask, but dimmer than the objects, as the blur leaves a neck.
constexpr uint8_t DimLine = 150;

// Values points at Plane within the same object, so moving or copying a finished picture would
// leave the pointer aimed at the old plane. It is therefore built on the heap and passed round by
// pointer.
struct TGreyPicture
{
    TBytePlane Plane;
    TThresholdedValues Values;
};

std::unique_ptr<TGreyPicture> GreyOf(const TQROIL& component, const std::vector<TGreyPixel>& set)
{
    // Two spare columns and rows lie beyond the far side; on the near side the margin is whatever
    // X0 and Y0 leave. A component 5 wide at X0 = 2 gives a picture 9 wide.
    const int width = component.X0 + component.Width + 2;
    const int height = component.Y0 + component.Height + 2;
    auto picture = std::make_unique<TGreyPicture>(
        TGreyPicture{TBytePlane(width, height), {nullptr, width, height, GreyLevel}});
    // Set only now, when the plane has reached its final place; the initialiser above could only
    // pass a null pointer.
    picture->Values.Values = &picture->Plane;
    picture->Plane.Fill(Dark);
    for (int x = 0; x < component.Width; ++x)
        for (int y = 0; y < component.Height; ++y)
            if (component.Mask[x][y] == 1)
                picture->Plane[component.X0 + x][component.Y0 + y] = Bright;
    // Written last, so that a given value replaces the bright or dark one already there.
    for (const TGreyPixel& pixel : set)
        picture->Plane[component.X0 + pixel.X][component.Y0 + pixel.Y] = pixel.Value;
    return picture;
}

// Both ends are included: 0 to 4 gives five pixels.
std::vector<TGreyPixel> LineAt(int x, int fromY, int toY, uint8_t value)
{
    std::vector<TGreyPixel> line;
    for (int y = fromY; y <= toY; ++y)
        line.push_back({x, y, value});
    return line;
}

struct TNoiseDentCase
{
    std::string Name;
    TMaskRows Rows;
    std::vector<TGreyPixel> Set;
    bool Joined = false;
};

TEST(JoinConvexPieces, AGrainWithADentOfNoiseAtItsLineIsJoinedAgain)
{
    // A grain of square corners cut at a dent that its bottom row has below the line: no
    // ellipse, so only the dent decides.
    const TMaskRows oneDent = {
        "11111111#2222222", "11111111#2222222", "11111111#2222222",
        "11111111#2222222", "11111111#2222222", "11111111.2222222",
    };
    // The same grain with a dent above the line too.
    TMaskRows twoDents = oneDent;
    twoDents[0][8] = '.';
    // The dent itself has the same value as in the case that joins, so only the dimness of the
    // line, 150 against 200 in the pieces, can keep the pieces apart.
    std::vector<TGreyPixel> dimLine = LineAt(8, 0, 4, DimLine);
    dimLine.push_back({8, 5, JustBelowLevel});
    const std::vector<TNoiseDentCase> cases = {
        {"a dent just below the level", oneDent, {{8, 5, JustBelowLevel}}, true},
        {"a dent far below the level", oneDent, {{8, 5, FarBelowLevel}}, false},
        {"a dent just below, but a dimmer line", oneDent, dimLine, false},
        {"two dents just below: more than a pixel of noise",
         twoDents,
         {{8, 0, JustBelowLevel}, {8, 5, JustBelowLevel}},
         false},
    };
    for (const TNoiseDentCase& c : cases)
    {
        TPieceDrawing drawing = DrawPieces(c.Rows, 3, 2);
        const std::unique_ptr<TGreyPicture> picture = GreyOf(*drawing.Component, c.Set);
        JoinConvexPieces(*drawing.Component, *drawing.Pieces,
                         TNearLevel(picture->Values, *drawing.Component));
        // The message names the case, as the loop stops at the first wrong count.
        ASSERT_EQ(drawing.Pieces->Count(), c.Joined ? 1 : 2) << c.Name;
        if (c.Joined)
        {
            // The joined piece takes in the line but not the dent: (8, 5) is unset in the
            // component and must stay so.
            EXPECT_EQ(OnComponent(*drawing.Pieces->Items[0], *drawing.Component),
                      MaskText(*drawing.Component))
                << c.Name;
        }
    }
    // Without grey values the mask alone decides, and the dent keeps the pieces apart.
    TPieceDrawing drawing = DrawPieces(oneDent, 3, 2);
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    EXPECT_EQ(drawing.Pieces->Count(), 2);
}

struct TNearCase
{
    std::string Name;
    int X = 0;
    int Y = 0;
    bool JustBelow = false;
};

// The cases use picture coordinates, while the grey pixels are given relative to the square at (2,
// 2): {-1, 1, 93} is the pixel (1, 3).
TEST(TNearLevel, APixelJustBelowTheLevelIsOneWithinTheShareOfTheContrast)
{
    // A 5 x 5 square of 200 at (2, 2) on 20, level 100: contrast 100, so 93 to 100.
    TPieceDrawing drawing = DrawPieces({"11111", "11111", "11111", "11111", "11111"}, 2, 2);
    const std::unique_ptr<TGreyPicture> picture = GreyOf(
        *drawing.Component, {{-1, 0, 100}, {-1, 1, 93}, {-1, 2, 92}, {-1, 3, 101}, {5, 0, 97}});
    const TNearLevel near(picture->Values, *drawing.Component);
    // The picture is 9 pixels wide, so x = 9 is the first column outside. Positions off the
    // picture must answer false rather than be read.
    const std::vector<TNearCase> cases = {
        {"at the level", 1, 2, true},
        {"at the share's bound", 1, 3, true},
        {"below it", 1, 4, false},
        {"above the level", 1, 5, false},
        {"beside the other side", 7, 2, true},
        {"background", 0, 0, false},
        {"off the picture", -1, 2, false},
        {"off the picture's far side", 9, 2, false},
    };
    for (const TNearCase& c : cases)
        EXPECT_EQ(near.JustBelow(c.X, c.Y), c.JustBelow) << c.Name;
    // The same pixel was true above; without grey values nothing counts as near the level.
    EXPECT_FALSE(TNearLevel().JustBelow(1, 2));
}

TEST(TNearLevel, SmoothsBinomiallyAndRepeatsThePicturesEdge)
{
    TBytePlane plane(3, 3);
    plane[1][1] = 160;
    const TThresholdedValues values{&plane, 3, 3, 0};
    TPieceDrawing drawing = DrawPieces({"1"}, 1, 1);
    const TNearLevel near(values, *drawing.Component);
    // The weights are 1, 2, 1 in each direction, divided by 16 in all. The bright pixel counts
    // 4/16 at its own place, 2/16 beside it and 1/16 diagonally: 40, 20 and 10.
    EXPECT_DOUBLE_EQ(near.Smoothed(1, 1), 40.0);
    EXPECT_DOUBLE_EQ(near.Smoothed(1, 0), 20.0);
    EXPECT_DOUBLE_EQ(near.Smoothed(0, 0), 10.0);
    // A picture of one pixel repeats it all round.
    TBytePlane one(1, 1);
    one[0][0] = 80;
    const TThresholdedValues onePixel{&one, 1, 1, 0};
    // All nine places read the one pixel, so the result is 80; counting the outside as dark would
    // give 80 * 4 / 16 = 20. The temporary drawing lives until the end of the full expression, so
    // its component outlasts the call.
    EXPECT_DOUBLE_EQ(TNearLevel(onePixel, *DrawPieces({"1"}, 0, 0).Component).Smoothed(0, 0), 80.0);
}
