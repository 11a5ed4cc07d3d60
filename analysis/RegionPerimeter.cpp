// Region perimeter by boundary steps and the convex hull of a traced contour.
// CalcPerimeter: one pass computes each mask pixel's 8-neighbour code (weights 1, 2, 4 in the
// row above, 8 and 16 beside, 32, 64, 128 below) and sums the whole-number part of the step
// table's boundary length for that code. Cost: O(pixels).
// CreateConvexHull: the contour of the padded mask is traced anticlockwise from its top-left
// pixel, rotated to start at its leftmost-topmost point, and walked by always taking the later
// contour point with the smallest turn from the current direction; the hull points are joined
// by sampled segments and the enclosed area filled with 4-neighbour hole filling.
// Cost: O(contour x hull points) for the walk, O(pixels) for the filling.
// Edges: pixels off the region are unset; the one-pixel padding keeps every drawn pixel inside.

#include "analysis/RegionPerimeter.h"

#include "imaging/QEdge.h"
#include "imaging/QLine.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace
{

constexpr double S = std::numbers::sqrt2;
constexpr double D = 2.0 * std::numbers::sqrt2;

// The boundary length that a pixel contributes, by its 8-neighbour code.
constexpr std::array<double, 256> PerimeterSteps{
    4.0, 4.0, 3.0, S,   4.0, 4.0, S,   D,   // 0
    3.0, S,   2.0, 2.0, 3.0, S,   S,   D,   // 8
    3.0, 3.0, 2.0, S,   S,   S,   2.0, S,   // 16
    2.0, 2.0, 1.0, 1.0, 2.0, 2.0, 1.0, 1.0, // 24
    4.0, 4.0, 3.0, S,   4.0, 4.0, 3.0, 3.0, // 32
    S,   D,   S,   D,   3.0, 3.0, S,   D,   // 40
    3.0, 3.0, 2.0, 2.0, 3.0, 3.0, 2.0, 2.0, // 48
    2.0, 2.0, 1.0, S,   2.0, 2.0, 1.0, 1.0, // 56
    3.0, 3.0, 2.0, 2.0, 3.0, 3.0, 2.0, 2.0, // 64
    2.0, S,   1.0, 1.0, 2.0, 2.0, 1.0, S,   // 72
    2.0, 2.0, 1.0, 1.0, S,   2.0, 1.0, S,   // 80
    1.0, 1.0, 0.0, 0.0, 1.0, 2.0, 0.0, 0.0, // 88
    S,   S,   2.0, 2.0, 3.0, 3.0, 2.0, 2.0, // 96
    2.0, S,   1.0, 1.0, 2.0, 2.0, 1.0, 1.0, // 104
    S,   2.0, 1.0, 2.0, S,   S,   1.0, 1.0, // 112
    1.0, S,   0.0, 0.0, 1.0, 1.0, 0.0, 0.0, // 120
    4.0, 4.0, 3.0, 3.0, 4.0, 4.0, S,   3.0, // 128
    3.0, 3.0, 2.0, 2.0, 3.0, 3.0, 2.0, 2.0, // 136
    S,   3.0, S,   S,   D,   3.0, S,   S,   // 144
    2.0, 2.0, 1.0, 1.0, 2.0, 2.0, S,   1.0, // 152
    4.0, 4.0, 3.0, 3.0, 4.0, 4.0, 3.0, 3.0, // 160
    S,   3.0, 2.0, 2.0, 3.0, 3.0, S,   S,   // 168
    S,   3.0, 2.0, S,   3.0, 3.0, 2.0, S,   // 176
    2.0, 2.0, 2.0, 1.0, 2.0, S,   1.0, 1.0, // 184
    S,   3.0, 2.0, 2.0, S,   3.0, 2.0, 2.0, // 192
    S,   S,   1.0, 1.0, 2.0, S,   2.0, 1.0, // 200
    2.0, 2.0, 1.0, 1.0, S,   2.0, 1.0, 1.0, // 208
    1.0, 1.0, 0.0, 0.0, S,   1.0, 0.0, 0.0, // 216
    D,   3.0, 2.0, 2.0, 3.0, 3.0, 2.0, S,   // 224
    S,   S,   S,   1.0, 2.0, S,   1.0, 1.0, // 232
    S,   2.0, S,   1.0, S,   S,   1.0, 1.0, // 240
    1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, // 248
};

// One column of the mask and its two neighbours (null off the region) for the neighbour codes.
struct TColumnTriple
{
    const uint8_t* Left = nullptr;
    const uint8_t* Column = nullptr;
    const uint8_t* Right = nullptr;
};

// Bit 0 of a column's rows y - 1, y, y + 1 in the order above, beside, below; rows off the
// region are unset.
int RowsSet(const uint8_t* column, int y, int height)
{
    if (!column)
        return 0;
    return (y > 0 && column[y - 1] != 0 ? 1 : 0) | (column[y] != 0 ? 2 : 0) |
           (y + 1 < height && column[y + 1] != 0 ? 4 : 0);
}

int NeighbourCode(const TColumnTriple& columns, int y, int height)
{
    const int left = RowsSet(columns.Left, y, height);
    const int right = RowsSet(columns.Right, y, height);
    const bool above = y > 0 && columns.Column[y - 1] != 0;
    const bool below = y + 1 < height && columns.Column[y + 1] != 0;
    return (left & 1) | (above ? 2 : 0) | ((right & 1) << 2) | ((left & 2) << 2) |
           ((right & 2) << 3) | ((left & 4) << 3) | (below ? 64 : 0) | ((right & 4) << 5);
}

struct THullVertex
{
    int x = 0;
    int y = 0;
};

std::vector<THullVertex> TracedContour(const TQROIL& padded)
{
    TQEdge edge;
    edge.TraceContour(&padded, 1);
    std::vector<THullVertex> points;
    for (int i = 0; i < edge.Count(); ++i)
        points.push_back({edge.GetX(i), edge.GetY(i)});
    return points;
}

// The contour rotated to start at its smallest x, among those the smallest y (the first such
// point in contour order), followed by that start point again.
std::vector<THullVertex> FromLeftmostPoint(std::vector<THullVertex> contour)
{
    const auto start = std::min_element(contour.begin(), contour.end(),
                                        [](const THullVertex& a, const THullVertex& b)
                                        { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::rotate(contour.begin(), start, contour.end());
    contour.push_back(contour.front());
    return contour;
}

double SegmentAngle(TQLine& line, const THullVertex& a, const THullVertex& b)
{
    line.Set(a.x, a.y, b.x, b.y);
    return line.Angle();
}

// The hull walk over q (n contour points and the start again): from each segment the candidate
// after it with the smallest turn, a later one winning ties, until no candidate is left.
std::vector<THullVertex> WalkHull(const std::vector<THullVertex>& q)
{
    const size_t n = q.size() - 1;
    std::vector<THullVertex> hull{q[0]};
    TQLine line;
    size_t previous = 0;
    size_t current = 1;
    while (current + 1 < n)
    {
        const double heading = SegmentAngle(line, q[previous], q[current]);
        double bestTurn = 1e33;
        size_t best = current;
        for (size_t j = current + 1; j < n; ++j)
        {
            double turn =
                (heading - SegmentAngle(line, q[current], q[j])) * 180.0 / std::numbers::pi;
            if (turn < 0.0)
                turn += 360.0;
            if (turn <= bestTurn)
            {
                bestTurn = turn;
                best = j;
            }
        }
        hull.push_back(q[best]);
        previous = current;
        current = best;
    }
    return hull;
}

void SetIfInside(TQROIL& region, int x, int y)
{
    if (x >= 0 && y >= 0 && x < region.Width && y < region.Height)
        region.Mask[x][y] = 1;
}

// Both end points and samples every quarter pixel in between, truncated. The samples stop at
// the end point: running on past it would set a pixel beyond the hull where the segment runs
// towards smaller coordinates.
void DrawSegment(TQROIL& region, const THullVertex& a, const THullVertex& b)
{
    SetIfInside(region, a.x, a.y);
    SetIfInside(region, b.x, b.y);
    TQLine line(a.x, a.y, b.x, b.y, 0, 0);
    for (int k = 0; 0.25 * k <= line.Length; ++k)
    {
        double px = 0.0;
        double py = 0.0;
        line.PointAtCoordinates(0.25 * k, px, py);
        SetIfInside(region, TruncToInt(px), TruncToInt(py));
    }
}

} // namespace

double CalcPerimeter(const TQROIL* region)
{
    if (region == nullptr)
        return -1.0;
    double perimeter = 0.0;
    const int width = region->Width;
    const int height = region->Height;
    for (int x = 0; x < width; ++x)
    {
        const TColumnTriple columns{x > 0 ? region->Mask[x - 1] : nullptr, region->Mask[x],
                                    x + 1 < width ? region->Mask[x + 1] : nullptr};
        for (int y = 0; y < height; ++y)
            if (columns.Column[y] == 1)
                perimeter += static_cast<int>(
                    PerimeterSteps[static_cast<size_t>(NeighbourCode(columns, y, height))]);
    }
    return perimeter;
}

std::unique_ptr<TQROIL> CreateConvexHull(const TQROIL* region)
{
    if (region == nullptr)
        return nullptr;
    TQROIL padded(region->Width + 2, region->Height + 2);
    padded.X0 = region->X0;
    padded.Y0 = region->Y0;
    for (int x = 0; x < region->Width; ++x)
        std::copy(region->Mask[x], region->Mask[x] + region->Height, padded.Mask[x + 1] + 1);

    const std::vector<THullVertex> contour = TracedContour(padded);
    if (contour.size() >= 3)
    {
        const std::vector<THullVertex> hull = WalkHull(FromLeftmostPoint(contour));
        for (size_t k = 0; k + 1 < hull.size(); ++k)
            DrawSegment(padded, hull[k], hull[k + 1]);
    }
    padded.FillHoles(0);

    auto result = std::make_unique<TQROIL>(region);
    for (int x = 0; x < region->Width; ++x)
        std::copy(padded.Mask[x + 1] + 1, padded.Mask[x + 1] + 1 + region->Height, result->Mask[x]);
    return result;
}
