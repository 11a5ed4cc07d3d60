// The constant-time rank filter over bands of rows (contract in RankFilter.h).

#include "analysis/RankFilter.h"

#include "analysis/VxImageData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

namespace
{
constexpr int BinCount = 256;
constexpr int SegmentCount = 16;
constexpr int SegmentSize = BinCount / SegmentCount;
constexpr int NoStamp = std::numeric_limits<int>::min();

// Inclusive index range of a window clipped to 0 .. size - 1; empty when Lo > Hi.
struct TSpan
{
    int Lo = 0;
    int Hi = -1;
};

TSpan WindowAt(int centre, int radius, int size)
{
    return {std::max(centre - radius, 0), std::min(centre + radius, size - 1)};
}

// The rank of the output among n window values, or -1 when the output is 255 (k >= n).
int64_t RankOf(uint32_t n, float fraction)
{
    if (n == 0)
        return -1;
    const float share = static_cast<float>(n) * fraction;
    if (static_cast<double>(share) >= static_cast<double>(n))
        return -1;
    // NaN and negative shares fail this test and take rank 0.
    return share > 0.0f ? static_cast<int64_t>(share) : 0;
}

// The filter of one band of rows. Count holds one column histogram bin; it must hold the
// number of rows of a window.
template <typename Count>
class TBandFilter
{
public:
    TBandFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target)
        : source_(source), target_(target), radius_(radius), fraction_(fraction),
          columnFine_(static_cast<size_t>(source.Width) * BinCount),
          columnCoarse_(static_cast<size_t>(source.Width) * SegmentCount),
          columnTotal_(static_cast<size_t>(source.Width))
    {
    }

    template <typename AfterRow>
    void Run(int firstRow, int endRow, const AfterRow& afterRow)
    {
        if (firstRow >= endRow)
            return;
        StartColumns(firstRow);
        for (int y = firstRow; y < endRow; ++y)
        {
            if (y > firstRow)
                SlideColumnsDown(y);
            FilterRow(y);
            afterRow();
        }
    }

private:
    void MovePixel(int x, int y, Count delta)
    {
        if (source_.Mask[x][y] != 1)
            return;
        const int v = source_.Values[x][y];
        const auto column = static_cast<size_t>(x);
        columnFine_[column * BinCount + static_cast<size_t>(v)] += delta;
        columnCoarse_[column * SegmentCount + static_cast<size_t>(v / SegmentSize)] += delta;
        columnTotal_[column] += delta;
    }

    void StartColumns(int y)
    {
        const TSpan rows = WindowAt(y, radius_, source_.Height);
        for (int x = 0; x < source_.Width; ++x)
            for (int yy = rows.Lo; yy <= rows.Hi; ++yy)
                MovePixel(x, yy, 1);
    }

    void SlideColumnsDown(int y)
    {
        const int leaving = y - radius_ - 1;
        const int entering = y + radius_;
        // Count arithmetic wraps: -1 as the all-ones value of an unsigned type.
        const auto minusOne = static_cast<Count>(~Count{0});
        for (int x = 0; x < source_.Width; ++x)
        {
            if (leaving >= 0)
                MovePixel(x, leaving, minusOne);
            if (entering < source_.Height)
                MovePixel(x, entering, 1);
        }
    }

    void MoveCoarse(int x, bool add)
    {
        const Count* column = &columnCoarse_[static_cast<size_t>(x) * SegmentCount];
        if (add)
        {
            for (int c = 0; c < SegmentCount; ++c)
                coarse_[c] += column[c];
            count_ += columnTotal_[static_cast<size_t>(x)];
        }
        else
        {
            for (int c = 0; c < SegmentCount; ++c)
                coarse_[c] -= column[c];
            count_ -= columnTotal_[static_cast<size_t>(x)];
        }
    }

    void MoveSegment(uint32_t* segment, int c, int x, bool add) const
    {
        const Count* column =
            &columnFine_[static_cast<size_t>(x) * BinCount + static_cast<size_t>(c) * SegmentSize];
        if (add)
            for (int j = 0; j < SegmentSize; ++j)
                segment[j] += column[j];
        else
            for (int j = 0; j < SegmentSize; ++j)
                segment[j] -= column[j];
    }

    // Brings fine segment c up to the window of column x, from the window it last held.
    void UpdateSegment(int c, int x)
    {
        const int stamp = stamps_[c];
        if (stamp == x)
            return;
        uint32_t* segment = &fine_[static_cast<size_t>(c) * SegmentSize];
        const TSpan now = WindowAt(x, radius_, source_.Width);
        TSpan leave;
        TSpan enter;
        bool rebuild = stamp == NoStamp;
        if (!rebuild)
        {
            const TSpan then = WindowAt(stamp, radius_, source_.Width);
            leave = {then.Lo, std::min(then.Hi, now.Lo - 1)};
            enter = {std::max(then.Hi + 1, now.Lo), now.Hi};
            const int changes = std::max(leave.Hi - leave.Lo + 1, 0) +
                                std::max(enter.Hi - enter.Lo + 1, 0);
            rebuild = changes > now.Hi - now.Lo + 1;
        }
        if (rebuild)
        {
            std::fill(segment, segment + SegmentSize, 0u);
            leave = {};
            enter = now;
        }
        for (int column = leave.Lo; column <= leave.Hi; ++column)
            MoveSegment(segment, c, column, false);
        for (int column = enter.Lo; column <= enter.Hi; ++column)
            MoveSegment(segment, c, column, true);
        stamps_[c] = x;
    }

