#pragma once
// TQROID, the double region: the double instance of the region template. Values are stored as
// computed, never truncated. Drawing goes through a min-max scaled grey region.
//   QROID.cpp  construction, conversion to grey, drawing, text export, filters, local threshold,
//              component split, copy-then-operate functions, fitted square

#include "imaging/QROITemplate.h"
#include "imaging/QROIU.h"

class TQROID : public TQROITemplate<double>
{
    VX_CLASS(TQROID, TQROITemplate<double>)

public:
    using TDoubleRegion = TQROITemplate<double>;

    // ---- construction (new value matrices are zeroed) ----
    TQROID() = default;
    TQROID(int width, int height, TBulkFill fill = TBulkFill::Zeroed)
        : TDoubleRegion(width, height, fill)
    {
    }
    explicit TQROID(const TQROID* source) : TDoubleRegion(source) {}
    // Any region: geometry, origin and mask, values exactly as doubles from a region with scalar
    // values (grey, int, ...), zero otherwise.
    explicit TQROID(const TQROIL* source)
    {
        TQROIL::Assign(source, false);
        CopyValuesFrom(source, 0, 0);
    }
    explicit TQROID(TRect& rect) : TDoubleRegion(rect) {}
    TQROID(const TQROIL* source, int x, int y, int width, int height)
        : TDoubleRegion(source, x, y, width, height)
    {
    }
    TQROID(const TQROIL* source, TRect& rect) : TDoubleRegion(source, rect) {}

    // Through ToTQROIU(0, 0), drawn at scale 1.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    TQROIL* CreateNew(int width, int height) override;
    // "i\tj\tl\tg" then one line per pixel, rows outer; the value as a float with six decimals.
    void SaveToFile(const String& fileName) override;

    // ---- the double region's own operations ----
    // One new region per component in label order, mask 1 on the component, all box values
    // copied. The caller owns the list.
    virtual TQListTemplate<TQROID>* SplitComponents(int connectivity);
    // The larger absolute central difference in x and y, read from a copy; a considered pixel
    // with neither difference loses its mask byte. Always true.
    virtual bool Gradient(bool allPixels);
    // Separable box mean of side 2 * radius + 1 over the counting pixels; false for a radius
    // below 1 (nothing changed) and after an abort of the row pass (the column pass still runs).
    virtual bool FilterMean(int radius, bool allPixels);
    // Maps the mask values linearly onto lo .. hi; false when lo >= hi or the mask does not span
    // a range.
    virtual bool Stretch(double lo, double hi);

    // A new grey region of this size and origin: mask pixels become
    // trunc((clamp(v, lo, hi) - lo) * 255 / (hi - lo)) with mask 1, the others stay 0. lo == hi
    // takes the range of the mask values (widened a little when it is empty). The caller owns it.
    TQROIU* ToTQROIU(double lo, double hi) const;
    // Converted with the given range and drawn into the display's picture.
    void DrawScaled(bool fill, double lo, double hi);

    // ---- local threshold ----
    // *out = a copy whose mask holds the strong edges (gradient above factor times the
    // gradient-weighted mean), then smoothed by two mean filters. The caller owns *out.
    bool LocalThresholdSurface(TQROID** out, double factor, int radius);
    // Keeps a mask pixel where the surface has an edge and the value lies above (below with
    // invert) the scaled surface value.
    void ApplyLocalThreshold(double scale, double factor, int radius, bool invert);

    // ---- copy-then-operate: *dest becomes a copy of this region, then the operation runs ----
    bool FilterMeanTo(TQROID** dest, int radius, bool allPixels);
    bool FillValueTo(TQROID** dest, double value, bool allPixels);
    bool PasteTo(TQROID** dest, bool allPixels);
    bool SubtractROITo(TQROID** dest, const TDoubleRegion* other, bool allPixels);
    bool AddROITo(TQROID** dest, const TDoubleRegion* other, bool allPixels);
    bool MultiplyROITo(TQROID** dest, const TDoubleRegion* other, bool allPixels);
};

// The mean value weighted by the larger whole-number central difference over interior pixels
// (all of them with a full mask, else those whose four neighbours and own byte are 1); false,
// result 0, when the weight sum does not exceed 1.
bool MeanGradient(const TQROID* region, double& result);

// An n x n region filled with value and a full mask, with source pasted at its origin (scaled
// down bilinearly to fit when its larger side exceeds n). The caller owns it.
TQROID* CreateFitted(const TQROID* source, int n, double value);
