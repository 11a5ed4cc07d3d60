// Byte searches and hole filling over runs of background, against plain pixel versions.

#include "imaging/MaskRuns.h"

#include "CaseName.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

// Returns the first index in [from, end) whose byte is zero, or non-zero when zero is false. The
// loop goes on while the byte is of the other kind, so a range without a match, or an empty one,
// gives end.
int PlainFind(const std::vector<uint8_t>& column, int from, int end, bool zero)
{
    int y = from;
    while (y < end && (column[static_cast<size_t>(y)] == 0) != zero)
        ++y;
    return y;
}

// Every start and end over columns longer and shorter than a sixteen-byte step.
TEST(MaskRunsFind, FindsTheFirstZeroAndNonZeroByteLikeAPlainScan)
{
    std::mt19937 random(2718);
    // Lengths lie on both sides of 16 and 32, where a sixteen-byte step hands over to the leftover
    // bytes; 70 is four full steps and six bytes. Length 0 leaves only the empty range.
    for (const int length : {0, 1, 15, 16, 17, 31, 33, 70})
        for (const double density : {0.0, 0.1, 0.5, 0.95, 1.0})
        {
            // Densities 0 and 1 give columns of one kind, so one of the two searches has to run to
            // end without a hit.
            std::bernoulli_distribution set(density);
            std::vector<uint8_t> column(static_cast<size_t>(length));
            // Non-zero bytes are spread over 1 to 255, so a search that looks for the value 1 or
            // for a single bit would differ from the plain scan.
            for (uint8_t& byte : column)
                byte = set(random) ? static_cast<uint8_t>(1 + random() % 255) : 0;
            // Starts run up to length itself, which gives an empty range at the very end. Where
            // end lies short of length, real bytes follow it, so a search that reads on and
            // reports one of them is caught.
            for (int from = 0; from <= length; ++from)
                for (int end = from; end <= length; end += 3)
                {
                    ASSERT_EQ(FindZeroByte(column.data(), from, end),
                              PlainFind(column, from, end, true))
                        << length << " " << from << " " << end;
                    ASSERT_EQ(FindNonZeroByte(column.data(), from, end),
                              PlainFind(column, from, end, false))
                        << length << " " << from << " " << end;
                }
        }
}

// A plane of width x height bytes, column-major.
struct TPlane
{
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Bytes;

    // Consecutive y are adjacent in memory and Height is the stride: with a height of 46, pixel
    // (2, 3) is byte 95.
    uint8_t& At(int x, int y) { return Bytes[static_cast<size_t>(x) * Height + y]; }
};

// The window filled by a flood of its background from every background pixel on its edge.
TPlane PlainFill(TPlane plane, const TMaskWindow& window, bool eightConnected)
{
    // The plane came in by value, so the caller's bytes stay as they were. Only the geometry of
    // the window is used here, since its byte pointer still refers to the caller's plane.
    std::vector<char> outside(plane.Bytes.size(), 0);
    std::vector<std::pair<int, int>> stack;
    const auto inWindow = [&](int x, int y)
    {
        return x >= window.X0 && y >= window.Y0 && x < window.X0 + window.Width &&
               y < window.Y0 + window.Height;
    };
    // The window test must come first, because At would index outside the plane for a neighbour
    // beyond its edge. A pixel is marked before it is pushed, so it enters the stack at most once
    // and the flood ends.
    const auto enter = [&](int x, int y)
    {
        if (!inWindow(x, y) || plane.At(x, y) != 0)
            return;
        char& seen = outside[static_cast<size_t>(x) * plane.Height + y];
        if (!seen)
        {
            seen = 1;
            stack.emplace_back(x, y);
        }
    };
    for (int x = window.X0; x < window.X0 + window.Width; ++x)
        for (int y = window.Y0; y < window.Y0 + window.Height; ++y)
            if (x == window.X0 || y == window.Y0 || x + 1 == window.X0 + window.Width ||
                y + 1 == window.Y0 + window.Height)
                enter(x, y);
    while (!stack.empty())
    {
        const auto [x, y] = stack.back();
        stack.pop_back();
        // With four neighbours the condition drops the diagonals. The step (0, 0) passes as well,
        // but that pixel is already marked and enter ignores it.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (eightConnected || dx == 0 || dy == 0)
                    enter(x + dx, y + dy);
    }
    // Background that was reached becomes 0 and the rest of the window 1, so set bytes of 2 or 3
    // are also expected to come out as 1. Pixels outside the window keep their bytes.
    for (int x = window.X0; x < window.X0 + window.Width; ++x)
        for (int y = window.Y0; y < window.Y0 + window.Height; ++y)
            plane.At(x, y) = outside[static_cast<size_t>(x) * plane.Height + y] ? 0 : 1;
    return plane;
}

