// The constant-time rank filter over bands of columns and tiles of rows (contract in
// RankFilter.h).
// Counts are held as running totals: a row histogram's coarse lane i counts its values in coarse
// bins 0 .. i (lane 15 is its total), its fine lane f of coarse bin k its values from 16 k to
// 16 k + f. Window sums of such totals grow with the lane, so each search is one comparison of 16
// lanes with the rank and a count of the leading lanes at or below it, and the window's count is
// its last coarse lane. The cost moves to the row update (a table row added per value). A row
// keeps its coarse and its 16 fine blocks together. The fine totals of the coarse bin the last
// search found stay in a register and step down the column with the window.
// The kernels add 16 lanes with SSE2, or with AVX2 where the processor has it; windows of 32-bit
// counts add them one by one. All do the same integer steps, so the results are the same bits.

#include "analysis/RankFilter.h"

#include "analysis/RankFilterBands.h"
#include "analysis/VxImageData.h"
#include "imaging/MaskRuns.h"
#include "imaging/QCountLanes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
constexpr int SegmentCount = CountLaneCount;
constexpr int NoStamp = std::numeric_limits<int>::min();

// Sixteen counts of a width the SIMD lanes do not have.
template <typename Count> struct alignas(64) TWideCounts
{
    Count Lanes[CountLaneCount];
};

// 16 lanes of Count, one by one, summing counts stored as From (TCounts or TWideCounts). Every
// total that is compared fits Count.
template <typename From, typename Count> struct TWideLanes
{
    using TStored = TWideCounts<Count>;
    using TVector = TWideCounts<Count>;

    static void Load(TVector& v, const TStored& at) { v = at; }
    static void Store(TStored& at, const TVector& v) { at = v; }
    static void Clear(TVector& v) { v = {}; }
    static void Add(TVector& v, const From& at)
    {
        for (int i = 0; i < CountLaneCount; ++i)
            v.Lanes[i] = static_cast<Count>(v.Lanes[i] + at.Lanes[i]);
    }
    static void Subtract(TVector& v, const From& at)
    {
        for (int i = 0; i < CountLaneCount; ++i)
            v.Lanes[i] = static_cast<Count>(v.Lanes[i] - at.Lanes[i]);
    }
    static void Broadcast(TVector& v, uint32_t value)
    {
        for (auto& lane : v.Lanes)
            lane = static_cast<Count>(value);
    }
    static int CountAtMost(const TVector& v, const TVector& bound)
    {
        int leading = 0;
        for (int i = 0; i < CountLaneCount; ++i)
            leading += v.Lanes[i] <= bound.Lanes[i] ? 1 : 0;
        return leading;
    }
};

// What one value adds to a row histogram: its coarse and its fine running totals. Entry 256 adds
// nothing: it stands for a pixel whose mask byte is not 1 (and for columns outside the planes).
template <typename Stored> struct TValueSteps
{
    Stored Coarse;
    Stored Fine;
};

constexpr unsigned NoValue = 256;

template <typename Stored> constexpr std::array<TValueSteps<Stored>, NoValue + 1> MakeValueSteps()
{
    std::array<TValueSteps<Stored>, NoValue + 1> steps{};
    for (unsigned v = 0; v < NoValue; ++v)
        for (unsigned i = 0; i < CountLaneCount; ++i)
        {
            steps[v].Coarse.Lanes[i] = i >= v >> 4 ? 1 : 0;
            steps[v].Fine.Lanes[i] = i >= (v & 15) ? 1 : 0;
        }
    return steps;
}

template <typename Stored>
constexpr std::array<TValueSteps<Stored>, NoValue + 1> ValueSteps = MakeValueSteps<Stored>();

// The coarse bin of a value's fine block; the no-value entry adds its zeros to block 0.
unsigned SegmentOf(unsigned key)
{
    return (key >> 4) & 15;
}

unsigned KeyOf(uint8_t mask, uint8_t value)
{
    return mask == 1 ? value : NoValue;
}

// The values and mask bytes of one column.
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

