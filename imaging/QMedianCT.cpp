// Constant-time median (contract in QMedianCT.h).
// Counts are held as running totals: a column's coarse lane i counts its values below 16 i, and
// its fine lane f of coarse bin k counts its values from 16 k to 16 k + f - 1. Window sums of
// such totals grow with the lane, so both searches are one comparison of 16 lanes with the rank
// and a count of the leading lanes at or below it; no prefix sums are formed per pixel. The cost
// moves to the row update (a table row added per value), paid once per column and row.
// The row update of a column is made just before the window takes the column in, so the columns
// the window touches are still in cache. Each column keeps its coarse and its 16
// fine blocks together (544 bytes).
// The kernels add 16 lanes with SSE2, or with AVX2 where the processor has it; both do the same
// integer steps, so the results are the same bits.

#include "imaging/QMedianCT.h"

#include "imaging/QCountLanes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace
{
constexpr int BinCount = CountLaneCount;
// 16 coarse and 256 fine 16-bit counts.
constexpr unsigned ColumnHistogramBytes = 544;
// (2r + 1)^2 must fit the 16-bit counts.
constexpr int LargestRadius = 127;

// A column: coarse totals, then the fine totals of each coarse bin.
struct TColumn
{
    TCounts Coarse;
    TCounts Fine[BinCount];
};
static_assert(sizeof(TColumn) == ColumnHistogramBytes);

// What one value adds to a column: its coarse and its fine running totals (lanes above the
// value's coarse bin, and above its place within that bin, are 1). Indexed by the value, so the
// row update needs no shifts to find them.
struct TValueSteps
{
    TCounts Coarse;
    TCounts Fine;
};

constexpr std::array<TValueSteps, 256> MakeValueSteps()
{
    std::array<TValueSteps, 256> steps{};
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < BinCount; ++i)
        {
            steps[static_cast<size_t>(v)].Coarse.Lanes[i] = i > v >> 4 ? 1 : 0;
            steps[static_cast<size_t>(v)].Fine.Lanes[i] = i > (v & 15) ? 1 : 0;
        }
    return steps;
}
constexpr std::array<TValueSteps, 256> ValueSteps = MakeValueSteps();

// One channel of a plane: its source samples SourcePixelStep bytes apart, its destination
// samples DestinationPixelStep bytes apart.
struct TChannel
{
    const uint8_t* Source;
    uint8_t* Destination;
    int Width;
    int Height;
    int SourceStep;
    int DestinationStep;
    int SourcePixelStep;
    int DestinationPixelStep;
};

// The columns first .. first + columns - 1 of one channel; writes its output columns of every row.
struct TStripeSpan
{
    int First;
    int Columns;
    bool FirstStripe;
    bool LastStripe;
};

