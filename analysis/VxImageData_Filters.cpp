// The grey-value filters and value transformations of TVxImageData: the percentile (rank) filter,
// the box mean filter, contrast stretch, halved difference and normalised product.
// Both window filters write only this object's values and never change the mask; the mean filter
// reads a private copy of the values, the rank filter one where it needs it (RankFilter.h). Windows
// are (2r + 1) x (2r + 1) squares clipped to the planes, and only pixels with mask byte 1 take
// part. PercentileFilter: rank trunc(n * p) of the window, 255 when that rank does not exist; the
// constant-time algorithm and its threads are described in RankFilter.h.
// MeanFilter: truncated mean of the window; column sums slide down one row at a time and the
// window sum slides right one column at a time, so a pixel costs O(1).

#include "analysis/ParallelSteps.h"
#include "analysis/RankFilter.h"
#include "analysis/VxImageData.h"
#include "imaging/QStatus.h"
#include "platform/ui/CommonControls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Moves the bar to from + trunc(done * (to - from) / total) as the filter goes on, done stopping
// at the start of the last part.
TProgressEvent BarReporter(TProgressBar* bar, int from, int to)
{
    if (bar == nullptr)
        return {};
    return [=](int64_t done, int64_t total)
    {
        const double step = (static_cast<double>(to) - from) / static_cast<double>(total);
        const auto part = static_cast<double>(std::min(done, total - 1));
        bar->SetPosition(static_cast<int>(from + std::trunc(part * step)));
    };
}

// Running sums over the window rows of every column, counting mask-1 pixels only.
class TColumnSums
{
public:
    TColumnSums(const TBytePlane& values, const TBytePlane& mask, int width)
        : values_(values), mask_(mask), sums_(static_cast<size_t>(width)),
          counts_(static_cast<size_t>(width))
    {
    }

    void Move(int x, int y, bool add)
    {
        if (mask_[x][y] != 1)
            return;
        const auto column = static_cast<size_t>(x);
        if (add)
        {
            sums_[column] += values_[x][y];
            ++counts_[column];
        }
        else
        {
            sums_[column] -= values_[x][y];
            --counts_[column];
        }
    }

    uint64_t Sum(int x) const { return sums_[static_cast<size_t>(x)]; }
    uint32_t Count(int x) const { return counts_[static_cast<size_t>(x)]; }

private:
    const TBytePlane& values_;
    const TBytePlane& mask_;
    std::vector<uint64_t> sums_;
    std::vector<uint32_t> counts_;
};
// Difference on pixels 0 .. count - 1 of a column, with no branch on the pixels. Each pixel
// reads only its own bytes, so the planes may be the same.
void DifferencePixels(uint8_t* values, uint8_t* mask, const uint8_t* otherValues,
                      const uint8_t* otherMask, int count)
{
    for (int y = 0; y < count; ++y)
    {
        const bool both = (mask[y] == 1) & (otherMask[y] == 1);
        const int d = otherValues[y] - values[y];
        values[y] = both ? static_cast<uint8_t>(d / 2 + 128) : values[y];
        mask[y] = both ? mask[y] : uint8_t{0};
    }
}

// The same in steps of 16 pixels copied into local arrays: a loop of fixed length over arrays
// that cannot overlap is one the compiler vectorises.
void DifferenceColumn(uint8_t* values, uint8_t* mask, const uint8_t* otherValues,
                      const uint8_t* otherMask, int height)
{
    constexpr int step = 16;
    int y = 0;
    for (; y + step <= height; y += step)
    {
        uint8_t v[step];
        uint8_t m[step];
        uint8_t ov[step];
        uint8_t om[step];
        std::memcpy(v, values + y, step);
        std::memcpy(m, mask + y, step);
        std::memcpy(ov, otherValues + y, step);
        std::memcpy(om, otherMask + y, step);
        DifferencePixels(v, m, ov, om, step);
        std::memcpy(values + y, v, step);
        std::memcpy(mask + y, m, step);
    }
    DifferencePixels(values + y, mask + y, otherValues + y, otherMask + y, height - y);
}
} // namespace

