#pragma once
// Percentile filters on worker threads: the band frame shared by the region kinds, the grey and int
// workers and their row filters (the grey one also runs on the calling thread).
//   Result: every in-scope pixel becomes the value at rank trunc((count - 1) * fraction) of the
//   counting pixels in its (2 * radius + 1)^2 window (clipped to the region).
//   Algorithm: a sliding histogram per row (one column leaves, one enters per pixel; 256 bins for
//   grey, largest - smallest + 1 for int) and a rank search that starts from the previous pixel's
//   result with the count of values below it (at a row's first pixel: from its own value).
//   Cost: O(width * (2 * radius + 1)) per row plus the distance (in bins) the percentile moves.
//   Threads: the rows are cut into one band per worker; all read one shared private copy and
//   each writes only the values of its own rows, never mask bytes.

#include "platform/core/String.h"
#include "platform/core/Thread.h"

#include <cstdint>
#include <functional>
#include <memory>

class TQROII;
class TQROIL;
class TQROIRGB;
class TQROIU;

// Normalises the arguments of a percentile filter: a negative radius is 0, one beyond the
// region's larger side that side; fraction is clamped to 0 .. 1 (NaN gives 0). False when the
// filter has nothing to do: radius 0 or no pixel in scope (mask byte 1, or any with allPixels).
bool PreparePercentile(const TQROIL& region, int& radius, double& fraction, bool allPixels);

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

// The band loop every worker kind shares: progress through the first worker only, a terminate
// and abort poll at every report step, then one row filter per row of the band.
class TQPercentileWorker : public TThread
{
    VX_CLASS(TQPercentileWorker, TThread)

protected:
    TQPercentileWorker(int firstRow, int endRow, int radius, double fraction, bool allPixels,
                       bool reportProgress);
    void Execute() final;
    virtual void FilterRow(int y) = 0;
    // Asks the thread to stop and joins it. Every worker kind calls it first in its destructor:
    // its row filter reads its own members.
    void Stop();

    int FirstRow = 0;
    int EndRow = 0;
    int Radius = 0;
    double Fraction = 0.5;
    bool AllPixels = false;
    bool ReportProgress = false;
    int CurrentRow = 0;

private:
    void SyncInitProgress();
    void SyncReportProgress();
};

class TQThreadTQROIUFilterPercentile : public TQPercentileWorker
{
    VX_CLASS(TQThreadTQROIUFilterPercentile, TQPercentileWorker)

public:
    // Starts at once unless createSuspended. source and destination are not owned.
    TQThreadTQROIUFilterPercentile(bool createSuspended, const TQROIU* source, TQROIU* destination,
                                   int firstRow, int endRow, int radius, double fraction,
                                   bool allPixels, bool reportProgress);
    ~TQThreadTQROIUFilterPercentile() override;

protected:
    void FilterRow(int y) override;

private:
    const TQROIU* Source = nullptr;
    TQROIU* Destination = nullptr;
};

// The int row filter: bins holds binCount zeroed counts for the values smallest ..
// smallest + binCount - 1, which must include every counting value; they are zero again on return.
void FilterPercentileRow(const TQROII& source, TQROII& destination, int y, int radius,
                         double fraction, bool allPixels, int smallest, uint32_t* bins,
                         int binCount);

class TQThreadTQROIIFilterPercentile : public TQPercentileWorker
{
    VX_CLASS(TQThreadTQROIIFilterPercentile, TQPercentileWorker)

public:
    // The widest value range (largest - smallest + 1) a worker holds a histogram for: 16 MiB.
    static constexpr int64_t MaxBinCount = int64_t{1} << 22;

    // Starts at once unless createSuspended. source and destination are not owned; the values of
    // source that count must lie in smallest .. largest. A range wider than MaxBinCount (or an
    // empty one) raises EInvalidOperation before anything is allocated.
    TQThreadTQROIIFilterPercentile(bool createSuspended, const TQROII* source, TQROII* destination,
                                   int smallest, int largest, int firstRow, int endRow, int radius,
                                   double fraction, bool allPixels, bool reportProgress);
    ~TQThreadTQROIIFilterPercentile() override;

protected:
    void FilterRow(int y) override;

private:
    const TQROII* Source = nullptr;
    TQROII* Destination = nullptr;
    int Smallest = 0;
    int Largest = 0;
    int BinCount = 0;
    std::unique_ptr<uint32_t[]> Histogram;
};

// The colour row filter: each channel of the colours on its own, written into the destination's
// colours (top byte cleared); grey values untouched. countOnlyOnes: only mask bytes 1 count and
// every pixel with a mask byte (or all) is written, as by the single-thread form; otherwise the
// rule of the grey row. With markWritten every written pixel also gets mask byte 1.
void FilterPercentileRow(const TQROIRGB& source, TQROIRGB& destination, int y, int radius,
                         double fraction, bool allPixels, bool countOnlyOnes, bool markWritten);

class TQThreadTQROIRGBFilterPercentile : public TQPercentileWorker
{
    VX_CLASS(TQThreadTQROIRGBFilterPercentile, TQPercentileWorker)

public:
    // Starts at once unless createSuspended. source and destination are not owned.
    TQThreadTQROIRGBFilterPercentile(bool createSuspended, const TQROIRGB* source,
                                     TQROIRGB* destination, int firstRow, int endRow, int radius,
                                     double fraction, bool allPixels, bool reportProgress);
    ~TQThreadTQROIRGBFilterPercentile() override;

protected:
    void FilterRow(int y) override;

private:
    const TQROIRGB* Source = nullptr;
    TQROIRGB* Destination = nullptr;
};
