#pragma once
// ConvexHull: the convex hull polygon of a set of integer points by the monotone chain.

#include <cstdint>
#include <utility>
#include <vector>

struct THullPoint
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const THullPoint&) const = default;
};

class TQROIL;

// The highest and the lowest pixel of every column of the mask (byte other than 0), column by
// column, top first, moved by (dx, dy): the points whose hull is the mask's, sorted as the hull
// sorts them.
std::vector<THullPoint> ColumnExtremes(const TQROIL& region, int32_t dx = 0, int32_t dy = 0);

class ConvexHull
{
public:
    explicit ConvexHull(std::vector<THullPoint> points) : Points(std::move(points)) {}

    // Empty for no point, the point alone for one; otherwise a closed polygon L .. R .. L that
    // repeats its first point at the end. Collinear points and duplicates are left out.
    std::vector<THullPoint> Hull() const;

private:
    std::vector<THullPoint> Points;
};
