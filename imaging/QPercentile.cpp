// The percentile band frame, the row filters and the workers (contract in QPercentile.h).

#include "imaging/QPercentile.h"

#include "imaging/QROII.h"
#include "imaging/QROIRGB.h"
#include "imaging/QROIU.h"
#include "imaging/QStatus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The value at 0-based rank t, searched from the previous result r with k = values below r.
int RankSearch(const uint32_t* bins, int lastBin, uint32_t t, int r, uint32_t& below)
{
    uint32_t k = below; // a local: bins cannot alias it
    // Invariant: k is the number of counted values in bins below r. Moving up passes a bin while
    // all its values rank at or below t. For the values 3, 3, 5 with t = 2, starting at r = 3 and
    // k = 0: bin 3 makes k 2, the empty bin 4 is passed, and bin 5 stops the search since 2 + 1 >
    // 2.
    if (k <= t)
        while (k + bins[r] <= t && r < lastBin)
        {
            k += bins[r];
            ++r;
        }
    else
        do
        {
            // k > t means that some value lies below r, so r is at least 1 and the first step down
            // stays inside the array. With the same values, t = 0, r = 5 and k = 2, it steps to 4
            // and then to 3, where k is 0.
            --r;
            k -= bins[r];
        } while (k > t && r > 0);
    below = k;
    return r;
}

int ReportStep()
{
    // At least 1, because Execute takes the row number modulo this step.
    return std::max(1, static_cast<int>(QStatus->ReportStep));
}

// Filters row y of a plane (mask and values of width x height) for any value type. bins holds
// binCount zeroed counts and is zero again on return; binOf maps a counting value to its bin;
// write(x, r) stores the result bin r of pixel x. counts(m) and inScope(m) decide by mask byte.
template <class V, class Counts, class InScope, class BinOf, class Write>
void PercentileRow(const uint8_t* const* sourceMask, const V* const* sourceValues, int width,
                   int height, int y, int radius, double fraction, Counts counts, InScope inScope,
                   uint32_t* bins, int binCount, BinOf binOf, Write write)
{
    // The window's row range depends only on y, so it is clipped once for the whole row.
    const int ylo = std::max(y - radius, 0);
    const int yhi = std::min(y + radius, height - 1);
    uint32_t count = 0;
    uint32_t below = 0;
    int r = 0;
    // delta is +1 or -1, applied in wrapping unsigned arithmetic. The counts are kept in locals:
    // bins might alias them otherwise, which costs a memory round trip per pixel.
    auto moveColumn = [&](int x, uint32_t delta)
    {
        // Adds or removes one column of the window. It has to find the same mask and values on
        // leaving as on entering, or the counts would no longer return to zero.
        const uint8_t* mask = sourceMask[x];
        const V* values = sourceValues[x];
        uint32_t* const histogram = bins;
        const int first = ylo;
        const int last = yhi;
        const int current = r;
        uint32_t moved = 0;
        uint32_t movedBelow = 0;
        for (int yy = first; yy <= last; ++yy)
            if (counts(mask[yy]))
            {
                const int bin = binOf(values[yy]);
                // A delta of ~0u is 2^32 - 1, so adding it subtracts 1 modulo 2^32.
                histogram[bin] += delta;
                ++moved;
                // Keeps below in step with the current r, which RankSearch relies on when it
                // starts.
                movedBelow += bin < current ? 1u : 0u;
            }
        // The same wrap works for several at once: a count of 10 with 3 moved out becomes 7.
        count += moved * delta;
        below += movedBelow * delta;
    };
    bool built = false;
    for (int x = 0; x < width; ++x)
    {
        const bool selected = inScope(sourceMask[x][y]);
        if (!built)
        {
            // Pixels ahead of the first selected one cost nothing, as no histogram exists yet.
            if (!selected)
                continue;
            built = true;
            // The pixel's own value is a start near the result, so the search stays short.
            r = binOf(sourceValues[x][y]);
            // r is set before the columns go in because moveColumn counts below relative to it.
            for (int wx = std::max(x - radius, 0); wx <= std::min(x + radius, width - 1); ++wx)
                moveColumn(wx, 1u);
        }
        else
        {
            // At x = 5 with radius 2, column 2 leaves and column 7 enters, giving 3 .. 7. This
            // also runs for unselected pixels; skipping them would leave old columns in the
            // histogram.
            if (x - radius - 1 >= 0)
                moveColumn(x - radius - 1, ~0u);
            if (x + radius < width)
                moveColumn(x + radius, 1u);
        }
        // With no counting pixel in the window the destination keeps its value, and count - 1
        // below cannot wrap.
        if (!selected || count == 0)
            continue;
        // Truncation takes the lower middle of an even count: 4 values at 0.5 give rank 1, and 9
        // give rank 4. A fraction of 1 gives count - 1, the largest value, so t stays below count.
        const auto t = static_cast<uint32_t>(static_cast<double>(count - 1) * fraction);
        r = RankSearch(bins, binCount - 1, t, r, below);
        write(x, r);
    }
    if (!built)
        return;
    // Whichever is cheaper: clearing every bin or taking the last window's columns out again.
    const int64_t windowPixels = static_cast<int64_t>(2 * radius + 1) * (yhi - ylo + 1);
    // With 256 bins, radius 2 away from the edges has 25 window pixels, so columns are taken out;
    // radius 8 has 289, so the bins are filled. The columns left after the last pixel are those
    // from width - 1 - radius on.
    if (binCount <= windowPixels)
        std::fill(bins, bins + binCount, 0u);
    else
        for (int wx = std::max(width - 1 - radius, 0); wx < width; ++wx)
            moveColumn(wx, ~0u);
}

