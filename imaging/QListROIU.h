#pragma once
// TQListROIU, the owning list of grey regions (and of regions derived from them): what
// TQROIU::SplitComponents returns, a text export of per-item statistics, merging of all items into
// one region, and the grey operations run item by item. Wrappers with a bool result return the
// AND of the items' results (true for an empty list) and never stop at a failing item; those that
// pair item i with item i of another list stop at the shorter list (a null list pairs nothing).

#include "imaging/QMatrix.h"
#include "imaging/QROIU.h"

class TQListROIU : public TQListTemplate<TQROIU>
{
    VX_CLASS(TQListROIU, TQListTemplate<TQROIU>)

public:
    TQListROIU() = default;
    explicit TQListROIU(const TQListROIU* source) { Assign(source, false); }

    // "i\tX0\tY0\tmaxX\tmaxY\tArea\tMean\tMedian", then one line per item (width and height in
    // the maxX and maxY columns, the mean over mask bytes 1). Nothing without a name; replaces
    // the file atomically, EFCreateError when it cannot be written.
    virtual void SaveToFile(const String& fileName);

    // Largest X0 + width and Y0 + height of the items; 0 when empty.
    int MaxX() const;
    int MaxY() const;
    // A new grey or colour region like the first item, or null (empty list, other kinds).
    TQROIU* CreateLike(int width, int height) const;
    // A new region at the list's origin of MaxX() x MaxY() (or the reference's size), zeroed,
    // with every item's mask pixels pasted in list order; null like CreateLike or without a
    // reference. Caller owns it.
    TQROIU* MergeAll() const;
    TQROIU* MergeAllLike(const TQROIL* reference) const;
    // Frees the items without a mask pixel. Always true.
    bool RemoveEmpty();

    // ---- thresholds on the mask bytes 1 of every item (values unchanged) ----
    // Keeps value < level (below) or value > level.
    void Threshold(uint8_t level, bool below);
    // The same against region's value at the item's own (x, y); where the region's mask byte is
    // not 1, or the region does not reach, the item's mask byte becomes 0. A null region or list
    // leaves the items alone.
    void ThresholdByRegion(const TQROIU* region, bool below);
    void ThresholdByList(const TQListROIU* list, bool below);
    // Level = low byte of trunc(MeanGradient(item) * factor); items without one are left alone.
    void ThresholdMeanGradient(double factor, bool below);
    // *out = a copy of this list whose items are replaced by their local threshold surfaces; the
    // caller owns it. Always true.
    bool LocalThresholdSurfaces(TQListROIU** out, double factor, int radius);
    void ApplyLocalThreshold(double scale, double factor, int radius, bool invert);

    // ---- per-item wrappers of the grey region's operations ----
    bool Gradient(bool allPixels);
    bool FilterPercentile(int radius, double fraction, bool allPixels);
    bool FilterMedian(int radius, bool allPixels);
    bool FilterMinimum(int radius, bool allPixels);
    bool FilterMaximum(int radius, bool allPixels);
    bool FilterMean(int radius, bool allPixels);
    bool Stretch(uint8_t lo, uint8_t hi);
    bool Negate();
    bool MultiplyConst(double c, bool allPixels);
    // False, nothing changed, for a null region.
    bool SubtractROI(const TQROIU* region, bool allPixels);
    bool AddROI(const TQROIU* region, bool allPixels);
    bool MultiplyROI(const TQROIU* region, bool allPixels);
    bool SubtractList(const TQListROIU* list, bool allPixels);
    bool AddList(const TQListROIU* list, bool allPixels);
    bool MultiplyList(const TQListROIU* list, bool allPixels);
    // *dest becomes a copy of this list, then the list operation runs on it; false without one.
    bool SubtractListTo(TQListROIU** dest, const TQListROIU* list, bool allPixels);
    bool AddListTo(TQListROIU** dest, const TQListROIU* list, bool allPixels);
    bool MultiplyListTo(TQListROIU** dest, const TQListROIU* list, bool allPixels);

    // ---- per-item wrappers of the mask operations ----
    bool Open();
    bool Close();
    bool SetFrame(uint8_t value);
    bool Invert();
    bool Fill(uint8_t value);
    bool And(const TQROIL* region);
    bool Or(const TQROIL* region);
    bool Xor(const TQROIL* region);
    bool AndList(const TQListROIU* list);
    bool OrList(const TQListROIU* list);
    bool XorList(const TQListROIU* list);
    bool ClearMarginsAndCircle(int cx, int cy, int radius, int left, int right, int top,
                               int bottom);
    bool PasteMask(const TQROIL* region);
    bool PasteMaskList(const TQListROIU* list);

private:
    template <class Op> bool ForEachItem(Op op);
    template <class Op> bool ForEachPair(const TQListROIU* list, Op op);
    TQROIU* Merge(int width, int height) const;
};
