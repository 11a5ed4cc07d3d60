// The constant-time median against a brute-force median of the edge-replicated window.

#include "imaging/QMedianCT.h"

#include "CaseName.h"
#include "imaging/QROIU.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{
// One plane shape with its filter settings. The row step is not listed because the tests derive it
// from width and channels.
struct TPlaneCase
{
    const char* Name;
    int Width;
    int Height;
    int Radius;
    int Channels;
    // Limits the filter's working memory and must never change the result; the brute-force median
    // has no such setting.
    unsigned Budget;
};

// The fixed seed makes the data repeatable. Two levels give only 0 and 255, and 256 levels give
// every value from 0 to 255. The lower bound of 1 avoids a division by zero for a single level.
std::vector<uint8_t> RandomPlane(size_t bytes, unsigned seed, int levels)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, levels - 1);
    std::vector<uint8_t> plane(bytes);
    for (uint8_t& v : plane)
        v = static_cast<uint8_t>(value(random) * (255 / std::max(1, levels - 1)));
    return plane;
}

// Slow reference that collects the whole window for each pixel and channel. The window has (2r +
// 1) squared values, an odd number, so the median is a single element. Padding bytes in the output
// stay 0.
std::vector<uint8_t> BruteForceMedian(const std::vector<uint8_t>& plane, int width, int height,
                                      int step, int radius, int channels)
{
    std::vector<uint8_t> out(plane.size(), 0);
    std::vector<uint8_t> window;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
            {
                window.clear();
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx)
                    {
                        // Clamping makes positions outside the plane read the nearest edge pixel,
                        // so the window keeps its full size at borders and corners.
                        const int sx = std::clamp(x + dx, 0, width - 1);
                        const int sy = std::clamp(y + dy, 0, height - 1);
                        window.push_back(plane[static_cast<size_t>(sy * step + sx * channels + c)]);
                    }
                // Only the middle element needs its sorted place. For radius 1 that is index 4 of
                // 9, the fifth smallest.
                std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
                out[static_cast<size_t>(y * step + x * channels + c)] = window[window.size() / 2];
            }
    return out;
}

class MedianFilterConstantTimeTest : public testing::TestWithParam<TPlaneCase>
{
};

TEST_P(MedianFilterConstantTimeTest, EqualsTheEdgeReplicatedMedian)
{
    const TPlaneCase& c = GetParam();
    // A row step wider than the pixels: the padding must be neither read nor written.
    const int step = c.Width * c.Channels + 3;
    // Two levels produce long runs of equal values and medians at both ends of the range; 256
    // levels spread them out.
    for (const int levels : {2, 256})
    {
        // The padding is filled with random bytes too, so a filter that read it could give a
        // different median.
        const std::vector<uint8_t> source =
            RandomPlane(static_cast<size_t>(step) * c.Height, 7u + levels, levels);
        // The target starts at 0, as the expected padding does, so a nonzero byte written past the
        // pixels fails the comparison.
        std::vector<uint8_t> filtered(source.size(), 0);
        MedianFilterConstantTime(source.data(), filtered.data(), c.Width, c.Height, step, step,
                                 c.Radius, c.Channels, c.Budget);
        std::vector<uint8_t> expected =
            BruteForceMedian(source, c.Width, c.Height, step, c.Radius, c.Channels);
        for (int y = 0; y < c.Height; ++y)
            for (int x = c.Width * c.Channels; x < step; ++x)
                expected[static_cast<size_t>(y * step + x)] = 0;
        EXPECT_EQ(filtered, expected) << levels << " grey levels";
    }
}

// The filter runs the fastest kernel; the others must give the same bits.
TEST_P(MedianFilterConstantTimeTest, EveryKernelGivesTheSameBits)
{
    const TPlaneCase& c = GetParam();
    const int step = c.Width * c.Channels + 3;
    const std::vector<uint8_t> source = RandomPlane(static_cast<size_t>(step) * c.Height, 5, 256);
    // Filled by the normal entry point, which the test above compares with the brute-force median,
    // so here the kernels need only agree with it.
    std::vector<uint8_t> expected(source.size(), 0);
    MedianFilterConstantTime(source.data(), expected.data(), c.Width, c.Height, step, step,
                             c.Radius, c.Channels, c.Budget);
    for (const TMedianKernel kernel : {TMedianKernel::Sse2, TMedianKernel::Avx2})
    {
        // A kernel this machine cannot run is skipped, so what the test covers depends on the
        // processor.
        if (!MedianKernelRuns(kernel))
            continue;
        std::vector<uint8_t> filtered(source.size(), 0);
        MedianFilterConstantTimeOn(kernel, source.data(), filtered.data(), c.Width, c.Height, step,
                                   step, c.Radius, c.Channels, c.Budget);
        EXPECT_EQ(filtered, expected) << "kernel " << static_cast<int>(kernel);
    }
}

