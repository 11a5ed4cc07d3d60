// The constant-time rank filter over bands of columns and tiles of rows (contract in
// RankFilter.h).

#include "analysis/RankFilter.h"

#include "analysis/VxImageData.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The index i of the first of 16 bins at which the running sum from below passes k, adding the
// bins before it to below. The bins must sum to more than k - below.
template <typename Count> int FirstBinPast(const Count* bins, uint32_t k, uint32_t& below)
{
    int i = 0;
    while (below + bins[i] <= k)
        below += bins[i++];
    return i;
}

#ifdef __SSE2__
// The same without branches: the running sums of 16-bit bins fit in 16 bits, since a window
// with 16-bit counts holds at most 65535 values.
template <>
[[gnu::always_inline]] inline int FirstBinPast<uint16_t>(const uint16_t* bins, uint32_t k,
                                                         uint32_t& below)
{
    auto runningSums = [](__m128i v)
    {
        v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
        return _mm_add_epi16(v, _mm_slli_si128(v, 8));
    };
    const __m128i low = runningSums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bins)));
    const __m128i lowTotal =
        _mm_unpackhi_epi64(_mm_shufflehi_epi16(low, 0xFF), _mm_shufflehi_epi16(low, 0xFF));
    const __m128i high = _mm_add_epi16(
        runningSums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bins + 8))), lowTotal);
    // A running sum at most k - below leaves 0 after the saturating subtraction.
    const __m128i rest = _mm_set1_epi16(static_cast<short>(k - below));
    const __m128i zero = _mm_setzero_si128();
    const auto notPast = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(low, rest), zero)) |
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(high, rest), zero)) << 16);
    // The sums grow, so the bins not past k come first: two mask bits per bin.
    const int i = std::countr_one(notPast) / 2;
    alignas(16) uint16_t sums[17];
    sums[0] = 0;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 1), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 9), high);
    below += sums[i];
    return i;
}
#endif

// The values and mask bytes of one column; null pointers for a column outside the planes.
struct TColumn
{
    const uint8_t* Values = nullptr;
    const uint8_t* Mask = nullptr;
};

// Rows are filtered in tiles of 512 rows (at least 4 r), so that the row histograms of a tile
// and its margins stay in the cache while a column is filtered.
int TileRowsFor(int radius, int height)
{
    return static_cast<int>(
        std::min<int64_t>(std::max<int64_t>(512, 4 * static_cast<int64_t>(radius)), height));
}

int TileCountFor(int radius, int height)
{
    const int rows = TileRowsFor(radius, height);
    return (height + rows - 1) / rows;
}

// The filter of one band of columns. RowCount holds a row histogram's bin (at most the window's
// width), WindowCount a window histogram's (at most its area).
template <typename RowCount, typename WindowCount> class TBandFilter
{
public:
    TBandFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target)
        : source_(source), target_(target), radius_(radius), fraction_(fraction),
          tileRows_(TileRowsFor(radius, source.Height))
    {
        const auto rows = static_cast<size_t>(
            std::min<int64_t>(tileRows_ + 2 * static_cast<int64_t>(radius), source.Height));
        rowFine_.resize(rows * BinCount);
        rowCoarse_.resize(rows * SegmentCount);
        rowTotal_.resize(rows);
    }

    // Calls afterColumn once per column of every tile.
    template <typename AfterColumn>
    void Run(int firstColumn, int endColumn, const AfterColumn& afterColumn)
    {
        if (firstColumn >= endColumn)
            return;
        for (int tileTop = 0; tileTop < source_.Height; tileTop += tileRows_)
        {
            const TSpan tile = {tileTop, std::min(tileTop + tileRows_, source_.Height) - 1};
            StartRows(firstColumn, tile);
            for (int x = firstColumn; x < endColumn; ++x)
            {
                FilterColumn(x, x > firstColumn, tile);
                afterColumn();
            }
        }
    }

