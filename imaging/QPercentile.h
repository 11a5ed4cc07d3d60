#pragma once
// Percentile filters on worker threads: the band frame shared by the region kinds, the grey worker
// and the grey row filter both the worker and the calling-thread filter run.
//   Result: every in-scope pixel becomes the value at rank trunc((count - 1) * fraction) of the
//   counting pixels in its (2 * radius + 1)^2 window (clipped to the region).
//   Algorithm: a 256-bin sliding histogram per row (one column leaves, one enters per pixel) and
//   a rank search that starts from the previous pixel's result with the count of values below it.
//   Cost: O(width * (2 * radius + 1)) per row plus the distance the percentile moves.
//   Threads: the rows are cut into one band per worker; all read one shared private copy and
//   each writes only the values of its own rows, never mask bytes.

#include "platform/core/String.h"
#include "platform/core/Thread.h"

#include <functional>
#include <memory>

class TQROIU;

// Row i of n bands over height rows: height * i / n, in 64 bits; bound(n) = height.
int PercentileBandBound(int height, int index, int count);

using TPercentileWorkerFactory =
    std::function<std::unique_ptr<TThread>(int firstRow, int endRow, bool reportProgress)>;

// Starts WorkerThreadCount() workers, one per band of height rows (only the first reports
// progress), and waits for all of them, pumping messages. Every worker has ended when it returns;
// false after a time-out (message shown) or when QStatus's abort flag is set.
bool RunPercentileWorkers(int height, const String& timeOutMessage,
                          const TPercentileWorkerFactory& createWorker);

// Filters row y of destination from source (same size). With markWritten every written pixel
// also gets mask byte 1. radius >= 1 and not above the region's larger side; fraction in 0 .. 1.
void FilterPercentileRow(const TQROIU& source, TQROIU& destination, int y, int radius,
                         double fraction, bool allPixels, bool markWritten);

class TQThreadTQROIUFilterPercentile : public TThread
{
    VX_CLASS(TQThreadTQROIUFilterPercentile, TThread)

public:
    // Starts at once unless createSuspended. source and destination are not owned.
    TQThreadTQROIUFilterPercentile(bool createSuspended, const TQROIU* source, TQROIU* destination,
                                   int firstRow, int endRow, int radius, double fraction,
                                   bool allPixels, bool reportProgress);
    ~TQThreadTQROIUFilterPercentile() override;

protected:
    void Execute() override;

private:
    void SyncInitProgress();
    void SyncReportProgress();

    const TQROIU* Source = nullptr;
    TQROIU* Destination = nullptr;
    int FirstRow = 0;
    int EndRow = 0;
    int Radius = 0;
    double Fraction = 0.5;
    bool AllPixels = false;
    bool ReportProgress = false;
    int CurrentRow = 0;
};
