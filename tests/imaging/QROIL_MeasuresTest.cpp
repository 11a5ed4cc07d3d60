/*
 * Checks the measurements of a byte mask: counts, centroid, bounding box, border test, bit-quad
 * area and perimeter, principal axis and caliper diameters. Masks are drawn as text rows, with '#'
 * for a byte of 1, '.' for 0 and a digit for that byte, while the code addresses them as
 * Mask[x][y], column first. Case structs feed the parameterised suites, and their Name labels the
 * test. Several methods return success and write results through references, so tests preload
 * those variables to see what a failing call does to them.
 */
#include "CaseName.h"
#include "MaskText.h"
#include "imaging/QLine.h"
#include "imaging/QROIL.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// What a failed measure leaves behind differs by method: Centroid zeroes its outputs,
// BitQuadMeasures also sets compactness to -1, and FeretDiameters leaves its outputs alone.
// Callers cannot rely on one common rule.
TEST(QROILMeasures, EmptyMask)
{
    TQROIL region(4, 3);
    EXPECT_EQ(region.CountPixels(false), 0);
    EXPECT_EQ(region.CountPixels(true), 12);
    double x = 5.0;
    double y = 5.0;
    EXPECT_FALSE(region.Centroid(x, y));
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    double area = 9.0;
    double perimeter = 9.0;
    double compactness = 9.0;
    EXPECT_FALSE(region.BitQuadMeasures(area, perimeter, compactness));
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(perimeter, 0.0);
    EXPECT_EQ(compactness, -1.0);
    double ratio = 7.0;
    EXPECT_EQ(region.FitPrincipalAxisLine(ratio), nullptr);
    EXPECT_EQ(ratio, 0.0);
    double minimum = 42.0;
    double maximum = 43.0;
    EXPECT_FALSE(region.FeretDiameters(minimum, maximum, 4));
    EXPECT_EQ(minimum, 42.0);
    EXPECT_EQ(maximum, 43.0);
    // With no match the box stays inverted: the minima hold the width 4 and the height 3, the
    // maxima hold -1.
    int box[4] = {};
    EXPECT_FALSE(region.BoundingBoxOfValue(box[0], box[1], box[2], box[3], 1));
    EXPECT_EQ(box[0], 4);
    EXPECT_EQ(box[1], -1);
    EXPECT_EQ(box[2], 3);
    EXPECT_EQ(box[3], -1);
    TQROIL none;
    EXPECT_EQ(none.CountPixels(true), 0);
}

TEST(QROILMeasures, CountAndCentroidUseBytesOfOneOnly)
{
    // The 2 at (1, 0) must be left out. Counting it would keep the mean x at 1 but pull the mean y
    // from 1/2 down to 1/3, so y is the telling value.
    auto region = MaskFromText({"#2.", "..#"});
    EXPECT_EQ(region->CountPixels(false), 2);
    double x = 0.0;
    double y = 0.0;
    EXPECT_TRUE(region->MeanPosition(x, y));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 0.5);
}

TEST(QROILMeasures, GetMaskOutsideIsZero)
{
    auto region = MaskFromText({"##", "##"});
    EXPECT_EQ(region->GetMask(-1, 0), 0);
    EXPECT_EQ(region->GetMask(2, 0), 0);
    EXPECT_EQ(region->GetMask(0, 2), 0);
    EXPECT_EQ(region->GetMask(1, 1), 1);
}

// False does not mean that the value is absent. The box is right, but x0 equals x1; absence shows
// as x1 below x0. The extra byte at (2, 3) widens the box to two columns and turns the result
// true.
TEST(QROILMeasures, BoundingBoxOfValueInOneColumnIsFalseWithTrueExtent)
{
    auto region = MaskFromText({"...", ".3.", ".3.", "..."});
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    EXPECT_FALSE(region->BoundingBoxOfValue(x0, x1, y0, y1, 3));
    EXPECT_EQ(x0, 1);
    EXPECT_EQ(x1, 1);
    EXPECT_EQ(y0, 1);
    EXPECT_EQ(y1, 2);
    region->Mask[2][3] = 3;
    EXPECT_TRUE(region->BoundingBoxOfValue(x0, x1, y0, y1, 3));
}

struct TBorderCase
{
    const char* Name;
    TMaskRows Rows;
    int X;
    int Y;
    // 1 looks at eight neighbours, 0 and 2 look at four.
    int Connectivity;
    bool Border;
};

class QROILBorderPixel : public testing::TestWithParam<TBorderCase>
{
};