// The grey and int rows: counting pixels have mask byte not 0 (or all), written ones mask byte 1
// (or all).
template <class T, class BinOf, class ValueOf>
void ScalarPercentileRow(const TQROITemplate<T>& source, TQROITemplate<T>& destination, int y,
                         int radius, double fraction, bool allPixels, bool markWritten,
                         uint32_t* bins, int binCount, BinOf binOf, ValueOf valueOf)
{
    PercentileRow(
        source.Mask, source.Values, source.Width, source.Height, y, radius, fraction,
        [allPixels](uint8_t m) { return allPixels || m != 0; },
        [allPixels](uint8_t m) { return allPixels || m == 1; }, bins, binCount, binOf,
        [&](int x, int r)
        {
            // Source and destination must be separate regions: later windows still read this pixel
            // from the source.
            destination.Values[x][y] = valueOf(r);
            if (markWritten)
                destination.Mask[x][y] = 1;
        });
}
} // namespace

bool PreparePercentile(const TQROIL& region, int& radius, double& fraction, bool allPixels)
{
    // A radius beyond the larger side gives the same windows and keeps x + radius from overflowing.
    radius = std::clamp(radius, 0, std::max(region.Width, region.Height));
    // NaN is tested first because clamp's comparisons are false for it and would let it through to
    // the rank conversion.
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // With radius 0 each window is the pixel itself, so filtering would change nothing.
    if (radius == 0 || region.Width < 1 || region.Height < 1)
        return false;
    if (allPixels)
        return true;
    // Other nonzero mask bytes count in windows but are not written, so they alone give no work.
    for (int x = 0; x < region.Width; ++x)
        if (std::find(region.Mask[x], region.Mask[x] + region.Height, 1) !=
            region.Mask[x] + region.Height)
            return true;
    return false;
}

int PercentileBandBound(int height, int index, int count)
{
    if (count <= 0 || index >= count)
        return height;
    // Height 10 in 4 bands gives the bounds 0, 2, 5, 7, 10. One band's end is the next one's
    // start, so no row is missed or done twice; with more bands than rows some are empty.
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
    // Workers leave their loop quietly on an abort, so a wait that ended in time can still mean
    // unfinished rows.
    return inTime && !QStatus->Abort;
}