void TVxImageData::PercentileFilter(int radius, float fraction, TProgressBar* bar, int from, int to)
{
    PercentileFilterFrom(Values, radius, fraction, bar, from, to);
}

void TVxImageData::PercentileFilterFrom(const TBytePlane& values, int radius, float fraction,
                                        TProgressBar* bar, int from, int to)
{
    // A negative radius has no window either.
    if (radius < 1 || Width < 1 || Height < 1)
        return;
    RankFilter({values, Mask, Width, Height}, radius, fraction, Values, AnalysisWorkerCount(),
               BarReporter(bar, from, to));
}

void TVxImageData::MeanFilter(int radius)
{
    if (radius < 1 || Width < 1 || Height < 1)
        return;
    // A larger radius clips to the same windows; the cap keeps y + radius within int.
    radius = std::min(radius, std::max(Width, Height));
    const TBytePlane source(Values);
    TColumnSums columns(source, Mask, Width);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y <= std::min(radius, Height - 1); ++y)
            columns.Move(x, y, true);
    for (int y = 0; y < Height; ++y)
    {
        if (y > 0)
            for (int x = 0; x < Width; ++x)
            {
                if (y - radius - 1 >= 0)
                    columns.Move(x, y - radius - 1, false);
                if (y + radius < Height)
                    columns.Move(x, y + radius, true);
            }
        int x = 0;
        while (x < Width && Mask[x][y] == 0)
            ++x;
        if (x == Width)
            continue;
        uint64_t sum = 0;
        uint32_t count = 0;
        for (int wx = std::max(x - radius, 0); wx <= std::min(x + radius, Width - 1); ++wx)
        {
            sum += columns.Sum(wx);
            count += columns.Count(wx);
        }
        for (;;)
        {
            if (Mask[x][y] == 1 && count >= 1)
                Values[x][y] = static_cast<uint8_t>(sum / count);
            if (++x == Width)
                break;
            if (x - radius - 1 >= 0)
            {
                sum -= columns.Sum(x - radius - 1);
                count -= columns.Count(x - radius - 1);
            }
            if (x + radius < Width)
            {
                sum += columns.Sum(x + radius);
                count += columns.Count(x + radius);
            }
        }
    }
}

void TVxImageData::ContrastStretch()
{
    const int lo = Min();
    const int hi = Max();
    if (hi <= lo)
        return;
    const auto range = static_cast<float>(hi - lo);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == 1)
            {
                // Within 0 .. 255: every mask value lies in lo .. hi.
                const float stretched = static_cast<float>(Values[x][y] - lo) * 255.0f / range;
                Values[x][y] = static_cast<uint8_t>(stretched);
            }
}

bool TVxImageData::Difference(const TVxImageData* other)
{
    if (other == nullptr || other->Width != Width || other->Height != Height)
        return false;
    ForEachColumnBand(Width, Height,
                      [&](int, int first, int end)
                      {
                          for (int x = first; x < end; ++x)
                              DifferenceColumn(Values[x], Mask[x], other->Values[x], other->Mask[x],
                                               Height);
                      });
    return true;
}

bool TVxImageData::NormalisedProduct(const TVxImageData* other)
{
    if (other == nullptr || other->Width != Width || other->Height != Height)
        return false;
    const int minProduct = Min() * other->Min();
    const int maxProduct = Max() * other->Max();
    if (maxProduct <= minProduct)
        return false;
    const auto range = static_cast<double>(maxProduct - minProduct);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (Mask[x][y] == 1 && other->Mask[x][y] == 1)
            {
                // Within 0 .. 255: both values lie within their data's Min .. Max.
                const double product = Values[x][y] * other->Values[x][y] - minProduct;
                Values[x][y] = static_cast<uint8_t>(product * 255.0 / range);
            }
            else
                Mask[x][y] = 0;
        }
    return true;
}
