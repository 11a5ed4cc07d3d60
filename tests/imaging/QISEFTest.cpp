// The ISEF detector: mirroring, thresholds, tracking with thinning, and the grey region's entries.

#include "imaging/QISEF.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
std::unique_ptr<TQROIU> Constant(int width, int height, uint8_t value)
{
    auto region = std::make_unique<TQROIU>(width, height);
    region->FillValue(value, true);
    region->Fill(1);
    return region;
}

TEST(TQISEF, PaddingMirrorsWithTheEdgePixelRepeated)
{
    TQROIU region(3, 1);
    for (int x = 0; x < 3; ++x)
        region.Values[x][0] = static_cast<uint8_t>(10 * x);
    const std::unique_ptr<TQROIU> padded = TQISEF::PadMirrored(&region, 0);
    ASSERT_EQ(padded->Width, 7);
    ASSERT_EQ(padded->Height, 5);
    std::vector<int> columns;
    for (int x = 0; x < 7; ++x)
        columns.push_back(padded->Values[x][2] / 10);
    EXPECT_EQ(columns, (std::vector<int>{1, 0, 0, 1, 2, 2, 1}));
    EXPECT_EQ(padded->CountPixels(false), 35);
    // A border wider than the picture reflects across several periods.
    const std::unique_ptr<TQROIU> wide = TQISEF::PadMirrored(&region, 3);
    EXPECT_EQ(wide->Values[0][0], 10) << "x' = 0 is s = -5, which reflects to column 1";
}

TEST(TQISEF, MarginFollowsTheWindow)
{
    for (const auto& [window, margin] : std::vector<std::pair<int, int>>{{0, 1}, {5, 4}, {7, 5}})
    {
        TQISEF detector;
        detector.Window = window;
        detector.B = 0.5;
        const auto region = Constant(10, 10, 9);
        detector.DetectEdges(region.get());
        EXPECT_EQ(detector.Margin, margin) << "window " << window;
    }
}

TEST(TQISEF, ConstantPictureHasNoEdgeAndAZeroedMask)
{
    struct TCase
    {
        int Mode;
        double B;
        int Side;
        uint8_t Value;
    };
    for (const TCase& c : {TCase{0, 0.8, 12, 77}, TCase{1, 0.8, 12, 77}, TCase{7, 0.8, 12, 77},
                           TCase{0, 0.5, 150, 201}, TCase{0, 0.95, 150, 13}})
    {
        const int mode = c.Mode;
        TQISEF detector;
        detector.B = c.B;
        detector.Window = 7;
        detector.ThresholdMode = mode;
        auto region = Constant(c.Side, c.Side * 3 / 4, c.Value);
        region->X0 = 4;
        detector.DetectEdges(region.get());
        ASSERT_EQ(region->Width, c.Side);
        uint8_t minimum = 0;
        uint8_t maximum = 0;
        ASSERT_TRUE(region->GetMinMax(minimum, maximum, true));
        EXPECT_EQ(minimum, 255) << "mode " << mode;
        EXPECT_EQ(region->CountPixels(false), 0) << "mode " << mode;
        EXPECT_EQ(region->X0, 4);
    }
}

std::unique_ptr<TQROIU> Noisy(int width, int height, unsigned seed)
{
    auto region = Constant(width, height, 0);
    std::mt19937 random(seed);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            region->Values[x][y] = static_cast<uint8_t>((x > width / 2 ? 90 : 40) + random() % 40);
    return region;
}

std::unique_ptr<TQROID> DoublesOf(const TQROIU& region)
{
    auto out = std::make_unique<TQROID>(region.Width, region.Height);
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            out->Values[x][y] = region.Values[x][y];
            out->Mask[x][y] = region.Mask[x][y];
        }
    return out;
}

