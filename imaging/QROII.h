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
    TQROII(int width, int height) : TIntRegion(width, height) {}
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

    // Every mask pixel becomes the response of largest magnitude of the set's kernels applied as
    // correlations to a copy of the values (cells off the region and zero weights skipped);
    // a strictly larger magnitude wins, so the first kernel wins ties and all-zero responses
    // leave 0. With absolute the magnitude is stored. ids, when given (at least this size), gets
    // its mask cleared and then, at each pixel with a winner, mask 1 and the kernel's serial.
    void FilterKernelSet(const TQFilterSet* set, bool absolute, TQROII* ids);
};
