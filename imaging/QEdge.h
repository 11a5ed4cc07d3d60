#pragma once
// TQEdge, an ordered list of boundary pixels of a region (each point in region coordinates with
// the region's origin as its own), traced as a contour or collected in scan order.

#include "imaging/QListPoint.h"

class TQROIL;

class TQEdge : public TQListPoint
{
    VX_CLASS(TQEdge, TQListPoint)

public:
    TQEdge() = default;
    explicit TQEdge(const TQObject* source) : TQListPoint(source) {}

    // Replaces the points by the contour of the object holding the first set pixel in row order.
    // Connectivity 1 = 8 neighbours; any other value is taken as 4. Always true.
    bool TraceContour(const TQROIL* region, int connectivity);
    // Replaces the points by the pixels of byte 1 on the region's frame or next to an unset edge
    // neighbour, column by column. Always true.
    bool FromBoundaryPixels(const TQROIL* region);
    // The direction after direction for connectivity 0 (4) or 1 (8); -1 for other values.
    static int NextDirection(int direction, int connectivity);
};
