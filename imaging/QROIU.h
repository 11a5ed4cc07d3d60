#pragma once
// TQROIU, the grey region: the byte instance of the region template plus a 256-entry lookup
// table. Its own arithmetic saturates to 0 .. 255 (the template's byte arithmetic wraps).
// Calls between its operations go through the virtual slots, so derived regions are reached.
//   QROIU.cpp          construction, drawing, text export, saturating arithmetic
//   QROIU_Filters.cpp  gradient, mean filter, stretch, lookup tables, histograms, percentiles
//   QROIU_Percentile.cpp  percentile filters (worker threads), median, background subtraction

#include "imaging/QROITemplate.h"

#include <array>
#include <cstdint>

class TQHaarFeature;
class TQHaarFeatureList;
class TQListROIU;
class TQROID;
class TQROII;

class TQROIU : public TQROITemplate<unsigned char>
{
    VX_CLASS(TQROIU, TQROITemplate<unsigned char>)

public:
    using TByteRegion = TQROITemplate<unsigned char>;

    // ---- construction (the lookup table starts at zero and is never copied) ----
    TQROIU() = default;
    TQROIU(int width, int height) : TByteRegion(width, height) {}
    explicit TQROIU(const TQROIU* source) : TByteRegion(source) {}
    explicit TQROIU(TRect& rect) : TByteRegion(rect) {}
    TQROIU(const TQROIL* source, int x, int y, int width, int height)
        : TByteRegion(source, x, y, width, height)
    {
    }
    TQROIU(const TQROIL* source, TRect& rect) : TByteRegion(source, rect) {}

    // Grey pixels of the mask bytes equal to 1, as 32-bit pixels, clipped to the bitmap.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    TQROIL* CreateNew(int width, int height) override;
    // "i\tj\tl\tg" then one line per pixel, rows outer.
    void SaveToFile(const String& fileName) override;

    // ---- saturating arithmetic (QROIU.cpp) ----
    bool Negate(bool allPixels) override;
    // (a - b) / 2 + 128.
    bool SubtractROI(const TByteRegion* other, bool allPixels) override;
    // Both regions stretched to 0 .. 127 first (the other through a copy), then summed.
    bool AddROI(const TByteRegion* other, bool allPixels) override;
    bool AddConst(double c, bool allPixels) override;
    bool SubtractConst(double c, bool allPixels) override;
    // The product rescaled from [min a * min b, max a * max b] to 0 .. 255; false, nothing
    // changed, when that range is empty or a region has no selected pixel.
    bool MultiplyROI(const TByteRegion* other, bool allPixels) override;
    bool MultiplyConst(double c, bool allPixels) override;
    // clamp(a + offset - b, 0, 255).
    virtual bool SubtractROIWithOffset(const TByteRegion* other, int offset, bool allPixels);
    // trunc(value * c) rescaled from [trunc(c * min), trunc(c * max)] to 0 .. 255; false for
    // an empty range.
    virtual bool MultiplyConstNormalized(double c, bool allPixels);

    // ---- filters (QROIU_Filters.cpp) ----
    // The larger central difference in x and y, read from a copy; a pixel with neither
    // difference loses its mask byte.
    virtual bool Gradient(bool allPixels);
    // Separable box mean of side 2 * radius + 1 over the counting pixels; false for a radius
    // below 1 (nothing changed) and after an abort of the row pass.
    virtual bool FilterMean(int radius, bool allPixels);
    // Maps the mask values linearly onto lo .. hi; false when hi <= lo or the mask holds fewer
    // than two distinct values.
    virtual bool Stretch(uint8_t lo, uint8_t hi);
    // Every pixel of the rectangle through the lookup table; the mask is ignored.
    virtual void ApplyLUT();
    // Stretch to 0 .. 255, then the cumulative histogram as the lookup table, applied to all.
    virtual void EqualizeHistogram(bool allPixels);

    // ---- lookup tables, histograms and percentiles (QROIU_Filters.cpp) ----
    void SetLUTBrightness(int offset);
    void SetLUTContrast(double factor);
    // Only for gamma > 0.
    void SetLUTGamma(double gamma);
    void ResetLUT();
    void AdjustBrightness(int offset);
    void AdjustContrast(double factor);
    void AdjustGamma(double gamma);
    // A new array of 256 counts of the selected pixels; the caller frees it with delete[].
    uint32_t* Histogram(bool allPixels) const;
    static uint32_t HistogramSum(const uint32_t* counts);
    // The selected value at rank trunc(fraction * (N - 1)) in ascending order; fraction is
    // clamped to 0 .. 1; 0 when no pixel is selected.
    uint8_t Percentile(double fraction, bool allPixels) const;
    uint8_t Median(bool allPixels) const;

    // ---- local threshold (QROIU_Filters.cpp) ----
    // *out = a copy whose mask holds the strong edges (gradient above factor times the
    // gradient-weighted mean), then smoothed by two mean filters. The caller owns *out.
    bool LocalThresholdSurface(TQROIU** out, double factor, int radius);
    // Keeps a mask pixel where the surface has an edge and the value lies above (below with
    // invert) the scaled surface value.
    void ApplyLocalThreshold(double scale, double factor, int radius, bool invert);

