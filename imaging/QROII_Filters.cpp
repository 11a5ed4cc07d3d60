// Int region filters: central-difference gradient, separable box mean, percentile filters on
// worker threads, background subtraction, local threshold, copy-then-operate functions and the
// fitted square.
// Mean: a sliding window sum (64 bits, so no window can overflow) per row, then per column, each
// pass reading a private copy; cost O(pixels) per pass whatever the radius.
// Differences wrap at 32 bits like all int arithmetic; their magnitude is taken as unsigned, so
// the most negative int keeps its own value.

#include "imaging/QROII.h"

#include "imaging/QPercentile.h"

#include <memory>

namespace
{
const String TimeOutMessage = L"Internal error #364: Timeout of Threads - FilterPercentile TQROII";

// |a - b| with the difference wrapped to 32 bits, as an unsigned number.
uint32_t WrappedDistance(int a, int b)
{
    const auto d = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    return static_cast<int>(d) < 0 ? 0u - d : d;
}

// One line of the box mean: length pixels, read(i) and counts(i) on the copy, write(i, mean) for
// every selected pixel whose window holds a counting pixel.
template <class Read, class Counts, class Selected, class Write>
void MeanLine(int length, int radius, Read read, Counts counts, Selected selected, Write write)
{
    int64_t sum = 0;
    int count = 0;
    for (int i = 0; i < std::min(radius, length); ++i)
        if (counts(i))
        {
            sum += read(i);
            ++count;
        }
    for (int i = 0; i < length; ++i)
    {
        const int entering = i + radius;
        if (entering < length && counts(entering))
        {
            sum += read(entering);
            ++count;
        }
        const int leaving = i - radius - 1;
        if (leaving >= 0 && counts(leaving))
        {
            sum -= read(leaving);
            --count;
        }
        if (count > 0 && selected(i))
            write(i, TruncToInt(static_cast<double>(sum) / count + 0.5));
    }
}
} // namespace

bool TQROII::Gradient(bool allPixels)
{
    const TQROII copy(this);
    auto counts = [&](int x, int y) { return allPixels || copy.Mask[x][y] != 0; };
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (!allPixels && Mask[x][y] == 0)
                continue;
            int64_t difference = -1;
            if (x > 0 && x < Width - 1 && counts(x - 1, y) && counts(x + 1, y))
                difference = WrappedDistance(copy.Values[x - 1][y], copy.Values[x + 1][y]);
            if (y > 0 && y < Height - 1 && counts(x, y - 1) && counts(x, y + 1))
                difference = std::max<int64_t>(
                    difference, WrappedDistance(copy.Values[x][y - 1], copy.Values[x][y + 1]));
            if (difference < 0)
                Mask[x][y] = 0;
            else
                Values[x][y] = static_cast<int>(static_cast<uint32_t>(difference));
        }
    return true;
}

bool TQROII::FilterMean(int radius, bool allPixels)
{
    if (radius < 1 || Width < 1 || Height < 1)
        return false;
    if (!allPixels && CountPixels(false) == 0)
        return true;
    TQROII copy(this);
    auto counts = [&](int x, int y) { return allPixels || copy.Mask[x][y] != 0; };
    auto selected = [&](int x, int y) { return allPixels || Mask[x][y] != 0; };
    QStatus->InitProgress(1, 0, Height - 1, 0);
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    bool aborted = false;
    for (int y = 0; y < Height; ++y)
    {
        if (y % step == 0 && QStatus->ReportProgress(1, y))
        {
            aborted = true;
            break;
        }
        MeanLine(
            Width, radius, [&](int x) { return copy.Values[x][y]; },
            [&](int x) { return counts(x, y); }, [&](int x) { return selected(x, y); },
            [&](int x, int v) { Values[x][y] = v; });
    }
    copy.CopyFrom(this);
    for (int x = 0; x < Width; ++x)
        MeanLine(
            Height, radius, [&](int y) { return copy.Values[x][y]; },
            [&](int y) { return counts(x, y); }, [&](int y) { return selected(x, y); },
            [&](int y, int v) { Values[x][y] = v; });
    return !aborted;
}

bool TQROII::FilterPercentile(int radius, double fraction, bool allPixels)
{
    if (!PreparePercentile(*this, radius, fraction, allPixels))
        return true;
    int smallest = 0, largest = 0;
    GetMinMax(smallest, largest, allPixels);
    // Outlives every worker: RunPercentileWorkers returns only after all have ended.
    const TQROII source(this);
    return RunPercentileWorkers(
        Height, TimeOutMessage,
        [&](int firstRow, int endRow, bool reportProgress)
        {
            return std::make_unique<TQThreadTQROIIFilterPercentile>(
                false, &source, this, smallest, largest, firstRow, endRow, radius, fraction,
                allPixels, reportProgress);
        });
}