// The filter of one band of columns. RowLanes add the row histograms' counts (at most the
// window's width), WindowLanes the window's (at most its area).
template <typename RowLanes, typename WindowLanes> class TBandFilter
{
    using TRowCounts = typename RowLanes::TStored;
    using TWindowCounts = typename WindowLanes::TStored;
    using TWindowVector = typename WindowLanes::TVector;
    using TWindowLane = std::remove_cvref_t<decltype(TWindowCounts{}.Lanes[0])>;

    // The fine blocks first: a value's block is then at twice its top four bits.
    struct TRowHistogram
    {
        TRowCounts Fine[SegmentCount];
        TRowCounts Coarse;
    };

    // The window of the current row; the fine totals are those of coarse bin Bin, which step
    // down the column with it.
    struct TWindowState : TRankSearch<WindowLanes>
    {
        // Rank holds the rank for Count; the count is ~0 before the first pixel.
        uint32_t Count = ~0u;
        int32_t RankValue = 0;
        int Bin = 0;
    };

public:
    TBandFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target)
        : source_(source), target_(target), radius_(radius), fraction_(fraction),
          tileRows_(TileRowsFor(radius, source.Height)),
          noColumn_(static_cast<size_t>(source.Height), uint8_t{0})
    {
        const auto rows = static_cast<size_t>(
            std::min<int64_t>(tileRows_ + 2 * static_cast<int64_t>(radius), source.Height));
        rowHistograms_.resize(rows);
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
    // A column outside the planes holds no values.
    TColumn ColumnAt(int x) const
    {
        if (x < 0 || x >= source_.Width)
            return {noColumn_.data(), noColumn_.data()};
        return {source_.Values[x], source_.Mask[x]};
    }

    // Row y's histogram among those of the current tile.
    TRowHistogram& Row(int y) { return rowHistograms_[static_cast<size_t>(y - rows_.Lo)]; }

    static void AddTo(TRowCounts& counts, const TRowCounts& plus)
    {
        typename RowLanes::TVector v;
        RowLanes::Load(v, counts);
        RowLanes::Add(v, plus);
        RowLanes::Store(counts, v);
    }

    static void SubtractFrom(TRowCounts& counts, const TRowCounts& minus)
    {
        typename RowLanes::TVector v;
        RowLanes::Load(v, counts);
        RowLanes::Subtract(v, minus);
        RowLanes::Store(counts, v);
    }

    // The row histograms of the tile and its margins, over the window of column x.
    void StartRows(int x, const TSpan& tile)
    {
        rows_ = {std::max(tile.Lo - radius_, 0), std::min(tile.Hi + radius_, source_.Height - 1)};
        std::fill(rowHistograms_.begin(), rowHistograms_.end(), TRowHistogram{});
        const TSpan columns = WindowAt(x, radius_, source_.Width);
        for (int c = columns.Lo; c <= columns.Hi; ++c)
        {
            const TColumn column = ColumnAt(c);
            for (int y = rows_.Lo; y <= rows_.Hi; ++y)
            {
                const unsigned key = KeyOf(column.Mask[y], column.Values[y]);
                const TValueSteps<TRowCounts>& steps = ValueSteps<TRowCounts>[key];
                TRowHistogram& row = Row(y);
                AddTo(row.Coarse, steps.Coarse);
                AddTo(row.Fine[SegmentOf(key)], steps.Fine);
            }
        }
    }

    // Moves a row histogram from the window of the previous column to the current one: value
    // key a leaves, b enters; branch free, since they rarely match.
    static void SlideRow(TRowHistogram& row, unsigned a, unsigned b)
    {
        const TValueSteps<TRowCounts>& out = ValueSteps<TRowCounts>[a];
        const TValueSteps<TRowCounts>& in = ValueSteps<TRowCounts>[b];
        typename RowLanes::TVector v;
        RowLanes::Load(v, in.Coarse);
        RowLanes::Subtract(v, out.Coarse);
        RowLanes::Add(v, row.Coarse);
        RowLanes::Store(row.Coarse, v);
        SubtractFrom(row.Fine[SegmentOf(a)], out.Fine);
        AddTo(row.Fine[SegmentOf(b)], in.Fine);
    }

    void SlideRow(int y)
    {
        SlideRow(Row(y), KeyOf(leaving_.Mask[y], leaving_.Values[y]),
                 KeyOf(entering_.Mask[y], entering_.Values[y]));
    }

    // The fine totals of bin k for the window of row y, summed afresh.
    void SumFine(TWindowState& window, int k, int y)
    {
        WindowLanes::Clear(window.Fine);
        const int top = std::max(y - radius_, rows_.Lo);
        const int bottom = std::min(y + radius_, rows_.Hi);
        for (int row = top; row <= bottom; ++row)
            WindowLanes::Add(window.Fine, Row(row).Fine[k]);
    }

    // Keeps the fine totals of the bin left and brings those of bin k to the window of row y:
    // stepped on from where they stand, or summed afresh when that is shorter.
    void SwitchBin(TWindowState& window, int k, int y)
    {
        WindowLanes::Store(windowFine_[static_cast<size_t>(window.Bin)], window.Fine);
        stamps_[static_cast<size_t>(window.Bin)] = y;
        window.Bin = k;
        const int stamp = stamps_[static_cast<size_t>(k)];
        if (stamp == NoStamp || y - stamp > radius_)
            return SumFine(window, k, y);
        WindowLanes::Load(window.Fine, windowFine_[static_cast<size_t>(k)]);
        for (int row = stamp + 1; row <= y; ++row)
        {
            if (row + radius_ <= rows_.Hi)
                WindowLanes::Add(window.Fine, Row(row + radius_).Fine[k]);
            if (row - radius_ - 1 >= rows_.Lo)
                WindowLanes::Subtract(window.Fine, Row(row - radius_ - 1).Fine[k]);
        }
    }

    // Takes the rank for a new window count; false when the output is 255.
    bool TakeRank(TWindowState& window, uint32_t count) const
    {
        const int64_t rank = RankOf(count, fraction_);
        if (rank < 0)
            return false;
        // The count stays that of the last window with a rank, so the next one comes back here.
        window.Count = count;
        // A rank fits: it is below the count.
        window.RankValue = static_cast<int32_t>(rank);
        WindowLanes::Broadcast(window.Rank, static_cast<uint32_t>(rank));
        return true;
    }

    // The output at row y, the window being that of row y.
    uint8_t ValueAt(TWindowState& window, int y)
    {
        // Lane -1 of the coarse totals, the count below bin 0, is 0.
        TWindowLane lanes[2 * SegmentCount];
        lanes[SegmentCount - 1] = 0;
        StoreLanes(lanes + SegmentCount, window.Coarse);
        const uint32_t count = lanes[2 * SegmentCount - 1];
        if (count != window.Count && !TakeRank(window, count))
            return 255;
        const int k = WindowLanes::CountAtMost(window.Coarse, window.Rank);
        const uint32_t below = lanes[SegmentCount - 1 + k];
        TWindowVector rest;
        WindowLanes::Broadcast(rest, static_cast<uint32_t>(window.RankValue) - below);
        if (k != window.Bin)
            SwitchBin(window, k, y);
        const int f = WindowLanes::CountAtMost(window.Fine, rest);
        return static_cast<uint8_t>(k * SegmentCount + f);
    }

    static void StoreLanes(TWindowLane* at, const TWindowVector& v)
    {
        TWindowCounts counts;
        WindowLanes::Store(counts, v);
        std::memcpy(at, counts.Lanes, sizeof counts.Lanes);
    }

    // Starts the fine totals at row y, the window being that of row y, with the bin its rank
    // search finds.
    void StartFine(TWindowState& window, int y)
    {
        TWindowCounts coarse;
        WindowLanes::Store(coarse, window.Coarse);
        const uint32_t count = coarse.Lanes[SegmentCount - 1];
        const bool ranked = count == window.Count || TakeRank(window, count);
        window.Bin = ranked ? WindowLanes::CountAtMost(window.Coarse, window.Rank) : 0;
        SumFine(window, window.Bin, y);
    }

    // Rows from .. end - 1 of column x: the window steps down one row, taking in row y + r (when
    // Enters) and leaving row y - r - 1 (when Leaves), so the middle of a tile runs unclamped.
    // The state is copied in and out, so that it stays in registers. Plain: every mask byte of
    // the rows is 1 in the columns leaving and entering, and not 0 in column x.
    template <bool Leaves, bool Enters, bool Plain = false>
    void FilterRows(TWindowState& state, int from, int end, const uint8_t* mask, uint8_t* out)
    {
        if (from >= end)
            return;
        TWindowState window = state;
        TRowHistogram* entering = Enters ? &Row(from + radius_) : nullptr;
        const TRowHistogram* gone = Leaves ? &Row(from - radius_ - 1) : nullptr;
        // The leaving and entering columns' bytes of row y + r, indexed by y.
        const uint8_t* leavingMask = leaving_.Mask + radius_;
        const uint8_t* leavingValues = leaving_.Values + radius_;
        const uint8_t* enteringMask = entering_.Mask + radius_;
        const uint8_t* enteringValues = entering_.Values + radius_;
        for (int y = from; y < end; ++y)
        {
            if constexpr (Enters)
            {
                // The row histogram moves right just before the window takes it in.
                const uint8_t a = leavingMask[y];
                const uint8_t b = enteringMask[y];
                if (Plain || (a == 1 && b == 1)) [[likely]]
                    SlideRow(*entering, leavingValues[y], enteringValues[y]);
                else
                    SlideRow(*entering, KeyOf(a, leavingValues[y]), KeyOf(b, enteringValues[y]));
                WindowLanes::Add(window.Coarse, entering->Coarse);
                WindowLanes::Add(window.Fine, entering->Fine[window.Bin]);
                ++entering;
            }
            if constexpr (Leaves)
            {
                WindowLanes::Subtract(window.Coarse, gone->Coarse);
                WindowLanes::Subtract(window.Fine, gone->Fine[window.Bin]);
                ++gone;
            }
            if (Plain || mask[y] != 0)
                out[y] = ValueAt(window, y);
        }
        state = window;
    }

    // Whether rows from .. end - 1 are plain (see FilterRows) for the column whose mask is given.
    bool PlainRows(int from, int end, const uint8_t* mask) const
    {
        return FindByteOtherThan(leaving_.Mask + radius_, from, end, 1) == end &&
               FindByteOtherThan(entering_.Mask + radius_, from, end, 1) == end &&
               FindZeroByte(mask, from, end) == end;
    }

    void FilterColumn(int x, bool slide, const TSpan& tile)
    {
        const TColumn none = ColumnAt(-1);
        leaving_ = slide ? ColumnAt(x - radius_ - 1) : none;
        entering_ = slide ? ColumnAt(x + radius_) : none;
        stamps_.fill(NoStamp);
        const uint8_t* mask = source_.Mask[x];
        uint8_t* out = target_[x];
        TWindowState window;
        for (int y = rows_.Lo; y <= std::min(tile.Lo + radius_, rows_.Hi); ++y)
        {
            SlideRow(y);
            WindowLanes::Add(window.Coarse, Row(y).Coarse);
        }
        StartFine(window, tile.Lo);
        if (mask[tile.Lo] != 0)
            out[tile.Lo] = ValueAt(window, tile.Lo);
        // Below the tile's first row, rows leave from leaveFrom on and enter up to enterEnd.
        const int next = tile.Lo + 1;
        const int end = tile.Hi + 1;
        const int leaveFrom = std::clamp(rows_.Lo + radius_ + 1, next, end);
        const int enterEnd = std::clamp(rows_.Hi - radius_ + 1, next, end);
        if (leaveFrom <= enterEnd)
        {
            FilterRows<false, true>(window, next, leaveFrom, mask, out);
            if (PlainRows(leaveFrom, enterEnd, mask))
                FilterRows<true, true, true>(window, leaveFrom, enterEnd, mask, out);
            else
                FilterRows<true, true>(window, leaveFrom, enterEnd, mask, out);
            FilterRows<true, false>(window, enterEnd, end, mask, out);
        }
        else
        {
            FilterRows<false, true>(window, next, enterEnd, mask, out);
            FilterRows<false, false>(window, enterEnd, leaveFrom, mask, out);
            FilterRows<true, false>(window, leaveFrom, end, mask, out);
        }
    }

    const TRankFilterPlanes& source_;
    TBytePlane& target_;
    int radius_ = 1;
    float fraction_ = 0.5f;
    int tileRows_ = 1;
    // Mask and values of a column outside the planes: all 0.
    std::vector<uint8_t> noColumn_;
    // Per row of the current tile and its margins (rows_), over the window's columns.
    TSpan rows_;
    std::vector<TRowHistogram> rowHistograms_;
    // The columns leaving and entering the row histograms at the current column.
    TColumn leaving_;
    TColumn entering_;
    // The fine totals of the bins not in the register, and the row each stands at.
    std::array<TWindowCounts, SegmentCount> windowFine_{};
    std::array<int, SegmentCount> stamps_{};
};