TEST_P(QROILBorderPixel, TestsOnlyNeighboursInside)
{
    auto region = MaskFromText(GetParam().Rows);
    EXPECT_EQ(region->IsBorderPixel(GetParam().X, GetParam().Y, GetParam().Connectivity),
              GetParam().Border);
}

// In the first case (0, 1) lies on the mask's edge and its neighbours inside are set; treating the
// outside as unset would make it a border. The last case asks about an unset pixel, so the asked
// pixel need not be set itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, QROILBorderPixel,
    testing::Values(
        TBorderCase{"FirstColumnOutsideDoesNotCount", {"##", "##", "##"}, 0, 1, 1, false},
        TBorderCase{"EdgeNeighbourUnset", {"###", "##.", "###"}, 1, 1, 0, true},
        TBorderCase{"DiagonalOnlyWithEight", {"##.", "###", "###"}, 1, 1, 1, true},
        TBorderCase{"DiagonalIgnoredWithFour", {"##.", "###", "###"}, 1, 1, 0, false},
        TBorderCase{"TwoMeansFour", {"##.", "###", "###"}, 1, 1, 2, false},
        TBorderCase{"BackgroundNextToSet", {"...", ".#.", "..."}, 0, 1, 0, true}),
    TCaseName());

struct TBitQuadCase
{
    const char* Name;
    TMaskRows Rows;
    double Area;
    double Perimeter;
    double Compactness; // checked to five places; negative = exactly -1
};

class QROILBitQuads : public testing::TestWithParam<TBitQuadCase>
{
};

TEST_P(QROILBitQuads, AreaPerimeterCompactness)
{
    auto region = MaskFromText(GetParam().Rows);
    double area = 0.0;
    double perimeter = 0.0;
    double compactness = 0.0;
    EXPECT_EQ(region->BitQuadMeasures(area, perimeter, compactness), GetParam().Area > 0.0);
    EXPECT_DOUBLE_EQ(area, GetParam().Area);
    EXPECT_DOUBLE_EQ(perimeter, GetParam().Perimeter);
    if (GetParam().Compactness < 0)
        EXPECT_EQ(compactness, -1.0);
    else
        EXPECT_NEAR(compactness, GetParam().Compactness, 5e-6);
    EXPECT_DOUBLE_EQ(region->BitQuadArea(), area);
    EXPECT_DOUBLE_EQ(region->BitQuadPerimeter(), perimeter);
    EXPECT_DOUBLE_EQ(region->BitQuadCompactness(), compactness);
}

// The measures sum over 2 x 2 windows, including those that hang over the mask's edge. A lone
// pixel lies in four windows with one set pixel, worth 1/4 of area and 0.7071067 of perimeter
// apiece: 1 and 2.8284268. A diagonal pair has six of these and one window holding both, worth 3/4
// and twice 0.7071067: 6/4 + 3/4 = 2.25. Compactness is perimeter squared over 4 pi times area, so
// one pixel gives 8 / 12.566 = 0.63662.
INSTANTIATE_TEST_SUITE_P(
    Cases, QROILBitQuads,
    testing::Values(TBitQuadCase{"OnePixel", {"...", ".#.", "..."}, 1.0, 2.8284268, 0.63662},
                    TBitQuadCase{"OnePixelAtCorner", {"#"}, 1.0, 2.8284268, 0.63662},
                    TBitQuadCase{"Block2x2", {"##", "##"}, 4.0, 6.8284268, 0.92762},
                    TBitQuadCase{"Diagonal",
                                 {"#.", ".#"},
                                 2.25,
                                 8 * 0.7071067,
                                 8 * 0.7071067 * 8 * 0.7071067 / 12.566370614359172 / 2.25},
                    TBitQuadCase{"AntiDiagonal",
                                 {".#", "#."},
                                 2.25,
                                 8 * 0.7071067,
                                 8 * 0.7071067 * 8 * 0.7071067 / 12.566370614359172 / 2.25},
                    // Bytes other than 1 count as set and stay inside the class table.
                    TBitQuadCase{"ByteTwoCountsAsSet", {"2"}, 1.0, 2.8284268, 0.63662},
                    TBitQuadCase{"ByteNineBlock", {"99", "99"}, 4.0, 6.8284268, 0.92762}),
    TCaseName());

// A plain TEST can share the fixture's name because the parameterised tests are registered under
// the prefix "Cases/".
TEST(QROILBitQuads, ByteOfMaximumValue)
{
    TQROIL region(2, 2);
    region.Fill(255);
    EXPECT_DOUBLE_EQ(region.BitQuadArea(), 4.0);
}

