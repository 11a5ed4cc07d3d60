// The percentile band frame, the grey row filter and the grey worker (contract in QPercentile.h).

#include "imaging/QPercentile.h"

#include "imaging/QROIU.h"
#include "imaging/QStatus.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
using TBins = std::array<uint32_t, 256>;

// The value at 0-based rank t, searched from the previous result r with k = values below r.
int RankSearch(const TBins& bins, uint32_t t, int r, uint32_t& k)
{
    if (k <= t)
    {
        while (k + bins[static_cast<size_t>(r)] <= t && r < 255)
        {
            k += bins[static_cast<size_t>(r)];
            ++r;
        }
        return r;
    }
    do
    {
        --r;
        k -= bins[static_cast<size_t>(r)];
    } while (k > t && r > 0);
    return r;
}

int ReportStep()
{
    return std::max(1, static_cast<int>(QStatus->ReportStep));
}
} // namespace

int PercentileBandBound(int height, int index, int count)
{
    if (count <= 0 || index >= count)
        return height;
    return static_cast<int>(static_cast<int64_t>(height) * index / count);
}

bool RunPercentileWorkers(int height, const String& timeOutMessage,
                          const TPercentileWorkerFactory& createWorker)
{
    const int count = WorkerThreadCount();
    // Declared before any worker: the workers' destructors join them if a creation throws.
    std::vector<std::unique_ptr<TThread>> workers;
    std::vector<TThread*> handles;
    for (int i = 0; i < count; ++i)
    {
        workers.push_back(createWorker(PercentileBandBound(height, i, count),
                                       PercentileBandBound(height, i + 1, count), i == 0));
        handles.push_back(workers.back().get());
    }
    const bool inTime = WaitForWorkerThreads(count, handles.data(), timeOutMessage);
    return inTime && !QStatus->Abort;
}

void FilterPercentileRow(const TQROIU& source, TQROIU& destination, int y, int radius,
                         double fraction, bool allPixels, bool markWritten)
{
    const int width = source.Width;
    const int ylo = std::max(y - radius, 0);
    const int yhi = std::min(y + radius, destination.Height - 1);
    TBins bins{};
    uint32_t count = 0;
    uint32_t below = 0;
    int r = 0;
    // delta is +1 or -1, applied in wrapping unsigned arithmetic.
    auto moveColumn = [&](int x, uint32_t delta)
    {
        const unsigned char* mask = source.Mask[x];
        const unsigned char* values = source.Values[x];
        for (int yy = ylo; yy <= yhi; ++yy)
            if (allPixels || mask[yy] != 0)
            {
                const unsigned char v = values[yy];
                bins[v] += delta;
                count += delta;
                if (v < r)
                    below += delta;
            }
    };
    bool built = false;
    for (int x = 0; x < width; ++x)
    {
        const bool inScope = allPixels || source.Mask[x][y] == 1;
        if (!built)
        {
            if (!inScope)
                continue;
            for (int wx = std::max(x - radius, 0); wx <= std::min(x + radius, width - 1); ++wx)
                moveColumn(wx, 1u);
            // Any start is right for the rank search; values below bin 0 are none.
            built = true;
        }
        else
        {
            if (x - radius - 1 >= 0)
                moveColumn(x - radius - 1, ~0u);
            if (x + radius < width)
                moveColumn(x + radius, 1u);
        }
        if (!inScope || count == 0)
            continue;
        const auto t = static_cast<uint32_t>(static_cast<double>(count - 1) * fraction);
        r = RankSearch(bins, t, r, below);
        destination.Values[x][y] = static_cast<unsigned char>(r);
        if (markWritten)
            destination.Mask[x][y] = 1;
    }
}

TQThreadTQROIUFilterPercentile::TQThreadTQROIUFilterPercentile(
    bool createSuspended, const TQROIU* source, TQROIU* destination, int firstRow, int endRow,
    int radius, double fraction, bool allPixels, bool reportProgress)
    : Source(source), Destination(destination), FirstRow(firstRow), EndRow(endRow),
      Radius(radius), Fraction(fraction), AllPixels(allPixels), ReportProgress(reportProgress)
{
    if (!createSuspended)
        Start();
}

TQThreadTQROIUFilterPercentile::~TQThreadTQROIUFilterPercentile()
{
    // Execute reads this object's members: join before they go.
    Terminate();
    WaitFor();
}

void TQThreadTQROIUFilterPercentile::Execute()
{
    if (FirstRow == EndRow || Radius == 0)
        return;
    if (ReportProgress)
        Synchronize([this] { SyncInitProgress(); });
    const int step = ReportStep();
    for (int y = FirstRow; y < EndRow; ++y)
    {
        if (Terminated())
            return;
        if (y % step == 0)
        {
            if (ReportProgress)
            {
                CurrentRow = y;
                Synchronize([this] { SyncReportProgress(); });
            }
            if (QStatus->Abort)
                return;
        }
        FilterPercentileRow(*Source, *Destination, y, Radius, Fraction, AllPixels, false);
    }
}

void TQThreadTQROIUFilterPercentile::SyncInitProgress()
{
    QStatus->InitProgress(0, FirstRow, EndRow, FirstRow);
}

void TQThreadTQROIUFilterPercentile::SyncReportProgress()
{
    QStatus->ReportProgress(0, CurrentRow);
}
