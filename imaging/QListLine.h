#pragma once
// TQListLine, an owning list of line segments with one colour for all of them: extremes of the
// end points, a tab-separated text export, a picture of the lines, and the lines painted into a
// region's mask.

#include "imaging/QLine.h"
#include "imaging/QMatrix.h"
#include "platform/core/String.h"

#include <cstdint>

class TBitmap;
class TQROIL;

class TQListLine : public TQListTemplate<TQLine>
{
    VX_CLASS(TQListLine, TQListTemplate<TQLine>)

public:
    TQListLine() = default;
    // Copies of source's lines, and its colour when it is a line list.
    explicit TQListLine(const TQObject* source);

    // The lines; the colour too when source is a line list and keepDisplay is false.
    void Assign(const TQObject* source, bool keepDisplay) override;
    // "i\tX0\tY0\txi\tyi\txf\tyf\tLength", then one line per segment; the coordinates and the
    // length pass through single precision. Nothing without a name; replaces the file
    // atomically, EFCreateError when it cannot be written.
    virtual void SaveToFile(const String& fileName);

    void SetColour(int colour);
    // The largest (smallest) Xi or Xf and Yi or Yf; false, outputs untouched, for an empty list.
    bool MaxXY(double& x, double& y) const;
    bool MinXY(double& x, double& y) const;
    // A new 32-bit bitmap of trunc(max x + 1) x trunc(max y + 1) with the lines drawn on it
    // (origins not added); 0 x 0 for an empty list. The caller owns it.
    TBitmap* ToBitmap();
    void SaveAsPicture(const String& fileName, int quality);
    // Sets the mask bytes at the rounded points start + t * direction for t = k * 0.1 < length
    // (so the end point itself is not visited), clipped to the region; the coordinates are taken
    // as region coordinates. clear: the mask is cleared first.
    void PaintIntoMask(TQROIL* region, bool clear);

    int32_t Colour = static_cast<int32_t>(QDefaultMarkColour);

private:
    template <class Pick> bool Extremes(double& x, double& y, Pick pick) const;
};
