// The ISEF detector: mirroring, thresholds, tracking with thinning, and the grey region's entries.

#include "imaging/QISEF.h"

#include "RegionRows.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Sets the value of each pixel and then the mask, so the whole picture counts as part of the
// region.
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
    // The border is the margin plus 2 on each side, so margin 0 turns 3 x 1 into 7 x 5.
    const std::unique_ptr<TQROIU> padded = TQISEF::PadMirrored(&region, 0);
    ASSERT_EQ(padded->Width, 7);
    ASSERT_EQ(padded->Height, 5);
    std::vector<int> columns;
    // Row 2 is where the single source row lands. Values are ten times their source column, so
    // dividing by 10 shows which column was reflected: x' = 0 is s = -2 and gives column 1, x' = 5
    // is s = 3 and gives column 2.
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
    // DetectEdges sets Margin itself as (window + 1) / 2 + 1 in integer arithmetic: 0 gives 1, 5
    // gives 4 and 7 gives 5.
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
        // The height is three quarters of the side, rounded down: 12 gives 9 and 150 gives 112.
        auto region = Constant(c.Side, c.Side * 3 / 4, c.Value);
        region->X0 = 4;
        detector.DetectEdges(region.get());
        ASSERT_EQ(region->Width, c.Side);
        uint8_t minimum = 0;
        uint8_t maximum = 0;
        ASSERT_TRUE(region->GetMinMax(minimum, maximum, true));
        // Edges are drawn as 0 on a background of 255, so a minimum of 255 proves that no pixel
        // was marked.
        EXPECT_EQ(minimum, 255) << "mode " << mode;
        EXPECT_EQ(region->CountPixels(false), 0) << "mode " << mode;
        EXPECT_EQ(region->X0, 4);
    }
}

// Two noisy halves with a vertical step between them: 40 to 79 up to column width / 2, and 90 to
// 129 beyond it. The ranges do not overlap, so the step survives the noise. The C++ standard fixes
// the output of mt19937 for a given seed, and the plain remainder avoids the library
// distributions, whose results may differ between implementations.
std::unique_ptr<TQROIU> Noisy(int width, int height, unsigned seed)
{
    auto region = Constant(width, height, 0);
    std::mt19937 random(seed);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            region->Values[x][y] = static_cast<uint8_t>((x > width / 2 ? 90 : 40) + random() % 40);
    return region;
}

// Widens each byte to a double, which is exact, so comparisons of results computed from such
// copies need no tolerance. The mask is copied too.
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
        // The steps are called one by one without DetectEdges, which would set Margin, so the test
        // applies the same rule: window 3 gives 3 and window 10 gives 6.
        detector.Margin = (window + 1) / 2 + 1;
        // Margin 5 adds 7 pixels on each side, making 51 x 43, which is more than the largest
        // margin used here. The temporary picture lives until the end of this statement, long
        // enough for the call.
        const std::unique_ptr<TQROIU> padded = TQISEF::PadMirrored(Noisy(37, 29, 3).get(), 5);
        const std::unique_ptr<TQROID> unsmoothed = DoublesOf(*padded);
        // The output starts as a copy of the input because the row filter leaves some pixels
        // unwritten, and those have to hold picture values. The unsmoothed picture is kept
        // separately, as LaplacianSign compares the two.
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
                // Pixels closer to the edge than Margin must come out as 0, even where the sign
                // changes.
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
        // Without this, the comparison would also pass on two pictures full of zeros.
        EXPECT_GT(crossings, 50) << "window " << window;
    }
}

// A window wider than the margin of 1 is narrowed to the picture instead of reading outside.
TEST(TQISEF, EdgeStrengthWithAWideWindowStaysInside)
{
    TQISEF detector;
    detector.B = 0.7;
    detector.Window = 9;
    // The picture is barely larger than the window, so the window meets the sides from many
    // positions. Only the size is checked afterwards; the rest of the test is that the call
    // finishes.
    const std::unique_ptr<TQROIU> region = Noisy(12, 9, 4);
    detector.EdgeStrength(region.get());
    EXPECT_EQ(region->Width, 12);
    EXPECT_EQ(region->Height, 9);
}

