// The statistics and measures of TVxImageData over its mask pixels (mask byte 1 unless noted):
// mean, standard deviation, percentile and median, minimum, maximum, area, centroid, the three
// automatic threshold levels and the bit-quad area and perimeter.
// Percentile: a 256-bin histogram walked upward; the level is one above the value at which the
// share is reached (kept: the thresholds derived from it depend on it), 255 when it never is.
// Bimodal split: over the ascending mask values, the split into a lower and an upper class with
// the smallest sum of the classes' total variances (a one-value class counts its value itself).
// Only splits between different values can win besides the first and the last, so the classes
// are built from runs of equal values (a 256-bin histogram for the mask): moments of every
// prefix and suffix of runs merged pairwise (Chan et al.), O(distinct values) per call after the
// histogram, instead of sorting all mask values.
// Bit quads (Gray 1971): one pass over all 2 x 2 windows, pixels outside the planes being 0.

#include "analysis/ParallelSteps.h"
#include "analysis/VxImageData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{
using THistogram = std::array<uint64_t, 256>;

// A run of equal values in ascending order.
struct TValueRun
{
    int Value = 0;
    int64_t Count = 0;
};

// Count, mean and sum of squared deviations of a class of values.
struct TMoments
{
    long double Count = 0;
    long double Mean = 0;
    long double M2 = 0;
};

TMoments Merged(const TMoments& a, const TMoments& b)
{
    if (a.Count == 0)
        return b;
    if (b.Count == 0)
        return a;
    const long double count = a.Count + b.Count;
    const long double delta = b.Mean - a.Mean;
    return {count, a.Mean + delta * b.Count / count,
            a.M2 + b.M2 + delta * delta * a.Count * b.Count / count};
}

// The total variance the split scores use: of a one-value class, that value itself.
float TotalVariance(const TMoments& m)
{
    return static_cast<float>(m.Count == 1 ? m.Mean : m.M2);
}

long double Transformed(int value, int mode)
{
    return mode == 1 ? std::log(static_cast<long double>(value) + 1) : value;
}

TMoments RunMoments(const TValueRun& run, int64_t count, int mode)
{
    return {static_cast<long double>(count), Transformed(run.Value, mode), 0};
}

// The index k of the first value of the upper class of the best split of the runs' n >= 2
// values (1 <= k <= n - 1).
int64_t BimodalSplitIndex(const std::vector<TValueRun>& runs, int64_t n, int mode)
{
    const size_t last = runs.size() - 1;
    // prefix[j]: runs 0 .. j - 1; suffix[j]: runs j .. last.
    std::vector<TMoments> prefix(runs.size() + 1);
    std::vector<TMoments> suffix(runs.size() + 1);
    for (size_t j = 0; j < runs.size(); ++j)
        prefix[j + 1] = Merged(prefix[j], RunMoments(runs[j], runs[j].Count, mode));
    for (size_t j = runs.size(); j-- > 0;)
        suffix[j] = Merged(RunMoments(runs[j], runs[j].Count, mode), suffix[j + 1]);

    // Split 0: the first value alone below.
    const float first =
        TotalVariance(RunMoments(runs[0], 1, mode)) +
        TotalVariance(Merged(RunMoments(runs[0], runs[0].Count - 1, mode), suffix[1]));
    constexpr float none = 1.0e31f;
    float best = std::min(first, none);
    int64_t k = first < none ? 1 : n / 2 + 1;
    auto consider = [&](float score, int64_t split)
    {
        if (score < best)
        {
            best = score;
            k = split + 1;
        }
    };
    // Splits between runs, in ascending order; split 0 and split n - 2 are scored apart.
    int64_t end = 0;
    for (size_t j = 0; j < last; ++j)
    {
        end += runs[j].Count;
        const int64_t split = end - 1;
        if (split >= 1 && split < n - 2)
            consider(TotalVariance(prefix[j + 1]) + TotalVariance(suffix[j + 1]), split);
    }
    if (n >= 3)
    {
        // Split n - 2: the last value alone above.
        const TMoments lower =
            Merged(prefix[last], RunMoments(runs[last], runs[last].Count - 1, mode));
        consider(TotalVariance(lower) + TotalVariance(RunMoments(runs[last], 1, mode)), n - 2);
    }
    return std::clamp<int64_t>(k, 1, n - 1);
}

