// The dents of a region's outline: how deep each point of its outer contour lies below the
// region's convex hull, and the deepest point of each dent.
// Algorithm: the hull is taken of the topmost and bottommost contour point of each column (the
// hull's corners are such extremes, and the contour passes every one); between two corners met one
// after the other along the contour, each point's depth is its distance from the edge joining them,
// across the edge and along the row or column nearer its normal. A dent's deepest point is deeper
// than the two points before it and at least as deep as the two after it, and the middle of its
// bottom where that is flat. Cost: linear in the contour, plus the hull of at most two points per
// column. Edges: a contour with fewer than two hull corners has no depth anywhere; one of five
// points or fewer has no dent.

#include "analysis/NeckCut_Steps.h"
#include "imaging/QHull.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

using namespace NeckCutSteps;

namespace
{

// The topmost and bottommost contour point of a column of the region's box.
struct TColumnSpan
{
    int Top = std::numeric_limits<int>::max();
    int Bottom = -1;
};

std::vector<TColumnSpan> ColumnSpans(const std::vector<TPoint>& contour, int width)
{
    std::vector<TColumnSpan> spans(static_cast<size_t>(width));
    for (const TPoint& p : contour)
    {
        TColumnSpan& span = spans[static_cast<size_t>(p.x)];
        span.Top = std::min(span.Top, p.y);
        span.Bottom = std::max(span.Bottom, p.y);
    }
    return spans;
}

// Both ends of every column that the contour crosses, column by column, top first.
std::vector<THullPoint> SpanEnds(const std::vector<TColumnSpan>& spans)
{
    std::vector<THullPoint> ends;
    for (size_t x = 0; x < spans.size(); ++x)
    {
        if (spans[x].Bottom < 0)
            continue;
        ends.push_back({static_cast<int32_t>(x), spans[x].Top});
        if (spans[x].Bottom != spans[x].Top)
            ends.push_back({static_cast<int32_t>(x), spans[x].Bottom});
    }
    return ends;
}

// The indices of the contour points that are corners of the region's convex hull, in contour
// order. The corners are column extremes of the region, and the contour passes every one: the
// pixels above a column's top and below its bottom are open background.
std::vector<size_t> HullCornersAlong(const std::vector<TPoint>& contour, int width)
{
    const std::vector<TColumnSpan> spans = ColumnSpans(contour, width);
    // Per column: whether its top (1) and its bottom (2) are corners.
    std::vector<uint8_t> cornerEnds(spans.size(), 0);
    for (const THullPoint& corner : ConvexHull(SpanEnds(spans)).Hull())
    {
        const TColumnSpan& span = spans[static_cast<size_t>(corner.x)];
        cornerEnds[static_cast<size_t>(corner.x)] |=
            (corner.y == span.Top ? 1 : 0) | (corner.y == span.Bottom ? 2 : 0);
    }
    std::vector<size_t> corners;
    for (size_t i = 0; i < contour.size(); ++i)
    {
        const TPoint& p = contour[i];
        const uint8_t ends = cornerEnds[static_cast<size_t>(p.x)];
        const TColumnSpan& span = spans[static_cast<size_t>(p.x)];
        if (((ends & 1) != 0 && p.y == span.Top) || ((ends & 2) != 0 && p.y == span.Bottom))
            corners.push_back(i);
    }
    return corners;
}

// The middle of the flat bottom that starts at point i: where a notch runs along a row or a
// column its points lie equally deep, and a cut from the first of them would leave one side a
// pixel or two thinner than the object.
size_t FlatBottomMiddle(const std::vector<double>& depths, size_t i)
{
    const size_t n = depths.size();
    size_t flat = 0;
    while (flat + 1 < n && depths[(i + flat + 1) % n] == depths[i])
        ++flat;
    return (i + flat / 2) % n;
}

} // namespace

namespace NeckCutSteps
{

TDepthsBelowHull DepthsBelowHull(const TQROIL& region, const std::vector<TPoint>& contour)
{
    const std::vector<size_t> onHull = HullCornersAlong(contour, region.Width);
    TDepthsBelowHull depths{std::vector<double>(contour.size(), 0.0),
                            std::vector<double>(contour.size(), 0.0)};
    if (onHull.size() < 2)
        return depths;
    for (size_t k = 0; k < onHull.size(); ++k)
    {
        const size_t from = onHull[k];
        const size_t to = onHull[k + 1 < onHull.size() ? k + 1 : 0];
        const TPoint a = contour[from];
        const TPoint b = contour[to];
        const int64_t dx = int64_t{b.x} - a.x;
        const int64_t dy = int64_t{b.y} - a.y;
        const double length = Distance(a, b);
        if (length == 0.0)
            continue;
        const auto step = static_cast<double>(std::max(std::llabs(dx), std::llabs(dy)));
        for (size_t i = from + 1 < contour.size() ? from + 1 : 0; i != to;
             i = i + 1 < contour.size() ? i + 1 : 0)
        {
            const double cross = static_cast<double>(dx) * (contour[i].y - a.y) -
                                 static_cast<double>(dy) * (contour[i].x - a.x);
            depths.Across[i] = std::abs(cross) / length;
            depths.AlongLattice[i] = std::abs(cross) / step;
        }
    }
    return depths;
}

std::vector<TDent> Dents(const std::vector<double>& depths, double minDepth)
{
    constexpr size_t window = 2;
    const size_t n = depths.size();
    std::vector<TDent> dents;
    if (n <= 2 * window)
        return dents;
    for (size_t i = 0; i < n; ++i)
    {
        const double depth = depths[i];
        if (depth < minDepth)
            continue;
        bool deepest = true;
        for (size_t k = 1; k <= window && deepest; ++k)
            deepest = depths[(i + n - k) % n] < depth && depths[(i + k) % n] <= depth;
        if (deepest)
            dents.push_back({FlatBottomMiddle(depths, i), depth});
    }
    // A flat bottom may run past the contour's start.
    std::sort(dents.begin(), dents.end(),
              [](const TDent& a, const TDent& b) { return a.Index < b.Index; });
    return dents;
}

} // namespace NeckCutSteps