// One pixel has no spread and so no axis of its own; the line then runs from the centroid to one
// column right. Its coordinates stay relative to the mask, and the region's origin is copied to
// the line, not added.
TEST(QROILPrincipalAxis, OnePixelPointsOneColumnRight)
{
    auto region = MaskFromText({"...", "..#"});
    region->X0 = 5;
    region->Y0 = 6;
    double ratio = 3.0;
    std::unique_ptr<TQLine> line(region->FitPrincipalAxisLine(ratio));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(ratio, 0.0);
    EXPECT_DOUBLE_EQ(line->Xi, 2.0);
    EXPECT_DOUBLE_EQ(line->Yi, 1.0);
    EXPECT_DOUBLE_EQ(line->Xf, 3.0);
    EXPECT_DOUBLE_EQ(line->Yf, 1.0);
    EXPECT_EQ(line->X0, 5);
    EXPECT_EQ(line->Y0, 6);
}

struct TAxisCase
{
    const char* Name;
    TMaskRows Rows;
    double Dx;
    double Dy;
    // Larger variance over the smaller one, or 0 where the smaller is zero and the division is
    // impossible, as for a bar one pixel thick.
    double Ratio;
};

class QROILPrincipalAxis : public testing::TestWithParam<TAxisCase>
{
};

TEST_P(QROILPrincipalAxis, UnitDirectionAlongMajorAxis)
{
    auto region = MaskFromText(GetParam().Rows);
    double ratio = -1.0;
    std::unique_ptr<TQLine> line(region->FitPrincipalAxisLine(ratio));
    ASSERT_NE(line, nullptr);
    // The differences are signed, so a line along the same axis but pointing the other way fails.
    EXPECT_NEAR(line->Xf - line->Xi, GetParam().Dx, 1e-9);
    EXPECT_NEAR(line->Yf - line->Yi, GetParam().Dy, 1e-9);
    EXPECT_NEAR(ratio, GetParam().Ratio, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QROILPrincipalAxis,
    testing::Values(TAxisCase{"HorizontalBar", {"##########"}, 1.0, 0.0, 0.0},
                    TAxisCase{"VerticalBar", {"#", "#", "#"}, 0.0, 1.0, 0.0},
                    // Diagonal of three: mxx = myy = mxy = 2/3, lambda = 4/3 and 0.
                    TAxisCase{
                        "Diagonal", {"#..", ".#.", "..#"}, std::sqrt(0.5), std::sqrt(0.5), 0.0},
                    // 3 x 2 block: mxx = 2/3, myy = 1/4, ratio 8/3.
                    TAxisCase{"Block3x2", {"###", "###"}, 1.0, 0.0, 8.0 / 3.0}),
    TCaseName());

struct TFeretCase
{
    const char* Name;
    TMaskRows Rows;
    int Steps;
    double Minimum;
    double Maximum;
};

class QROILFeret : public testing::TestWithParam<TFeretCase>
{
};

TEST_P(QROILFeret, CaliperExtents)
{
    auto region = MaskFromText(GetParam().Rows);
    double minimum = 0.0;
    double maximum = 0.0;
    EXPECT_TRUE(region->FeretDiameters(minimum, maximum, GetParam().Steps));
    EXPECT_NEAR(minimum, GetParam().Minimum, 1e-9);
    EXPECT_NEAR(maximum, GetParam().Maximum, 1e-9);
}

// An extent is the spread of the pixel centres plus one pixel: a bar of three gives 2 + 1 = 3
// along and 0 + 1 = 1 across. One step finds both, so a step covers its direction and the one at
// right angles.
INSTANTIATE_TEST_SUITE_P(
    Cases, QROILFeret,
    testing::Values(
        TFeretCase{"OnePixelOneStep", {"#"}, 1, 1.0, 1.0},
        TFeretCase{"OnePixelManySteps", {".#."}, 9, 1.0, 1.0},
        TFeretCase{"Bar3x1TwoSteps", {"###"}, 2, 1.0, 3.0},
        TFeretCase{"Bar3x1OneStep", {"###"}, 1, 1.0, 3.0},
        // At 45 degrees the diagonal of a 3 x 3 block spans 2 sqrt 2 + 1.
        TFeretCase{"Block3x3TwoSteps", {"###", "###", "###"}, 2, 3.0, 2.0 * std::sqrt(2.0) + 1.0}),
    TCaseName());

TEST(QROILFeret, NoStepsIsFalseWithOutputsUntouched)
{
    auto region = MaskFromText({"##"});
    double minimum = 8.0;
    double maximum = 9.0;
    EXPECT_FALSE(region->FeretDiameters(minimum, maximum, 0));
    EXPECT_EQ(minimum, 8.0);
    EXPECT_EQ(maximum, 9.0);
}
} // namespace