// Fills every value of a double region with v.
void Fill(TQROID& region, double v)
{
    region.FillValue(v, true);
}

TEST(TQISEF, FilterXOfAnImpulse)
{
    // b = 0.5: a0 = 1/3, a1 = 1/6; v = 1 at x = 0 of a 4 x 2 picture.
    TQISEF detector;
    // The causal pass starts at a0 and halves at each step, 1/3, 1/6, 1/12, 1/24. The anti-causal
    // pass starts at a1 = 1/6 and runs the other way. The output at x is r(x) + l(x + 1).
    detector.B = 0.5;
    TQROID in(4, 2);
    Fill(in, 0.0);
    in.Values[0][0] = 1.0;
    TQROID out(4, 2);
    // Input values of 0 and 1 cannot produce a negative result, so any -9 left afterwards marks a
    // pixel that was not written.
    Fill(out, -9.0);
    TQROID causal(4, 2);
    TQROID antiCausal(4, 2);
    detector.FilterX(&in, &out, &causal, &antiCausal);
    EXPECT_DOUBLE_EQ(causal.Values[3][0], 1.0 / 24.0);
    EXPECT_DOUBLE_EQ(antiCausal.Values[0][0], 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(out.Values[0][0], 1.0 / 3.0) << "r(0) + l(1)";
    EXPECT_DOUBLE_EQ(out.Values[1][0], 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(out.Values[3][0], 1.0 / 24.0) << "r(w - 1) alone";
    EXPECT_EQ(out.Values[2][0], -9.0) << "column w - 2 is not written";
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out.Values[x][1], -9.0) << "the last row is not written";
    // FilterY of a column impulse, in place: the whole column is written.
    TQROID column(1, 3);
    Fill(column, 0.0);
    column.Values[0][2] = 1.0;
    TQROID r(1, 3);
    TQROID l(1, 3);
    // Input and output may be the same region because the two passes are kept in r and l.
    detector.FilterY(&column, &column, &r, &l);
    EXPECT_DOUBLE_EQ(column.Values[0][2], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(column.Values[0][1], 1.0 / 6.0) << "r(1) = 0 plus l(2) = 1/6";
    // r(0) is 0 and l(1) is half of l(2), so 1/6 becomes 1/12.
    EXPECT_DOUBLE_EQ(column.Values[0][0], 1.0 / 12.0);
    // Too small a scratch region: nothing is written.
    TQROID small(3, 2);
    Fill(out, -9.0);
    detector.FilterX(&in, &out, &small, &antiCausal);
    EXPECT_EQ(out.Values[0][0], -9.0);
}

// The fused column passes of RecursiveFilter equal FilterX then FilterY with scratch copies of
// the input, bit for bit, down to pictures of one and two pixels.
TEST(TQISEF, RecursiveFilterEqualsItsTwoPasses)
{
    // The small sizes matter because a filter that treats the last columns and rows specially has
    // little or nothing left between them.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{
             {37, 29}, {1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 2}, {2, 7}, {64, 3}})
    {
        // The seed depends on the size, so each case gets its own noise yet repeats exactly from
        // run to run.
        const std::unique_ptr<TQROIU> grey = Noisy(w, h, static_cast<unsigned>(w * 31 + h));
        const std::unique_ptr<TQROID> in = DoublesOf(*grey);
        TQISEF detector;
        detector.B = 0.73;
        const std::unique_ptr<TQROID> fused = DoublesOf(*grey);
        detector.RecursiveFilter(in.get(), fused.get());
        // Starts as a copy of the input, like the fused output: FilterX leaves column w - 2 and
        // the last row as they were, and FilterY then reads them. Different starting contents
        // would make the two results differ.
        const std::unique_ptr<TQROID> passes = DoublesOf(*grey);
        const std::unique_ptr<TQROID> causal = DoublesOf(*grey);
        const std::unique_ptr<TQROID> antiCausal = DoublesOf(*grey);
        detector.FilterX(in.get(), passes.get(), causal.get(), antiCausal.get());
        // Filters in place and reuses the scratch regions, so it has to follow FilterX.
        detector.FilterY(passes.get(), passes.get(), causal.get(), antiCausal.get());
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(fused->Values[x][y], passes->Values[x][y])
                    << w << " x " << h << " at " << x << ", " << y;
    }
}