template <typename TLanes> class TStripe
{
    using TVector = typename TLanes::TVector;

public:
    TStripe(const TChannel& channel, int radius, const TStripeSpan& span)
        : channel_(channel), radius_(radius), first_(span.First), columns_(span.Columns),
          begin_(span.FirstStripe ? 0 : radius),
          end_(span.LastStripe ? columns_ : columns_ - radius),
          rank_(2u * static_cast<uint32_t>(radius) * static_cast<uint32_t>(radius + 1)),
          histograms_(static_cast<size_t>(span.Columns))
    {
    }

    void Run()
    {
        // The column histograms start one row above row 0 (edge rows replicated); each row's
        // slide then brings them to rows y - r .. y + r.
        for (int y = -radius_ - 1; y < radius_; ++y)
            AddRow(y);
        for (int y = 0; y < channel_.Height; ++y)
            FilterRow(y);
    }

private:
    // The window of one output row; the fine totals are those of the coarse bin the last search
    // found, kept in a register while the search stays in that bin.
    struct TRowState : TRankSearch<TLanes>
    {
        int Bin = -1;
    };

    TColumn& Column(int j) { return histograms_[static_cast<size_t>(j)]; }

    const uint8_t* RowStart(int y) const
    {
        const int row = std::clamp(y, 0, channel_.Height - 1);
        return channel_.Source + static_cast<ptrdiff_t>(row) * channel_.SourceStep +
               static_cast<ptrdiff_t>(first_) * channel_.SourcePixelStep;
    }

    static void AddTo(TCounts& counts, const TCounts& plus)
    {
        TVector v;
        TLanes::Load(v, counts);
        TLanes::Add(v, plus);
        TLanes::Store(counts, v);
    }

    static void SubtractFrom(TCounts& counts, const TCounts& minus)
    {
        TVector v;
        TLanes::Load(v, counts);
        TLanes::Subtract(v, minus);
        TLanes::Store(counts, v);
    }

    void AddRow(int y)
    {
        const uint8_t* in = RowStart(y);
        for (int j = 0; j < columns_; ++j)
        {
            const uint8_t v = in[static_cast<ptrdiff_t>(j) * channel_.SourcePixelStep];
            TColumn& column = Column(j);
            AddTo(column.Coarse, ValueSteps[v].Coarse);
            AddTo(column.Fine[v >> 4], ValueSteps[v].Fine);
        }
    }

    // Value a leaves the column, b enters; branch free, since on noisy pictures they rarely match.
    static void SlideColumn(TColumn& column, unsigned a, unsigned b)
    {
        const TValueSteps& out = ValueSteps[a];
        const TValueSteps& in = ValueSteps[b];
        TVector v;
        TLanes::Load(v, in.Coarse);
        TLanes::Subtract(v, out.Coarse);
        TLanes::Add(v, column.Coarse);
        TLanes::Store(column.Coarse, v);
        SubtractFrom(column.Fine[a >> 4], out.Fine);
        AddTo(column.Fine[b >> 4], in.Fine);
    }

    // The sum of one block of the columns around centre, edge columns replicated.
    template <typename TBlock> void WindowSum(TVector& sum, int centre, TBlock block)
    {
        TLanes::Clear(sum);
        const int from = centre - radius_;
        const int to = centre + radius_;
        for (int i = std::max(from, 0); i <= std::min(to, columns_ - 1); ++i)
            TLanes::Add(sum, block(Column(i)));
        for (int i = from; i < 0; ++i)
            TLanes::Add(sum, block(Column(0)));
        for (int i = columns_; i <= to; ++i)
            TLanes::Add(sum, block(Column(columns_ - 1)));
    }

    void FilterRow(int y)
    {
        const int r = radius_;
        const int n = columns_;
        const ptrdiff_t step = channel_.SourcePixelStep;
        const ptrdiff_t outStep = channel_.DestinationPixelStep;
        const uint8_t* leaving = RowStart(y - r - 1);
        const uint8_t* entering = RowStart(y + r);
        uint8_t* out = channel_.Destination + static_cast<ptrdiff_t>(y) * channel_.DestinationStep +
                       static_cast<ptrdiff_t>(first_) * outStep;
        auto slide = [&](int j) { SlideColumn(Column(j), leaving[j * step], entering[j * step]); };
        // The window at begin - 1 needs the columns up to begin - 1 + r; the others are slid
        // just before the window takes them in.
        const int ready = std::min(begin_ + r, n);
        for (int j = 0; j < ready; ++j)
            slide(j);
        TRowState row;
        WindowSum(row.Coarse, begin_ - 1,
                  [](TColumn& column) -> const TCounts& { return column.Coarse; });
        TLanes::Broadcast(row.Rank, rank_);
        current_.fill(begin_ - 2 * r - 2);
        // The columns entering and leaving are clamped only near the stripe's ends.
        const int interiorBegin = std::clamp(r + 1, begin_, end_);
        const int interiorEnd = std::clamp(n - r, interiorBegin, end_);
        int j = begin_;
        for (; j < interiorBegin; ++j)
        {
            if (j + r < n)
                slide(j + r);
            out[j * outStep] =
                Median(row, j, Column(std::min(j + r, n - 1)), Column(std::max(j - r - 1, 0)));
        }
        if (j < interiorEnd)
        {
            FilterInterior(row, j, interiorEnd, leaving + (j + r) * step, entering + (j + r) * step,
                           out + j * outStep);
            j = interiorEnd;
        }
        for (; j < end_; ++j)
            out[j * outStep] = Median(row, j, Column(n - 1), Column(std::max(j - r - 1, 0)));
    }

    // Columns begin .. end - 1, whose windows lie inside the stripe: the column entering is slid
    // first. leaving and entering point at the source values of column begin + r.
    void FilterInterior(TRowState& row, int begin, int end, const uint8_t* leaving,
                        const uint8_t* entering, uint8_t* out)
    {
        const ptrdiff_t step = channel_.SourcePixelStep;
        const ptrdiff_t outStep = channel_.DestinationPixelStep;
        // Offsets from the leaving value and the entering column keep the loop's pointers few.
        const ptrdiff_t toEntering = entering - leaving;
        const ptrdiff_t toGone = -(2 * radius_ + 1);
        TColumn* in = &Column(begin + radius_);
        for (int j = begin; j < end; ++j)
        {
            SlideColumn(*in, leaving[0], leaving[toEntering]);
            *out = Median(row, j, *in, in[toGone]);
            ++in;
            leaving += step;
            out += outStep;
        }
    }

    // Moves the window from column j - 1 to j (in enters, gone leaves) and returns its median.
    uint8_t Median(TRowState& row, int j, const TColumn& in, const TColumn& gone)
    {
        TLanes::Add(row.Coarse, in.Coarse);
        TLanes::Subtract(row.Coarse, gone.Coarse);
        const int k = TLanes::CountAtMost(row.Coarse, row.Rank) - 1;
        TVector rest;
        TLanes::LessLane(rest, row.Rank, row.Coarse, k);
        if (k != row.Bin)
            SwitchBin(row, k, j - 1);
        TLanes::Add(row.Fine, in.Fine[k]);
        TLanes::Subtract(row.Fine, gone.Fine[k]);
        const int f = TLanes::CountAtMost(row.Fine, rest) - 1;
        return static_cast<uint8_t>(k * BinCount + f);
    }

    // Keeps the fine totals of the bin left and brings those of bin k to the window at column j:
    // stepped on from where they stand, or summed afresh when that is shorter.
    void SwitchBin(TRowState& row, int k, int j)
    {
        if (row.Bin >= 0)
        {
            TLanes::Store(windowFine_[static_cast<size_t>(row.Bin)], row.Fine);
            current_[static_cast<size_t>(row.Bin)] = j;
        }
        row.Bin = k;
        auto block = [k](TColumn& column) -> const TCounts& { return column.Fine[k]; };
        const int current = current_[static_cast<size_t>(k)];
        if (j - current > radius_)
            return WindowSum(row.Fine, j, block);
        TLanes::Load(row.Fine, windowFine_[static_cast<size_t>(k)]);
        for (int c = current + 1; c <= j; ++c)
        {
            TLanes::Add(row.Fine, block(Column(std::min(c + radius_, columns_ - 1))));
            TLanes::Subtract(row.Fine, block(Column(std::max(c - radius_ - 1, 0))));
        }
    }

    const TChannel& channel_;
    int radius_;
    int first_;
    int columns_;
    // The output columns.
    int begin_;
    int end_;
    uint32_t rank_;
    std::vector<TColumn> histograms_;
    // The fine totals of the bins not in the register, and the window column each stands at.
    std::array<TCounts, BinCount> windowFine_{};
    std::array<int, BinCount> current_{};
};

