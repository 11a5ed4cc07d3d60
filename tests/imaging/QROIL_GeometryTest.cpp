/*
 * Pins down how a mask changes shape when it is resized, rotated, corrected for distortion or
 * given a border. Each test draws or fills a small mask, changes it in place and compares size,
 * pixels and often the origin, which these operations leave alone. The helpers behind rotation and
 * distortion, which work out target sizes, edge crossings and source points, are also called
 * directly with numbers that can be checked by hand. Tests on the shared fixture can also count
 * the message boxes shown for internal errors.
 */
#include "CaseName.h"
#include "MaskText.h"
#include "imaging/QLine.h"
#include "imaging/QROIL.h"
#include "imaging/QStatus.h"
#include "platform/core/Services.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace
{
// Records the library's message boxes for one test.
class QROILGeometry : public testing::Test
{
protected:
    // A new fixture object is built for each TEST_F, so the list starts empty and its indices
    // count the boxes of the current test alone.
    TInstalledScriptedMessageBoxes boxes;
};

TEST_F(QROILGeometry, NearestResizeTakesTheNearestSourceColumn)
{
    auto region = MaskFromText({"#..", ".#.", "..#"});
    region->X0 = 4;
    // Corners map to corners: the step is (3 - 1) / (5 - 1) = 0.5, so targets 0 to 4 read sources
    // 0, 1, 1, 2 and 2 in both directions.
    region->Resize(5, 5, 1);
    // target 1 takes source trunc(0.5 + 0.5) = 1, target 3 takes trunc(1.5 + 0.5) = 2
    EXPECT_EQ(MaskText(*region), (TMaskRows{"#....", ".##..", ".##..", "...##", "...##"}));
    EXPECT_EQ(region->X0, 4);
}

TEST_F(QROILGeometry, ResizeOfACentrePixel)
{
    auto bilinear = MaskFromText({"...", ".#.", "..."});
    // A quarter of the weight is enough to set a pixel: target (1, 1) falls on source (0.5, 0.5),
    // where the centre pixel contributes 0.25, and still comes out set.
    bilinear->Resize(5, 5, 0);
    EXPECT_EQ(MaskText(*bilinear), (TMaskRows{".....", ".###.", ".###.", ".###.", "....."}));
    auto nearest = MaskFromText({"...", ".#.", "..."});
    // Halves round up, so targets 1 and 2 read source 1 while target 3 already reads source 2.
    // That is why the block sits off centre.
    nearest->Resize(5, 5, 1);
    EXPECT_EQ(MaskText(*nearest), (TMaskRows{".....", ".##..", ".##..", ".....", "....."}));
}

TEST_F(QROILGeometry, ResizeToASideOfOneAndFromNarrowSources)
{
    auto region = MaskFromText({"#.", ".."});
    // For a target side of 1 the step (source - 1) / (target - 1) would divide by zero, so this
    // size is a case of its own.
    region->Resize(1, 1, 0);
    EXPECT_EQ(MaskText(*region), (TMaskRows{"#"}));
    auto column = MaskFromText({".", "#", "."});
    column->Resize(3, 5, 0); // a source one pixel wide
    EXPECT_EQ(MaskText(*column), (TMaskRows{"...", "###", "###", "###", "..."}));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(QROILGeometry, UnknownInterpolationIsReportedOncePerCall)
{
    auto region = MaskFromText({"##", "##"});
    // The unknown mode gives one box for the whole call, not one per pixel. The new size is still
    // taken, and the mask is left clear.
    region->Resize(4, 4, 7);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text,
              L"Internal error #266: Undefinded interpolation function in method resize.");
    EXPECT_EQ(MaskText(*region), TMaskRows(4, "...."));
    region->Fill(1);
    // An angle of 30 is needed to reach the interpolation; a quarter turn ignores the mode and
    // would show no box.
    region->RotateByAngle(30, 2);
    region->CorrectDistortion(0.0, -1, true);
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[1].Text,
              L"Internal error #406: Undefinded interpolation function in method resize.");
    EXPECT_EQ(boxes.Shown()[2].Text,
              L"Internal error #1628: Undefinded interpolation function in method resize.");
}

struct TFactorCase
{
    const char* Name;
    double FactorX;
    double FactorY;
    int Width;
    int Height;
};

class QROILResizeByFactors : public testing::TestWithParam<TFactorCase>
{
};