int ValueAtIndex(const std::vector<TValueRun>& runs, int64_t index)
{
    for (const TValueRun& run : runs)
    {
        if (index < run.Count)
            return run.Value;
        index -= run.Count;
    }
    return runs.back().Value;
}

double SplitLevel(const std::vector<TValueRun>& runs, int64_t n, int mode)
{
    if (n < 2)
        return n == 1 ? runs[0].Value : 0.0;
    const int64_t k = BimodalSplitIndex(runs, n, mode);
    return (static_cast<double>(ValueAtIndex(runs, k - 1)) + ValueAtIndex(runs, k)) / 2;
}

template <typename Test> THistogram HistogramWhere(const TVxImageData& data, Test test)
{
    THistogram histogram{};
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
            if (test(data.Mask[x][y]))
                ++histogram[data.Values[x][y]];
    return histogram;
}

bool IsMaskPixel(uint8_t mask)
{
    return mask == 1;
}

// Counts the 2 x 2 quads of the columns left and right by their code 3 (a + d) + b + c, rows
// -1 .. height - 1; a and d are the diagonal top-left and bottom-right pixels, set when their
// byte is 1, and rows off the planes are clear.
void TallyColumnQuads(const uint8_t* left, const uint8_t* right, int height,
                      std::array<int64_t, 9>& tally)
{
    int topLeft = 0;
    int topRight = 0;
    for (int y = 0; y <= height; ++y)
    {
        const int bottomLeft = y < height && left[y] == 1 ? 1 : 0;
        const int bottomRight = y < height && right[y] == 1 ? 1 : 0;
        ++tally[static_cast<size_t>(3 * (topLeft + bottomRight) + topRight + bottomLeft)];
        topLeft = bottomLeft;
        topRight = bottomRight;
    }
}

// The gradient of an inner pixel: the larger absolute difference across it, 0 unless its four
// neighbours are mask pixels.
int InnerGradient(const uint8_t* const columns[6], int y)
{
    const uint8_t* mask = columns[0];
    const uint8_t* values = columns[3];
    const bool inner =
        (mask[y - 1] == 1) & (mask[y + 1] == 1) & (columns[1][y] == 1) & (columns[2][y] == 1);
    return std::max(std::abs(values[y - 1] - values[y + 1]),
                    std::abs(columns[4][y] - columns[5][y])) *
           static_cast<int>(inner);
}

#ifdef __SSE2__
// Rows y, y + 16, ... while 16 whole rows and their neighbours fit below last: 16 pixels a step,
// the products in 32-bit lanes flushed before they could overflow. Returns the next row.
int AddGradientRows(const uint8_t* const columns[6], int y, int last, int64_t& gradients,
                    int64_t& weighted)
{
    // A lane gets four products below 2^16 a step.
    constexpr int StepsPerFlush = 16384;
    const auto load = [](const uint8_t* p, int at)
    { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
    const auto absDiff = [](__m128i a, __m128i b)
    { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); };
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    while (y + 15 <= last)
    {
        __m128i gradientSum = zero;
        __m128i weightedSum = zero;
        for (int step = 0; step < StepsPerFlush && y + 15 <= last; ++step, y += 16)
        {
            const __m128i inner =
                _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(load(columns[0], y - 1), one),
                                            _mm_cmpeq_epi8(load(columns[0], y + 1), one)),
                              _mm_and_si128(_mm_cmpeq_epi8(load(columns[1], y), one),
                                            _mm_cmpeq_epi8(load(columns[2], y), one)));
            const __m128i across =
                _mm_max_epu8(absDiff(load(columns[3], y - 1), load(columns[3], y + 1)),
                             absDiff(load(columns[4], y), load(columns[5], y)));
            const __m128i g = _mm_and_si128(across, inner);
            gradientSum = _mm_add_epi64(gradientSum, _mm_sad_epu8(g, zero));
            const __m128i v = load(columns[3], y);
            const __m128i low =
                _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(g, zero));
            const __m128i high =
                _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(g, zero));
            weightedSum = _mm_add_epi32(weightedSum, _mm_unpacklo_epi16(low, zero));
            weightedSum = _mm_add_epi32(weightedSum, _mm_unpackhi_epi16(low, zero));
            weightedSum = _mm_add_epi32(weightedSum, _mm_unpacklo_epi16(high, zero));
            weightedSum = _mm_add_epi32(weightedSum, _mm_unpackhi_epi16(high, zero));
        }
        alignas(16) uint64_t g2[2];
        alignas(16) uint32_t w4[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(g2), gradientSum);
        _mm_store_si128(reinterpret_cast<__m128i*>(w4), weightedSum);
        gradients += static_cast<int64_t>(g2[0] + g2[1]);
        weighted += int64_t{w4[0]} + w4[1] + w4[2] + w4[3];
    }
    return y;
}
#endif

