#pragma once
// Analysis steps on several threads with the results of one: picture passes cut into bands of
// columns, and per-object loops whose progress, pumping and abort stay on the calling thread in
// the order of the single-thread loop.
// Threads: the workers are TThread workers started per call and joined before it returns; the
// calling thread runs the first band itself. Work handed to a worker touches only its own band
// or its own item, so nothing is locked but the hand-over of items.
// Edges: one worker (or nothing to cut) runs everything on the calling thread, in order.

#include <cstdint>
#include <functional>

// When above 0, the number of workers the analysis steps use in place of WorkerThreadCount()
// (benchmarks and tests; the program leaves it 0).
extern int AnalysisWorkers;

// AnalysisWorkers when set, else WorkerThreadCount(); 1 while objects are registered in a
// QSession, whose registry is not locked.
int AnalysisWorkerCount();

// Bound i of count bands over items elements, rounded down to a multiple of align except the
// last (bound(count) = items).
int StepBandBound(int items, int index, int count, int align);

// Runs work(band, first, end) for bands that cut 0 .. items - 1 into at most
// AnalysisWorkerCount() parts of at least align items (one band when items < 2 * align), each
// but the last a multiple of align long; band 0 runs on the calling thread. Returns when every band
// has ended; an exception of a band is thrown again (the lowest band's). Returns the number of
// bands (0 when items < 1).
int ForEachBand(int items, int align,
                const std::function<void(int band, int first, int end)>& work);

// ForEachBand over the columns of a width x height plane, in bands of whole 64-column blocks
// and of at least ColumnBandPixels pixels, so that a small plane stays on one thread.
constexpr int64_t ColumnBandPixels = int64_t{1} << 18;
int ForEachColumnBand(int width, int height,
                      const std::function<void(int band, int first, int end)>& work);

// Runs work(i) for i = 0 .. count - 1 on AnalysisWorkerCount() workers, while the calling thread
// calls release(i) before item i is handed over, in order. The first release that returns
// false ends the loop: exactly the items released before it are worked, and all of them have
// ended when this returns false. release runs on the calling thread only (progress, pumping,
// options); work(i) touches only item i's data. A failing item stops the releases; once every
// released item has ended, the lowest failing item's exception is thrown again.
bool ForEachInOrder(int count, const std::function<bool(int)>& release,
                    const std::function<void(int)>& work);
