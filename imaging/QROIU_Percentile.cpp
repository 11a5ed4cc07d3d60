// The grey region's percentile filters and what stands on them: median, minimum and maximum
// filters and the background subtraction; the constant-time median. The row filter and the threaded
// frame are in QPercentile.cpp (its header holds the algorithm's contract).

#include "imaging/QMedianCT.h"
#include "imaging/QPercentile.h"
#include "imaging/QROIU.h"
#include "imaging/QStatus.h"
#include "platform/core/BulkMemory.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
const String TimeOutMessage = L"Internal error #361: Timeout of Threads - FilterPercentile TQROIU";
} // namespace

bool TQROIU::FilterPercentile(int radius, double fraction, bool allPixels)
{
    if (!PreparePercentile(*this, radius, fraction, allPixels))
        return true;
    // Outlives every worker: RunPercentileWorkers returns only after all have ended.
    const TQROIU source(this);
    return RunPercentileWorkers(Height, TimeOutMessage,
                                [&](int firstRow, int endRow, bool reportProgress)
                                {
                                    return std::make_unique<TQThreadTQROIUFilterPercentile>(
                                        false, &source, this, firstRow, endRow, radius, fraction,
                                        allPixels, reportProgress);
                                });
}

bool TQROIU::FilterPercentileSingleThread(int radius, double fraction, bool allPixels)
{
    if (!PreparePercentile(*this, radius, fraction, allPixels))
        return true;
    const TQROIU source(this);
    QStatus->InitProgress(0, 0, Height - 1, 0);
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    for (int y = 0; y < Height; ++y)
    {
        if (y % step == 0 && QStatus->ReportProgress(0, y))
            return false;
        FilterPercentileRow(source, *this, y, radius, fraction, allPixels, true);
    }
    return true;
}

bool TQROIU::FilterMedian(int radius, bool allPixels)
{
    return FilterPercentile(radius, 0.5, allPixels);
}

bool TQROIU::FilterMinimum(int radius, bool allPixels)
{
    return FilterPercentile(radius, 0.0, allPixels);
}

bool TQROIU::FilterMaximum(int radius, bool allPixels)
{
    return FilterPercentile(radius, 1.0, allPixels);
}

bool TQROIU::SubtractBackground(int radius, bool addMean, bool allPixels)
{
    TQROIU background(this);
    if (!background.FilterMedian(radius, allPixels))
        return false;
    int offset = 128;
    if (addMean)
    {
        const std::unique_ptr<uint32_t[]> counts(background.Histogram(allPixels));
        const uint32_t n = HistogramSum(counts.get());
        double sum = 0.0;
        for (int i = 0; i < 256; ++i)
            sum += static_cast<double>(i) * counts[static_cast<size_t>(i)];
        // The mean of bytes lies in 0 .. 255, so the conversion is safe.
        offset = n == 0 ? 0 : static_cast<int>(sum / n);
    }
    return SubtractROIWithOffset(&background, offset, allPixels);
}

bool TQROIU::FilterMedianTo(TQROIU** dest, int radius, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->FilterMedian(radius, allPixels);
}

void TQROIU::FilterMedianConstantTime(int radius)
{
    if (Width < 1 || Height < 1)
        return;
    // A plain buffer, not a region copy: the filter writes every byte, and fresh zeroed matrices
    // cost more in page faults than the filter itself.
    TBulkBytes filtered(static_cast<size_t>(Width) * static_cast<size_t>(Height));
    MedianFilterColumnBlock(Values[0], 1, filtered.data(), Width, Height, radius);
    std::copy(filtered.begin(), filtered.end(), Values[0]);
}
