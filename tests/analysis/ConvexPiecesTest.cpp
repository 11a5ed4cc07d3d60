#include "analysis/ObjectSeparation.h"
#include "imaging/QListROIL.h"
#include "tests/analysis/DiscRegions.h"
#include "tests/imaging/MaskText.h"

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
    for (const double degrees : {0.0, 17.0, 30.0, 45.0, 62.0})
        EXPECT_TRUE(IsDigitallyConvex(*EllipseRegion(40, 16.0, 3.5, degrees))) << degrees;
    EXPECT_FALSE(IsDigitallyConvex(*DiscsRegion(30, 16, {{8, 8, 6}, {19, 8, 6}})));
}

// The pieces given as a mask of digits: 1, 2, ... a piece each, '#' a line pixel of the
// component, '.' off it. The component is placed at (x0, y0).
struct TPieceDrawing
{
    std::unique_ptr<TQROIL> Component;
    std::unique_ptr<TQListROIL> Pieces = std::make_unique<TQListROIL>();
};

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
                    component.Mask[x][y] = 1;
                    any = true;
                }
        if (any)
            drawing.Pieces->Add(piece.release());
    }
    return drawing;
}

// The piece as mask rows over the component's box.
TMaskRows OnComponent(const TQROIL& piece, const TQROIL& component)
{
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
    const TQROIL* disc = drawing.Pieces->Items[2];
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    ASSERT_EQ(drawing.Pieces->Count(), 2);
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

TEST(JoinConvexPieces, FewerThanTwoPiecesAreLeftAlone)
{
    TPieceDrawing drawing = DrawPieces({"11#"}, 0, 0);
    const TQROIL* only = drawing.Pieces->Items[0];
    JoinConvexPieces(*drawing.Component, *drawing.Pieces);
    ASSERT_EQ(drawing.Pieces->Count(), 1);
    EXPECT_EQ(drawing.Pieces->Items[0], only);
}

} // namespace
