// Constant-time median (contract in QMedianCT.h). Column histograms: coarse counts ordered by
// channel, column, coarse bin; fine counts by channel, coarse bin, column, fine bin, so the 16
// fine counts of one coarse bin of neighbouring columns lie side by side.

#include "imaging/QMedianCT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{
constexpr int BinCount = 16;
// 16 coarse and 256 fine 16-bit counts.
constexpr unsigned ColumnHistogramBytes = 544;
// (2r + 1)^2 must fit the 16-bit counts.
constexpr int LargestRadius = 127;

using TCounts = uint16_t[BinCount];

// Sixteen counts at a time.
inline void AddCounts(const uint16_t* __restrict from, uint16_t* __restrict to)
{
#ifdef __SSE2__
    auto* out = reinterpret_cast<__m128i*>(to);
    const auto* in = reinterpret_cast<const __m128i*>(from);
    _mm_storeu_si128(out, _mm_add_epi16(_mm_loadu_si128(out), _mm_loadu_si128(in)));
    _mm_storeu_si128(out + 1, _mm_add_epi16(_mm_loadu_si128(out + 1), _mm_loadu_si128(in + 1)));
#else
    for (int i = 0; i < BinCount; ++i)
        to[i] = static_cast<uint16_t>(to[i] + from[i]);
#endif
}

inline void SubtractCounts(const uint16_t* __restrict from, uint16_t* __restrict to)
{
#ifdef __SSE2__
    auto* out = reinterpret_cast<__m128i*>(to);
    const auto* in = reinterpret_cast<const __m128i*>(from);
    _mm_storeu_si128(out, _mm_sub_epi16(_mm_loadu_si128(out), _mm_loadu_si128(in)));
    _mm_storeu_si128(out + 1, _mm_sub_epi16(_mm_loadu_si128(out + 1), _mm_loadu_si128(in + 1)));
#else
    for (int i = 0; i < BinCount; ++i)
        to[i] = static_cast<uint16_t>(to[i] - from[i]);
#endif
}

inline void AddCountsTimes(int times, const uint16_t* __restrict from, uint16_t* __restrict to)
{
    for (int i = 0; i < BinCount; ++i)
        to[i] = static_cast<uint16_t>(to[i] + times * from[i]);
}

// The number k of leading bins whose running total stays at or below t (k < 16 when the total
// exceeds t), and that running total before bin k.
inline int CountThrough(const uint16_t* counts, uint32_t t, uint32_t& below)
{
#ifdef __SSE2__
    // Prefix sums of 8 + 8 lanes in three shifts each; totals stay within 16 bits.
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts));
    __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(counts + 8));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    const __m128i last = _mm_shufflehi_epi16(lo, 0xFF);
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(last, last));
    // prefix <= t exactly when the saturating difference is 0.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(std::min<uint32_t>(t, 65535)));
    const __m128i zero = _mm_setzero_si128();
    const auto bits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(lo, limit), zero)) |
        (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(hi, limit), zero)) << 16));
    // The set lanes are the leading ones (the sums grow), so k is half the trailing one bits.
    const int k = __builtin_ctz(~bits) / 2;
    alignas(16) uint16_t prefix[BinCount];
    _mm_store_si128(reinterpret_cast<__m128i*>(prefix), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(prefix + 8), hi);
    below = k > 0 ? prefix[k - 1] : 0;
    return k;
#else
    uint32_t sum = 0;
    int k = 0;
    while (k < BinCount - 1 && sum + counts[k] <= t)
        sum += counts[k++];
    below = sum;
    return k;
#endif
}

struct TPlane
{
    const uint8_t* Source;
    uint8_t* Destination;
    int Width;
    int Height;
    int SourceStep;
    int DestinationStep;
    int Channels;
};

// The window histogram of one channel: coarse counts, fine counts per coarse bin, and per coarse
// bin the column up to which its fine counts are current.
struct TWindow
{
    alignas(16) TCounts Coarse;
    alignas(16) TCounts Fine[BinCount];
    int Current[BinCount];
};

class TStripe
{
public:
    TStripe(const TPlane& plane, int radius, int first, int columns)
        : plane_(plane), radius_(radius), first_(first), columns_(columns),
          coarse_(static_cast<size_t>(plane.Channels) * columns * BinCount),
          fine_(static_cast<size_t>(plane.Channels) * BinCount * columns * BinCount),
          windows_(static_cast<size_t>(plane.Channels))
    {
    }