// The detector's gradient, which it computes in place a few columns behind its window, against
// the building blocks on separate pictures and the one-pixel forms, bit for bit.
TEST(TQISEF, GradientEqualsTheBuildingBlocks)
{
    for (const int window : {0, 3, 7, 10})
    {
        TQISEF detector;
        detector.B = 0.8;
        detector.Window = window;
        detector.Margin = (window + 1) / 2 + 1;
        const std::unique_ptr<TQROIU> padded = TQISEF::PadMirrored(Noisy(37, 29, 3).get(), 5);
        const std::unique_ptr<TQROID> unsmoothed = DoublesOf(*padded);
        const std::unique_ptr<TQROID> smoothed = DoublesOf(*padded);
        detector.RecursiveFilter(unsmoothed.get(), smoothed.get());
        const std::unique_ptr<TQROIL> sign =
            detector.LaplacianSign(smoothed.get(), unsmoothed.get());
        TQROID separate(padded->Width, padded->Height);
        detector.GradientAtZeroCrossings(&separate, smoothed.get(), sign.get());
        const std::unique_ptr<TQROID> inPlace = detector.ZeroCrossingGradient(padded.get());
        int crossings = 0;
        for (int x = 0; x < padded->Width; ++x)
            for (int y = 0; y < padded->Height; ++y)
            {
                const bool band = x >= detector.Margin && x < padded->Width - detector.Margin &&
                                  y >= detector.Margin && y < padded->Height - detector.Margin;
                const bool crossing = band && sign->Mask[x][y] == 1 &&
                                      detector.IsZeroCrossing(sign.get(), smoothed.get(), x, y);
                crossings += crossing ? 1 : 0;
                const double expected =
                    crossing ? detector.AdaptiveGradient(sign.get(), smoothed.get(), x, y) : 0.0;
                ASSERT_EQ(separate.Values[x][y], expected)
                    << "window " << window << " at " << x << ", " << y;
                ASSERT_EQ(inPlace->Values[x][y], expected) << "window " << window;
            }
        EXPECT_GT(crossings, 50) << "window " << window;
    }
}

// A window wider than the margin of 1 is narrowed to the picture instead of reading outside.
TEST(TQISEF, EdgeStrengthWithAWideWindowStaysInside)
{
    TQISEF detector;
    detector.B = 0.7;
    detector.Window = 9;
    const std::unique_ptr<TQROIU> region = Noisy(12, 9, 4);
    detector.EdgeStrength(region.get());
    EXPECT_EQ(region->Width, 12);
    EXPECT_EQ(region->Height, 9);
}

TEST(TQISEF, HistogramThresholdsOfAConstantGradient)
{
    TQISEF detector;
    detector.Margin = 1;
    TQROID gradient(6, 6);
    gradient.FillValue(3.0, true);
    double low = 0.0;
    double high = 0.0;
    detector.HistogramThresholds(low, high, &gradient);
    EXPECT_DOUBLE_EQ(high, 3.0);
    EXPECT_DOUBLE_EQ(low, 1.5);
}

// A one-pixel chain of non-zero gradient along row 0, tracked from its left end.
TEST(TQISEF, ThinningKeepsStartEndAndEvenDepths)
{
    const int length = 9;
    TQROID gradient(length, 1);
    gradient.FillValue(5.0, true);
    TQROIU edges(length, 1);
    TQISEF detector;
    detector.ThinningStep = 2;
    ASSERT_TRUE(detector.MarkConnected(0, 0, 0, 1.0, &gradient, &edges));
    std::vector<int> marks;
    for (int x = 0; x < length; ++x)
        marks.push_back(edges.Values[x][0]);
    EXPECT_EQ(marks, (std::vector<int>{1, 255, 1, 255, 1, 255, 1, 255, 1}));
    EXPECT_FALSE(detector.MarkConnected(0, 0, 0, 1.0, &gradient, &edges)) << "already marked";
    EXPECT_FALSE(detector.MarkConnected(-1, 0, 0, 1.0, &gradient, &edges)) << "outside";
}

