// Read-only measures of the mask: pixel counts, mean position, bounding box of a value, the border
// test, Gray's bit-quad area, perimeter and compactness, the principal axis and caliper extents.
// Bit quads: every 2 x 2 window over the region grown by one pixel of background is classed by
// 3 (a + d) + (b + c); the tallies give area and perimeter. Cost: O(pixels), calipers
// O(boundary pixels x steps).
// Edges: pixels outside the region count as 0. Bytes other than 0 and 1 count as set in the bit
// quads and are ignored by the position measures.

#include "imaging/QEdge.h"
#include "imaging/QLine.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Gray's perimeter weight, kept at this precision: stored perimeters depend on it.
constexpr double DiagonalWeight = 0.7071067;
constexpr double FourPi = 12.566370614359172;
} // namespace

// With all set this is the area of the rectangle, whatever the mask holds; otherwise only bytes
// equal to 1 count.
int TQROIL::CountPixels(bool all) const
{
    if (Width < 1 || Height < 1)
        return 0;
    if (all)
        return Width * Height;
    const size_t n = static_cast<size_t>(Width) * static_cast<size_t>(Height);
    // The columns lie in one block, so the mask can be read as a flat run of n bytes. The size
    // test above keeps Mask[0] from being read for an empty region.
    const uint8_t* m = Mask[0];
    int count = 0;
    for (size_t i = 0; i < n; ++i)
        count += m[i] == 1;
    return count;
}

// The result is relative to the region, without X0 and Y0. Set pixels in columns 2 and 3 average
// to 2.5. With no pixel of 1 the outputs are 0 and the result is false.
bool TQROIL::Centroid(double& x, double& y) const
{
    x = 0.0;
    y = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    long count = 0;
    for (int i = 0; i < Width; ++i)
        for (int j = 0; j < Height; ++j)
            if (Mask[i][j] == 1)
            {
                sumX += i;
                sumY += j;
                ++count;
            }
    if (count == 0)
        return false;
    x = sumX / static_cast<double>(count);
    y = sumY / static_cast<double>(count);
    return true;
}

bool TQROIL::MeanPosition(double& x, double& y) const
{
    return Centroid(x, y);
}

// Takes coordinates relative to the region, so callers may probe neighbours beyond its edge
// without checking first.
uint8_t TQROIL::GetMask(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return 0;
    return Mask[x][y];
}

bool TQROIL::BoundingBoxOfValue(int& xMinimum, int& xMaximum, int& yMinimum, int& yMaximum,
                                uint8_t value) const
{
    // Starts inverted, so the first match sets all four limits. If nothing matches, the limits
    // stay inverted.
    xMinimum = Width;
    xMaximum = -1;
    yMinimum = Height;
    yMaximum = -1;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == value)
            {
                xMinimum = std::min(xMinimum, x);
                xMaximum = std::max(xMaximum, x);
                yMinimum = std::min(yMinimum, y);
                yMaximum = std::max(yMaximum, y);
            }
    // True only if the matches span at least two columns and two rows. A single pixel or a
    // straight row yields false although its limits are filled in.
    return xMinimum < xMaximum && yMinimum < yMaximum;
}