void FilterStripeSse2(const TChannel& channel, int radius, const TStripeSpan& span)
{
    TStripe<TSse2Lanes>(channel, radius, span).Run();
}

// flatten: the kernel's steps are inlined here and so compiled for AVX2.
__attribute__((target("avx2"), flatten)) void FilterStripeAvx2(const TChannel& channel, int radius,
                                                               const TStripeSpan& span)
{
    TStripe<TAvx2Lanes>(channel, radius, span).Run();
}

void CopyChannel(const TChannel& channel)
{
    for (int y = 0; y < channel.Height; ++y)
        for (int x = 0; x < channel.Width; ++x)
            channel.Destination[static_cast<ptrdiff_t>(y) * channel.DestinationStep +
                                static_cast<ptrdiff_t>(x) * channel.DestinationPixelStep] =
                channel.Source[static_cast<ptrdiff_t>(y) * channel.SourceStep +
                               static_cast<ptrdiff_t>(x) * channel.SourcePixelStep];
}

// One channel, one row: a 256-bin window histogram slid right column by column.
void HistogramMedianRow(const TChannel& plane, int radius, int y)
{
    std::array<uint32_t, 256> bins{};
    const int w = plane.Width;
    auto at = [&](int x, int yy)
    {
        const int sx = std::clamp(x, 0, w - 1);
        const int sy = std::clamp(yy, 0, plane.Height - 1);
        return plane.Source[static_cast<ptrdiff_t>(sy) * plane.SourceStep +
                            static_cast<ptrdiff_t>(sx) * plane.SourcePixelStep];
    };
    auto moveColumn = [&](int x, uint32_t delta)
    {
        for (int yy = y - radius; yy <= y + radius; ++yy)
            bins[at(x, yy)] += delta;
    };
    for (int x = -radius; x <= radius; ++x)
        moveColumn(x, 1u);
    const uint64_t t = 2u * static_cast<uint64_t>(radius) * static_cast<uint64_t>(radius + 1);
    uint8_t* out = plane.Destination + static_cast<ptrdiff_t>(y) * plane.DestinationStep;
    for (int x = 0; x < w; ++x)
    {
        uint64_t sum = 0;
        int v = 0;
        while (v < 255 && sum + bins[static_cast<size_t>(v)] <= t)
            sum += bins[static_cast<size_t>(v++)];
        out[static_cast<ptrdiff_t>(x) * plane.DestinationPixelStep] = static_cast<uint8_t>(v);
        if (x + 1 < w)
        {
            moveColumn(x - radius, ~0u);
            moveColumn(x + radius + 1, 1u);
        }
    }
}