void FilterPercentileRow(const TQROIU& source, TQROIU& destination, int y, int radius,
                         double fraction, bool allPixels, bool markWritten)
{
    // A local array gives each call, and so each thread, its own zeroed counts.
    std::array<uint32_t, 256> bins{};
    ScalarPercentileRow(
        source, destination, y, radius, fraction, allPixels, markWritten, bins.data(), 256,
        [](unsigned char v) { return static_cast<int>(v); },
        [](int r) { return static_cast<unsigned char>(r); });
}

void FilterPercentileRow(const TQROII& source, TQROII& destination, int y, int radius,
                         double fraction, bool allPixels, int smallest, uint32_t* bins,
                         int binCount)
{
    // Unsigned wrapping handles a negative smallest: with -5, value 3 goes to bin 8 and bin 8
    // comes back as 3.
    const auto base = static_cast<uint32_t>(smallest);
    ScalarPercentileRow(
        source, destination, y, radius, fraction, allPixels, false, bins, binCount,
        [base](int v) { return static_cast<int>(static_cast<uint32_t>(v) - base); },
        [base](int r) { return static_cast<int>(base + static_cast<uint32_t>(r)); });
}

void FilterPercentileRow(const TQROIRGB& source, TQROIRGB& destination, int y, int radius,
                         double fraction, bool allPixels, bool countOnlyOnes, bool markWritten)
{
    // One histogram serves all three channels, since PercentileRow leaves it zeroed.
    std::array<uint32_t, 256> bins{};
    // countOnlyOnes takes precedence over allPixels here, so a written pixel need not count
    // itself; its value then serves only as a starting bin.
    auto counts = [=](uint8_t m) { return countOnlyOnes ? m == 1 : allPixels || m != 0; };
    // The single-thread form takes every pixel with a mask byte; the workers mask bytes 1.
    auto inScope = [=](uint8_t m) { return allPixels || (countOnlyOnes ? m != 0 : m == 1); };
    for (const int shift : {16, 8, 0})
    {
        const uint32_t keep = 0xFFFFFFu & ~(255u << shift);
        PercentileRow(
            source.Mask, source.Colours, source.Width, source.Height, y, radius, fraction, counts,
            inScope, bins.data(), 256,
            [shift](uint32_t c) { return static_cast<int>((c >> shift) & 255u); },
            [&](int x, int r)
            {
                uint32_t& c = destination.Colours[x][y];
                // For shift 8, keep is 0xFF00FF: colour 0x123456 with result 0x9A becomes
                // 0x129A56.
                c = (c & keep) | (static_cast<uint32_t>(r) << shift);
                if (markWritten)
                    destination.Mask[x][y] = 1;
            });
    }
}

TQPercentileWorker::TQPercentileWorker(int firstRow, int endRow, int radius, double fraction,
                                       bool allPixels, bool reportProgress)
    : FirstRow(firstRow), EndRow(endRow), Radius(radius), Fraction(fraction), AllPixels(allPixels),
      ReportProgress(reportProgress)
{
}

void TQPercentileWorker::Stop()
{
    // Execute checks the flag before each row, so the wait lasts at most about one row's
    // filtering.
    Terminate();
    WaitFor();
}

void TQPercentileWorker::Execute()
{
    // An empty band, as when there are more workers than rows, ends before it touches the progress
    // display.
    if (FirstRow == EndRow || Radius == 0)
        return;
    if (ReportProgress)
        Synchronize([this] { SyncInitProgress(); });
    const int step = ReportStep();
    for (int y = FirstRow; y < EndRow; ++y)
    {
        if (Terminated())
            return;
        // y is the region's row, not the band's: with step 10, a band of rows 25 .. 49 reports at
        // 30 and 40. Every worker polls Abort here, not only the reporting one.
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
        FilterRow(y);
    }
}

void TQPercentileWorker::SyncInitProgress()
{
    // The span is this worker's own band, and the rows reported later lie inside it.
    QStatus->InitProgress(0, FirstRow, EndRow, FirstRow);
}

