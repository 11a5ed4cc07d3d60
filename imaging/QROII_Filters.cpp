// Int region filters: central-difference gradient, separable box mean, percentile filters on
// worker threads, background subtraction, local threshold, copy-then-operate functions and the
// fitted square.
// The filters shared with the double region are in QROIScalarFilters.h (the mean's cost is
// stated there).
// Differences wrap at 32 bits like all int arithmetic; their magnitude is taken as unsigned, so
// the most negative int keeps its own value.

#include "imaging/QPercentile.h"
#include "imaging/QROII.h"
#include "imaging/QROIScalarFilters.h"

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
} // namespace

bool TQROII::Gradient(bool allPixels)
{
    return CentralDifferenceGradient(*this, allPixels, WrappedDistance);
}

bool TQROII::FilterMean(int radius, bool allPixels)
{
    // 64-bit sums: no window of ints can overflow.
    return SeparableBoxMean<int64_t>(
        *this, radius, allPixels,
        [](int64_t sum, int count) { return TruncToInt(static_cast<double>(sum) / count + 0.5); });
}

bool TQROII::FilterPercentile(int radius, double fraction, bool allPixels)
{
    if (!PreparePercentile(*this, radius, fraction, allPixels))
        return true;
    int smallest = 0, largest = 0;
    GetMinMax(smallest, largest, allPixels);
    // Outlives every worker: RunPercentileWorkers returns only after all have ended.
    const TQROII source(this);
    return RunPercentileWorkers(Height, TimeOutMessage,
                                [&](int firstRow, int endRow, bool reportProgress)
                                {
                                    return std::make_unique<TQThreadTQROIIFilterPercentile>(
                                        false, &source, this, smallest, largest, firstRow, endRow,
                                        radius, fraction, allPixels, reportProgress);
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
    double weighted = 0.0;
    const bool found = GradientWeightedMean(region, weighted, WrappedDistance);
    result = TruncToInt(weighted);
    return found;
}

bool TQROII::LocalThresholdSurface(TQROII** out, double factor, int radius)
{
    return EdgeThresholdSurface(*this, out, factor, radius);
}

void TQROII::ApplyLocalThreshold(double scale, double factor, int radius, bool invert)
{
    ApplyEdgeThreshold(*this, scale, factor, radius, invert);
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
    return FitIntoSquare(source, n, value);
}
