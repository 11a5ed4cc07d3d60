#pragma once
// TQListROIL, the owning list of base regions that splitting a mask returns, with operations that
// apply one mask operation to every item, merge all items into one region or drop empty items.

#include "imaging/QMatrix.h"
#include "imaging/QROIL.h"

class TQListROIL : public TQListTemplate<TQROIL>
{
    VX_CLASS(TQListROIL, TQListTemplate<TQROIL>)

public:
    TQListROIL() = default;
    // An empty list, then a copy of source's items as plain base regions.
    explicit TQListROIL(const TQListROIL* source);

    // The largest X0 + width (Y0 + height) over the items, never below 0; 0 for an empty list.
    int MaxX() const;
    int MaxY() const;
    // A new MaxX x MaxY region at the list's origin holding every item's set pixels; null for an
    // empty list. The caller owns it.
    TQROIL* MergeAll() const;
    // The same with the size of like.
    TQROIL* MergeAllLike(const TQROIL* like) const;
    // Destroys the items without a pixel of byte 1. Always true.
    bool RemoveEmpty();
    // Items whose mask byte sum lies outside minimum .. maximum are destroyed (destroy) or get
    // a cleared mask, from the last item to the first. Always true.
    bool RemoveBySize(int minimum, int maximum, bool destroy);

    void Open();
    void Close();
    void SetFrame(uint8_t value);
    bool Invert();
    void Fill(uint8_t value);
    // The operation of every item with region; the AND of the results, true for an empty list.
    bool And(const TQROIL* region);
    bool Or(const TQROIL* region);
    bool Xor(const TQROIL* region);
    bool PasteMask(const TQROIL* region);
    // Item i with the other list's item i, for i below the smaller count; the AND of the results.
    bool AndList(const TQListROIL* other);
    bool OrList(const TQListROIL* other);
    bool XorList(const TQListROIL* other);
    bool PasteMaskList(const TQListROIL* other);
    void ClearMarginsAndCircle(int cx, int cy, int radius, int left, int right, int top,
                               int bottom);

private:
    TQROIL* MergeAllSized(int width, int height) const;
    template <class Op> bool AllItems(Op op);
    template <class Op> bool PairedItems(const TQListROIL* other, Op op);
};