// The cases vary budget, shape and radius so that different paths run. RadiusAbove127 is 258 wide,
// just over 2 * 128 + 1 = 257, so it stays off the narrow path. Its window holds 257 * 257 = 66049
// values, more than a 16-bit counter can hold. NarrowPlane, 6 wide with radius 3, is below 7 and
// takes the narrow path.
INSTANTIATE_TEST_SUITE_P(
    Planes, MedianFilterConstantTimeTest,
    testing::Values(TPlaneCase{"OneStripeRadius1", 23, 17, 1, 1, 1u << 20},
                    TPlaneCase{"OneStripeRadius4", 40, 31, 4, 1, 1u << 20},
                    TPlaneCase{"TallerThanWide", 11, 60, 3, 1, 1u << 20},
                    TPlaneCase{"HeightBelowRadius", 30, 2, 6, 1, 1u << 20},
                    TPlaneCase{"SeveralStripes", 97, 13, 3, 1, 544u * 14},
                    TPlaneCase{"ManyNarrowStripes", 64, 9, 2, 1, 544u * 5},
                    TPlaneCase{"BudgetOfExactlyTwoRColumns", 40, 9, 2, 1, 544u * 4},
                    TPlaneCase{"BudgetBelowTwoRColumns", 40, 9, 5, 1, 100u},
                    TPlaneCase{"ThreeChannelsInStripes", 50, 12, 2, 3, 544u * 3 * 10},
                    TPlaneCase{"NarrowPlane", 6, 20, 3, 1, 1u << 20},
                    TPlaneCase{"NarrowerThanTheRadius", 4, 9, 7, 2, 1u << 20},
                    TPlaneCase{"RadiusAbove127", 258, 1, 128, 1, 1u << 22},
                    TPlaneCase{"RadiusZeroCopies", 9, 4, 0, 1, 1u << 20}),
    TCaseName());

TEST(MedianFilterConstantTime, CornerTakesTheReplicatedWindow)
{
    const uint8_t source[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t out[9] = {};
    // A 3 x 3 plane is not wider than 2r + 1: the narrow path, which must agree.
    MedianFilterConstantTime(source, out, 3, 3, 3, 3, 1, 1, 1u << 20);
    EXPECT_EQ(out[4], 5);
    // Sorted, the window is 1, 1, 1, 1, 2, 2, 4, 4, 5 and its fifth value is 2.
    EXPECT_EQ(out[0], 2) << "median of 1, 1, 2, 1, 1, 2, 4, 4, 5";
}

TEST(QROIU_FilterMedianConstantTime, FiltersTheWholeRectangleAndKeepsTheMask)
{
    TQROIU region(30, 20);
    const std::vector<uint8_t> values = RandomPlane(30 * 20, 3, 256);
    // Values[0] is the start of one contiguous block, so all 600 values can be copied in one run,
    // column after column.
    std::copy(values.begin(), values.end(), region.Values[0]);
    // A single set pixel: if the filter obeyed the mask, nearly all values would stay unfiltered.
    region.Mask[4][5] = 1;
    region.X0 = 7;
    // The value block holds columns: as a plane it is 20 wide and 30 high.
    const std::vector<uint8_t> expected = BruteForceMedian(values, 20, 30, 20, 2, 1);
    // The window is square, so filtering the block with x and y swapped gives the same medians as
    // filtering the picture.
    region.FilterMedianConstantTime(2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), region.Values[0]));
    EXPECT_EQ(region.CountPixels(false), 1);
    EXPECT_EQ(region.Mask[4][5], 1);
    EXPECT_EQ(region.X0, 7);
}
} // namespace