TEST(TQISEF, LongSpiralChainDoesNotExhaustTheStack)
{
    // A square spiral of gradient 1 (walls of 0 between its turns) through a 2000 x 2000 picture:
    // one chain of about two million pixels.
    const int side = 2000;
    TQROID gradient(side, side);
    int x = 0, y = 0, dx = 1, dy = 0;
    int left = 0, top = 0, right = side - 1, bottom = side - 1;
    int64_t chain = 0;
    while (left <= right && top <= bottom)
    {
        gradient.Values[x][y] = 1.0;
        ++chain;
        const int nx = x + dx, ny = y + dy;
        if (nx < left || nx > right || ny < top || ny > bottom)
        {
            if (dx == 1)
            {
                top += 2;
                dx = 0;
                dy = 1;
            }
            else if (dy == 1)
            {
                right -= 2;
                dx = -1;
                dy = 0;
            }
            else if (dx == -1)
            {
                bottom -= 2;
                dx = 0;
                dy = -1;
            }
            else
            {
                left += 2;
                dx = 1;
                dy = 0;
            }
            x += dx;
            y += dy;
            if (x < left - 2 || y < top - 2)
                break;
            continue;
        }
        x = nx;
        y = ny;
    }
    TQROIU edges(side, side);
    TQISEF detector;
    ASSERT_TRUE(detector.MarkConnected(0, 0, 0, 0.5, &gradient, &edges));
    EXPECT_EQ(edges.CountPixels(true), side * side);
    int64_t marked = 0;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            marked += edges.Values[i][j] == 1;
    EXPECT_EQ(marked, chain);
}

TEST(QROIU_DetectEdgesISEF, FindsAStepEdgeAndCountsModeSevenAsZero)
{
    TQROIU region(40, 30);
    std::mt19937 random(5);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            region.Values[x][y] = static_cast<uint8_t>((x < 20 ? 60 : 180) + random() % 5);
    const std::unique_ptr<TQROIL> edges(region.DetectEdgesISEF(0, 0.8, -1.0, 7, 0, true));
    ASSERT_EQ(edges->Width, 40);
    int nearStep = 0;
    int far = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            (std::abs(x - 19.5) < 3 ? nearStep : far) += edges->Mask[x][y];
    EXPECT_GT(nearStep, 20);
    EXPECT_EQ(far, 0);
    const std::unique_ptr<TQROIL> modeSeven(region.DetectEdgesISEF(7, 0.8, -1.0, 7, 0, true));
    EXPECT_TRUE(modeSeven->Equals(edges.get()));
}

TEST(QROIU_DetectEdgesISEF, KeepsTheRegionsPlaceAndAnEmptyRegionStaysEmpty)
{
    const std::unique_ptr<TQROIU> region = Noisy(30, 20, 6);
    region->X0 = 7;
    region->Y0 = 3;
    region->UserValue = 5;
    const std::unique_ptr<TQROIL> edges(region->DetectEdgesISEF(0, 0.8, -1.0, 5, 2, true));
    EXPECT_EQ(edges->X0, 7);
    EXPECT_EQ(edges->Y0, 3);
    EXPECT_EQ(edges->UserValue, 0) << "as the copy that took the detector's picture";
    EXPECT_GT(edges->CountPixels(false), 0);
    const TQROIU empty(0, 0);
    const std::unique_ptr<TQROIL> none(empty.DetectEdgesISEF(0, 0.8, -1.0, 5, 2, true));
    EXPECT_EQ(none->Width, 0);
}

TEST(QROIU_ISEF, SmoothAndStrengthKeepTheSizeWithAFullMask)
{
    TQROIU region(16, 11);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 11; ++y)
            region.Values[x][y] = static_cast<uint8_t>(x * 15);
    for (TQROIU* result : {region.SmoothISEF(0.7), region.EdgeStrengthISEF(0.7)})
    {
        const std::unique_ptr<TQROIU> owned(result);
        EXPECT_EQ(owned->Width, 16);
        EXPECT_EQ(owned->Height, 11);
        EXPECT_EQ(owned->CountPixels(false), 16 * 11);
    }
}
} // namespace