// GradientPicture on a picture mirrored out by hand, cropped, is what EdgeStrength gives.
TEST(TQISEF, GradientPictureOfThePaddedPictureIsTheEdgeStrength)
{
    const std::unique_ptr<TQROIU> region = Noisy(23, 17, 8);
    TQISEF detector;
    detector.B = 0.6;
    detector.Window = 3;
    detector.Margin = 1;
    // Margin 1 adds a border of 3, which makes 29 x 23 out of 23 x 17. Crop below has to be given
    // the same margin to remove exactly that border.
    const std::unique_ptr<TQROIU> padded = TQISEF::PadMirrored(region.get(), 1);
    const std::unique_ptr<TQROIU> picture = detector.GradientPicture(padded.get());
    ASSERT_EQ(picture->Width, padded->Width) << "no border is added";
    ASSERT_EQ(picture->Height, padded->Height);
    const std::unique_ptr<TQROIU> inner = TQISEF::Crop(picture.get(), 1);
    // EdgeStrength overwrites its argument, so it works on a copy and the source remains
    // available.
    TQROIU strength(region.get());
    detector.EdgeStrength(&strength);
    EXPECT_EQ(ValueRows(*inner), ValueRows(strength));
    uint8_t lo = 0, hi = 0;
    ASSERT_TRUE(picture->GetMinMax(lo, hi, true));
    // Rules out two flat pictures that would agree trivially.
    EXPECT_LT(lo, hi);
}

// DetectEdgesUnpadded on the picture DetectEdges pads gives its edges before the crop; on the
// bare picture it keeps the picture's size.
TEST(TQISEF, DetectEdgesUnpaddedIsDetectEdgesWithoutTheBorder)
{
    const std::unique_ptr<TQROIU> region = Noisy(40, 26, 12);
    TQISEF detector;
    detector.B = 0.8;
    detector.Window = 5;
    detector.Hysteresis = true;
    // DetectEdges replaces the picture with its edges, so it gets a copy; the original is padded
    // again below.
    TQROIU detected(region.get());
    detector.DetectEdges(&detected);
    // Read only after DetectEdges, because that call sets it: window 5 gives 4. Padding with any
    // other margin would change the size and the position of the crop.
    const int margin = detector.Margin;
    const std::unique_ptr<TQROIU> padded = TQISEF::PadMirrored(region.get(), margin);
    // The output region is resized by the call, so its initial size does not matter.
    TQROIU edges(1, 1);
    detector.DetectEdgesUnpadded(padded.get(), &edges);
    ASSERT_EQ(edges.Width, padded->Width);
    EXPECT_EQ(edges.CountPixels(false), 0) << "mask cleared";
    const std::unique_ptr<TQROIU> inner = TQISEF::Crop(&edges, margin);
    EXPECT_EQ(ValueRows(*inner), ValueRows(detected));
    int edgePixels = 0;
    for (int x = 0; x < detected.Width; ++x)
        for (int y = 0; y < detected.Height; ++y)
            edgePixels += detected.Values[x][y] == 0;
    // Makes sure that the equal pictures above contain edges and not just background.
    EXPECT_GT(edgePixels, 10);

    // The position of the input must be carried over to the output, which still holds the larger
    // result of the previous call.
    region->X0 = 3;
    detector.DetectEdgesUnpadded(region.get(), &edges);
    EXPECT_EQ(edges.Width, 40);
    EXPECT_EQ(edges.Height, 26);
    EXPECT_EQ(edges.X0, 3);
    uint8_t lo = 0, hi = 0;
    ASSERT_TRUE(edges.GetMinMax(lo, hi, true));
    EXPECT_EQ(hi, 255);
    const auto constant = Constant(12, 9, 40);
    detector.DetectEdgesUnpadded(constant.get(), &edges);
    ASSERT_TRUE(edges.GetMinMax(lo, hi, true));
    EXPECT_EQ(lo, 255) << "a constant picture has no edge";
    // A null output region has to be tolerated: the call must simply return.
    detector.DetectEdgesUnpadded(constant.get(), nullptr);
}