private:
    TColumn ColumnAt(int x) const
    {
        if (x < 0 || x >= source_.Width)
            return {};
        return {source_.Values[x], source_.Mask[x]};
    }

    // Row y's place among the row histograms of the current tile.
    size_t RowIndex(int y) const { return static_cast<size_t>(y - rows_.Lo); }

    void MovePixel(const TColumn& column, int y, RowCount delta)
    {
        if (column.Mask[y] != 1)
            return;
        const size_t row = RowIndex(y);
        const int v = column.Values[y];
        rowFine_[row * BinCount + static_cast<size_t>(v)] += delta;
        rowCoarse_[row * SegmentCount + static_cast<size_t>(v / SegmentSize)] += delta;
        rowTotal_[row] += delta;
    }

    // The row histograms of the tile and its margins, over the window of column x.
    void StartRows(int x, const TSpan& tile)
    {
        rows_ = {std::max(tile.Lo - radius_, 0), std::min(tile.Hi + radius_, source_.Height - 1)};
        std::fill(rowFine_.begin(), rowFine_.end(), RowCount{0});
        std::fill(rowCoarse_.begin(), rowCoarse_.end(), RowCount{0});
        std::fill(rowTotal_.begin(), rowTotal_.end(), RowCount{0});
        const TSpan columns = WindowAt(x, radius_, source_.Width);
        for (int c = columns.Lo; c <= columns.Hi; ++c)
        {
            const TColumn column = ColumnAt(c);
            for (int y = rows_.Lo; y <= rows_.Hi; ++y)
                MovePixel(column, y, 1);
        }
    }

    // Moves row y's histogram from the window of the previous column to the current one.
    void SlideRow(int y)
    {
        // Count arithmetic wraps: -1 as the all-ones value of an unsigned type.
        if (leaving_.Mask != nullptr)
            MovePixel(leaving_, y, static_cast<RowCount>(~RowCount{0}));
        if (entering_.Mask != nullptr)
            MovePixel(entering_, y, 1);
    }

    void AddRow(int y)
    {
        const RowCount* row = &rowCoarse_[RowIndex(y) * SegmentCount];
        for (int c = 0; c < SegmentCount; ++c)
            coarse_[c] += row[c];
        count_ += rowTotal_[RowIndex(y)];
    }

    void RemoveRow(int y)
    {
        const RowCount* row = &rowCoarse_[RowIndex(y) * SegmentCount];
        for (int c = 0; c < SegmentCount; ++c)
            coarse_[c] -= row[c];
        count_ -= rowTotal_[RowIndex(y)];
    }

    void MoveSegment(WindowCount* segment, int c, int y, bool add) const
    {
        const RowCount* row =
            &rowFine_[RowIndex(y) * BinCount + static_cast<size_t>(c) * SegmentSize];
        if (add)
            for (int j = 0; j < SegmentSize; ++j)
                segment[j] += row[j];
        else
            for (int j = 0; j < SegmentSize; ++j)
                segment[j] -= row[j];
    }

    // Brings fine segment c up to the window of row y, from the window it last held.
    void UpdateSegment(int c, int y)
    {
        const int stamp = stamps_[c];
        if (stamp == y)
            return;
        WindowCount* segment = &fine_[static_cast<size_t>(c) * SegmentSize];
        if (stamp == y - 1)
        {
            // The usual case: the segment was used one row up, one row leaves and one enters.
            if (y - radius_ - 1 >= 0)
                MoveSegment(segment, c, y - radius_ - 1, false);
            if (y + radius_ < source_.Height)
                MoveSegment(segment, c, y + radius_, true);
            stamps_[c] = y;
            return;
        }
        const TSpan now = WindowAt(y, radius_, source_.Height);
        TSpan leave;
        TSpan enter;
        bool rebuild = stamp == NoStamp;
        if (!rebuild)
        {
            const TSpan then = WindowAt(stamp, radius_, source_.Height);
            leave = {then.Lo, std::min(then.Hi, now.Lo - 1)};
            enter = {std::max(then.Hi + 1, now.Lo), now.Hi};
            const int changes =
                std::max(leave.Hi - leave.Lo + 1, 0) + std::max(enter.Hi - enter.Lo + 1, 0);
            rebuild = changes > now.Hi - now.Lo + 1;
        }
        if (rebuild)
        {
            std::fill(segment, segment + SegmentSize, WindowCount{0});
            leave = {};
            enter = now;
        }
        for (int row = leave.Lo; row <= leave.Hi; ++row)
            MoveSegment(segment, c, row, false);
        for (int row = enter.Lo; row <= enter.Hi; ++row)
            MoveSegment(segment, c, row, true);
        stamps_[c] = y;
    }

    uint8_t ValueAt(int y)
    {
        if (count_ != rankCount_)
        {
            rankCount_ = count_;
            rank_ = RankOf(count_, fraction_);
        }
        if (rank_ < 0)
            return 255;
        const auto k = static_cast<uint32_t>(rank_);
        uint32_t below = 0;
        const int c = FirstBinPast(coarse_, k, below);
        UpdateSegment(c, y);
        const int j = FirstBinPast(&fine_[static_cast<size_t>(c) * SegmentSize], k, below);
        return static_cast<uint8_t>(c * SegmentSize + j);
    }

    // Row histograms move right shortly before the window takes them in, so that each is moved
    // once per column and the rows are read in order; the lead keeps the wide loads of a row's
    // bins clear of the narrow stores that just changed them.
    void FilterColumn(int x, bool slide, const TSpan& tile)
    {
        constexpr int SlideLead = 16;
        leaving_ = slide ? ColumnAt(x - radius_ - 1) : TColumn{};
        entering_ = slide ? ColumnAt(x + radius_) : TColumn{};
        std::fill(std::begin(coarse_), std::end(coarse_), WindowCount{0});
        std::fill(std::begin(stamps_), std::end(stamps_), NoStamp);
        count_ = 0;
        const uint8_t* mask = source_.Mask[x];
        uint8_t* out = target_[x];
        for (int y = rows_.Lo; y <= std::min(tile.Lo + radius_ + SlideLead, rows_.Hi); ++y)
            SlideRow(y);
        for (int y = rows_.Lo; y <= std::min(tile.Lo + radius_, rows_.Hi); ++y)
            AddRow(y);
        for (int y = tile.Lo;;)
        {
            if (mask[y] != 0)
                out[y] = ValueAt(y);
            if (++y > tile.Hi)
                return;
            if (y - radius_ - 1 >= rows_.Lo)
                RemoveRow(y - radius_ - 1);
            if (y + radius_ <= rows_.Hi)
                AddRow(y + radius_);
            if (y + radius_ + SlideLead <= rows_.Hi)
                SlideRow(y + radius_ + SlideLead);
        }
    }

    const TRankFilterPlanes& source_;
    TBytePlane& target_;
    int radius_ = 1;
    float fraction_ = 0.5f;
    int tileRows_ = 1;
    // Per row of the current tile and its margins (rows_): 256 fine bins, 16 coarse bins and the
    // total, over the window's columns.
    TSpan rows_;
    std::vector<RowCount> rowFine_;
    std::vector<RowCount> rowCoarse_;
    std::vector<RowCount> rowTotal_;
    // The columns leaving and entering the row histograms at the current column.
    TColumn leaving_;
    TColumn entering_;
    // The window of the current pixel: coarse bins and total always current, each fine segment
    // as of the row in its stamp.
    WindowCount coarse_[SegmentCount] = {};
    uint32_t count_ = 0;
    WindowCount fine_[BinCount] = {};
    int stamps_[SegmentCount] = {};
    // The rank for the window count last seen (the count rarely changes inside a picture).
    uint32_t rankCount_ = 0;
    int64_t rank_ = -1;
};