// The gradient sums of the inner pixels of column x (1 .. Width - 2): the gradients, and each
// times the pixel's value.
void AddGradientColumn(const TVxImageData& data, int x, int64_t& gradients, int64_t& weighted)
{
    const uint8_t* const columns[6] = {data.Mask[x],   data.Mask[x - 1],   data.Mask[x + 1],
                                       data.Values[x], data.Values[x - 1], data.Values[x + 1]};
    const int last = data.Height - 2;
    int y = 1;
#ifdef __SSE2__
    y = AddGradientRows(columns, y, last, gradients, weighted);
#endif
    for (; y <= last; ++y)
    {
        const int g = InnerGradient(columns, y);
        gradients += g;
        weighted += columns[3][y] * g;
    }
}
} // namespace

bool TVxImageData::Mean(double& out)
{
    uint64_t sum = 0;
    uint64_t count = 0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == 1)
            {
                sum += Values[x][y];
                ++count;
            }
    MeanValue = count >= 1 ? static_cast<double>(sum) / static_cast<double>(count) : -1.0;
    out = MeanValue;
    return MeanValue >= 0;
}

bool TVxImageData::StdDev(double& out) const
{
    out = -1.0;
    if (MeanValue < 0)
        return false;
    double squares = 0;
    uint64_t count = 0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == 1)
            {
                const double deviation = Values[x][y] - MeanValue;
                squares += deviation * deviation;
                ++count;
            }
    if (count >= 2)
        out = std::sqrt(squares / static_cast<double>(count - 1));
    return out >= 0;
}

int TVxImageData::Median(bool maskOnly) const
{
    return Percentile(0.5f, maskOnly);
}

int TVxImageData::Percentile(float fraction, bool maskOnly) const
{
    const THistogram histogram =
        maskOnly ? HistogramWhere(*this, IsMaskPixel)
                 : HistogramWhere(*this, [](uint8_t mask) { return mask <= 1; });
    uint64_t total = 0;
    for (const uint64_t count : histogram)
        total += count;
    if (total == 0)
        return 0;
    uint64_t below = 0;
    for (int level = 0; level < 256; ++level)
    {
        if (fraction <= static_cast<double>(below) / static_cast<double>(total))
            return level;
        below += histogram[static_cast<size_t>(level)];
    }
    // The share is not reached below 255 (all values 255, or a fraction above 1).
    return 255;
}

uint8_t TVxImageData::Min() const
{
    int lowest = 300;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == 1)
                lowest = std::min<int>(lowest, Values[x][y]);
    return lowest > 255 ? 0 : static_cast<uint8_t>(lowest);
}

uint8_t TVxImageData::Max() const
{
    int highest = -1;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == 1)
                highest = std::max<int>(highest, Values[x][y]);
    return highest < 0 ? 255 : static_cast<uint8_t>(highest);
}

int TVxImageData::Area() const
{
    // The plane is one block, so the bytes are summed sixteen at a time over all of it.
    const size_t count = static_cast<size_t>(std::max(Width, 0)) * std::max(Height, 0);
    const uint8_t* bytes = count > 0 ? Mask[0] : nullptr;
    __m128i sums = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
        sums = _mm_add_epi64(
            sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)),
                               _mm_setzero_si128()));
    int64_t sum = _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    for (; i < count; ++i)
        sum += bytes[i];
    return static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()));
}

bool TVxImageData::Centroid(float& x, float& y) const
{
    float sumX = 0;
    float sumY = 0;
    for (int column = 0; column < Width; ++column)
        for (int row = 0; row < Height; ++row)
            if (Mask[column][row] != 0)
            {
                sumX += static_cast<float>(column);
                sumY += static_cast<float>(row);
            }
    const int weight = Area();
    if (weight == 0)
        return false;
    x = sumX / static_cast<float>(weight);
    y = sumY / static_cast<float>(weight);
    return true;
}