using TPassesDoneEvent = std::function<void(int64_t passesDone)>;

// One band's work: its columns, and where it counts the column passes it makes.
struct TBandJob
{
    const TRankFilterPlanes& Source;
    int Radius = 1;
    float Fraction = 0.5f;
    TBytePlane& Target;
    TBandColumns Columns;
    std::atomic<int64_t>& PassesDone;
    const TPassesDoneEvent* Report = nullptr;
};

void CountPass(const TBandJob& job)
{
    const int64_t done = job.PassesDone.fetch_add(1, std::memory_order_relaxed) + 1;
    if (job.Report != nullptr)
        (*job.Report)(done);
}

template <typename Filter> void SlideBand(const TBandJob& job)
{
    Filter filter(job.Source, job.Radius, job.Fraction, job.Target);
    filter.Run(job.Columns.First, job.Columns.End, [&] { CountPass(job); });
}

void ThreeByThreeBandSse2(const TBandJob& job)
{
    FilterThreeByThreeBandSse2(job.Source, job.Fraction, job.Target, job.Columns,
                               [&] { CountPass(job); });
}

void ThreeByThreeBandAvx2(const TBandJob& job)
{
    FilterThreeByThreeBandAvx2(job.Source, job.Fraction, job.Target, job.Columns,
                               [&] { CountPass(job); });
}