struct TFillCase
{
    std::string Name;
    int Width = 0;
    int Height = 0;
    double Density = 0.0;
    bool EightConnected = true;
    // Columns handed to each band; 0 cuts the window on the calling thread.
    int BandColumns = 0;
};

class MaskRunsFill : public testing::TestWithParam<TFillCase>
{
};

// Random masks with bytes other than 0 and 1, in a window that leaves a margin of the plane
// alone; the bands may be cut in any order.
TEST_P(MaskRunsFill, FillsWhatThePlainFloodCannotReach)
{
    const TFillCase& c = GetParam();
    std::mt19937 random(31415);
    std::bernoulli_distribution set(c.Density);
    for (int round = 0; round < 20; ++round)
    {
        // The window starts at (2, 3), which leaves two columns before it and one after, three
        // rows above and two below. A 37 x 41 case thus lies in a plane of 40 x 46.
        TPlane plane{c.Width + 3, c.Height + 5, {}};
        plane.Bytes.resize(static_cast<size_t>(plane.Width) * plane.Height);
        for (uint8_t& byte : plane.Bytes)
            byte = set(random) ? static_cast<uint8_t>(1 + random() % 3) : 0;
        // The window points into plane.Bytes, so that vector must not be resized from here on. The
        // expected plane has to be computed before the call below, which changes these same bytes.
        const TMaskWindow window{plane.Bytes.data(), plane.Height, 2, 3, c.Width, c.Height};
        const TPlane expected = PlainFill(plane, window, c.EightConnected);
        TColumnBandRunner bands;
        if (c.BandColumns > 0)
            bands = [&](int count, const auto& cut)
            {
                // Starts at the last band and walks down to column 0. For 45 columns in bands of
                // 4, 44 / 4 * 4 is 44, so the first cut is band 11 with the single column 44;
                // std::min keeps its end at 45.
                for (int first = (count - 1) / c.BandColumns * c.BandColumns; first >= 0;
                     first -= c.BandColumns)
                    cut(first / c.BandColumns, first, std::min(first + c.BandColumns, count));
            };
        FillEnclosedBackground(window, c.EightConnected, bands);
        // Compares the whole plane, so a write into the margin fails as well.
        ASSERT_EQ(plane.Bytes, expected.Bytes) << "round " << round;
    }
}

// In the one-column and one-row cases every pixel lies on the window edge, so nothing can be
// enclosed and only the rewriting of set bytes to 1 remains.
INSTANTIATE_TEST_SUITE_P(Cases, MaskRunsFill,
                         testing::Values(TFillCase{"Sparse8", 37, 41, 0.3, true},
                                         TFillCase{"Sparse4", 37, 41, 0.3, false},
                                         TFillCase{"Percolating8", 50, 50, 0.45, true},
                                         TFillCase{"Percolating4", 50, 50, 0.55, false},
                                         TFillCase{"Dense8", 29, 70, 0.75, true},
                                         TFillCase{"Dense4", 29, 70, 0.7, false},
                                         TFillCase{"OneColumn", 1, 30, 0.5, true},
                                         TFillCase{"OneRow", 30, 1, 0.5, false},
                                         TFillCase{"BandsInReverse8", 45, 33, 0.6, true, 4},
                                         TFillCase{"BandsInReverse4", 45, 33, 0.6, false, 7}),
                         TCaseName());

TEST(MaskRunsEmptyWindow, ChangesNothing)
{
    // The 5 would turn into 1 if the fill touched it, so it shows that a window of width 0 is left
    // alone.
    std::vector<uint8_t> bytes{0, 5, 0, 0};
    FillEnclosedBackground({bytes.data(), 2, 0, 0, 0, 2}, true);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 5, 0, 0}));
}

} // namespace
