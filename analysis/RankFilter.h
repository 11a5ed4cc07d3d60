#pragma once
// The rank (percentile) filter behind TVxImageData::PercentileFilter.
// Result: at every pixel whose mask byte is not 0, the output is the value of rank
// k = trunc(n * fraction) (k computed in single precision, counted from 0) among the n values of
// the (2r + 1) x (2r + 1) window around it, clipped to the planes, that have mask byte 1. When
// k >= n (also n = 0) the output is 255; a negative or NaN share n * fraction counts as rank 0.
// Other pixels of the target are not written.
// Algorithm: Perreault and Hebert, "Median filtering in constant time" (2007), run along the
// planes' columns, which are contiguous in memory: one 256-bin histogram per row covers the
// window's columns and moves right by one column per column filtered; the window histogram
// moves down a column by adding and removing whole row histograms. Bins are split into 16
// coarse bins of 16 fine ones, held as running totals: the coarse window totals are updated at
// every pixel, the fine totals of one coarse bin are kept and stepped down the column while the
// rank search stays in it, the others brought up to date when the search enters them (from the
// rows that changed since, or summed afresh when that is cheaper). A row histogram is moved right
// just before the window first takes it in, so every pass over a column reads its rows in order.
// The rows are taken in tiles of 512 (at least 4 r), each with its own row histograms over the
// tile and r rows above and below, so that they stay in the cache. Windows of radius 1 are
// sorted directly, 16 rows at once.
// Cost: O(1) per pixel, amortised over a column: a row histogram moved right, two 16-lane coarse
// updates, two 16-lane comparisons and two 16-lane fine steps per pixel, plus O(r) per column of
// a tile and O(height * r) per band to start; the tiles' margins add at most half the
// row-histogram updates (2 r per 4 r rows).
// Counts are 16 bits wide where a histogram cannot hold more than 65535 values, else 32 bits.
// Threads: columns are cut into bands, one thread each (the caller runs the first); each band
// keeps its own row histograms and writes only its own columns, so the result does not depend on
// the band count.

#include "imaging/QMedianCT.h"

#include <cstdint>
#include <functional>

class TBytePlane;

struct TRankFilterPlanes
{
    const TBytePlane& Values;
    const TBytePlane& Mask;
    int Width = 0;
    int Height = 0;
};

// Called on the calling thread with the work done so far, counted in column passes of a tile
// of rows out of total ((0, total) first, (total, total) last).
using TProgressEvent = std::function<void(int64_t done, int64_t total)>;

// Writes the rank filter of source into target (same size). target may be source.Values: radius 1
// then filters in place, keeping copies of a few columns only; larger radii filter a copy of the
// values. radius < 1 writes nothing. bandCount below 1 means one band.
void RankFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target,
                int bandCount, const TProgressEvent& progress = {});

// RankFilter on the kernel given (for tests and benchmarks); the kernels are those of the
// constant-time median and give the same bits. One this processor cannot run is replaced by SSE2.
void RankFilterOn(TMedianKernel kernel, const TRankFilterPlanes& source, int radius, float fraction,
                  TBytePlane& target, int bandCount, const TProgressEvent& progress = {});
