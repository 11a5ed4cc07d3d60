// Filters of the colour region: gradient, percentile family, constant-time median, box mean and
// background subtraction. Each reads a private copy made before it writes.

#include "imaging/QMedianCT.h"
#include "imaging/QPercentile.h"
#include "imaging/QROIRGB.h"
#include "imaging/QROIScalarFilters.h"
#include "imaging/QStatus.h"
#include "platform/core/BulkMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace
{
// Works on colours packed as 0x00RRGGBB. The gradient, the constant-time median and the box mean
// treat each channel on its own, so a result can combine channels taken from different pixels. The
// two percentile entries share one preparation step and differ in whether workers take ranges of
// rows or one loop walks them. Background subtraction chains a median, the mean of that median and
// a subtraction with offsets. Pixels are addressed as [x][y], and the constant-time median also
// relies on all columns lying in one contiguous block.
const String TimeOutMessage =
    L"Internal error #616: Timeout of Threads - FilterPercentile TQROIRGB";

// Red, green, blue, in that order. FilterMedianConstantTime also divides these shifts by 8 to get
// byte offsets 2, 1 and 0, so they must stay multiples of 8.
constexpr int ChannelShifts[3] = {16, 8, 0};

// Replaces one channel and clears the top byte: 0x112233 with shift 8 and value 0x7F gives
// 0x117F33. The value must not exceed 255, or its upper bits would run into the next channel.
uint32_t WithChannel(uint32_t colour, int shift, uint32_t value)
{
    return (colour & 0xFFFFFFu & ~(255u << shift)) | (value << shift);
}

// Subtracts the smaller from the larger because the operands are unsigned: 10 and 250 give 240,
// where 10 - 250 would wrap to 4294967056.
uint32_t Distance(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}
} // namespace

bool TQROIRGB::Gradient(bool allPixels)
{
    // The loop overwrites pixels and clears mask bytes as it goes, so neighbours are read from
    // this copy; otherwise columns already done would feed their gradients into the next one.
    const TQROIRGB copy(this);
    auto validPair = [&](int x1, int y1, int x2, int y2)
    { return allPixels || (copy.Mask[x1][y1] == 1 && copy.Mask[x2][y2] != 0); };
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (!allPixels && copy.Mask[x][y] == 0)
                continue;
            // The range test stands first so that border pixels never index outside the planes. A
            // pixel in column 0 can still get a vertical difference, while a corner has neither.
            const bool horizontal = x > 0 && x < Width - 1 && validPair(x - 1, y, x + 1, y);
            const bool vertical = y > 0 && y < Height - 1 && validPair(x, y - 1, x, y + 1);
            if (!horizontal && !vertical)
            {
                // Without a usable pair the pixel leaves the mask, even with allPixels, and keeps
                // its old grey value and colour.
                Mask[x][y] = 0;
                continue;
            }
            // The larger valid difference of one plane (grey, or a channel of the colours).
            auto largest = [&](auto plane)
            {
                uint32_t d = 0;
                if (horizontal)
                    d = Distance(plane(x - 1, y), plane(x + 1, y));
                if (vertical)
                    d = std::max(d, Distance(plane(x, y - 1), plane(x, y + 1)));
                return d;
            };
            Values[x][y] = static_cast<uint8_t>(
                largest([&](int i, int j) { return static_cast<uint32_t>(copy.Values[i][j]); }));
            // Each channel picks its own larger direction, so red may come from the horizontal
            // pair and blue from the vertical one.
            uint32_t colour = 0;
            for (const int shift : ChannelShifts)
                colour |=
                    largest([&](int i, int j) { return (copy.Colours[i][j] >> shift) & 255u; })
                    << shift;
            Colours[x][y] = colour;
        }
    return true;
}

bool TQROIRGB::FilterPercentile(int radius, double fraction, bool allPixels)
{
    // A false result here ends the call with true, before the region is copied or any worker
    // starts.
    if (!PreparePercentile(*this, radius, fraction, allPixels))
        return true;
    // Outlives every worker: RunPercentileWorkers returns only after all have ended.
    const TQROIRGB source(this);
    return RunPercentileWorkers(Height, TimeOutMessage,
                                [&](int firstRow, int endRow, bool reportProgress)
                                {
                                    // Every worker reads the same unchanging source and writes
                                    // into this region, so no worker sees another's results.
                                    return std::make_unique<TQThreadTQROIRGBFilterPercentile>(
                                        false, &source, this, firstRow, endRow, radius, fraction,
                                        allPixels, reportProgress);
                                });
}

