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