// ---- 3 x 3 windows ----------------------------------------------------------------------------
// Inner windows are sorted by a network of 25 compare-exchanges, 16 rows at once; a pixel whose
// mask byte is not 1 enters the network as 255, so the n values of the window come first in
// order and the one of rank k < n is the answer. Windows at the edges are gathered one by one.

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

void SortNine(TBytes16 (&v)[9])
{
    static constexpr int Network[25][2] = {{0, 3}, {1, 7}, {2, 5}, {4, 8}, {0, 7}, {2, 4}, {3, 8},
                                           {5, 6}, {0, 2}, {1, 3}, {4, 5}, {7, 8}, {1, 4}, {3, 6},
                                           {5, 7}, {0, 1}, {2, 4}, {3, 5}, {6, 8}, {2, 3}, {4, 5},
                                           {6, 7}, {1, 2}, {3, 4}, {5, 6}};
    for (const auto& [i, j] : Network)
    {
        const TBytes16 low = v[i] < v[j] ? v[i] : v[j];
        v[j] = v[i] < v[j] ? v[j] : v[i];
        v[i] = low;
    }
}

class TThreeByThreeFilter
{
public:
    // The radius is 1; it is taken to construct like the other band filter.
    TThreeByThreeFilter(const TRankFilterPlanes& source, int, float fraction, TBytePlane& target)
        : source_(source), target_(target), fraction_(fraction)
    {
        // 255 stands for "no rank" (the output is 255): it matches no index of the sorted nine.
        for (uint32_t n = 0; n <= 9; ++n)
        {
            const int64_t rank = RankOf(n, fraction);
            rankOfCount_[n] = rank < 0 ? 255 : static_cast<uint8_t>(rank);
        }
    }