bool TQROII::FilterMedian(int radius, bool allPixels)
{
    return FilterPercentile(radius, 0.5, allPixels);
}

bool TQROII::FilterMinimum(int radius, bool allPixels)
{
    return FilterPercentile(radius, 0.0, allPixels);
}

bool TQROII::FilterMaximum(int radius, bool allPixels)
{
    return FilterPercentile(radius, 1.0, allPixels);
}

bool TQROII::SubtractBackground(int radius, bool addMean, bool allPixels)
{
    TQROII background(this);
    if (!background.FilterMedian(radius, allPixels))
        return false;
    double mean = 0.0;
    if (addMean)
    {
        double sum = 0.0;
        int64_t count = 0;
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
                if (allPixels || background.Mask[x][y] != 0)
                {
                    sum += background.Values[x][y];
                    ++count;
                }
        mean = count == 0 ? 0.0 : sum / static_cast<double>(count);
    }
    SubtractROI(&background, allPixels);
    if (addMean)
        AddConst(mean, false);
    return true;
}

bool MeanGradient(const TQROII* region, int& result)
{
    result = 0;
    if (!region || region->Width < 1)
        return false;
    const int width = region->Width;
    const int height = region->Height;
    uint8_t** m = region->Mask;
    int** v = region->Values;
    bool full = true;
    for (int x = 0; x < width && full; ++x)
        for (int y = 0; y < height && full; ++y)
            full = m[x][y] != 0;
    double weights = 0.0;
    double weighted = 0.0;
    for (int x = 1; x < width - 1; ++x)
        for (int y = 1; y < height - 1; ++y)
        {
            if (!full && (m[x][y] != 1 || m[x - 1][y] != 1 || m[x + 1][y] != 1 ||
                          m[x][y - 1] != 1 || m[x][y + 1] != 1))
                continue;
            const double g = std::max(WrappedDistance(v[x][y + 1], v[x][y - 1]),
                                      WrappedDistance(v[x + 1][y], v[x - 1][y]));
            weights += g;
            weighted += g * v[x][y];
        }
    if (!(weights > 1.0))
        return false;
    result = TruncToInt(weighted / weights);
    return true;
}

bool TQROII::LocalThresholdSurface(TQROII** out, double factor, int radius)
{
    *out = new TQROII(this);
    TQROII edges(this);
    edges.Gradient(false);
    edges.Stretch(0, 255);
    edges.FilterMean(1, false);
    int mean = 0;
    if (MeanGradient(&edges, mean) && Width > 0)
    {
        const int threshold = TruncToInt(factor * mean);
        for (int x = 0; x < edges.Width; ++x)
            for (int y = 0; y < edges.Height; ++y)
                if (edges.Mask[x][y] != 0 && edges.Values[x][y] <= threshold)
                    edges.Mask[x][y] = 0;
    }
    (*out)->PasteMask(&edges);
    (*out)->FilterMean(radius, true);
    (*out)->FilterMean(radius, false);
    return true;
}

void TQROII::ApplyLocalThreshold(double scale, double factor, int radius, bool invert)
{
    TQROII* raw = nullptr;
    LocalThresholdSurface(&raw, factor, radius);
    const std::unique_ptr<TQROII> surface(raw);
    surface->MultiplyConst(scale, true);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (Mask[x][y] == 0)
                continue;
            const int s = surface->Values[x][y];
            const bool keep = surface->Mask[x][y] == 1 &&
                              (invert ? Values[x][y] < s : Values[x][y] > s);
            Mask[x][y] = keep ? 1 : 0;
        }
}

bool TQROII::FilterMeanTo(TQROII** dest, int radius, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->FilterMean(radius, allPixels);
}

bool TQROII::FillValueTo(TQROII** dest, int value, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->FillValue(value, allPixels);
}

bool TQROII::PasteTo(TQROII** dest, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->Paste(this, allPixels);
}

bool TQROII::SubtractROITo(TQROII** dest, const TIntRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->SubtractROI(other, allPixels);
}

bool TQROII::AddROITo(TQROII** dest, const TIntRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->AddROI(other, allPixels);
}

bool TQROII::MultiplyROITo(TQROII** dest, const TIntRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->MultiplyROI(other, allPixels);
}

TQROII* CreateFitted(const TQROII* source, int n, int value)
{
    auto result = std::make_unique<TQROII>(n, n);
    result->FillValue(value, true);
    result->Fill(1);
    TQROII scaled(source);
    const int largest = std::max(scaled.Width, scaled.Height);
    if (largest > n)
        scaled.ResizeByFactor(static_cast<double>(n) / largest, 0);
    result->Paste(&scaled, false);
    return result.release();
}