bool TQROIL::IsBorderPixel(int x, int y, int connectivity) const
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return false;
    // The value sought is the opposite one: a pixel of 1 looks for a 0 and a pixel of 0 for a 1,
    // so the test works from both sides of an outline.
    const uint8_t other = Mask[x][y] ^ 1;
    static constexpr int Offsets[8][2] = {{1, 0}, {-1, 0}, {0, 1},   {0, -1},
                                          {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // The first four offsets are the edge neighbours and the last four the corners; the order of
    // the table matters because 4-connectivity simply stops after the first half.
    const int n = connectivity == 1 ? 8 : 4;
    for (int k = 0; k < n; ++k)
    {
        const int nx = x + Offsets[k][0];
        const int ny = y + Offsets[k][1];
        if (nx >= 0 && ny >= 0 && nx < Width && ny < Height && Mask[nx][ny] == other)
            return true;
    }
    return false;
}

bool TQROIL::BitQuadMeasures(double& area, double& perimeter, double& compactness) const
{
    // Stays -1 unless both area and perimeter come out positive, which marks compactness as
    // undefined.
    compactness = -1.0;
    long tally[9] = {};
    // Column pairs (x, x + 1) for x = -1 .. Width - 1; a missing column reads as background.
    auto bit = [this](int x, int y) -> int
    { return x >= 0 && y >= 0 && x < Width && y < Height && Mask[x][y] != 0; };
    for (int x = -1; x < Width; ++x)
    {
        // Only the outermost column pairs take the bounds-checked path; pairs inside the region
        // read both columns directly.
        const bool inner = x >= 0 && x + 1 < Width;
        const uint8_t* left = inner ? Mask[x] : nullptr;
        const uint8_t* right = inner ? Mask[x + 1] : nullptr;
        int a = 0;
        int b = 0;
        for (int y = -1; y < Height; ++y)
        {
            int c = 0;
            int d = 0;
            if (y + 1 < Height)
            {
                c = inner ? left[y + 1] != 0 : bit(x, y + 1);
                d = inner ? right[y + 1] != 0 : bit(x + 1, y + 1);
            }
            // a and b are the upper pixels of the window, c and d the lower ones. Both sums range
            // from 0 to 2, so the index runs from 0 to 8: 1 and 3 mean one set pixel, 2 and 6 a
            // diagonal pair, 4 two side by side, 5 and 7 three, 8 all four.
            ++tally[3 * (a + d) + b + c];
            // The lower row becomes the upper row of the next window, so only two new pixels are
            // read per step.
            a = c;
            b = d;
        }
    }
    const double q1 = static_cast<double>(tally[1] + tally[3]);
    const double q2 = static_cast<double>(tally[4]);
    const double qd = static_cast<double>(tally[2] + tally[6]);
    const double q3 = static_cast<double>(tally[5] + tally[7]);
    const double q4 = static_cast<double>(tally[8]);
    // A lone pixel appears in four windows as a single corner: area 4 * 0.25 = 1 and perimeter 4 *
    // 0.7071 = 2.83.
    area = 0.25 * q1 + 0.5 * q2 + 0.875 * q3 + q4 + 0.75 * qd;
    perimeter = q2 + DiagonalWeight * (q1 + q3 + 2.0 * qd);
    if (area > 0.0 && perimeter > 0.0)
        compactness = perimeter * perimeter / FourPi / area;
    return area > 0.0;
}

bool TQROIL::BitQuadAreaPerimeter(double& area, double& perimeter) const
{
    double compactness = 0.0;
    return BitQuadMeasures(area, perimeter, compactness);
}

// Gives 0 for a region without set pixels, since the false result is not passed on.
double TQROIL::BitQuadArea() const
{
    double area = 0.0;
    double perimeter = 0.0;
    BitQuadAreaPerimeter(area, perimeter);
    return area;
}

double TQROIL::BitQuadPerimeter() const
{
    double area = 0.0;
    double perimeter = 0.0;
    BitQuadAreaPerimeter(area, perimeter);
    return perimeter;
}

double TQROIL::BitQuadCompactness() const
{
    double area = 0.0;
    double perimeter = 0.0;
    double compactness = 0.0;
    BitQuadMeasures(area, perimeter, compactness);
    // -1 for a region without set pixels; the 0 set above is always overwritten.
    return compactness;
}

// The caller owns the returned line. Null means there was nothing to fit, and ratio is then 0.
TQLine* TQROIL::FitPrincipalAxisLine(double& ratio) const
{
    ratio = 0.0;
    if (Width < 1)
        return nullptr;
    double n = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] != 0)
            {
                n += Mask[x][y];
                sumX += x;
                sumY += y;
            }
    if (n < 1.0)
        return nullptr;
    const double cx = sumX / n;
    const double cy = sumY / n;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    long k = 0;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (Mask[x][y] == 1)
            {
                sxx += (x - cx) * (x - cx);
                syy += (y - cy) * (y - cy);
                sxy += (x - cx) * (y - cy);
                ++k;
            }
    // A horizontal direction is the fallback for a single pixel, which has no axis of its own.
    double dx = 1.0;
    double dy = 0.0;
    if (k >= 2)
    {
        const double mxx = sxx / static_cast<double>(k);
        const double myy = syy / static_cast<double>(k);
        const double mxy = sxy / static_cast<double>(k);
        const double t = mxx + myy;
        // The two lambdas are the eigenvalues of the covariance matrix, the variances along and
        // across the axis. Rounding can push the value under the root slightly below 0, hence the
        // maximum.
        const double root = std::sqrt(std::max(0.0, t * t - 4.0 * (mxx * myy - mxy * mxy)));
        const double lambda1 = (t + root) / 2.0;
        const double lambda2 = (t - root) / 2.0;
        // For pixels on a straight line lambda2 is about 0 and ratio stays 0. Three pixels in a
        // row at x = 0, 1, 2 give lambda1 = 2/3, lambda2 = 0 and the direction (1, 0).
        if (std::fabs(lambda2) > 1e-12)
            ratio = lambda1 / lambda2;
        if (std::fabs(mxy) > 1e-12)
        {
            // Eigenvector of the larger eigenvalue. Without covariance this form can shrink to (0,
            // 0), so the upright case is chosen separately below and the level case keeps the
            // default.
            dx = lambda1 - myy;
            dy = mxy;
        }
        else if (myy > mxx)
        {
            dx = 0.0;
            dy = 1.0;
        }
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length <= 1e-12)
        {
            dx = 1.0;
            dy = 0.0;
        }
        else
        {
            dx /= length;
            dy /= length;
        }
    }
    // The line runs from the mean position to a point one unit along the axis, both relative to
    // the region; the origin is handed over separately.
    return new TQLine(cx, cy, cx + dx, cy + dy, X0, Y0);
}

TQLine* TQROIL::FitPrincipalAxisLine() const
{
    double ratio = 0.0;
    return FitPrincipalAxisLine(ratio);
}

bool TQROIL::FeretDiameters(double& minimum, double& maximum, int steps) const
{
    TQEdge boundary;
    boundary.FromBoundaryPixels(this);
    // On failure minimum and maximum keep the values the caller gave them.
    if (boundary.Items.empty() || steps < 1)
        return false;
    double lowest = 1e300;
    double highest = -1e300;
    // Each angle gives two perpendicular extents, so a quarter turn covers all directions.
    for (int k = 0; k < steps; ++k)
    {
        // With steps = 3 the angles are 0, 30 and 60 degrees, and the perpendicular extents add
        // 90, 120 and 150.
        const double angle = k * (std::numbers::pi / 2.0) / steps;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const TRotatedExtents extents =
            RotatedExtents(boundary.Items, c, s,
                           [](const TQPoint* p) { return std::pair<double, double>(p->x, p->y); });
        // Both limits come from the sampled directions only, so a larger step count brings them
        // closer to the true extremes.
        lowest = std::min({lowest, extents.U, extents.V});
        highest = std::max({highest, extents.U, extents.V});
    }
    minimum = lowest;
    maximum = highest;
    return true;
}