void SlideBandSse2(const TBandJob& job)
{
    SlideBand<TBandFilter<TSse2Lanes, TSse2Lanes>>(job);
}

// flatten: the kernel's steps are inlined here and so compiled for AVX2.
__attribute__((target("avx2"), flatten)) void SlideBandAvx2(const TBandJob& job)
{
    SlideBand<TBandFilter<TAvx2Lanes, TAvx2Lanes>>(job);
}

void SlideBandWideWindow(const TBandJob& job)
{
    SlideBand<TBandFilter<TSse2Lanes, TWideLanes<TCounts, uint32_t>>>(job);
}

void SlideBandWideRows(const TBandJob& job)
{
    using TLanes = TWideLanes<TWideCounts<uint32_t>, uint32_t>;
    SlideBand<TBandFilter<TLanes, TLanes>>(job);
}

using TFilterBand = void (*)(const TBandJob&);

// How a filter runs: the band filter and the passes over every column it makes.
struct TFilterPlan
{
    TFilterBand Band = nullptr;
    int PassesPerColumn = 1;
};

// The 3 x 3 filter for radius 1, else the sliding histograms with the narrowest counts that hold
// the largest row and window histograms of this filter.
TFilterPlan FilterPlanFor(const TRankFilterPlanes& source, int radius, TMedianKernel kernel)
{
    const bool avx2 = kernel == TMedianKernel::Avx2 && MedianKernelRuns(kernel);
    if (radius == 1)
        return {avx2 ? &ThreeByThreeBandAvx2 : &ThreeByThreeBandSse2, 1};
    const int tiles = TileCountFor(radius, source.Height);
    const int64_t side = 2 * static_cast<int64_t>(radius) + 1;
    const int64_t rowSpan = std::min(side, static_cast<int64_t>(source.Width));
    const int64_t windowArea = rowSpan * std::min(side, static_cast<int64_t>(source.Height));
    if (windowArea <= UINT16_MAX)
        return {avx2 ? &SlideBandAvx2 : &SlideBandSse2, tiles};
    if (rowSpan <= UINT16_MAX)
        return {&SlideBandWideWindow, tiles};
    return {&SlideBandWideRows, tiles};
}