TEST(TQISEF, HistogramThresholdsOfAConstantGradient)
{
    TQISEF detector;
    // Leaves the inner 4 x 4 pixels of the 6 x 6 picture.
    detector.Margin = 1;
    TQROID gradient(6, 6);
    gradient.FillValue(3.0, true);
    double low = 0.0;
    double high = 0.0;
    detector.HistogramThresholds(low, high, &gradient);
    // With a single gradient value the high threshold falls on that value, and the low one is half
    // of it.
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
    // Starts at (0, 0) with depth 0 and threshold 1.0, well below the gradient of 5. Along a
    // single row the depth equals the column, so a step of 2 writes 1 at columns 0, 2, 4, 6 and 8
    // and 255 between them.
    ASSERT_TRUE(detector.MarkConnected(0, 0, 0, 1.0, &gradient, &edges));
    std::vector<int> marks;
    for (int x = 0; x < length; ++x)
        marks.push_back(edges.Values[x][0]);
    EXPECT_EQ(marks, (std::vector<int>{1, 255, 1, 255, 1, 255, 1, 255, 1}));
    EXPECT_FALSE(detector.MarkConnected(0, 0, 0, 1.0, &gradient, &edges)) << "already marked";
    EXPECT_FALSE(detector.MarkConnected(-1, 0, 0, 1.0, &gradient, &edges)) << "outside";
}

// Tracking that called itself once per pixel would need about two million nested calls here, so
// MarkConnected has to follow the chain without deep recursion.
TEST(TQISEF, LongSpiralChainDoesNotExhaustTheStack)
{
    // A square spiral of gradient 1 (walls of 0 between its turns) through a 2000 x 2000 picture:
    // one chain of about two million pixels.
    const int side = 2000;
    TQROID gradient(side, side);
    int x = 0, y = 0, dx = 1, dy = 0;
    // Inclusive limits of the area that the spiral may still enter; each turn moves one of them
    // inwards.
    int left = 0, top = 0, right = side - 1, bottom = side - 1;
    int64_t chain = 0;
    while (left <= right && top <= bottom)
    {
        gradient.Values[x][y] = 1.0;
        ++chain;
        const int nx = x + dx, ny = y + dy;
        // The next step would leave the area, so the path turns: right, down, left, up, and right
        // again.
        if (nx < left || nx > right || ny < top || ny > bottom)
        {
            if (dx == 1)
            {
                // Moves by 2 because one row holds the chain and the next must stay 0. After the
                // first run along row 0, top becomes 2 and row 1 is the wall. With a shift of 1
                // the turns would touch and tracking could jump between them.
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
            // The step after a turn may land just outside the new limit: from (1999, 0) the path
            // goes to (1999, 1) while top is already 2. That pixel joins two sides of the spiral,
            // so the check below allows for the shift of 2.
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
    // The threshold 0.5 separates the chain of 1 from the walls of 0.
    ASSERT_TRUE(detector.MarkConnected(0, 0, 0, 0.5, &gradient, &edges));
    EXPECT_EQ(edges.CountPixels(true), side * side);
    int64_t marked = 0;
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
            marked += edges.Values[i][j] == 1;
    // Tracking has to reach the far end of the chain, and no ThinningStep is set here, so each
    // chain pixel must be marked with 1.
    EXPECT_EQ(marked, chain);
}

TEST(QROIU_DetectEdgesISEF, FindsAStepEdgeAndCountsModeSevenAsZero)
{
    TQROIU region(40, 30);
    std::mt19937 random(5);
    // The left half lies between 60 and 64 and the right half between 180 and 184, so the step of
    // at least 116 dwarfs the noise.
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
    // Neither the noise nor the mirrored border may produce an edge away from the step.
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
    // Both results are created before the loop starts. The checks inside are expectations because
    // an early return in the first round would leave the second region undeleted.
    for (TQROIU* result : {region.SmoothISEF(0.7), region.EdgeStrengthISEF(0.7)})
    {
        const std::unique_ptr<TQROIU> owned(result);
        EXPECT_EQ(owned->Width, 16);
        EXPECT_EQ(owned->Height, 11);
        EXPECT_EQ(owned->CountPixels(false), 16 * 11);
    }
}
} // namespace
