// Convex hull polygon and the hull region of a mask.
// Algorithm: monotone chain — sort by x then y, split the points by the side of the line from the
// rightmost to the leftmost point, build each half hull keeping only strict turns. Cost:
// O(n log n). The region fills its drawn hull outline with 4-neighbour hole filling.
// Edges: cross products in 64 bits, so coordinates far apart cannot overflow.

#include "imaging/QHull.h"

#include "imaging/QLine.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
int64_t Cross(const THullPoint& a, const THullPoint& b, const THullPoint& c)
{
    return (static_cast<int64_t>(a.x) - c.x) * (static_cast<int64_t>(b.y) - c.y) -
           (static_cast<int64_t>(a.y) - c.y) * (static_cast<int64_t>(b.x) - c.x);
}

std::vector<THullPoint> HalfHull(const THullPoint& l, std::vector<THullPoint> partition,
                                 const THullPoint& r, int direction)
{
    partition.push_back(r);
    std::vector<THullPoint> hull{l};
    for (const THullPoint& p : partition)
    {
        hull.push_back(p);
        while (hull.size() >= 3 &&
               Cross(hull[hull.size() - 3], hull[hull.size() - 2], hull.back()) * direction <= 0)
            hull.erase(hull.end() - 2);
    }
    return hull;
}

int RoundToEvenClamped(double value, int last)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= 0.0))
        return 0;
    return rounded > last ? last : static_cast<int>(rounded);
}
} // namespace

std::vector<THullPoint> ColumnExtremes(const TQROIL& region, int32_t dx, int32_t dy)
{
    std::vector<THullPoint> points;
    for (int x = 0; x < region.Width; ++x)
    {
        const uint8_t* column = region.Mask[x];
        int top = 0;
        while (top < region.Height && column[top] == 0)
            ++top;
        if (top == region.Height)
            continue;
        int bottom = region.Height - 1;
        while (column[bottom] == 0)
            --bottom;
        points.push_back({dx + x, dy + top});
        if (bottom != top)
            points.push_back({dx + x, dy + bottom});
    }
    return points;
}

std::vector<THullPoint> ConvexHull::Hull() const
{
    if (Points.size() < 2)
        return Points;
    const auto before = [](const THullPoint& a, const THullPoint& b)
    { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::vector<THullPoint> sorted = Points;
    // Points taken column by column (a region's column extremes) come sorted already.
    if (!std::is_sorted(sorted.begin(), sorted.end(), before))
        std::sort(sorted.begin(), sorted.end(), before);
    const THullPoint l = sorted.front();
    const THullPoint r = sorted.back();
    std::vector<THullPoint> upper;
    std::vector<THullPoint> lower;
    for (size_t i = 1; i + 1 < sorted.size(); ++i)
        (Cross(l, sorted[i], r) >= 0 ? upper : lower).push_back(sorted[i]);
    std::vector<THullPoint> polygon = HalfHull(l, std::move(upper), r, 1);
    const std::vector<THullPoint> second = HalfHull(l, std::move(lower), r, -1);
    for (size_t i = second.size() - 1; i-- > 0;)
        polygon.push_back(second[i]);
    return polygon;
}

TQROIL* TQROIL::ConvexHullRegion()
{
    std::vector<THullPoint> points;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == 1 && IsBorderPixel(x, y, 0))
                points.push_back({x, y});
    const std::vector<THullPoint> polygon = ConvexHull(std::move(points)).Hull();

    auto* hull = new TQROIL;
    hull->TQROIL::Assign(this, false);
    if (polygon.size() < 2)
        return hull;
    for (size_t k = 1; k < polygon.size(); ++k)
    {
        const THullPoint& p = polygon[k - 1];
        const THullPoint& q = polygon[k];
        hull->Mask[p.x][p.y] = 1;
        hull->Mask[q.x][q.y] = 1;
        TQLine line(p.x, p.y, q.x, q.y, 0, 0);
        line.UpdateDirection();
        // Steps below one pixel reach every pixel along the edge. The last step is held at the
        // end point: sampling past it would set pixels outside the hull.
        for (double t = 0.0; t <= line.Length + 0.9; t += 0.9)
        {
            double px = 0.0;
            double py = 0.0;
            line.PointAtCoordinates(std::min(t, line.Length), px, py);
            hull->Mask[RoundToEvenClamped(px, Width - 1)][RoundToEvenClamped(py, Height - 1)] = 1;
        }
    }
    hull->FillHoles(0);
    return hull;
}
