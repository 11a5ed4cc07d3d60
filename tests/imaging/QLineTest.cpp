/*
 * Checks TQLine, a directed segment with double end points placed relative to an integer origin.
 * The line caches its length and unit direction: methods that set or move it refresh them, while
 * writing the end fields directly leaves them stale until a call such as Angle works them out
 * again. Tables drive the angle and distance cases; the other tests follow moves, copies, drawing
 * and saving, mostly with 3-4-5 triangles so that expected values can be worked out by hand. The y
 * axis points down, as in a picture.
 */
#include "imaging/QLine.h"

#include "platform/graphics/Graphics.h"
#include "tests/testing/ScratchFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>

namespace
{
constexpr double Pi = std::numbers::pi;

TEST(TQLine, SetCachesLengthAndDirection)
{
    TQLine line;
    line.Set(0, 0, 3, 4);
    EXPECT_DOUBLE_EQ(line.Length, 5.0);
    EXPECT_DOUBLE_EQ(line.UX, 0.6);
    EXPECT_DOUBLE_EQ(line.UY, 0.8);
    // The origin is no part of the cached values, so it can be written directly without making
    // them stale.
    line.X0 = 4;
    line.Y0 = 9;
    // The caller owns the returned point. It takes over the line's origin as its own instead of
    // having it added to x and y.
    const std::unique_ptr<TQPoint> p(line.PointAt(2.5)); // (1.5, 2.0) truncated
    EXPECT_EQ(p->x, 1);
    EXPECT_EQ(p->y, 2);
    EXPECT_EQ(p->X0, 4);
    EXPECT_EQ(p->Y0, 9);
    EXPECT_EQ(p->Colour, TColor(0xFF0000));
    double px = 0;
    double py = 0;
    // The same position without truncation, for callers that need the fraction.
    line.PointAtCoordinates(2.5, px, py);
    EXPECT_DOUBLE_EQ(px, 1.5);
    EXPECT_DOUBLE_EQ(py, 2.0);
}

TEST(TQLine, ZeroLengthHasNoDirection)
{
    // Start and end coincide, so there is no length to divide by and the direction stays (0, 0).
    // Distances are then measured from the start, (5 - 2, 7 - 3) = (3, 4), even for the infinite
    // line.
    TQLine line(2, 3, 2, 3, 0, 0);
    EXPECT_EQ(line.Length, 0.0);
    EXPECT_EQ(line.UX, 0.0);
    EXPECT_EQ(line.UY, 0.0);
    EXPECT_DOUBLE_EQ(line.Distance(5, 7, false, false), 5.0) << "the foot point is the start";
    EXPECT_DOUBLE_EQ(line.Distance(5, 7, true, false), 5.0);
}

struct AngleCase
{
    const char* name;
    double xf, yf;
    double expected;
};

class LineAngle : public testing::TestWithParam<AngleCase>
{
};

TEST_P(LineAngle, FromTheStartPoint)
{
    const AngleCase& c = GetParam();
    TQLine line(0, 0, c.xf, c.yf, 0, 0);
    EXPECT_NEAR(line.Angle(), c.expected, 1e-12);
}

// Angles run from 0 up to, but not including, a full turn, in radians and growing from right
// towards down. Up is therefore 3 * Pi / 2 and not -Pi / 2, and a line without length gives 0.
INSTANTIATE_TEST_SUITE_P(
    Directions, LineAngle,
    testing::Values(AngleCase{"Right", 4, 0, 0.0}, AngleCase{"Down", 0, 5, Pi / 2},
                    AngleCase{"Left", -1, 0, Pi}, AngleCase{"Up", 0, -5, 3 * Pi / 2},
                    AngleCase{"DownRight", 1, 1, Pi / 4}, AngleCase{"UpLeft", -1, -1, 5 * Pi / 4},
                    AngleCase{"UpRight", 2, -2, 7 * Pi / 4}, AngleCase{"NoLength", 0, 0, 0.0}),
    [](const testing::TestParamInfo<AngleCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(TQLine, AngleRefreshesAStaleDirection)
{
    TQLine line(0, 0, 1, 0, 0, 0);
    line.Yf = -3; // the cache is now stale
    line.Xf = 0;
    // The cached direction is still (1, 0), which would give 0. The result shows that Angle works
    // from the current end (0, -3), and the next check that it stores the new direction as well.
    EXPECT_NEAR(line.Angle(), 3 * Pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(line.UY, -1.0);
}

TEST(TQLine, TwoPointsShareTheSmallerOrigin)
{
    const TQPoint p(2, 3, 10, 20);
    const TQPoint q(1, 1, 5, 30);
    // Each point first becomes absolute: p is (12, 23) and q is (6, 31). The smaller origin of
    // each axis, (5, 20), is then subtracted, giving (7, 3) and (1, 11).
    const TQLine line(&p, &q);
    EXPECT_EQ(line.X0, 5);
    EXPECT_EQ(line.Y0, 20);
    EXPECT_DOUBLE_EQ(line.Xi, 7);
    EXPECT_DOUBLE_EQ(line.Yi, 3);
    EXPECT_DOUBLE_EQ(line.Xf, 1);
    EXPECT_DOUBLE_EQ(line.Yf, 11);
    EXPECT_DOUBLE_EQ(line.Length, std::sqrt(36.0 + 64.0));

    TQLine existing;
    existing.Colour = clLime;
    existing.SetFromPoints(&p, &q);
    EXPECT_EQ(existing.X0, 5);
    EXPECT_DOUBLE_EQ(existing.Yf, 11);
    // Only the geometry is replaced; the line keeps the colour it had.
    EXPECT_EQ(existing.Colour, clLime);
}

struct PointDistanceCase
{
    const char* name;
    double x, y;
    // infinite extends the line beyond both ends; signedResult makes the distance negative on one
    // side of it.
    bool infinite, signedResult;
    double expected;
};

class LinePointDistance : public testing::TestWithParam<PointDistanceCase>
{
};

// The segment (0, 0) - (10, 0).
TEST_P(LinePointDistance, OfTheHorizontalSegment)
{
    const PointDistanceCase& c = GetParam();
    const TQLine line(0, 0, 10, 0, 0, 0);
    EXPECT_DOUBLE_EQ(line.Distance(c.x, c.y, c.infinite, c.signedResult), c.expected);
    // The squared form keeps the sign of the distance, so -5 becomes -25. A plain square would
    // lose the side.
    EXPECT_DOUBLE_EQ(line.SquaredDistance(c.x, c.y, c.infinite, c.signedResult),
                     std::copysign(c.expected * c.expected, c.expected));
}

// For (13, 4) the nearest point of the segment is its end (10, 0), so the distance is the root of
// 9 + 16, or 5; the infinite line has its foot at (13, 0) and gives 4. For this line pointing
// right, positive y is the positive side, and the sign is also kept when the distance runs to an
// end point.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinePointDistance,
    testing::Values(PointDistanceCase{"BeyondEndToEndPoint", 13, 4, false, false, 5},
                    PointDistanceCase{"BeyondEndInfinite", 13, 4, true, false, 4},
                    PointDistanceCase{"BeforeStart", -3, -4, false, false, 5},
                    PointDistanceCase{"AboveMiddle", 5, 2, false, false, 2},
                    PointDistanceCase{"PositiveSide", 5, 2, false, true, 2},
                    PointDistanceCase{"NegativeSide", 5, -2, false, true, -2},
                    PointDistanceCase{"NegativeSideBeyondEnd", 13, -4, false, true, -5},
                    PointDistanceCase{"NegativeSideInfinite", 13, -4, true, true, -4},
                    PointDistanceCase{"OnTheLine", 4, 0, false, true, 0}),
    [](const testing::TestParamInfo<PointDistanceCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(TQLine, DistanceToPointTakesItIntoTheLinesFrame)
{
    const TQLine line(0, 0, 10, 0, 100, 50);
    const TQPoint p(3, 5, 100, 50); // (3, 5) in the line's frame
    EXPECT_DOUBLE_EQ(line.DistanceToPoint(&p, false, false), 5.0);
    const TQPoint q(103, 45, 0, 0); // (3, -5) in the line's frame
    // The point's origin is added and the line's subtracted: 103 + 0 - 100 = 3 and 45 + 0 - 50 =
    // -5. Without that step the point would lie far outside the segment.
    EXPECT_DOUBLE_EQ(line.DistanceToPoint(&q, false, true), -5.0);
    EXPECT_DOUBLE_EQ(line.SquaredDistanceToPoint(&q, false, false), 25.0);
}

struct LineDistanceCase
{
    const char* name;
    double xi, yi, xf, yf;
    // Origin of the other segment; the reference line has its own at (0, 0).
    int originX, originY;
    bool signedResult;
    double expected;
};

class LineLineDistance : public testing::TestWithParam<LineDistanceCase>
{
};

// From the infinite line through (0, 0) - (10, 0).
TEST_P(LineLineDistance, OfAnotherSegment)
{
    const LineDistanceCase& c = GetParam();
    const TQLine line(0, 0, 10, 0, 0, 0);
    const TQLine other(c.xi, c.yi, c.xf, c.yf, c.originX, c.originY);
    EXPECT_DOUBLE_EQ(line.DistanceToLine(&other, true, c.signedResult), c.expected);
}

// The distance is that of the nearer end, or 0 when the ends lie on different sides or one touches
// the line. With origin y 10 the ends move from -5 and -3 to 5 and 7, so the result is 5; with 4
// they become -1 and 1, and the segment crosses.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineLineDistance,
    testing::Values(LineDistanceCase{"Crossing", 2, -3, 4, 5, 0, 0, true, 0},
                    LineDistanceCase{"Touching", 2, 0, 4, 5, 0, 0, true, 0},
                    LineDistanceCase{"PositiveNearerEnd", 2, 5, 4, 3, 0, 0, false, 3},
                    LineDistanceCase{"NegativeSigned", 2, -5, 4, -3, 0, 0, true, -3},
                    LineDistanceCase{"NegativeUnsigned", 2, -5, 4, -3, 0, 0, false, 3},
                    LineDistanceCase{"OriginMovesIt", 2, -5, 4, -3, 0, 10, true, 5},
                    LineDistanceCase{"OriginMakesItCross", 2, -5, 4, -3, 0, 4, true, 0}),
    [](const testing::TestParamInfo<LineDistanceCase>& testInfo)
    { return std::string(testInfo.param.name); });

TEST(TQLine, DotAndEquals)
{
    const TQLine a(1, 1, 4, 5, 0, 0);    // vector (3, 4)
    const TQLine b(0, 0, -2, 1, 50, 50); // vector (-2, 1)
    // Uses end minus start of each line, so positions and origins drop out: 3 * -2 + 4 * 1 = -2.
    EXPECT_DOUBLE_EQ(TQLine::Dot(&a, &b), -2.0);
    const TQLine sameEnds(1, 1, 4, 5, 9, 9);
    EXPECT_TRUE(TQLine::Equals(&a, &sameEnds)) << "origins are not compared";
    EXPECT_FALSE(TQLine::Equals(&a, &b));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TQLine withNan(nan, 1, 4, 5, 0, 0);
    // NaN differs from itself, so a line holding one does not even equal itself; the values are
    // compared, not the addresses.
    EXPECT_FALSE(TQLine::Equals(&withNan, &withNan));
}

// The steps build on one another, so each expected value starts from the line that the step before
// it left. Length and direction have to be right after every move, since the next one uses them.
TEST(TQLine, MovesKeepTheCacheCurrent)
{
    TQLine line(1, 1, 4, 5, 0, 0); // direction (0.6, 0.8)
    line.Translate(2, -1);
    EXPECT_DOUBLE_EQ(line.Xi, 3);
    EXPECT_DOUBLE_EQ(line.Yf, 4);
    EXPECT_DOUBLE_EQ(line.Length, 5);

    // The shift is 5 * (-0.8, 0.6) = (-4, 3), which takes (3, 0) - (6, 4) to (-1, 3) - (2, 7).
    line.ShiftPerpendicular(5); // by 5 x (-0.8, 0.6)
    EXPECT_DOUBLE_EQ(line.Xi, -1);
    EXPECT_DOUBLE_EQ(line.Yi, 3);
    EXPECT_DOUBLE_EQ(line.Xf, 2);
    EXPECT_DOUBLE_EQ(line.Yf, 7);

    // The start stays put and the end is placed from it along the cached direction: -1 + 10 * 0.6
    // = 5 and 3 + 10 * 0.8 = 11.
    line.SetLength(10);
    EXPECT_DOUBLE_EQ(line.Xf, 5);
    EXPECT_DOUBLE_EQ(line.Yf, 11);
    EXPECT_DOUBLE_EQ(line.Length, 10);

    line.SetLength(-5);
    EXPECT_DOUBLE_EQ(line.Xf, -4);
    EXPECT_DOUBLE_EQ(line.Yf, -1);
    EXPECT_DOUBLE_EQ(line.UX, -0.6) << "a negative length reverses the direction";

    // Comes last, because it wipes out the direction from which the other lengths are laid off.
    line.SetLength(0);
    EXPECT_EQ(line.Length, 0);
    EXPECT_EQ(line.UX, 0);
    EXPECT_EQ(line.UY, 0);
}

TEST(TQLine, CentreOnStartMakesTheOldStartTheMidpoint)
{
    TQLine line(2, 2, 5, 6, 0, 0);
    // Half the new length goes each way from (2, 2): 5 * (0.6, 0.8) = (3, 4), giving (-1, -2) and
    // (5, 6). The end looks unmoved only because the old length was 5.
    line.CentreOnStart(10);
    EXPECT_DOUBLE_EQ(line.Xi, -1);
    EXPECT_DOUBLE_EQ(line.Yi, -2);
    EXPECT_DOUBLE_EQ(line.Xf, 5);
    EXPECT_DOUBLE_EQ(line.Yf, 6);
    EXPECT_DOUBLE_EQ(line.Length, 10);
}

TEST(TQLine, PerpendicularIsAUnitCopyTurnedAQuarter)
{
    TQLine line(0, 0, 3, 4, 7, 8);
    line.Colour = clRed;
    const std::unique_ptr<TQLine> at(line.PerpendicularAt(10, 20));
    EXPECT_DOUBLE_EQ(at->Xi, 10);
    EXPECT_DOUBLE_EQ(at->Yi, 20);
    // The direction (0.6, 0.8) turned by a quarter is (-0.8, 0.6). The result has length 1
    // whatever the length of the source, and keeps its colour and origin.
    EXPECT_DOUBLE_EQ(at->Xf, 10 - 0.8);
    EXPECT_DOUBLE_EQ(at->Yf, 20 + 0.6);
    EXPECT_NEAR(at->Length, 1.0, 1e-12);
    EXPECT_EQ(at->Colour, clRed);
    EXPECT_EQ(at->X0, 7);
    EXPECT_NEAR(TQLine::Dot(at.get(), &line), 0.0, 1e-12);
    const std::unique_ptr<TQLine> atStart(line.PerpendicularAtStart());
    EXPECT_DOUBLE_EQ(atStart->Xi, 0);
    EXPECT_DOUBLE_EQ(atStart->Xf, -0.8);
}

TEST(TQLine, CopiesAndGeometry)
{
    TQLine source(1, 2, 3, 4, 5, 6);
    source.Colour = clRed;
    source.Background = 7;
    const TQLine copy(&source);
    EXPECT_TRUE(TQLine::Equals(&copy, &source));
    EXPECT_EQ(copy.Colour, clRed);
    EXPECT_EQ(copy.X0, 5);
    EXPECT_EQ(copy.Background, 7);
    EXPECT_DOUBLE_EQ(copy.Length, source.Length);

    TQLine target(0, 0, 1, 0, 0, 0);
    target.Colour = clLime;
    // Takes the ends, the origin and the cached length but leaves the colour alone, unlike the
    // copying constructor, which takes the colour and background too.
    target.CopyGeometry(&source);
    EXPECT_TRUE(TQLine::Equals(&target, &source));
    EXPECT_EQ(target.Y0, 6);
    EXPECT_EQ(target.Colour, clLime);
    EXPECT_DOUBLE_EQ(target.Length, source.Length);

    const TQPoint notALine(9, 9, 1, 1);
    // The constructor also accepts a plain point. There are no ends to take over then, so the line
    // has no length and only the origin is carried across.
    TQLine fromPoint(&notALine);
    EXPECT_EQ(fromPoint.Length, 0.0);
    EXPECT_EQ(fromPoint.X0, 1);
    EXPECT_EQ(fromPoint.Colour, TColor(0xFF0000));
}

TEST(TQLine, ExtentAndDrawingUseTruncatedPicturePositions)
{
    TQLine line(1.5, 2.9, 6.7, 2.9, 10, 3);
    line.Colour = clRed;
    int width = 0;
    int height = 0;
    // Ends are truncated and moved by the origin: 6.7 becomes 6 + 10 = 16 and 2.9 becomes 2 + 3 =
    // 5. The extent is the largest position itself, not that position plus one.
    line.GetExtent(width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 5);

    TBitmap bitmap;
    bitmap.SetSize(20, 10);
    line.DrawTo(&bitmap, 1.0, 1.0); // (11, 5) to (16, 5), end pixel left out
    // Starts one pixel before the line and runs past its end, so a line drawn too long fails as
    // well as one drawn too short.
    for (int x = 10; x <= 17; ++x)
        EXPECT_EQ(bitmap.PixelColor(x, 5) == clRed, x >= 11 && x <= 15) << x;
}

TEST(TQLine, SaveToFileWritesSixDecimals)
{
    ScratchFolder folder;
    const String fileName = folder.File("line.txt");
    TQLine line(1.5, 2, 3, 4, 10, 20);
    line.SaveToFile(fileName);
    EXPECT_EQ(ReadWholeFile(fileName),
              "Xi\tYi\tXf\tYf\tX0\tY0\n1.500000\t2.000000\t3.000000\t4.000000\t10\t20\n");
    // Existing content must be replaced, not added to. The line saved next also shows that large
    // values are written in full, without an exponent, and that the integer origin has no
    // decimals.
    WriteWholeFile(fileName, "old");
    TQLine negative(-0.25, 1e7, 0, 0, -3, 0);
    negative.SaveToFile(fileName);
    EXPECT_EQ(ReadWholeFile(fileName),
              "Xi\tYi\tXf\tYf\tX0\tY0\n-0.250000\t10000000.000000\t0.000000\t0.000000\t-3\t0\n");
}

TEST(TQLine, SaveToAnUnwritablePlaceRaisesAndWritesNothing)
{
    ScratchFolder folder;
    // The folder "missing" is never created, so the file cannot be opened for writing; saving has
    // to raise an exception and must not create the folder on its own.
    const String fileName = folder.File("missing/line.txt");
    EXPECT_THROW(TQLine(0, 0, 1, 1, 0, 0).SaveToFile(fileName), EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(fileName)));
}
} // namespace
