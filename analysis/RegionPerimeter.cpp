// Region perimeter by boundary steps and the convex hull of a traced contour.
// CalcPerimeter: one pass computes each mask pixel's 8-neighbour code (weights 1, 2, 4 in the
// row above, 8 and 16 beside, 32, 64, 128 below), rolling the rows' bits down each column, and
// sums the whole-number part of the step table's boundary length for that code. Cost: O(pixels).
// CreateConvexHull: the contour of the padded mask is traced anticlockwise from its top-left
// pixel, rotated to start at its leftmost-topmost point, and walked by always taking the later
// contour point with the smallest turn from the current direction (whole-number cross products
// leave only the candidates whose rounded turns can win to be computed); the hull points are joined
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
#include <iterator>
#include <numbers>
#include <optional>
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

// The whole-number part of each code's boundary length, the part the perimeter adds up.
constexpr std::array<uint8_t, 256> WholePerimeterSteps = []
{
    std::array<uint8_t, 256> steps{};
    for (size_t code = 0; code < steps.size(); ++code)
        steps[code] = static_cast<uint8_t>(PerimeterSteps[code]);
    return steps;
}();

// Bits 1, 2, 4 for the bytes other than 0 of the left, middle and right column in one row.
int RowBits(const uint8_t* left, const uint8_t* column, const uint8_t* right, int y)
{
    return (left[y] != 0 ? 1 : 0) | (column[y] != 0 ? 2 : 0) | (right[y] != 0 ? 4 : 0);
}

// The summed whole boundary steps of the pixels of one column, the neighbour codes rolled down
// the column three rows at a time.
int64_t ColumnPerimeter(const uint8_t* left, const uint8_t* column, const uint8_t* right,
                        int height)
{
    int64_t sum = 0;
    int above = 0;
    int here = height > 0 ? RowBits(left, column, right, 0) : 0;
    for (int y = 0; y < height; ++y)
    {
        const int below = y + 1 < height ? RowBits(left, column, right, y + 1) : 0;
        if (column[y] == 1)
            sum += WholePerimeterSteps[static_cast<size_t>(above | (here & 1) << 3 |
                                                           (here & 4) << 2 | below << 5)];
        above = here;
        here = below;
    }
    return sum;
}

