#pragma once
// TQEdge, an ordered list of boundary pixels of a region (each point in region coordinates with
// the region's origin as its own), traced as a contour or collected in scan order, turned back
// into the enclosed region, gap-closed or thinned to a polygon; and TQListEdge, a list of them.

#include "imaging/QListPoint.h"
#include "imaging/QMatrix.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

class TQROIL;

// The points TQEdge::TraceContour lists, in the region's own frame, without point objects.
std::vector<TPoint> TracedContourPoints(const TQROIL* region, int connectivity);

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
    // Inserts the pixels of the joining segment wherever consecutive points (cyclically) are not
    // 8-neighbours; a pixel already listed at index 1 or later is not inserted again (index 0 is
    // not searched, so it may repeat). Always true.
    bool CloseGaps();
    // The region enclosed by the points (diagonal gaps count as closed), placed at the smallest
    // point coordinates plus the edge's origin; null for an empty edge. The caller owns it.
    TQROIL* ToRegion() const;
    // ToRegion merged into target without overwrite; true when it merged.
    bool MergeIntoRegion(TQROIL* target) const;
    // Drops the points that lie within tolerance of the straight run between two kept points.
    void Simplify(double tolerance);

private:
    // Whether every point strictly between a and e lies on the run from a to e.
    bool RunHolds(int a, int e, double tolerance) const;
};

// An owning list of edges with a list colour.
class TQListEdge : public TQListTemplate<TQEdge>
{
    VX_CLASS(TQListEdge, TQListTemplate<TQEdge>)

public:
    TQListEdge() = default;
    explicit TQListEdge(const TQObject* source);

    // The edges; the colour too when source is an edge list and keepDisplay is false.
    void Assign(const TQObject* source, bool keepDisplay) override;
    void SetColour(int colour);
    // One edge of boundary pixels per region, in order. Always true.
    bool FromRegions(const TQListTemplate<TQROIL>* regions);

    int32_t Colour = 0;
};