    void Run(bool firstStripe, bool lastStripe)
    {
        if (plane_.Channels == 1)
            Rows<1>(firstStripe, lastStripe);
        else
            Rows<0>(firstStripe, lastStripe);
    }

private:
    // FixedChannels 0: the plane's own channel count.
    template <int FixedChannels> void Rows(bool firstStripe, bool lastStripe)
    {
        const int channels = FixedChannels > 0 ? FixedChannels : plane_.Channels;
        const int r = radius_;
        for (int i = 0; i <= r; ++i)
            MoveRow(0, 1);
        for (int y = 0; y < r; ++y)
            MoveRow(y, 1);
        const int jBegin = firstStripe ? 0 : r;
        const int jEnd = lastStripe ? columns_ : columns_ - r;
        for (int y = 0; y < plane_.Height; ++y)
        {
            SlideRows(y - r - 1, y + r, channels);
            for (int c = 0; c < channels; ++c)
                StartWindow(c, firstStripe);
            uint8_t* out = plane_.Destination + static_cast<ptrdiff_t>(y) * plane_.DestinationStep +
                           static_cast<ptrdiff_t>(first_) * channels;
            for (int j = jBegin; j < jEnd; ++j)
                for (int c = 0; c < channels; ++c)
                    out[static_cast<ptrdiff_t>(j) * channels + c] = Median(c, j);
        }
    }

    uint16_t* Coarse(int c, int column)
    {
        return &coarse_[(static_cast<size_t>(c) * columns_ + column) * BinCount];
    }
    uint16_t* Fine(int c, int bin, int column)
    {
        return &fine_[((static_cast<size_t>(c) * BinCount + bin) * columns_ + column) * BinCount];
    }

    // Adds (delta 1) or removes (delta -1) source row y, clamped to the plane, in every column.
    void MoveRow(int y, int delta)
    {
        const uint8_t* in = RowStart(y);
        const auto d = static_cast<uint16_t>(delta);
        for (int j = 0; j < columns_; ++j)
            for (int c = 0; c < plane_.Channels; ++c)
            {
                const uint8_t v = in[static_cast<ptrdiff_t>(j) * plane_.Channels + c];
                uint16_t& coarse = Coarse(c, j)[v >> 4];
                uint16_t& fine = Fine(c, v >> 4, j)[v & 15];
                coarse = static_cast<uint16_t>(coarse + d);
                fine = static_cast<uint16_t>(fine + d);
            }
    }

    // Removes source row leaving and adds row entering (both clamped) in one pass.
    void SlideRows(int leaving, int entering, int channels)
    {
        const uint8_t* out = RowStart(leaving);
        const uint8_t* in = RowStart(entering);
        for (int j = 0; j < columns_; ++j)
            for (int c = 0; c < channels; ++c)
            {
                const ptrdiff_t at = static_cast<ptrdiff_t>(j) * channels + c;
                const uint8_t a = out[at];
                const uint8_t b = in[at];
                if (a == b)
                    continue;
                uint16_t* coarse = Coarse(c, j);
                --coarse[a >> 4];
                ++coarse[b >> 4];
                --Fine(c, a >> 4, j)[a & 15];
                ++Fine(c, b >> 4, j)[b & 15];
            }
    }

    const uint8_t* RowStart(int y) const
    {
        const int row = std::clamp(y, 0, plane_.Height - 1);
        return plane_.Source + static_cast<ptrdiff_t>(row) * plane_.SourceStep +
               static_cast<ptrdiff_t>(first_) * plane_.Channels;
    }

    void StartWindow(int c, bool firstStripe)
    {
        TWindow& w = windows_[static_cast<size_t>(c)];
        std::memset(&w, 0, sizeof w);
        const int r = radius_;
        if (firstStripe)
            AddCountsTimes(r, Coarse(c, 0), w.Coarse);
        for (int j = 0; j < (firstStripe ? r : 2 * r); ++j)
            AddCounts(Coarse(c, j), w.Coarse);
        for (int k = 0; k < BinCount; ++k)
            AddCountsTimes(2 * r + 1, Fine(c, k, 0), w.Fine[k]);
    }

    uint8_t Median(int c, int j)
    {
        TWindow& w = windows_[static_cast<size_t>(c)];
        const int r = radius_;
        const int n = columns_;
        const uint32_t t = 2u * static_cast<uint32_t>(r) * static_cast<uint32_t>(r + 1);
        AddCounts(Coarse(c, std::min(j + r, n - 1)), w.Coarse);
        uint32_t below = 0;
        const int k = CountThrough(w.Coarse, t, below);
        UpdateFine(c, w, k, j);
        uint32_t belowFine = 0;
        const int f = CountThrough(w.Fine[k], t - below, belowFine);
        w.Current[k] = j + r + 1;
        SubtractCounts(Coarse(c, std::max(j - r, 0)), w.Coarse);
        return static_cast<uint8_t>(k * BinCount + f);
    }

