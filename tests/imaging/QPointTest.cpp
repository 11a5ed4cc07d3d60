/*
 * Checks integer and double points: distances, scaling, adding, copying and drawing. Distances use
 * the coordinates alone, while the extent and the dot add the origin X0, Y0; several tests give
 * the points odd origins so that mixing up the two would change the result. Integer points drop
 * fractions when scaled, double points when they are placed on a picture.
 */
#include "imaging/QPoint.h"

#include "platform/graphics/Graphics.h"

#include <gtest/gtest.h>

namespace
{
struct MetricCase
{
    int metric;
    double expected;
};

class PointMetric : public testing::TestWithParam<MetricCase>
{
};

TEST_P(PointMetric, OfZeroToThreeMinusFour)
{
    const MetricCase& c = GetParam();
    EXPECT_DOUBLE_EQ(TQPoint::DistanceMetric(0, 0, 3, -4, c.metric), c.expected);
    const TQPointDouble a(0.0, 0.0, 50, 60);
    const TQPointDouble b(3.0, -4.0, -7, 8);
    EXPECT_DOUBLE_EQ(TQPointDouble::DistanceMetric(&a, &b, c.metric), c.expected)
        << "origins are not taken into account";
    EXPECT_DOUBLE_EQ(TQPointDouble::DistanceMetric(0.0, 0.0, &b, c.metric), c.expected);
    EXPECT_DOUBLE_EQ(TQPointDouble::DistanceMetric(&b, 0.0, 0.0, c.metric), c.expected);
}

// Metric 0 is the straight-line length, sqrt(9 + 16) = 5, metric 1 the sum 3 + 4 = 7 and metric 2
// the larger part, 4. Numbers outside these, tried on both sides, yield 0.
INSTANTIATE_TEST_SUITE_P(Metrics, PointMetric,
                         testing::Values(MetricCase{0, 5.0}, MetricCase{1, 7.0}, MetricCase{2, 4.0},
                                         MetricCase{7, 0.0}, MetricCase{-1, 0.0}));

TEST(TQPoint, DistanceFormsAgreeAndIgnoreOrigins)
{
    const TQPoint a(1, 2, 100, 200);
    const TQPoint b(4, 6, -5, 0);
    EXPECT_DOUBLE_EQ(TQPoint::Distance(&a, &b), 5.0);
    EXPECT_DOUBLE_EQ(TQPoint::Distance(1.0, 2.0, &b), 5.0);
    EXPECT_DOUBLE_EQ(TQPoint::Distance(&a, 4.0, 6.0), 5.0);
    EXPECT_DOUBLE_EQ(TQPoint::Distance(1.0, 2.0, 4.0, 6.0), 5.0);
    EXPECT_DOUBLE_EQ(TQPoint::SquaredDistance(&a, &b), 25.0);
    EXPECT_DOUBLE_EQ(TQPoint::SquaredDistance(1.0, 2.0, &b), 25.0);
    EXPECT_DOUBLE_EQ(TQPoint::SquaredDistance(&a, 4.0, 6.0), 25.0);
}

TEST(TQPoint, ConstructionAndDefaults)
{
    const TQPoint plain;
    EXPECT_EQ(plain.x, 0);
    EXPECT_EQ(plain.Colour, TColor(0xFF0000));
    const TQPoint placed(3, 4, 10, 20);
    EXPECT_EQ(placed.Colour, TColor(0xFF0000));
    EXPECT_EQ(placed.X0, 10);
    EXPECT_EQ(placed.Y0, 20);
    // The colour is the third argument here; without it the origin moves up one place and the
    // colour is the default.
    const TQPoint coloured(3, 4, clLime, 10, 20);
    EXPECT_EQ(coloured.Colour, clLime);
}

TEST(TQPoint, ScaleTruncatesTowardZeroAndAddIgnoresOrigins)
{
    TQPoint p(7, -5, 100, 100);
    // 3.5 becomes 3 and -2.5 becomes -2; rounding down would give -3. The offset's origin (-40, 9)
    // then has to leave both the sum and X0 alone.
    p.Scale(0.5);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, -2);
    const TQPoint offset(1, 1, -40, 9);
    p.Add(&offset);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, -1);
    EXPECT_EQ(p.X0, 100);

    TQPointDouble d(7.0, -5.0, 0, 0);
    d.Scale(0.5);
    EXPECT_DOUBLE_EQ(d.x, 3.5);
    EXPECT_DOUBLE_EQ(d.y, -2.5);
}

TEST(TQPoint, CopyTakesPointFieldsOnlyFromPoints)
{
    TQPoint source(5, 6, clRed, 7, 8);
    source.Background = 3;
    const TQPoint copy(&source);
    EXPECT_EQ(copy.x, 5);
    EXPECT_EQ(copy.y, 6);
    EXPECT_EQ(copy.Colour, clRed);
    EXPECT_EQ(copy.X0, 7);
    EXPECT_EQ(copy.Background, 3);

    const TQPointDouble other(1.5, 2.5, clLime, 9, 10);
    const TQPoint fromOther(&other);
    EXPECT_EQ(fromOther.x, 0) << "a double point is not a point";
    EXPECT_EQ(fromOther.Colour, TColor(0xFF0000));
    EXPECT_EQ(fromOther.X0, 9) << "the data-object part is still copied";
}

TEST(TQPoint, AssignKeepingTheDisplayStillTakesCoordinates)
{
    // A made-up address that is only compared and must not be dereferenced. CopyFrom has to leave
    // the target's own Display and Background as they are while it takes the other fields checked
    // here.
    auto* surface = reinterpret_cast<TQImage*>(0x10);
    TQPoint source(5, 6, clRed, 7, 8);
    TQPoint target;
    target.Display = surface;
    target.Background = 99;
    target.CopyFrom(&source);
    EXPECT_EQ(target.Display, surface);
    EXPECT_EQ(target.Background, 99);
    EXPECT_EQ(target.x, 5);
    EXPECT_EQ(target.Colour, clRed);
    EXPECT_EQ(target.X0, 7);
}

TEST(TQPoint, ExtentAndDotAreAtTheOriginPlusCoordinates)
{
    TQPoint p(2, 3, clRed, 10, 20);
    int width = 0;
    int height = 0;
    p.GetExtent(width, height);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 23);

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(30, 30);
    // Scale 2 makes the dot two pixels wide and high from (12, 23) on; the position itself is not
    // multiplied, so x 11 and x 14 stay white.
    p.DrawTo(&bitmap, 2.0, 2.0);
    EXPECT_EQ(bitmap.PixelColor(12, 23), clRed);
    EXPECT_EQ(bitmap.PixelColor(13, 24), clRed);
    EXPECT_EQ(bitmap.PixelColor(14, 23), clWhite);
    EXPECT_EQ(bitmap.PixelColor(11, 23), clWhite);
}

TEST(TQPointDouble, ExtentAndDotTruncateThePicturePosition)
{
    TQPointDouble p(2.7, 3.2, clRed, 10, 20);
    int width = 0;
    int height = 0;
    // 10 + 2.7 = 12.7 and 20 + 3.2 = 23.2 are both cut to whole pixels, the same for extent and
    // dot.
    p.GetExtent(width, height);
    EXPECT_EQ(width, 12);
    EXPECT_EQ(height, 23);

    TBitmap bitmap;
    bitmap.SetSize(30, 30);
    p.DrawTo(&bitmap, 1.0, 1.0);
    EXPECT_EQ(bitmap.PixelColor(12, 23), clRed);
    EXPECT_EQ(bitmap.PixelColor(13, 23), clWhite);
}
} // namespace