    template <typename AfterColumn>
    void Run(int firstColumn, int endColumn, const AfterColumn& afterColumn)
    {
        for (int x = firstColumn; x < endColumn; ++x)
        {
            FilterColumn(x);
            afterColumn();
        }
    }

private:
    static constexpr int Block = 16;

    void FilterColumn(int x)
    {
        int y = 0;
        if (x > 0 && x < source_.Width - 1)
        {
            FilterPixel(x, y++);
            for (; y + Block < source_.Height; y += Block)
                FilterBlock(x, y);
        }
        for (; y < source_.Height; ++y)
            FilterPixel(x, y);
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
                    inside ? LoadBytes16(source_.Values[x + dx] + y + dy) : none;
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
                    values[n++] = source_.Values[wx][wy];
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
    float fraction_ = 0.5f;
    // The rank for each count of window pixels, 255 for none.
    uint8_t rankOfCount_[10] = {};
};

using TPassesDoneEvent = std::function<void(int64_t passesDone)>;

template <typename Filter>
void FilterBand(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target,
                int firstColumn, int endColumn, std::atomic<int64_t>& passesDone,
                const TPassesDoneEvent* report)
{
    Filter filter(source, radius, fraction, target);
    filter.Run(firstColumn, endColumn,
               [&]
               {
                   const int64_t done = passesDone.fetch_add(1, std::memory_order_relaxed) + 1;
                   if (report != nullptr)
                       (*report)(done);
               });
}

using TFilterBand = void (*)(const TRankFilterPlanes&, int, float, TBytePlane&, int, int,
                             std::atomic<int64_t>&, const TPassesDoneEvent*);

// How a filter runs: the band filter and the passes over every column it makes.
struct TFilterPlan
{
    TFilterBand Band = nullptr;
    int PassesPerColumn = 1;
};

// The 3 x 3 filter for radius 1, else the sliding histograms with the narrowest counts that hold
// the largest row and window histograms of this filter.
TFilterPlan FilterPlanFor(const TRankFilterPlanes& source, int radius)
{
    if (radius == 1)
        return {&FilterBand<TThreeByThreeFilter>, 1};
    const int tiles = TileCountFor(radius, source.Height);
    const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
    const int64_t rowSpan = std::min(side, static_cast<int64_t>(source.Width));
    const int64_t windowArea = rowSpan * std::min(side, static_cast<int64_t>(source.Height));
    if (windowArea <= UINT16_MAX)
        return {&FilterBand<TBandFilter<uint16_t, uint16_t>>, tiles};
    if (rowSpan <= UINT16_MAX)
        return {&FilterBand<TBandFilter<uint16_t, uint32_t>>, tiles};
    return {&FilterBand<TBandFilter<uint32_t, uint32_t>>, tiles};
}

int BandBound(int width, int index, int count)
{
    return static_cast<int>(static_cast<int64_t>(width) * index / count);
}
} // namespace

void RankFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target,
                int bandCount, const TProgressEvent& progress)
{
    if (radius < 1 || source.Width < 1 || source.Height < 1)
        return;
    // A larger radius clips to the same windows; the cap keeps y + radius within int.
    radius = std::min(radius, std::max(source.Width, source.Height));
    const int bands = std::clamp(bandCount, 1, source.Width);
    const TFilterPlan plan = FilterPlanFor(source, radius);

    const int64_t passes = static_cast<int64_t>(plan.PassesPerColumn) * source.Width;
    const TPassesDoneEvent report = [&](int64_t done) { progress(done, passes); };
    std::atomic<int64_t> done = 0;
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    auto runBand = [&](int band, const TPassesDoneEvent* reportTo)
    {
        try
        {
            plan.Band(source, radius, fraction, target, BandBound(source.Width, band, bands),
                      BandBound(source.Width, band + 1, bands), done, reportTo);
        }
        catch (...)
        {
            errors[static_cast<size_t>(band)] = std::current_exception();
        }
    };
    if (progress)
        progress(0, passes);
    {
        // Joined when the block ends, also when starting one of them throws.
        std::vector<std::jthread> workers;
        workers.reserve(static_cast<size_t>(bands - 1));
        for (int band = 1; band < bands; ++band)
            workers.emplace_back(runBand, band, nullptr);
        runBand(0, progress ? &report : nullptr);
    }
    for (const auto& error : errors)
        if (error)
            std::rethrow_exception(error);
    if (progress)
        progress(passes, passes);
}