    // Brings the fine counts of coarse bin k up to the window of column j.
    void UpdateFine(int c, TWindow& w, int k, int j)
    {
        const int r = radius_;
        const int n = columns_;
        const uint16_t* columns = Fine(c, k, 0);
        auto column = [columns](int at) { return columns + static_cast<ptrdiff_t>(at) * BinCount; };
        // A local copy stays in registers through the loops.
        alignas(16) uint16_t fine[BinCount];
        int current = w.Current[k];
        if (current <= j - r)
        {
            std::memset(fine, 0, sizeof fine);
            const int end = std::min(j + r + 1, n);
            for (current = j - r; current < end; ++current)
                AddCounts(column(current), fine);
            if (current < j + r + 1)
                AddCountsTimes(j + r + 1 - n, column(n - 1), fine);
        }
        else
        {
            std::memcpy(fine, w.Fine[k], sizeof fine);
            for (; current < j + r + 1; ++current)
            {
                SubtractCounts(column(std::max(current - 2 * r - 1, 0)), fine);
                AddCounts(column(std::min(current, n - 1)), fine);
            }
        }
        std::memcpy(w.Fine[k], fine, sizeof fine);
    }

    const TPlane& plane_;
    int radius_;
    int first_;
    int columns_;
    std::vector<uint16_t> coarse_;
    std::vector<uint16_t> fine_;
    std::vector<TWindow> windows_;
};

void CopyPlane(const TPlane& plane)
{
    const size_t rowBytes = static_cast<size_t>(plane.Width) * plane.Channels;
    for (int y = 0; y < plane.Height; ++y)
        std::memcpy(plane.Destination + static_cast<ptrdiff_t>(y) * plane.DestinationStep,
                    plane.Source + static_cast<ptrdiff_t>(y) * plane.SourceStep, rowBytes);
}

// One channel, one row: a 256-bin window histogram slid right column by column.
void HistogramMedianRow(const TPlane& plane, int radius, int y, int c)
{
    std::array<uint32_t, 256> bins{};
    const int w = plane.Width;
    auto at = [&](int x, int yy)
    {
        const int sx = std::clamp(x, 0, w - 1);
        const int sy = std::clamp(yy, 0, plane.Height - 1);
        return plane.Source[static_cast<ptrdiff_t>(sy) * plane.SourceStep +
                            static_cast<ptrdiff_t>(sx) * plane.Channels + c];
    };
    auto moveColumn = [&](int x, uint32_t delta)
    {
        for (int yy = y - radius; yy <= y + radius; ++yy)
            bins[at(x, yy)] += delta;
    };
    for (int x = -radius; x <= radius; ++x)
        moveColumn(x, 1u);
    const uint64_t t = 2u * static_cast<uint64_t>(radius) * static_cast<uint64_t>(radius + 1);
    uint8_t* out = plane.Destination + static_cast<ptrdiff_t>(y) * plane.DestinationStep + c;
    for (int x = 0; x < w; ++x)
    {
        uint64_t sum = 0;
        int v = 0;
        while (v < 255 && sum + bins[static_cast<size_t>(v)] <= t)
            sum += bins[static_cast<size_t>(v++)];
        out[static_cast<ptrdiff_t>(x) * plane.Channels] = static_cast<uint8_t>(v);
        if (x + 1 < w)
        {
            moveColumn(x - radius, ~0u);
            moveColumn(x + radius + 1, 1u);
        }
    }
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
    const TPlane plane{source, destination, width, height, sourceStep, destinationStep, channels};
    if (radius <= 0)
        return CopyPlane(plane);
    // Beyond the larger side every window holds the same replicated samples.
    radius = std::min(radius, std::max(width, height));
    for (int y = 0; y < height; ++y)
        for (int c = 0; c < channels; ++c)
            HistogramMedianRow(plane, radius, y, c);
}

void MedianFilterConstantTime(const uint8_t* source, uint8_t* destination, int width, int height,
                              int sourceStep, int destinationStep, int radius, int channels,
                              unsigned memoryBudget)
{
    if (!ValidPlane(source, destination, width, height, channels))
        return;
    if (radius <= 0 || radius > LargestRadius || width <= 2 * radius)
        return MedianFilterHistogram(source, destination, width, height, sourceStep,
                                     destinationStep, radius, channels);
    const TPlane plane{source, destination, width, height, sourceStep, destinationStep, channels};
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
    for (int i = 0; i < width; i += stripeSize - r2)
    {
        int columns = stripeSize;
        const int next = i + stripeSize - r2;
        const bool last = next >= width || width - next <= r2;
        if (last)
            columns = width - i;
        TStripe(plane, radius, i, columns).Run(i == 0, last);
        if (last)
            break;
    }
}
