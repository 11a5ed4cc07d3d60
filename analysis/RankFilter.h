#pragma once
// The rank (percentile) filter behind TVxImageData::PercentileFilter.
// Result: at every pixel whose mask byte is not 0, the output is the value of rank
// k = trunc(n * fraction) (k computed in single precision, counted from 0) among the n values of
// the (2r + 1) x (2r + 1) window around it, clipped to the planes, that have mask byte 1. When
// k >= n (also n = 0) the output is 255; a negative or NaN share n * fraction counts as rank 0.
// Other pixels of the target are not written.
// Algorithm: Perreault and Hebert, "Median filtering in constant time" (2007): one 256-bin
// histogram per column covering the window's rows slides down by one pixel per row; the window
// histogram slides right by adding and removing whole column histograms. Bins are split into 16
// coarse bins of 16 fine ones: the coarse window histogram is updated at every pixel, a fine
// segment only when the rank search enters it (from the columns that changed since its last
// update, or rebuilt when that is cheaper).
// Cost: O(1) per pixel, amortised over a row: two 16-bin coarse updates and two 16-bin rank
// scans per pixel, and at most 32 fine-segment updates per pixel (a segment catches up at most
// two columns per column it is behind), plus O(r) per row and O(width * r) per band to start.
// Threads: rows are cut into bands, one thread each (the caller runs the first); each band keeps
// its own column histograms and writes only its own rows, so the result does not depend on the
// band count.

#include <functional>

class TBytePlane;

struct TRankFilterPlanes
{
    const TBytePlane& Values;
    const TBytePlane& Mask;
    int Width = 0;
    int Height = 0;
};

// Called on the calling thread with the number of rows finished so far (0 first, Height last).
using TRowsDoneEvent = std::function<void(int rowsDone)>;

// Writes the rank filter of source into target (same size, a different plane than
// source.Values). radius < 1 writes nothing. bandCount below 1 means one band.
void RankFilter(const TRankFilterPlanes& source, int radius, float fraction, TBytePlane& target,
                int bandCount, const TRowsDoneEvent& rowsDone = {});