int BandBound(int width, int index, int count)
{
    return static_cast<int>(static_cast<int64_t>(width) * index / count);
}

// In place, the source values of the columns on both sides of every cut between bands, saved
// before any band writes: cut i's left column at 2 (i - 1) columns, its right one next to it.
std::vector<uint8_t> SaveCutColumns(const TRankFilterPlanes& source, int bands)
{
    const auto height = static_cast<size_t>(source.Height);
    std::vector<uint8_t> saved(2 * static_cast<size_t>(bands - 1) * height);
    for (int cut = 1; cut < bands; ++cut)
    {
        const int right = BandBound(source.Width, cut, bands);
        uint8_t* at = saved.data() + 2 * static_cast<size_t>(cut - 1) * height;
        std::memcpy(at, source.Values[right - 1], height);
        std::memcpy(at + height, source.Values[right], height);
    }
    return saved;
}

TBandColumns BandColumns(const TRankFilterPlanes& source, int band, int bands,
                         const std::vector<uint8_t>& savedCuts)
{
    TBandColumns columns{BandBound(source.Width, band, bands),
                         BandBound(source.Width, band + 1, bands)};
    if (savedCuts.empty())
        return columns;
    const auto height = static_cast<size_t>(source.Height);
    if (band > 0)
        columns.SavedLeft = savedCuts.data() + 2 * static_cast<size_t>(band - 1) * height;
    if (band + 1 < bands)
        columns.SavedRight = savedCuts.data() + (2 * static_cast<size_t>(band) + 1) * height;
    return columns;
}
} // namespace