void TQPercentileWorker::SyncReportProgress()
{
    QStatus->ReportProgress(0, CurrentRow);
}

TQThreadTQROIUFilterPercentile::TQThreadTQROIUFilterPercentile(
    bool createSuspended, const TQROIU* source, TQROIU* destination, int firstRow, int endRow,
    int radius, double fraction, bool allPixels, bool reportProgress)
    : TQPercentileWorker(firstRow, endRow, radius, fraction, allPixels, reportProgress),
      Source(source), Destination(destination)
{
    // Started from the most derived constructor's body, when the members are set and Execute's
    // virtual call reaches this class's FilterRow.
    if (!createSuspended)
        Start();
}

TQThreadTQROIUFilterPercentile::~TQThreadTQROIUFilterPercentile()
{
    // After this body ends FilterRow is pure virtual again, so the thread must be joined here and
    // not in the base.
    Stop();
}

void TQThreadTQROIUFilterPercentile::FilterRow(int y)
{
    FilterPercentileRow(*Source, *Destination, y, Radius, Fraction, AllPixels, false);
}

TQThreadTQROIRGBFilterPercentile::TQThreadTQROIRGBFilterPercentile(
    bool createSuspended, const TQROIRGB* source, TQROIRGB* destination, int firstRow, int endRow,
    int radius, double fraction, bool allPixels, bool reportProgress)
    : TQPercentileWorker(firstRow, endRow, radius, fraction, allPixels, reportProgress),
      Source(source), Destination(destination)
{
    if (!createSuspended)
        Start();
}

TQThreadTQROIRGBFilterPercentile::~TQThreadTQROIRGBFilterPercentile()
{
    Stop();
}

void TQThreadTQROIRGBFilterPercentile::FilterRow(int y)
{
    // The first false applies the grey row's mask rule, the second leaves mask bytes unwritten.
    FilterPercentileRow(*Source, *Destination, y, Radius, Fraction, AllPixels, false, false);
}

namespace
{
int CheckedBinCount(int smallest, int largest)
{
    // In 64 bits because the full int range has 2^32 values. 0 .. 255 gives 256; a largest just
    // under smallest gives 0 and is refused.
    const int64_t bins = static_cast<int64_t>(largest) - smallest + 1;
    if (bins < 1 || bins > TQThreadTQROIIFilterPercentile::MaxBinCount)
        throw EInvalidOperation(L"FilterPercentile TQROII: the value range " +
                                std::to_wstring(smallest) + L" .. " + std::to_wstring(largest) +
                                L" needs more histogram bins than " +
                                std::to_wstring(TQThreadTQROIIFilterPercentile::MaxBinCount));
    return static_cast<int>(bins);
}
} // namespace

TQThreadTQROIIFilterPercentile::TQThreadTQROIIFilterPercentile(
    bool createSuspended, const TQROII* source, TQROII* destination, int smallest, int largest,
    int firstRow, int endRow, int radius, double fraction, bool allPixels, bool reportProgress)
    : TQPercentileWorker(firstRow, endRow, radius, fraction, allPixels, reportProgress),
      Source(source), Destination(destination), Smallest(smallest), Largest(largest),
      BinCount(CheckedBinCount(smallest, largest)),
      Histogram(std::make_unique<uint32_t[]>(static_cast<size_t>(BinCount)))
{
    // BinCount is declared before Histogram, so the range check runs before the allocation, which
    // make_unique zeroes.
    if (!createSuspended)
        Start();
}

TQThreadTQROIIFilterPercentile::~TQThreadTQROIIFilterPercentile()
{
    // Joins before Histogram is freed, as the thread may still be counting in it.
    Stop();
}

void TQThreadTQROIIFilterPercentile::FilterRow(int y)
{
    // The worker's histogram is reused from row to row without clearing, relying on the row filter
    // to hand it back zeroed.
    FilterPercentileRow(*Source, *Destination, y, Radius, Fraction, AllPixels, Smallest,
                        Histogram.get(), BinCount);
}