TEST_P(QROILResizeByFactors, TruncatesTheProducts)
{
    TQROIL region(5, 5);
    // Products are cut, not rounded: 5 * 0.5 = 2.5 gives 2 and 5 * 0.7 = 3.5 gives 3.
    region.ResizeByFactors(GetParam().FactorX, GetParam().FactorY, 1);
    EXPECT_EQ(region.Width, GetParam().Width);
    EXPECT_EQ(region.Height, GetParam().Height);
}

// A factor of 0 or NaN makes that side 0 and leaves the other at 5. Converting NaN to int is
// undefined in C++, so the result for it is pinned here.
INSTANTIATE_TEST_SUITE_P(
    Factors, QROILResizeByFactors,
    testing::Values(TFactorCase{"Half", 0.5, 0.5, 2, 2}, TFactorCase{"Unequal", 2.0, 0.7, 10, 3},
                    TFactorCase{"Zero", 0.0, 1.0, 0, 5},
                    TFactorCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 1.0, 0, 5}),
    TCaseName());

TEST_F(QROILGeometry, ResizeByFactorScalesBothSides)
{
    TQROIL region(5, 4);
    region.ResizeByFactor(0.5, 0);
    EXPECT_EQ(region.Width, 2);
    EXPECT_EQ(region.Height, 2);
}

struct TTurnCase
{
    const char* Name;
    double Degrees;
    TMaskRows Expected;
};

class QROILTurn : public testing::TestWithParam<TTurnCase>
{
};

TEST_P(QROILTurn, MovesThePixelExactly)
{
    // One pixel in the corner of a mask with unequal sides shows both the direction of the turn
    // and the exchange of width and height.
    auto region = MaskFromText({"#..", "..."});
    region->RotateByAngle(GetParam().Degrees, 7); // exact turns never look at interpolation
    EXPECT_EQ(MaskText(*region), GetParam().Expected);
}

// As the rows are written, 90 degrees turns counter-clockwise: (x, y) moves to (y, Width - 1 - x),
// so (0, 0) of the 3 x 2 mask lands on (0, 2) of a 2 x 3 one. Angles that differ by full turns
// agree, as -90 and 270 do.
INSTANTIATE_TEST_SUITE_P(Turns, QROILTurn,
                         testing::Values(TTurnCase{"Quarter", 90, {"..", "..", "#."}},
                                         TTurnCase{"ThreeQuarters", 270, {".#", "..", ".."}},
                                         TTurnCase{"MinusQuarter", -90, {".#", "..", ".."}},
                                         TTurnCase{"Half", 180, {"...", "..#"}},
                                         TTurnCase{"TwoFullTurns", 720, {"#..", "..."}},
                                         TTurnCase{"NegativeFullTurn", -360, {"#..", "..."}}),
                         TCaseName());

