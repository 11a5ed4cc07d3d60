// Grey region filters: central-difference gradient, separable box mean, linear stretch,
// lookup tables, histogram equalisation, histograms and percentiles.
// Mean: a sliding window sum per row, then per column, each pass reading a private copy;
// cost O(pixels) per pass whatever the radius. Pixels count when selected in the copy.
// Percentile: one 256-bin histogram walk. Every filter reads a private copy made before it writes.

#include "imaging/QROIScalarFilters.h"
#include "imaging/QROIU.h"

#include <cmath>
#include <memory>

namespace
{
// Clamping comes before the cast, so an out-of-range double is never converted to a byte; the
// fraction is then dropped.
uint8_t ClampToByte(double value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}
} // namespace

bool TQROIU::Gradient(bool allPixels)
{
    return CentralDifferenceGradient(*this, allPixels,
                                     [](uint8_t a, uint8_t b) { return std::abs(a - b); });
}

// Adding 0.5 before the cast rounds to the nearest value: a sum of 7 over 2 pixels gives 4, not 3.
bool TQROIU::FilterMean(int radius, bool allPixels)
{
    return SeparableBoxMean<uint32_t>(
        *this, radius, allPixels,
        [](uint32_t sum, int count)
        { return static_cast<uint8_t>(static_cast<double>(sum) / count + 0.5); });
}

// The range is read from the mask pixels and only those are rewritten. Stretching 50 .. 150 to 0
// .. 255 uses a scale of 2.55, so 100 becomes 127. A single grey value is refused, which also
// keeps the divisor from being zero.
bool TQROIU::Stretch(uint8_t lo, uint8_t hi)
{
    if (hi <= lo)
        return false;
    uint8_t minimum = 0, maximum = 0;
    if (!GetMinMax(minimum, maximum, false) || maximum <= minimum)
        return false;
    const double scale = static_cast<double>(hi - lo) / (maximum - minimum);
    ForSelected(false, true, [=](uint8_t& v) { v = ClampToByte((v - minimum) * scale + lo); });
    return true;
}

// The table starts as all zeros, so it must be filled first; otherwise the whole rectangle turns
// to 0.
void TQROIU::ApplyLUT()
{
    ForSelected(true, false, [this](uint8_t& v) { v = LUT[v]; });
}

// Replaces whatever the table held. The stretch uses the mask pixels even with allPixels, and its
// result is ignored because a flat region can still go through the table.
void TQROIU::EqualizeHistogram(bool allPixels)
{
    Stretch(0, 255);
    const int n = allPixels ? Width * Height : CountPixels(false);
    if (n < 1)
        return;
    const std::unique_ptr<uint32_t[]> counts(Histogram(allPixels));
    uint64_t cumulative = 0;
    for (int i = 0; i < 256; ++i)
    {
        cumulative += counts[static_cast<size_t>(i)];
        // For stretched values 0, 0, 85 and 255, the cumulative counts 2, 3 and 4 of 4 give table
        // entries 127, 191 and 255.
        LUT[static_cast<size_t>(i)] = ClampToByte(static_cast<double>(cumulative) * 255.0 / n);
    }
    ApplyLUT();
}

// The index is widened to 64 bits so that a large offset cannot overflow before the clamp. Offset
// 20 maps 10 to 30 and 250 to 255.
void TQROIU::SetLUTBrightness(int offset)
{
    for (int i = 0; i < 256; ++i)
        LUT[static_cast<size_t>(i)] =
            static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(i) + offset, 0, 255));
}

// Scales around the middle of the range, 127.5: factor 2 takes 100 to 72, factor 0 makes every
// entry 127, and -1 inverts the table.
void TQROIU::SetLUTContrast(double factor)
{
    for (int i = 0; i < 256; ++i)
        LUT[static_cast<size_t>(i)] = ClampToByte((i - 127.5) * factor + 127.5);
}

// A gamma above 1 brightens the mid-tones while 0 and 255 stay fixed: gamma 2 takes 64 to 128. The
// negated test also rejects NaN; a rejected gamma leaves the table as it was.
void TQROIU::SetLUTGamma(double gamma)
{
    if (!(gamma > 0.0))
        return;
    for (int i = 0; i < 256; ++i)
        LUT[static_cast<size_t>(i)] = ClampToByte(std::pow(i / 255.0, 1.0 / gamma) * 255.0 + 0.5);
}

