#pragma once
// The perimeter of a mask region by per-pixel boundary lengths, and the filled convex hull of
// its traced contour. Both measure a TQROIL and leave it unchanged; the analysed picture's
// CalcPerimeter and CreateConvexHull are these two.

#include "platform/core/Types.h"

#include <memory>
#include <vector>

class TQROIL;

// Sum over the mask pixels (byte 1) of the boundary length that each contributes, looked up by
// its 8-neighbour code and taken as a whole number (so a diagonal step counts 1). Pixels off the
// region count as unset. -1.0 without a region.
double CalcPerimeter(const TQROIL* region);

// A new plain region of the region's size and offset holding the region's mask, the outline of
// the hull walked along its traced contour, and everything they enclose; with fewer than three
// traced points the mask with its holes filled. Null without a region.
std::unique_ptr<TQROIL> CreateConvexHull(const TQROIL* region);

// The hull points of a traced contour as CreateConvexHull walks them: from the contour's
// leftmost-topmost point, each step takes the later contour point with the smallest turn from
// the current direction (computed as angles in degrees; a later point wins ties) until none is
// left. Empty for an empty contour.
std::vector<TPoint> WalkConvexHull(const std::vector<TPoint>& contour);