TEST_F(QROILGeometry, NonFiniteAnglesAreRefused)
{
    auto region = MaskFromText({"#..", "..."});
    // A refused angle leaves size and pixels as they were, so one comparison at the end covers
    // both calls.
    region->RotateByAngle(std::numeric_limits<double>::quiet_NaN(), 0);
    region->RotateByAngle(std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(MaskText(*region), (TMaskRows{"#..", "..."}));
}

struct TRotatedSizeCase
{
    const char* Name;
    int Width;
    int Height;
    double Degrees;
    int RotatedWidth;
    int RotatedHeight;
};

class QROILRotatedSize : public testing::TestWithParam<TRotatedSizeCase>
{
};

TEST_P(QROILRotatedSize, IsEvenAndHoldsTheTurnedRegion)
{
    const auto& c = GetParam();
    TQROIL region(c.Width, c.Height);
    int w = 0;
    int h = 0;
    region.CalcRotatedSize(c.Degrees, w, h);
    EXPECT_EQ(w, c.RotatedWidth);
    EXPECT_EQ(h, c.RotatedHeight);
}

// At 30 degrees the turned width is 20 cos 30 + 10 sin 30 = 22.3 and the height 20 sin 30 + 10 cos
// 30 = 18.7; they go up to the even numbers 24 and 20. This holds without a turn too: 5 x 3
// becomes 6 x 4.
INSTANTIATE_TEST_SUITE_P(Sizes, QROILRotatedSize,
                         testing::Values(TRotatedSizeCase{"Square45", 10, 10, 45, 16, 16},
                                         TRotatedSizeCase{"Zero", 5, 3, 0, 6, 4},
                                         TRotatedSizeCase{"Thirty", 20, 10, 30, 24, 20},
                                         TRotatedSizeCase{"MinusThirty", 20, 10, -30, 24, 20}),
                         TCaseName());

TEST_F(QROILGeometry, GeneralRotationTakesTheRotatedSizeAndKeepsTheObjectCentred)
{
    TQROIL region(10, 10);
    region.Fill(0);
    for (int x = 3; x < 7; ++x)
        for (int y = 3; y < 7; ++y)
            region.Mask[x][y] = 1;
    region.X0 = 2;
    region.RotateByAngle(45, 1);
    ASSERT_EQ(region.Width, 16);
    ASSERT_EQ(region.Height, 16);
    EXPECT_EQ(region.X0, 2);
    EXPECT_EQ(region.Mask[8][8], 1);
    // The turned source is a diamond inside the 16 x 16 square, so the square's corners have no
    // source pixel and stay 0.
    EXPECT_EQ(region.Mask[0][0], 0);
    EXPECT_EQ(region.Mask[15][15], 0);
    int count = 0;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y)
            count += region.Mask[x][y];
    EXPECT_NEAR(count, 16, 6); // the turned 4 x 4 square keeps about its area
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(QROILGeometry, RotationAt90Point5TakesTheGeneralPath)
{
    TQROIL region(6, 4);
    region.Fill(1);
    // Cutting the angle to 90 would give an exact 4 x 6 turn. The true extents are about 4.05 and
    // 6.03, which go up to 6 x 8.
    region.RotateByAngle(90.5, 0);
    int w = 0;
    int h = 0;
    TQROIL reference(6, 4);
    reference.CalcRotatedSize(90.5, w, h);
    EXPECT_EQ(region.Width, w);
    EXPECT_EQ(region.Height, h);
}

// Ordinary turns of filled rectangles never meet a third crossing.
TEST_F(QROILGeometry, TypicalRotationsShowNoInternalError)
{
    for (double degrees : {30.0, 45.0, 60.0, 135.0, 10.0, 300.0})
    {
        // Each angle gets a fresh region, because a rotation changes the size and chained turns
        // would run on other rectangles.
        TQROIL region(12, 8);
        region.Fill(1);
        region.RotateByAngle(degrees, 0);
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(QROILGeometry, CalcRotateMinMaxFindsTheRowsBetweenTwoCrossings)
{
    TQROIL region(10, 10);
    TQLine l1, l2, l3, l4;
    const double c = std::cos(M_PI / 4);
    const double s = std::sin(M_PI / 4);
    // A diamond with corners (0.93, 8), (8, 15.07), (15.07, 8), (8, 0.93).
    region.CalcRotatedEdges(c, -s, 8, 8, &l1, &l2, &l3, &l4);
    int first = -1;
    int end = -1;
    // The diamond's corners are 7.07 from (8, 8). Column 4 is 4 from the centre, so the edges
    // cross it at 8 - 3.07 = 4.93 and 8 + 3.07 = 11.07.
    EXPECT_TRUE(region.CalcRotateMinMax_j(4, 16, &l1, &l2, &l3, &l4, first, end));
    EXPECT_EQ(first, 2); // trunc(4.93) - 2
    EXPECT_EQ(end, 14);  // trunc(11.07) + 3
    // Both are reset so that the checks below show that a false result leaves them unwritten.
    first = end = -1;
    // Through the top and bottom corners every crossing lies in the two-row margins.
    EXPECT_FALSE(region.CalcRotateMinMax_j(8, 16, &l1, &l2, &l3, &l4, first, end));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(end, -1);
}

TEST_F(QROILGeometry, CalcRotateMinMaxMergesTwoEdgesMeetingAtACorner)
{
    TQROIL region(10, 10);
    TQLine l1, l2, l3, l4;
    l1.Set(2, 8, 8, 14);
    l2.Set(0, 12, 4, 12);
    l3.Set(9, 0, 9, 16); // vertical: never crosses a column
    l4.Set(8, 4, 2, 8);  // meets l1 at (2, 8)
    int first = -1;
    int end = -1;
    // Column 2 is crossed at 8 by l1, at 12 by l2 and at 8 again by l4. The equal crossings count
    // as one, which leaves 8 and 12: first is 8 - 2 and end is 12 + 3.
    EXPECT_TRUE(region.CalcRotateMinMax_j(2, 16, &l1, &l2, &l3, &l4, first, end));
    EXPECT_EQ(first, 6);
    EXPECT_EQ(end, 15);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(QROILGeometry, AbortDuringRotationKeepsTheNewSize)
{
    TQROIL region(10, 10);
    region.Fill(1);
    QStatus->Abort = true;
    region.RotateByAngle(45, 0);
    // The flag lives in an object shared with other tests, so it is cleared before any check; left
    // set, it would stop later operations too.
    QStatus->Abort = false;
    EXPECT_EQ(region.Width, 16);
    EXPECT_EQ(region.Height, 16);
}

TEST_F(QROILGeometry, DistortionWithoutCoefficientCopiesTheMask)
{
    const TMaskRows rows{"#..#.", ".##..", "....#", "#...."};
    // With a coefficient of 0 each point maps to itself, so neither the growth flag nor the
    // interpolation may alter a pixel or the size.
    for (bool grow : {true, false})
        for (int interpolation : {0, 1})
        {
            auto region = MaskFromText(rows);
            region->CorrectDistortion(0.0, interpolation, grow);
            EXPECT_EQ(MaskText(*region), rows) << grow << interpolation;
        }
}

TEST_F(QROILGeometry, DistortedSizes)
{
    TQROIL region(100, 100);
    int w = 0;
    int h = 0;
    region.CalcDistortedSize(0.00001, w, h, true);
    EXPECT_EQ(w, 102);
    EXPECT_EQ(h, 102);
    region.CalcDistortedSize(0.00001, w, h, false);
    EXPECT_EQ(w, 105);
    EXPECT_EQ(h, 105);
}

TEST_F(QROILGeometry, MapDistortedPointInvertsTheForwardDistortion)
{
    TQROIL region(100, 80);
    double sx = 0;
    double sy = 0;
    // The centre (51, 41) of the 102 x 82 target must land on the centre (50, 40) of the 100 x 80
    // source. Offsets below are therefore taken from a different centre on each side.
    EXPECT_TRUE(region.MapDistortedPoint(0.00001, 51, 41, sx, sy, 102, 82));
    EXPECT_DOUBLE_EQ(sx, 50);
    EXPECT_DOUBLE_EQ(sy, 40);
    // a point mapped back and distorted forward lands where it started
    ASSERT_TRUE(region.MapDistortedPoint(0.00001, 90, 10, sx, sy, 102, 82));
    double x = 0;
    double y = 0;
    region.DistortPoint(0.00001, sx, sy, x, y);
    EXPECT_NEAR(x - 50, 90 - 51, 1e-6);
    EXPECT_NEAR(y - 40, 10 - 41, 1e-6);
    EXPECT_FALSE(region.MapDistortedPoint(0.00001, -40, 10, sx, sy, 102, 82));
}

TEST_F(QROILGeometry, AddBorderTwiceThenRemove)
{
    const TMaskRows rows{"#.#", ".#.", "##."};
    auto region = MaskFromText(rows);
    region->X0 = 3;
    region->Y0 = 4;
    region->AddBorder(2);
    // A mask that already has a border is not given another: the side stays 3 + 2 * 2 = 7 instead
    // of 11, so a single RemoveBorder restores the source.
    region->AddBorder(2);
    ASSERT_EQ(region->Width, 7);
    ASSERT_EQ(region->Height, 7);
    EXPECT_TRUE(region->Bordered);
    EXPECT_EQ(region->BorderWidth, 2);
    EXPECT_EQ(MaskText(*region)[2], "..#.#..");
    EXPECT_EQ(MaskText(*region)[0], ".......");
    region->RemoveBorder();
    EXPECT_EQ(MaskText(*region), rows);
    EXPECT_FALSE(region->Bordered);
    EXPECT_EQ(region->X0, 3);
    EXPECT_EQ(region->Y0, 4);
}

TEST_F(QROILGeometry, RemoveBorderNeverGivesANegativeSize)
{
    TQROIL region(3, 3);
    region.Bordered = true;
    region.BorderWidth = 5;
    // The plain sum 3 - 2 * 5 = -7 is held at 0, and the border fields are reset as after a normal
    // removal.
    region.RemoveBorder();
    EXPECT_EQ(region.Width, 0);
    EXPECT_EQ(region.Height, 0);
    EXPECT_FALSE(region.Bordered);
    EXPECT_EQ(region.BorderWidth, 0);
}

TEST_F(QROILGeometry, SetSizeReplacesTheMaskAndKeepsTheOrigin)
{
    auto region = MaskFromText({"##"});
    region->X0 = 7;
    EXPECT_TRUE(region->SetSize(3, 2));
    EXPECT_EQ(MaskText(*region), (TMaskRows{"...", "..."}));
    EXPECT_EQ(region->X0, 7);
}
} // namespace
