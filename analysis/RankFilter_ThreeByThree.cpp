// The rank filter for radius 1 (contract in RankFilter.h).
// Inner windows are taken 16 rows at once. Where the 16 windows hold nine pixels of mask byte 1
// and the rank is the median's, each window column is sorted as a triple and the median of the
// nine is the median of the largest low, the middle middle and the smallest high (Paeth). Other
// inner blocks are sorted by a network of 25 compare-exchanges; a pixel whose mask byte is not 1
// enters the network as 255, so the n values of the window come first in order and the one of
// rank k < n is the answer. Windows at the plane's edges are gathered one by one.
// In place, a column's source values are copied before it is written and serve as the left
// column of the next one; the band's outside columns come saved by the caller.

#include "analysis/RankFilterBands.h"
#include "analysis/VxImageData.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <vector>

namespace
{
using TBytes16 = uint8_t __attribute__((vector_size(16)));

TBytes16 LoadBytes16(const uint8_t* bytes)
{
    TBytes16 v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

TBytes16 Splat(uint8_t value)
{
    TBytes16 v;
    std::memset(&v, value, sizeof v);
    return v;
}

TBytes16 Min(TBytes16 a, TBytes16 b)
{
    return a < b ? a : b;
}

TBytes16 Max(TBytes16 a, TBytes16 b)
{
    return a < b ? b : a;
}

void Order(TBytes16& low, TBytes16& high)
{
    const TBytes16 least = Min(low, high);
    high = Max(low, high);
    low = least;
}

TBytes16 MedianOfThree(TBytes16 a, TBytes16 b, TBytes16 c)
{
    return Max(Min(a, b), Min(Max(a, b), c));
}

void SortNine(TBytes16 (&v)[9])
{
    static constexpr int Network[25][2] = {{0, 3}, {1, 7}, {2, 5}, {4, 8}, {0, 7}, {2, 4}, {3, 8},
                                           {5, 6}, {0, 2}, {1, 3}, {4, 5}, {7, 8}, {1, 4}, {3, 6},
                                           {5, 7}, {0, 1}, {2, 4}, {3, 5}, {6, 8}, {2, 3}, {4, 5},
                                           {6, 7}, {1, 2}, {3, 4}, {5, 6}};
    for (const auto& [i, j] : Network)
        Order(v[i], v[j]);
}

// The rank of the median of nine values.
constexpr uint8_t MedianOfNineRank = 4;

class TThreeByThreeFilter
{
public:
    TThreeByThreeFilter(const TRankFilterPlanes& source, float fraction, TBytePlane& target,
                        const TBandColumns& band)
        : source_(source), target_(target), band_(band), fraction_(fraction),
          inPlace_(&target == &source.Values)
    {
        if (inPlace_)
        {
            left_.resize(static_cast<size_t>(source.Height));
            middle_.resize(static_cast<size_t>(source.Height));
        }
        // 255 stands for "no rank" (the output is 255): it matches no index of the sorted nine.
        for (uint32_t n = 0; n <= 9; ++n)
        {
            const int64_t rank = RankOf(n, fraction);
            rankOfCount_[n] = rank < 0 ? 255 : static_cast<uint8_t>(rank);
        }
    }

    void Run(const std::function<void()>& afterColumn)
    {
        for (int x = band_.First; x < band_.End; ++x)
        {
            TakeColumns(x);
            FilterColumn(x);
            afterColumn();
        }
    }

private:
    static constexpr int Block = 16;

    const uint8_t* SourceColumn(int x) const
    {
        return x >= 0 && x < source_.Width ? source_.Values[x] : nullptr;
    }

    // Points the window's columns at the source values of columns x - 1 .. x + 1.
    void TakeColumns(int x)
    {
        if (!inPlace_)
        {
            for (int dx = -1; dx <= 1; ++dx)
                columns_[dx + 1] = SourceColumn(x + dx);
            return;
        }
        // Column x - 1 has been written: its source values are the copy taken before.
        left_.swap(middle_);
        columns_[0] = x == band_.First ? band_.SavedLeft : left_.data();
        std::memcpy(middle_.data(), source_.Values[x], middle_.size());
        columns_[1] = middle_.data();
        columns_[2] = x + 1 == band_.End ? band_.SavedRight : SourceColumn(x + 1);
    }

    // Inner columns of 18 rows or more go by blocks, the last one overlapping the one before
    // (its rows are written twice with the same bytes); the first and last row one by one.
    void FilterColumn(int x)
    {
        const int last = source_.Height - 1;
        if (x == 0 || x == source_.Width - 1 || last < Block + 1)
        {
            for (int y = 0; y <= last; ++y)
                FilterPixel(x, y);
            return;
        }
        FilterPixel(x, 0);
        int y = 1;
        for (; y + Block <= last; y += Block)
            FilterAnyBlock(x, y);
        if (y < last)
            FilterAnyBlock(x, last - Block);
        FilterPixel(x, last);
    }

    void FilterAnyBlock(int x, int y)
    {
        if (rankOfCount_[9] == MedianOfNineRank && AllWindowsFull(x, y))
            FilterFullBlock(x, y);
        else
            FilterBlock(x, y);
    }

    // True when the windows of rows y .. y + 15 of inner column x hold mask bytes 1 only.
    bool AllWindowsFull(int x, int y) const
    {
        const TBytes16 one = Splat(1);
        TBytes16 full = Splat(255);
        for (int dx = -1; dx <= 1; ++dx)
        {
            // Rows y - 1 .. y + 16 in two loads.
            const uint8_t* mask = source_.Mask[x + dx] + y;
            full &= (LoadBytes16(mask - 1) == one) & (LoadBytes16(mask + 1) == one);
        }
        return _mm_movemask_epi8(reinterpret_cast<__m128i>(full)) == 0xFFFF;
    }

    // The medians of rows y .. y + 15 of inner column x, whose windows are full.
    void FilterFullBlock(int x, int y)
    {
        TBytes16 lows[3];
        TBytes16 middles[3];
        TBytes16 highs[3];
        for (int dx = -1; dx <= 1; ++dx)
        {
            const uint8_t* values = columns_[dx + 1] + y;
            TBytes16 low = LoadBytes16(values - 1);
            TBytes16 middle = LoadBytes16(values);
            TBytes16 high = LoadBytes16(values + 1);
            Order(low, middle);
            Order(middle, high);
            Order(low, middle);
            lows[dx + 1] = low;
            middles[dx + 1] = middle;
            highs[dx + 1] = high;
        }
        const TBytes16 result = MedianOfThree(Max(Max(lows[0], lows[1]), lows[2]),
                                              MedianOfThree(middles[0], middles[1], middles[2]),
                                              Min(Min(highs[0], highs[1]), highs[2]));
        std::memcpy(target_[x] + y, &result, Block);
    }

    // Rows y .. y + 15 of an inner column, all windows inside the planes.
    void FilterBlock(int x, int y)
    {
        const TBytes16 one = Splat(1);
        const TBytes16 none = Splat(255);
        TBytes16 window[9];
        TBytes16 count = Splat(0);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
            {
                const TBytes16 inside = LoadBytes16(source_.Mask[x + dx] + y + dy) == one;
                window[3 * (dx + 1) + dy + 1] =
                    inside ? LoadBytes16(columns_[dx + 1] + y + dy) : none;
                count -= inside; // a true lane is all ones, -1
            }
        SortNine(window);
        TBytes16 rank = none;
        for (uint8_t n = 0; n <= 9; ++n)
            rank = count == Splat(n) ? Splat(rankOfCount_[n]) : rank;
        TBytes16 result = none;
        for (uint8_t k = 0; k < 9; ++k)
            result = rank == Splat(k) ? window[k] : result;
        uint8_t* out = target_[x] + y;
        const TBytes16 filtered = LoadBytes16(source_.Mask[x] + y) != Splat(0);
        result = filtered ? result : LoadBytes16(out);
        std::memcpy(out, &result, Block);
    }

    void FilterPixel(int x, int y)
    {
        if (source_.Mask[x][y] == 0)
            return;
        uint8_t values[9];
        uint32_t n = 0;
        const TSpan columns = WindowAt(x, 1, source_.Width);
        const TSpan rows = WindowAt(y, 1, source_.Height);
        for (int wx = columns.Lo; wx <= columns.Hi; ++wx)
            for (int wy = rows.Lo; wy <= rows.Hi; ++wy)
                if (source_.Mask[wx][wy] == 1)
                    values[n++] = columns_[wx - x + 1][wy];
        const int64_t rank = RankOf(n, fraction_);
        if (rank < 0)
        {
            target_[x][y] = 255;
            return;
        }
        std::nth_element(values, values + rank, values + n);
        target_[x][y] = values[rank];
    }

    const TRankFilterPlanes& source_;
    TBytePlane& target_;
    TBandColumns band_;
    float fraction_ = 0.5f;
    bool inPlace_ = false;
    // The source values of columns x - 1, x and x + 1 (null outside the planes).
    const uint8_t* columns_[3] = {};
    // In place: copies of the source values of the last column and of the current one.
    std::vector<uint8_t> left_;
    std::vector<uint8_t> middle_;
    // The rank for each count of window pixels, 255 for none.
    uint8_t rankOfCount_[10] = {};
};
} // namespace

void FilterThreeByThreeBandSse2(const TRankFilterPlanes& source, float fraction, TBytePlane& target,
                                const TBandColumns& band, const std::function<void()>& afterColumn)
{
    TThreeByThreeFilter(source, fraction, target, band).Run(afterColumn);
}

// flatten: the filter's steps are inlined here and so compiled for AVX2, where the same byte
// operations take three operands and need no register copies.
__attribute__((target("avx2"), flatten)) void
FilterThreeByThreeBandAvx2(const TRankFilterPlanes& source, float fraction, TBytePlane& target,
                           const TBandColumns& band, const std::function<void()>& afterColumn)
{
    TThreeByThreeFilter(source, fraction, target, band).Run(afterColumn);
}