    uint8_t ValueAt(int x)
    {
        const int64_t rank = RankOf(count_, fraction_);
        if (rank < 0)
            return 255;
        const auto k = static_cast<uint32_t>(rank);
        uint32_t below = 0;
        int c = 0;
        while (below + coarse_[c] <= k)
            below += coarse_[c++];
        UpdateSegment(c, x);
        const uint32_t* segment = &fine_[static_cast<size_t>(c) * SegmentSize];
        int j = 0;
        while (below + segment[j] <= k)
            below += segment[j++];
        return static_cast<uint8_t>(c * SegmentSize + j);
    }

    void FilterRow(int y)
    {
        const int width = source_.Width;
        int x = 0;
        while (x < width && source_.Mask[x][y] == 0)
            ++x;
        if (x == width)
            return;
        std::fill(std::begin(coarse_), std::end(coarse_), 0u);
        std::fill(std::begin(stamps_), std::end(stamps_), NoStamp);
        count_ = 0;
        const TSpan start = WindowAt(x, radius_, width);
        for (int column = start.Lo; column <= start.Hi; ++column)
            MoveCoarse(column, true);
        for (;;)
        {
            if (source_.Mask[x][y] != 0)
                target_[x][y] = ValueAt(x);
            if (++x == width)
                return;
            if (x - radius_ - 1 >= 0)
                MoveCoarse(x - radius_ - 1, false);
            if (x + radius_ < width)
                MoveCoarse(x + radius_, true);
        }
    }

    const TRankFilterPlanes& source_;
    TBytePlane& target_;
    int radius_ = 1;
    float fraction_ = 0.5f;
    // Per column: 256 fine bins, 16 coarse bins and the total, over the window's rows.
    std::vector<Count> columnFine_;
    std::vector<Count> columnCoarse_;
    std::vector<Count> columnTotal_;
    // The window of the current pixel: coarse bins and total always current, each fine segment
    // as of the column in its stamp.
    uint32_t coarse_[SegmentCount] = {};
    uint32_t count_ = 0;
    uint32_t fine_[BinCount] = {};
    int stamps_[SegmentCount] = {};
};

template <typename Count>
void FilterBand(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target,
                int firstRow, int endRow, std::atomic<int>& rowsDone, const TRowsDoneEvent* report)
{
    TBandFilter<Count> filter(source, radius, fraction, target);
    filter.Run(firstRow, endRow, [&] {
        const int done = rowsDone.fetch_add(1, std::memory_order_relaxed) + 1;
        if (report != nullptr)
            (*report)(done);
    });
}

int BandBound(int height, int index, int count)
{
    return static_cast<int>(static_cast<int64_t>(height) * index / count);
}
} // namespace

void RankFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target,
                int bandCount, const TRowsDoneEvent& rowsDone)
{
    if (radius < 1 || source.Width < 1 || source.Height < 1)
        return;
    // A larger radius clips to the same windows; the cap keeps x + radius within int.
    radius = std::min(radius, std::max(source.Width, source.Height));
    const int bands = std::clamp(bandCount, 1, source.Height);
    const bool narrowCounts = std::min(2 * static_cast<int64_t>(radius) + 1,
                                       static_cast<int64_t>(source.Height)) <= UINT16_MAX;
    const auto filterBand = narrowCounts ? &FilterBand<uint16_t> : &FilterBand<uint32_t>;

    std::atomic<int> done = 0;
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    auto runBand = [&](int band, const TRowsDoneEvent* report)
    {
        try
        {
            filterBand(source, radius, fraction, target, BandBound(source.Height, band, bands),
                       BandBound(source.Height, band + 1, bands), done, report);
        }
        catch (...)
        {
            errors[static_cast<size_t>(band)] = std::current_exception();
        }
    };
    if (rowsDone)
        rowsDone(0);
    {
        // Joined when the block ends, also when starting one of them throws.
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<size_t>(bands - 1));
        for (int band = 1; band < bands; ++band)
            workers.emplace_back(runBand, band, nullptr);
        runBand(0, rowsDone ? &rowsDone : nullptr);
    }
    for (const auto& error : errors)
        if (error)
            std::rethrow_exception(error);
    if (rowsDone)
        rowsDone(source.Height);
}