    // ---- percentile filters (QROIU_Percentile.cpp) ----
    // Each selected pixel (mask byte 1, or all) becomes the value at rank
    // trunc((count - 1) * fraction) of the counting pixels (mask byte not 0, or all) in its
    // window of side 2 * radius + 1, on WorkerThreadCount() threads; mask bytes are unchanged.
    // A negative radius counts as 0 (nothing changed); fraction is clamped to 0 .. 1. False after
    // a time-out or an abort (rows not reached keep their values).
    virtual bool FilterPercentile(int radius, double fraction, bool allPixels);
    // The same on the calling thread; every written pixel also gets mask byte 1.
    virtual bool FilterPercentileSingleThread(int radius, double fraction, bool allPixels);
    virtual bool FilterMedian(int radius, bool allPixels);
    virtual bool FilterMinimum(int radius, bool allPixels);
    virtual bool FilterMaximum(int radius, bool allPixels);
    // This region minus its median-filtered copy plus 128 (or plus the copy's mean with addMean),
    // clamped to 0 .. 255.
    virtual bool SubtractBackground(int radius, bool addMean, bool allPixels);
    bool FilterMedianTo(TQROIU** dest, int radius, bool allPixels);
    // Square-window median of side 2 * radius + 1 over the whole rectangle (mask ignored, edges
    // replicated) by MedianFilterConstantTime; the mask is unchanged.
    virtual void FilterMedianConstantTime(int radius);

    // ---- components (QROIU_Components.cpp) ----
    // One new region per component (made by CreateNew), mask 1 on the component, every box
    // value copied. The caller owns the list.
    virtual TQListROIU* SplitComponents(int connectivity);
    // A new base region of this size whose mask is the 8-connected set of pixels with values
    // within tolerance of the value at (x, y) that holds (x, y); empty for a point outside.
    virtual TQROIL* SelectRegionAtPoint(int tolerance, int x, int y);

    // ---- edges by the ISEF detector (QISEF.cpp) ----
    // Mode 0: high threshold from the gradient histogram (threshold = share of pixels above
    // it), 1: threshold times the mean gradient; -1 takes 0.05, respectively 1.0. The edge
    // pixels as a new base region; the caller owns it.
    TQROIL* DetectEdgesISEF(int mode, double b, double threshold, int window, int thinningStep,
                            bool hysteresis) const;
    // The band-limited Laplacian and the zero-crossing gradient, as new regions with a full mask.
    TQROIU* SmoothISEF(double b) const;
    TQROIU* EdgeStrengthISEF(double b) const;

    // ---- copy-then-operate: *dest becomes a copy of this region, then the operation runs ----
    bool FilterMeanTo(TQROIU** dest, int radius, bool allPixels);
    bool FillValueTo(TQROIU** dest, uint8_t value, bool allPixels);
    bool PasteTo(TQROIU** dest, bool allPixels);
    bool SubtractROITo(TQROIU** dest, const TByteRegion* other, bool allPixels);
    bool AddROITo(TQROIU** dest, const TByteRegion* other, bool allPixels);
    bool MultiplyROITo(TQROIU** dest, const TByteRegion* other, bool allPixels);

    // ---- integral images, rectangle sums, Haar features (QROIU_Integral.cpp) ----
    // Summed-area tables of the grey values over the whole rectangle (the mask plays no part):
    // new regions of this size at (0, 0) with a full mask, owned by the caller. The int tables
    // hold unsigned 32-bit sums that wrap; the double tables are exact.
    TQROII* IntegralImage() const;
    TQROII* IntegralImageSquared() const;
    // The 45-degree table T(x, y) = v(x, y) + v(x - 1, y) + T(x - 1, y - 1) + T(x - 1, y + 1)
    // - T(x - 2, y), terms off the region 0.
    TQROII* IntegralImageTilted() const;
    TQROID* IntegralImageD() const;
    TQROID* IntegralImageSquaredD() const;
    // The sum of the table's pixels left .. right - 1 by top .. bottom - 1 (or x .. x + w - 1 by
    // y .. y + h - 1) in four reads. A rectangle that is inverted or reaches outside the table
    // gives false and sum 0; an empty one gives 0.
    static bool RectSum(const TQROII* table, const TRect& rect, double& sum);
    static bool RectSum(const TQROII* table, int x, int y, int w, int h, double& sum);
    static bool RectSum(const TQROID* table, const TRect& rect, double& sum);
    static bool RectSum(const TQROID* table, int x, int y, int w, int h, double& sum);
    // One new int region per feature, in list order, holding the feature's response at every
    // anchor position where it fits (mask 1 there, 0 and value 0 elsewhere; a feature without
    // rectangles fits nowhere). Tables not given are made here and freed. Null after a message
    // when the list fails its check. The caller owns the list.
    TQListTemplate<TQROII>* EvaluateHaarFeatures(TQHaarFeatureList* features, const TQROII* ii,
                                                 const TQROII* ii45) const;
    TQROII* EvaluateHaarFeature(TQHaarFeature* feature, const TQROII* ii, const TQROII* ii45) const;

    std::array<uint8_t, 256> LUT{};
};

// The mean grey value weighted by the larger central difference over interior pixels (all of
// them with a full mask, else those whose four neighbours and own byte are 1); false, result 0,
// when the gradient sum does not exceed 1.
bool MeanGradient(const TQROIU* region, uint8_t& result);

// Clears every set mask byte of selection but those of the 8-connected component holding (x, y)
// (all when that pixel is not set).
void KeepComponentAt(TQROIL& selection, int x, int y);

// An n x n region filled with fill and a full mask, with source pasted at its origin (scaled
// down to fit when its larger side exceeds n). The caller owns it.
TQROIU* CreateFitted(const TQROIU* source, int n, uint8_t fill);