bool TQROIRGB::FilterPercentileSingleThread(int radius, double fraction, bool allPixels)
{
    if (!PreparePercentile(*this, radius, fraction, allPixels))
        return true;
    const TQROIRGB source(this);
    QStatus->InitProgress(0, 0, Height - 1, 0);
    // At least 1, because y % step with a zero step is undefined.
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    for (int y = 0; y < Height; ++y)
    {
        // An abort returns at once: the rows before y are already filtered and are not restored.
        if (y % step == 0 && QStatus->ReportProgress(0, y))
            return false;
        FilterPercentileRow(source, *this, y, radius, fraction, allPixels, true, true);
    }
    return true;
}

void TQROIRGB::FilterMedianConstantTime(int radius)
{
    if (Width < 1 || Height < 1)
        return;
    // Each channel is read in place, a byte of every colour, and filtered into a plane of its
    // own; grey values and mask are not touched.
    static_assert(std::endian::native == std::endian::little, "0x00RRGGBB is B, G, R, 0 in memory");
    // The pixels are walked as one run of Width * Height colours starting at Colours[0], column
    // after column. Separately allocated columns would break both the reads and the write-back
    // below.
    const size_t count = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    TBulkBytes planes(3 * count);
    const auto* bytes = reinterpret_cast<const uint8_t*>(Colours[0]);
    // A stride of 4 steps from one colour to the next while the offset picks the channel: shift 16
    // gives byte 2, the red one. The planes thus end up in the order red, green, blue that the
    // pointers below expect.
    for (int c = 0; c < 3; ++c)
        MedianFilterColumnBlock(bytes + ChannelShifts[c] / 8, 4, planes.data() + c * count, Width,
                                Height, radius);
    uint32_t* colours = Colours[0];
    const uint8_t* red = planes.data();
    const uint8_t* green = red + count;
    const uint8_t* blue = green + count;
    // Colours are rewritten only after all three planes are complete, since the median reads its
    // input directly from them.
    for (size_t i = 0; i < count; ++i)
        colours[i] = PackRGB(red[i], green[i], blue[i]);
}

bool TQROIRGB::FilterMean(int radius, bool allPixels)
{
    if (radius < 1)
        return false;
    // A radius beyond the larger side gives the same windows.
    radius = std::min(radius, std::max(Width, Height));
    TQROIRGB copy(this);
    // One pass averages along a single axis. Running it along x and then along y gives the square
    // window, at a cost per pixel that does not grow with the radius.
    auto pass = [&](bool alongX)
    {
        const int lines = alongX ? Height : Width;
        const int length = alongX ? Width : Height;
        for (int line = 0; line < lines; ++line)
        {
            auto at = [&](int i) -> std::pair<int, int> {
                return alongX ? std::pair{i, line} : std::pair{line, i};
            };
            // Serves both as the test for entering a window and as the test for being written. A
            // written pixel therefore always lies in its own window, and count is at least 1 in
            // the division below.
            auto counts = [&](int i)
            {
                const auto [x, y] = at(i);
                return allPixels || copy.Mask[x][y] != 0;
            };
            for (const int shift : ChannelShifts)
                QROIScalarFilters::BoxMeanLine<int64_t>(
                    length, radius,
                    [&](int i)
                    {
                        const auto [x, y] = at(i);
                        return static_cast<int64_t>((copy.Colours[x][y] >> shift) & 255u);
                    },
                    counts, counts,
                    [&](int i, int64_t sum, int count)
                    {
                        const auto [x, y] = at(i);
                        // Adding 0.5 before truncation rounds to nearest: a sum of 5 over 2 pixels
                        // gives 2.5 and is stored as 3.
                        const auto mean = static_cast<uint32_t>(
                            TruncToInt(static_cast<double>(sum) / count + 0.5));
                        // Only this channel changes; the other two keep what their own turn of the
                        // loop has written or will still replace.
                        Colours[x][y] = WithChannel(Colours[x][y], shift, mean);
                    });
        }
    };
    pass(true);
    // The second pass must average the row means, so the copy is refreshed between the passes.
    // Each row mean then has equal weight, however many pixels its window held.
    copy.CopyFrom(this);
    pass(false);
    return true;
}

bool TQROIRGB::SubtractBackground(int radius, bool addMean, bool allPixels)
{
    // The median runs on a copy, so a failure leaves this region as it was.
    TQROIRGB background(this);
    if (!background.FilterMedian(radius, allPixels))
        return false;
    // Without addMean the offsets are the middle of the byte range, so a pixel equal to its
    // background has room for differences in both directions.
    int offsets[3] = {128, 128, 128};
    if (addMean)
    {
        double means[3] = {0.0, 0.0, 0.0};
        // Measured after the median, so the offsets are the mean colour of the background and not
        // of the image. With no pixel in scope the means, and so the offsets, are 0.
        background.GetMeanRGB(means[0], means[1], means[2], allPixels);
        for (int i = 0; i < 3; ++i)
            offsets[i] = TruncToInt(means[i]);
    }
    return SubtractROIWithOffsetRGB(&background, offsets[0], offsets[1], offsets[2], allPixels);
}