void RankFilterOn(TMedianKernel kernel, const TRankFilterPlanes& source, int radius, float fraction,
                  TBytePlane& target, int bandCount, const TProgressEvent& progress)
{
    if (radius < 1 || source.Width < 1 || source.Height < 1)
        return;
    // A larger radius clips to the same windows; the cap keeps y + radius within int.
    radius = std::min(radius, std::max(source.Width, source.Height));
    const bool inPlace = &target == &source.Values;
    if (inPlace && radius > 1)
    {
        // Wider windows read their columns long after the filter passed them: they read a copy.
        const TBytePlane values(source.Values);
        return RankFilterOn(kernel, {values, source.Mask, source.Width, source.Height}, radius,
                            fraction, target, bandCount, progress);
    }
    const int bands = std::clamp(bandCount, 1, source.Width);
    const TFilterPlan plan = FilterPlanFor(source, radius, kernel);
    const std::vector<uint8_t> savedCuts =
        inPlace ? SaveCutColumns(source, bands) : std::vector<uint8_t>{};

    const int64_t passes = static_cast<int64_t>(plan.PassesPerColumn) * source.Width;
    const TPassesDoneEvent report = [&](int64_t done) { progress(done, passes); };
    std::atomic<int64_t> done = 0;
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    auto runBand = [&](int band, const TPassesDoneEvent* reportTo)
    {
        try
        {
            plan.Band({source, radius, fraction, target,
                       BandColumns(source, band, bands, savedCuts), done, reportTo});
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

void RankFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target,
                int bandCount, const TProgressEvent& progress)
{
    RankFilterOn(FastestMedianKernel(), source, radius, fraction, target, bandCount, progress);
}
