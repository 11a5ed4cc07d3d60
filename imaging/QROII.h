#pragma once
// TQROII, the int region: the int instance of the region template. Value arithmetic wraps at
// 32 bits (done in uint32_t); doubles stored as values are truncated toward zero. Drawing goes
// through a min-max scaled grey region.
//   QROII.cpp          construction, conversion to grey, drawing, text export, component split,
//                      stretch, kernel-set filter
//   QROII_Filters.cpp  gradient, mean filter, percentile filters, background subtraction, local
//                      threshold, copy-then-operate functions, fitted square

#include "imaging/QROITemplate.h"
#include "imaging/QROIU.h"

class TQFilterSet;

class TQROII : public TQROITemplate<int>
{
    VX_CLASS(TQROII, TQROITemplate<int>)

public:
    using TIntRegion = TQROITemplate<int>;

    // ---- construction (new value matrices are zeroed) ----
    TQROII() = default;
    TQROII(int width, int height, TBulkFill fill = TBulkFill::Zeroed)
        : TIntRegion(width, height, fill)
    {
    }
    explicit TQROII(const TQROII* source) : TIntRegion(source) {}
    // Any region: geometry, origin and mask, values truncated toward zero from a region with
    // scalar values (grey, double, ...), zero otherwise.
    explicit TQROII(const TQROIL* source)
    {
        TQROIL::Assign(source, false);
        CopyValuesFrom(source, 0, 0);
    }
    explicit TQROII(TRect& rect) : TIntRegion(rect) {}
    TQROII(const TQROIL* source, int x, int y, int width, int height)
        : TIntRegion(source, x, y, width, height)
    {
    }
    TQROII(const TQROIL* source, TRect& rect) : TIntRegion(source, rect) {}

    // Through ToTQROIU(0, 0), drawn at scale 1.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    TQROIL* CreateNew(int width, int height) override;
    // "i\tj\tl\tg" then one line per pixel (x, y, mask byte, value), rows outer.
    void SaveToFile(const String& fileName) override;

    // A new grey region of this size and origin. Mask pixels map trunc((v - lo) * 255 / (hi - lo))
    // with v clamped into lo .. hi; hi <= lo takes the range of the mask values (hi one higher
    // when they are all equal), which maps them exactly onto 0 .. 255. Pixels outside the mask
    // keep their mask byte and get the low byte of the unclamped level. The caller owns it.
    TQROIU* ToTQROIU(int lo, int hi) const;

    // ---- the int region's own operations ----
    // One new region per component in label order, mask 1 on the component, all box values
    // copied. The caller owns the list.
    virtual TQListTemplate<TQROII>* SplitComponents(int connectivity);
    // Maps the mask values linearly onto lo .. hi (truncated); false, nothing changed, when
    // hi <= lo or the mask does not hold two distinct values.
    virtual bool Stretch(int lo, int hi);

    // The larger wrapped absolute central difference in x and y, read from a copy; a considered
    // pixel with neither difference loses its mask byte (the mask is only ever cleared). Always
    // true.
    virtual bool Gradient(bool allPixels);
    // Separable box mean of side 2 * radius + 1 over the counting pixels (64-bit sums), written
    // as trunc(mean + 0.5); false for a radius below 1 (nothing changed) and after an abort of
    // the row pass (the column pass still runs). True at once when no pixel is selected.
    virtual bool FilterMean(int radius, bool allPixels);
    // Each selected pixel (mask byte 1, or all) becomes the value at rank
    // trunc((count - 1) * fraction) of the counting pixels (mask byte not 0, or all) in its
    // window of side 2 * radius + 1, on WorkerThreadCount() threads with a histogram over the
    // region's value range; mask bytes are unchanged. A negative radius counts as 0 and a region
    // without a selected pixel is left alone (true); fraction is clamped to 0 .. 1. A range wider
    // than TQThreadTQROIIFilterPercentile::MaxBinCount raises EInvalidOperation, nothing
    // changed. False after a time-out or an abort (rows not reached keep their values).
    virtual bool FilterPercentile(int radius, double fraction, bool allPixels);
    virtual bool FilterMedian(int radius, bool allPixels);
    virtual bool FilterMinimum(int radius, bool allPixels);
    virtual bool FilterMaximum(int radius, bool allPixels);
    // This region minus its median-filtered copy (wrapping; without allPixels pixels outside
    // either mask leave the mask); with addMean the copy's mean over its counting pixels is
    // added back to the mask pixels, truncated. False when the median filter was stopped.
    virtual bool SubtractBackground(int radius, bool addMean, bool allPixels);

    // Every mask pixel becomes the response of largest magnitude of the set's kernels applied as
    // correlations to a copy of the values (cells off the region and zero weights skipped);
    // a strictly larger magnitude wins, so the first kernel wins ties and all-zero responses
    // leave 0. With absolute the magnitude is stored. ids, when given (at least this size), gets
    // its mask cleared and then, at each pixel with a winner, mask 1 and the kernel's serial.
    void FilterKernelSet(const TQFilterSet* set, bool absolute, TQROII* ids);

    // ---- local threshold (QROII_Filters.cpp) ----
    // *out = a copy whose mask holds the strong edges (gradient stretched to 0 .. 255 and
    // smoothed, kept above trunc(factor * its gradient-weighted mean)), then smoothed by two mean
    // filters: all pixels, then the edge pixels only. The caller owns *out. Always true.
    bool LocalThresholdSurface(TQROII** out, double factor, int radius);
    // Keeps a mask pixel where the surface has an edge and the value lies above (below with
    // invert) the surface value times scale (truncated); values are unchanged.
    void ApplyLocalThreshold(double scale, double factor, int radius, bool invert);

    // ---- copy-then-operate: *dest becomes a copy of this region, then the operation runs ----
    bool FilterMeanTo(TQROII** dest, int radius, bool allPixels);
    bool FillValueTo(TQROII** dest, int value, bool allPixels);
    bool PasteTo(TQROII** dest, bool allPixels);
    bool SubtractROITo(TQROII** dest, const TIntRegion* other, bool allPixels);
    bool AddROITo(TQROII** dest, const TIntRegion* other, bool allPixels);
    bool MultiplyROITo(TQROII** dest, const TIntRegion* other, bool allPixels);
};

// trunc(T / S), T the values weighted by the larger wrapped absolute central difference and S
// the weight sum, over interior pixels (all of them with a full mask, else those whose own and
// four neighbours' bytes are 1); false, result 0, when S does not exceed 1.
bool MeanGradient(const TQROII* region, int& result);

// An n x n region filled with value and a full mask, with source pasted at its origin (scaled
// down bilinearly to fit when its larger side exceeds n; its mask pixels only). The caller owns
// it.
TQROII* CreateFitted(const TQROII* source, int n, int value);
