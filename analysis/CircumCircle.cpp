// Smallest enclosing circle of the set pixels of a region (pixel centres).
// Algorithm: the topmost and bottommost set pixel of every column are the only candidates for
// the convex hull; their hull (monotone chain) goes through Welzl's incremental minidisk in a
// fixed pseudo-random order, which makes the expected cost linear in the hull size and the
// result repeatable. The final radius is the largest distance from the centre to a hull vertex,
// so no set pixel lies outside whatever the rounding of the circle constructions.
// Cost: O(pixels) for the scan, O(w log w) for the hull, expected O(hull) for the circle.
// Edges: a single pixel gives radius 0; collinear triples fall back to the widest pair.

#include "analysis/CircumCircle.h"

#include "imaging/QHull.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
struct TCircle
{
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;
};

struct TPointD
{
    double x = 0.0;
    double y = 0.0;
};

double Distance(const TPointD& a, double x, double y)
{
    return std::hypot(a.x - x, a.y - y);
}

bool Encloses(const TCircle& c, const TPointD& p)
{
    // Relative slack: the constructions below lose a few ulps on large coordinates.
    return Distance(p, c.x, c.y) <= c.r * (1.0 + 1e-12) + 1e-9;
}

TCircle CircleOfTwo(const TPointD& a, const TPointD& b)
{
    const double x = (a.x + b.x) * 0.5;
    const double y = (a.y + b.y) * 0.5;
    return {x, y, Distance(a, x, y)};
}

TCircle CircleOfThree(const TPointD& a, const TPointD& b, const TPointD& c)
{
    const double bx = b.x - a.x;
    const double by = b.y - a.y;
    const double cx = c.x - a.x;
    const double cy = c.y - a.y;
    const double d = 2.0 * (bx * cy - by * cx);
    if (d == 0.0)
    {
        const TCircle ab = CircleOfTwo(a, b);
        const TCircle ac = CircleOfTwo(a, c);
        const TCircle bc = CircleOfTwo(b, c);
        return std::max({ab, ac, bc}, [](const TCircle& l, const TCircle& r) { return l.r < r.r; });
    }
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    const double x = a.x + ux;
    const double y = a.y + uy;
    return {x, y, Distance(a, x, y)};
}

// The first count numbers of the fixed generator; every circle draws the same ones, so each
// thread keeps them instead of seeding a generator per circle.
const std::vector<uint32_t>& RandomNumbers(size_t count)
{
    thread_local std::mt19937 random(20251215u);
    thread_local std::vector<uint32_t> numbers;
    while (numbers.size() < count)
        numbers.push_back(static_cast<uint32_t>(random()));
    return numbers;
}

// Welzl's minidisk, iterative form; points must not be empty.
TCircle MinimalCircle(std::vector<TPointD> points)
{
    const std::vector<uint32_t>& random = RandomNumbers(points.size());
    for (size_t i = points.size(), k = 0; i > 1; --i, ++k)
        std::swap(points[i - 1], points[random[k] % i]);

    TCircle circle{points[0].x, points[0].y, 0.0};
    for (size_t i = 1; i < points.size(); ++i)
    {
        if (Encloses(circle, points[i]))
            continue;
        circle = {points[i].x, points[i].y, 0.0};
        for (size_t j = 0; j < i; ++j)
        {
            if (Encloses(circle, points[j]))
                continue;
            circle = CircleOfTwo(points[i], points[j]);
            for (size_t k = 0; k < j; ++k)
                if (!Encloses(circle, points[k]))
                    circle = CircleOfThree(points[i], points[j], points[k]);
        }
    }
    return circle;
}

} // namespace

bool TCalcGeneralCircumCircle::Calculate(const TQROIL* region, double& centreX, double& centreY,
                                         double& radius) const
{
    centreX = 0.0;
    centreY = 0.0;
    radius = -1.0;
    if (!region || !region->Mask)
        return false;
    std::vector<THullPoint> hull =
        ConvexHull(ColumnExtremes(*region, region->X0, region->Y0)).Hull();
    if (hull.empty())
        return false;
    if (hull.size() > 1)
        hull.pop_back(); // the closed polygon repeats its first point

    std::vector<TPointD> points;
    points.reserve(hull.size());
    for (const THullPoint& p : hull)
        points.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    const TCircle circle = MinimalCircle(points);

    double largest = 0.0;
    for (const TPointD& p : points)
        largest = std::max(largest, Distance(p, circle.x, circle.y));
    centreX = circle.x;
    centreY = circle.y;
    radius = largest;
    return true;
}