void TQROIU::ResetLUT()
{
    for (int i = 0; i < 256; ++i)
        LUT[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

// The table is rebuilt from the offset alone, but the pixels are changed in place, so repeated
// calls add up. Values cut off at 0 or 255 are not recovered by the opposite offset.
void TQROIU::AdjustBrightness(int offset)
{
    SetLUTBrightness(offset);
    ApplyLUT();
}

void TQROIU::AdjustContrast(double factor)
{
    SetLUTContrast(factor);
    ApplyLUT();
}

void TQROIU::AdjustGamma(double gamma)
{
    // The test is repeated here because SetLUTGamma returns silently; without it, ApplyLUT would
    // run with the table left from earlier.
    if (!(gamma > 0.0))
        return;
    SetLUTGamma(gamma);
    ApplyLUT();
}

uint32_t* TQROIU::Histogram(bool allPixels) const
{
    // The trailing parentheses zero the counts, which the increments below depend on.
    auto* counts = new uint32_t[256]();
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (allPixels || Mask[x][y] != 0)
                ++counts[Values[x][y]];
    return counts;
}

uint32_t TQROIU::HistogramSum(const uint32_t* counts)
{
    uint32_t sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += counts[i];
    return sum;
}

// The rank is zero-based, hence the strict comparison in the walk. For values 10, 20, 30 and 40
// with fraction 0.5, the rank is trunc(1.5) = 1 and the result is 20, the lower middle value.
uint8_t TQROIU::Percentile(double fraction, bool allPixels) const
{
    const std::unique_ptr<uint32_t[]> counts(Histogram(allPixels));
    const uint32_t n = HistogramSum(counts.get());
    // Must precede the rank, because n - 1 would wrap for an unsigned zero.
    if (n == 0)
        return 0;
    // NaN is handled apart since std::clamp would pass it through; it counts as the minimum.
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    const auto rank = static_cast<uint64_t>(clamped * (n - 1));
    uint64_t atOrBelow = 0;
    for (int v = 0; v < 256; ++v)
    {
        atOrBelow += counts[static_cast<size_t>(v)];
        if (atOrBelow > rank)
            return static_cast<uint8_t>(v);
    }
    return 255;
}

uint8_t TQROIU::Median(bool allPixels) const
{
    return Percentile(0.5, allPixels);
}

// Strong edges dominate the mean: value 80 with gradient 100 and value 200 with gradient 20 give
// (8000 + 4000) / 120 = 100. The outermost pixels are skipped because they lack a neighbour on
// some side.
bool MeanGradient(const TQROIU* region, uint8_t& result)
{
    result = 0;
    if (!region || region->Width < 1)
        return false;
    const int width = region->Width;
    const int height = region->Height;
    uint8_t** m = region->Mask;
    uint8_t** v = region->Values;
    // The scan stops at the first zero byte. A full mask spares the neighbour tests below.
    bool full = true;
    for (int x = 0; x < width && full; ++x)
        for (int y = 0; y < height && full; ++y)
            full = m[x][y] != 0;
    double s = 0.0;
    double t = 0.0;
    for (int x = 1; x < width - 1; ++x)
        for (int y = 1; y < height - 1; ++y)
        {
            if (!full && (m[x][y] != 1 || m[x - 1][y] != 1 || m[x + 1][y] != 1 ||
                          m[x][y - 1] != 1 || m[x][y + 1] != 1))
                continue;
            const int g =
                std::max(std::abs(v[x][y + 1] - v[x][y - 1]), std::abs(v[x + 1][y] - v[x - 1][y]));
            s += g;
            t += static_cast<double>(v[x][y]) * g;
        }
    if (!(s > 1.0))
        return false;
    result = static_cast<uint8_t>(std::clamp(t / s, 0.0, 255.0));
    return true;
}

// Edges are found in a second copy, so the surface keeps the original greys. That copy is turned
// into a stretched, lightly smoothed gradient image, and its mask alone is passed to the surface.
// The first mean then runs over all pixels and the second over the edge mask only. The return
// value is true even if no threshold could be derived.
bool TQROIU::LocalThresholdSurface(TQROIU** out, double factor, int radius)
{
    *out = new TQROIU(this);
    TQROIU edges(this);
    edges.Gradient(false);
    edges.Stretch(0, 255);
    edges.FilterMean(1, false);
    uint8_t g = 0;
    // When no mean can be formed, the thresholding is skipped and the mask stays as the filters
    // left it. With factor 1.5 and g = 60, only edge values above 90 remain.
    if (MeanGradient(&edges, g))
    {
        // Clamped to 255 instead of keeping the low byte, so a large factor keeps no edge.
        const int threshold = std::clamp(TruncToInt(factor * g), 0, 255);
        for (int x = 0; x < edges.Width; ++x)
            for (int y = 0; y < edges.Height; ++y)
                if (edges.Mask[x][y] == 1 && edges.Values[x][y] <= threshold)
                    edges.Mask[x][y] = 0;
    }
    (*out)->PasteMask(&edges);
    (*out)->FilterMean(radius, true);
    (*out)->FilterMean(radius, false);
    return true;
}

// Changes mask bytes only, never the grey values. The surface has this region's size, so both are
// read at the same indices.
void TQROIU::ApplyLocalThreshold(double scale, double factor, int radius, bool invert)
{
    TQROIU* raw = nullptr;
    LocalThresholdSurface(&raw, factor, radius);
    const std::unique_ptr<TQROIU> surface(raw);
    surface->MultiplyConst(scale, true);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (Mask[x][y] != 1)
                continue;
            const uint8_t s = surface->Values[x][y];
            // Both comparisons are strict, so a value equal to the surface is dropped in either
            // mode. A surface value of 100 with scale 0.5 gives 50: without invert 51 stays, with
            // invert 49 does.
            const bool keep =
                surface->Mask[x][y] == 1 && (invert ? Values[x][y] < s : Values[x][y] > s);
            Mask[x][y] = keep ? 1 : 0;
        }
}