// Any radius and any width; the cost grows with the radius.
void FilterChannelByHistogram(const TChannel& channel, int radius)
{
    if (radius <= 0)
        return CopyChannel(channel);
    // Beyond the larger side every window holds the same replicated samples.
    radius = std::min(radius, std::max(channel.Width, channel.Height));
    for (int y = 0; y < channel.Height; ++y)
        HistogramMedianRow(channel, radius, y);
}

void FilterChannel(TMedianKernel kernel, const TChannel& channel, int radius, unsigned memoryBudget)
{
    const int width = channel.Width;
    if (radius <= 0 || radius > LargestRadius || width <= 2 * radius)
        return FilterChannelByHistogram(channel, radius);
    const int r2 = 2 * radius;
    // Wraps on purpose when the budget holds fewer than 2r columns: one stripe then.
    uint64_t columnsPerStripe =
        static_cast<uint64_t>(memoryBudget / ColumnHistogramBytes) - static_cast<uint64_t>(r2);
    // A budget of exactly 2r columns leaves no room; the narrowest stripes still work.
    columnsPerStripe = std::max<uint64_t>(columnsPerStripe, 1);
    const int stripes = static_cast<int>(
        std::ceil(static_cast<double>(width - r2) / static_cast<double>(columnsPerStripe)));
    const int stripeSize = std::max(
        r2 + 1,
        static_cast<int>(std::ceil((width + static_cast<double>(r2) * (stripes - 1)) / stripes)));
    const bool avx2 = kernel == TMedianKernel::Avx2 && MedianKernelRuns(kernel);
    const auto filterStripe = avx2 ? FilterStripeAvx2 : FilterStripeSse2;
    for (int i = 0; i < width; i += stripeSize - r2)
    {
        const int next = i + stripeSize - r2;
        const bool last = next >= width || width - next <= r2;
        filterStripe(channel, radius, {i, last ? width - i : stripeSize, i == 0, last});
        if (last)
            break;
    }
}

// Channel c of a plane of interleaved channels.
TChannel ChannelOf(const uint8_t* source, uint8_t* destination, int width, int height,
                   int sourceStep, int destinationStep, int channels, int c)
{
    return {source + c, destination + c, width,    height,
            sourceStep, destinationStep, channels, channels};
}

bool ValidPlane(const uint8_t* source, const uint8_t* destination, int width, int height,
                int channels)
{
    return source && destination && width > 0 && height > 0 && channels > 0;
}
} // namespace

void MedianFilterHistogram(const uint8_t* source, uint8_t* destination, int width, int height,
                           int sourceStep, int destinationStep, int radius, int channels)
{
    if (!ValidPlane(source, destination, width, height, channels))
        return;
    for (int c = 0; c < channels; ++c)
        FilterChannelByHistogram(
            ChannelOf(source, destination, width, height, sourceStep, destinationStep, channels, c),
            radius);
}

bool MedianKernelRuns(TMedianKernel kernel)
{
    return kernel == TMedianKernel::Sse2 || __builtin_cpu_supports("avx2");
}

void MedianFilterConstantTimeOn(TMedianKernel kernel, const uint8_t* source, uint8_t* destination,
                                int width, int height, int sourceStep, int destinationStep,
                                int radius, int channels, unsigned memoryBudget)
{
    if (!ValidPlane(source, destination, width, height, channels))
        return;
    for (int c = 0; c < channels; ++c)
        FilterChannel(
            kernel,
            ChannelOf(source, destination, width, height, sourceStep, destinationStep, channels, c),
            radius, memoryBudget);
}

TMedianKernel FastestMedianKernel()
{
    static const TMedianKernel fastest =
        MedianKernelRuns(TMedianKernel::Avx2) ? TMedianKernel::Avx2 : TMedianKernel::Sse2;
    return fastest;
}

void MedianFilterConstantTime(const uint8_t* source, uint8_t* destination, int width, int height,
                              int sourceStep, int destinationStep, int radius, int channels,
                              unsigned memoryBudget)
{
    MedianFilterConstantTimeOn(FastestMedianKernel(), source, destination, width, height,
                               sourceStep, destinationStep, radius, channels, memoryBudget);
}

void MedianFilterColumnBlock(const uint8_t* block, int pixelBytes, uint8_t* destination, int width,
                             int height, int radius)
{
    if (!block || !destination || width <= 0 || height <= 0 || pixelBytes <= 0)
        return;
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const auto budget = static_cast<unsigned>(std::min<uint64_t>(count, UINT_MAX));
    // The block's columns are the plane's rows.
    const TChannel channel{block,  destination, height, width, height * pixelBytes,
                           height, pixelBytes,  1};
    FilterChannel(FastestMedianKernel(), channel, radius, budget);
}