// The contour rotated to start at its smallest x, among those the smallest y (the first such
// point in contour order), followed by that start point again.
std::vector<TPoint> FromLeftmostPoint(std::vector<TPoint> contour)
{
    const auto start = std::min_element(contour.begin(), contour.end(),
                                        [](const TPoint& a, const TPoint& b)
                                        { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::rotate(contour.begin(), start, contour.end());
    contour.push_back(contour.front());
    return contour;
}

double SegmentAngle(TQLine& line, const TPoint& a, const TPoint& b)
{
    line.Set(a.x, a.y, b.x, b.y);
    return line.Angle();
}

// The direction from a to b in whole numbers; no direction counts as +x, whose angle is 0 too.
struct TDirection
{
    int64_t X = 1;
    int64_t Y = 0;

    TDirection(const TPoint& a, const TPoint& b)
    {
        if (a.x != b.x || a.y != b.y)
        {
            X = int64_t{b.x} - a.x;
            Y = int64_t{b.y} - a.y;
        }
    }
};

int64_t Cross(const TDirection& a, const TDirection& b)
{
    return a.X * b.Y - a.Y * b.X;
}

// The exact turn from a heading to a direction, the angle the walk computes in floating point:
// its half (0: no turn, 1: under a half turn, 2: a half turn, 3: over a half turn) and, within
// halves 1 and 3, the order of the turns by cross products.
struct TExactTurn
{
    TDirection Direction;
    int Half = 0;

    TExactTurn(const TDirection& heading, const TDirection& direction) : Direction(direction)
    {
        const int64_t cross = Cross(heading, direction);
        if (cross != 0)
            Half = cross < 0 ? 1 : 3;
        else
            Half = heading.X * direction.X + heading.Y * direction.Y > 0 ? 0 : 2;
    }

    // -1, 0 or 1 as this turn is smaller than, equal to or larger than other.
    int Compare(const TExactTurn& other) const
    {
        if (Half != other.Half)
            return Half < other.Half ? -1 : 1;
        if (Half == 0 || Half == 2)
            return 0;
        const int64_t cross = Cross(Direction, other.Direction);
        return cross < 0 ? -1 : (cross > 0 ? 1 : 0);
    }
};

// The hull walk over q (n contour points and the start again): from each segment the candidate
// after it with the smallest turn, a later one winning ties, until no candidate is left.
// Different directions of whole numbers within a picture differ by far more than the rounding of
// the angles, so the smallest computed turn lies among the exactly smallest turn above 0 and the
// turns of exactly 0 (which round to about 0 or to about 360 degrees): only those are computed,
// in the walk's order, and the walk chooses as if it computed every turn.
std::vector<TPoint> WalkHull(const std::vector<TPoint>& q)
{
    const size_t n = q.size() - 1;
    std::vector<TPoint> hull{q[0]};
    TQLine line;
    size_t previous = 0;
    size_t current = 1;
    // The candidates of no turn and of the smallest turn so far, each in the walk's order.
    std::vector<size_t> straight;
    std::vector<size_t> smallest;
    std::vector<size_t> candidates;
    while (current + 1 < n)
    {
        const TDirection headingDirection(q[previous], q[current]);
        straight.clear();
        smallest.clear();
        std::optional<TExactTurn> smallestTurn;
        for (size_t j = current + 1; j < n; ++j)
        {
            const TExactTurn turn(headingDirection, TDirection(q[current], q[j]));
            if (turn.Half == 0)
            {
                straight.push_back(j);
                continue;
            }
            const int order = smallestTurn ? turn.Compare(*smallestTurn) : -1;
            if (order < 0)
            {
                smallestTurn = turn;
                smallest.clear();
            }
            if (order <= 0)
                smallest.push_back(j);
        }
        candidates.clear();
        std::merge(straight.begin(), straight.end(), smallest.begin(), smallest.end(),
                   std::back_inserter(candidates));
        const double heading = SegmentAngle(line, q[previous], q[current]);
        double bestTurn = 1e33;
        size_t best = current;
        for (const size_t j : candidates)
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
void DrawSegment(TQROIL& region, const TPoint& a, const TPoint& b)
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

std::vector<TPoint> WalkConvexHull(const std::vector<TPoint>& contour)
{
    if (contour.empty())
        return {};
    return WalkHull(FromLeftmostPoint(contour));
}

double CalcPerimeter(const TQROIL* region)
{
    if (region == nullptr)
        return -1.0;
    const int width = region->Width;
    const int height = region->Height;
    // Stands for the columns beside the region, which count as unset.
    const std::vector<uint8_t> clear(static_cast<size_t>(std::max(height, 0)), 0);
    // Whole numbers add up exactly, so the sum is the pixel-by-pixel sum of the steps.
    int64_t perimeter = 0;
    for (int x = 0; x < width; ++x)
        perimeter += ColumnPerimeter(x > 0 ? region->Mask[x - 1] : clear.data(), region->Mask[x],
                                     x + 1 < width ? region->Mask[x + 1] : clear.data(), height);
    return static_cast<double>(perimeter);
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

    const std::vector<TPoint> contour = TracedContourPoints(&padded, 1);
    if (contour.size() >= 3)
    {
        const std::vector<TPoint> hull = WalkConvexHull(contour);
        for (size_t k = 0; k + 1 < hull.size(); ++k)
            DrawSegment(padded, hull[k], hull[k + 1]);
    }
    padded.FillHoles(0);

    auto result = std::make_unique<TQROIL>(region);
    for (int x = 0; x < region->Width; ++x)
        std::copy(padded.Mask[x + 1] + 1, padded.Mask[x + 1] + 1 + region->Height, result->Mask[x]);
    return result;
}
