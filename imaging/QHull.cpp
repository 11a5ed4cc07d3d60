// Convex hull polygon and the hull region of a mask.
// Algorithm: monotone chain — sort by x then y (unless sorted), walk the points from the leftmost
// to the rightmost and back, keeping only strict turns of one sense. Cost: O(n log n), O(n) for
// sorted points. The region fills its drawn hull outline with 4-neighbour hole filling.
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

// Appends the points to the chain, keeping strict turns of one sense only: a point that does not
// turn on from the two before it drops the one between. The first kept points stay.
template <class Iterator>
void AppendChain(Iterator first, Iterator last, size_t kept, std::vector<THullPoint>& chain)
{
    for (; first != last; ++first)
    {
        const THullPoint& p = *first;
        while (chain.size() >= kept + 2 && Cross(chain[chain.size() - 2], chain.back(), p) <= 0)
            chain.pop_back();
        chain.push_back(p);
    }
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
    // Points taken column by column (a region's column extremes) come sorted already.
    std::vector<THullPoint> copy;
    const std::vector<THullPoint>* sorted = &Points;
    if (!std::is_sorted(Points.begin(), Points.end(), before))
    {
        copy = Points;
        std::sort(copy.begin(), copy.end(), before);
        sorted = &copy;
    }
    // One side from L to R, then the other back from R to L: turning the same way all round.
    std::vector<THullPoint> polygon;
    polygon.reserve(sorted->size() + 1);
    polygon.push_back(sorted->front());
    AppendChain(sorted->begin() + 1, sorted->end(), 0, polygon);
    AppendChain(sorted->rbegin() + 1, sorted->rend(), polygon.size() - 1, polygon);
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