int TVxImageData::GradientWeightedLevel() const
{
    if (Width < 3 || Height < 3)
        return 0;
    // Whole numbers below 2^47 even for the largest planes: the integer sums are exact, as
    // the sums in double would be.
    // Per band of inner columns, added up afterwards: whole numbers, so in any order.
    std::vector<std::array<int64_t, 2>> sums(static_cast<size_t>(AnalysisWorkerCount()));
    ForEachColumnBand(Width - 2, Height,
                      [&](int band, int first, int end)
                      {
                          std::array<int64_t, 2>& sum = sums[static_cast<size_t>(band)];
                          for (int x = first + 1; x <= end; ++x)
                              AddGradientColumn(*this, x, sum[0], sum[1]);
                      });
    int64_t gradients = 0;
    int64_t weighted = 0;
    for (const auto& sum : sums)
    {
        gradients += sum[0];
        weighted += sum[1];
    }
    // The level is a weighted mean of bytes, so it lies in 0 .. 255.
    return gradients > 1
               ? static_cast<int>(static_cast<double>(weighted) / static_cast<double>(gradients))
               : 0;
}

int TVxImageData::AutoThreshold(int mode) const
{
    const THistogram histogram = HistogramWhere(*this, IsMaskPixel);
    std::vector<TValueRun> runs;
    int64_t n = 0;
    for (int value = 0; value < 256; ++value)
        if (const auto count = static_cast<int64_t>(histogram[static_cast<size_t>(value)]))
        {
            runs.push_back({value, count});
            n += count;
        }
    // Fewer than two mask pixels have no split: the one value, or 0 without any.
    return static_cast<int>(SplitLevel(runs, n, mode));
}

double TVxImageData::FindBimodalSplit(const int* a, int n, int mode)
{
    std::vector<TValueRun> runs;
    for (int i = 0; i < n; ++i)
        if (runs.empty() || runs.back().Value != a[i])
            runs.push_back({a[i], 1});
        else
            ++runs.back().Count;
    return SplitLevel(runs, std::max(n, 0), mode);
}

void TVxImageData::QuickSortInt(int* a, int lo, int hi)
{
    // Recurses into the smaller part and loops over the larger, so the depth stays logarithmic.
    while (lo < hi)
    {
        const int pivot = a[lo + (hi - lo) / 2];
        int i = lo;
        int j = hi;
        while (i <= j)
        {
            while (a[i] < pivot)
                ++i;
            while (a[j] > pivot)
                --j;
            if (i <= j)
                std::swap(a[i++], a[j--]);
        }
        if (j - lo < hi - i)
        {
            QuickSortInt(a, lo, j);
            lo = i;
        }
        else
        {
            QuickSortInt(a, i, hi);
            hi = j;
        }
    }
}

void TVxImageData::SortValues(int* a, int highest)
{
    QuickSortInt(a, 0, highest);
}

bool TVxImageData::CalcAreaAndPerimeter(double& area, double& perimeter) const
{
    area = -1.0;
    perimeter = -1.0;
    std::array<int64_t, 9> tally{};
    // Stands for the columns beside the planes, which are clear.
    const std::vector<uint8_t> clear(static_cast<size_t>(std::max(Height, 0)), 0);
    for (int x = -1; x < Width; ++x)
        TallyColumnQuads(x >= 0 ? Mask[x] : clear.data(),
                         x + 1 < Width ? Mask[x + 1] : clear.data(), Height, tally);
    const auto q1 = static_cast<double>(tally[1] + tally[3]);
    const auto q2 = static_cast<double>(tally[4]);
    const auto qd = static_cast<double>(tally[2] + tally[6]);
    const auto q3 = static_cast<double>(tally[5] + tally[7]);
    const auto q4 = static_cast<double>(tally[8]);
    area = 0.25 * q1 + 0.5 * q2 + 0.875 * q3 + q4 + 0.75 * qd;
    perimeter = q2 + 0.7071067 * (q1 + q3 + 2 * qd);
    return area > 0;
}
