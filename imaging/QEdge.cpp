// Contours of a mask.
// TraceContour: boundary following from the first set pixel in row order; each step searches the
// neighbours counter-clockwise from just behind the last direction and stops when the step from
// the start pixel to the second pixel repeats. Cost: O(contour length).
// FromBoundaryPixels: one scan, O(pixels).
// Edges: pixels outside the region count as unset.

#include "imaging/QEdge.h"

#include "imaging/QLine.h"
#include "imaging/QListROIL.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace
{
// One move to a neighbour; y grows downwards, so dy = -1 is the row above.
struct TStep
{
    int dx;
    int dy;
};

// The index is the direction code used throughout the trace: 0 is right, then counter-clockwise on
// screen, so 2 is up, 4 left and 6 down, with the diagonals at odd codes. SearchStart relies on
// that parity, so the order can't be changed alone.
constexpr TStep Steps8[8] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
constexpr TStep Steps4[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};

bool Inside(const TQROIL* region, int x, int y)
{
    return x >= 0 && y >= 0 && x < region->Width && y < region->Height;
}

// N, the neighbourhood, is a constant so that the turns around it take no division.
template <int N> int SearchStart(int direction)
{
    // With 4 neighbours the search starts one turn clockwise of the last move: after 0 (right) it
    // begins at 3 (down). With 8 it goes one code back from a straight move and two from a
    // diagonal, so both 0 and 1 begin at 7 (down right).
    if constexpr (N == 4)
        return (direction + 3) % 4;
    else
        return direction % 2 == 0 ? (direction + 7) % 8 : (direction + 6) % 8;
}

// The first neighbour of (x, y) from the search start on whose byte passes accept; false when
// none does.
template <int N, class Accept>
bool NextPixel(const TQROIL* region, int& direction, int& x, int& y, Accept accept)
{
    const TStep* steps = N == 8 ? Steps8 : Steps4;
    int d = SearchStart<N>(direction);
    // All N neighbours get a try, including the pixel the walk came from. That is how it turns
    // round at the end of a line one pixel wide.
    for (int tries = 0; tries < N; ++tries, d = (d + 1) % N)
    {
        const int nx = x + steps[d].dx;
        const int ny = y + steps[d].dy;
        // The frame test must come first, since the mask is read only when it holds. Mask is
        // indexed by column, then row.
        if (Inside(region, nx, ny) && accept(region->Mask[nx][ny]))
        {
            // Position and direction change only on success, so a failed search leaves the
            // caller's state as it was.
            x = nx;
            y = ny;
            direction = d;
            return true;
        }
    }
    return false;
}

template <int N> std::vector<TPoint> TracedPoints(const TQROIL* region)
{
    std::vector<TPoint> points;
    int sx = -1;
    int sy = -1;
    for (int y = 0; y < region->Height && sx < 0; ++y)
        for (int x = 0; x < region->Width; ++x)
            if (region->Mask[x][y] == 1)
            {
                sx = x;
                sy = y;
                break;
            }
    if (sx < 0)
        return points;
    points.emplace_back(sx, sy);

    // These codes make the first search begin at 5 (down left) for 8 neighbours and at 2 (left)
    // for 4. The start is the first pixel of byte 1 in row order, so no such pixel lies above it
    // or to its left in its row.
    int direction = N == 8 ? 7 : 3;
    int x = sx;
    int y = sy;
    // A lone pixel has no neighbour to step to, and its contour is that single point.
    if (!NextPixel<N>(region, direction, x, y, [](uint8_t v) { return v != 0; }))
        return points;
    // The second pixel is kept because coming back to the start doesn't prove the contour is
    // finished: where the start joins two branches, the walk passes it more than once.
    const int p1x = x;
    const int p1y = y;
    points.emplace_back(x, y);
    // Each (pixel, direction) state comes at most once per cycle; the bound stops a walk that a
    // byte other than 0 and 1 kept from returning to the start.
    const int64_t maxSteps = static_cast<int64_t>(N) * region->Width * region->Height;
    for (int64_t step = 0; step < maxSteps; ++step)
    {
        const int cx = x;
        const int cy = y;
        // Only bytes equal to 1 are followed; a pixel without such a neighbour ends the trace.
        if (!NextPixel<N>(region, direction, x, y, [](uint8_t v) { return v == 1; }))
            break;
        const bool fromStart = cx == sx && cy == sy;
        if (fromStart && x == p1x && y == p1y)
            break;
        // The start is listed once, but other pixels may repeat. Three pixels A, B, C in a row
        // give A, B, C, B: the walk returns over B, reaches A without listing it, and stops when
        // it steps from A to B again.
        if (!(x == sx && y == sy))
            points.emplace_back(x, y);
    }
    return points;
}
} // namespace

int TQEdge::NextDirection(int direction, int connectivity)
{
    if (connectivity == 1)
        return (direction + 1) % 8;
    if (connectivity == 0)
        return (direction + 1) % 4;
    return -1;
}

std::vector<TPoint> TracedContourPoints(const TQROIL* region, int connectivity)
{
    if (!region || region->Width < 1 || region->Height < 1)
        return {};
    return connectivity == 1 ? TracedPoints<8>(region) : TracedPoints<4>(region);
}

bool TQEdge::TraceContour(const TQROIL* region, int connectivity)
{
    ClearItems();
    // A null region yields no points, so the body, which reads the region's origin, isn't entered
    // for it.
    for (const TPoint& point : TracedContourPoints(region, connectivity))
        AddPoint(point.x, point.y, region->X0, region->Y0);
    return true;
}

bool TQEdge::FromBoundaryPixels(const TQROIL* region)
{
    ClearItems();
    if (!region)
        return true;
    const int w = region->Width;
    const int h = region->Height;
    uint8_t** m = region->Mask;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
        {
            if (m[x][y] != 1)
                continue;
            // Testing the frame first also protects the neighbour reads below: they run only for
            // pixels that have all four edge neighbours inside the mask.
            const bool onFrame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (onFrame || !m[x][y - 1] || !m[x][y + 1] || !m[x + 1][y] || !m[x - 1][y])
                AddPoint(x, y, region->X0, region->Y0);
        }
    return true;
}

bool TQEdge::CloseGaps()
{
    // At i = 0 the predecessor is the last point, which closes the ring. Count is read anew on
    // each turn because the body inserts and deletes points.
    for (int i = 0; i < Count(); ++i)
    {
        const int count = Count();
        const TQPoint* p = Items[static_cast<size_t>((i + count - 1) % count)];
        const TQPoint* q = Items[static_cast<size_t>(i)];
        const int gx = q->x - p->x;
        const int gy = q->y - p->y;
        // Squared distances 0, 1 and 2 are the same pixel, an edge neighbour and a diagonal one.
        // The smallest real gap, two pixels along an axis, gives 4.
        if (gx * gx + gy * gy < 3)
            continue;
        TQLine line(p->x, p->y, q->x, q->y, 0, 0);
        line.UpdateDirection();
        // The pixel listed last, starting with p, so that several samples falling into one pixel
        // insert it once.
        int lastX = p->x;
        int lastY = p->y;
        for (double t = 0.1; t < line.Length - 0.1; t += 0.4)
        {
            double px = 0.0;
            double py = 0.0;
            line.PointAtCoordinates(t, px, py);
            const int rx = TruncToInt(px);
            const int ry = TruncToInt(py);
            // This searches the whole list for each sample, so the cost grows with gap length
            // times point count.
            const bool listed = Count() >= 2 && std::any_of(Items.begin() + 1, Items.end(),
                                                            [&](const TQPoint* o)
                                                            { return o->x == rx && o->y == ry; });
            if (!(rx == lastX && ry == lastY) && !listed)
            {
                // The new point goes in before q, and stepping i on keeps it at q, so the pixels
                // of a gap end up in order from p to q.
                InsertPoint(i, rx, ry, 0, 0);
                ++i;
                lastX = rx;
                lastY = ry;
            }
            const int n = Count();
            const TQPoint* current = Items[static_cast<size_t>(i)];
            const TQPoint* before = Items[static_cast<size_t>((i + n - 1) % n)];
            // When the sampling has reached q's own pixel, q is the duplicate and is deleted. The
            // pointer q must therefore not be used after this point; the line was built from its
            // coordinates beforehand.
            if (n > 1 && current->x == before->x && current->y == before->y)
            {
                delete current;
                Items.erase(Items.begin() + i);
                // Stepping back from index 0 would leave no place to insert before.
                if (--i < 0)
                    break;
            }
        }
    }
    return true;
}

TQROIL* TQEdge::ToRegion() const
{
    int minX = 0;
    int minY = 0;
    int maxX = 0;
    int maxY = 0;
    if (!MinXY(minX, minY) || !MaxXY(maxX, maxY))
        return nullptr;
    auto* region = new TQROIL(maxX - minX + 1, maxY - minY + 1);
    // The extra ring joins everything outside the edge into one component that holds the corner
    // (0, 0). Without it, an edge touching the box would cut the outside into several parts that
    // look enclosed. Until RemoveBorder, points are shifted by 1.
    region->AddBorder(1);
    region->Fill(1);
    for (const TQPoint* p : Items)
        region->Mask[p->x - minX + 1][p->y - minY + 1] = 0;
    std::unique_ptr<TQListROIL> parts(region->SplitComponents(0));
    region->Fill(0);
    // The component holding the frame's corner is the outside.
    for (const TQROIL* part : parts->Items)
        if (part->X0 != 0 || part->Y0 != 0)
            region->MergeMask(part, false);
    region->RemoveBorder();
    // The edge pixels were the walls of the split and belong to no part, so they are set here, now
    // without the shift.
    for (const TQPoint* p : Items)
        region->Mask[p->x - minX][p->y - minY] = 1;
    region->X0 = WrappingAdd(minX, X0);
    region->Y0 = WrappingAdd(minY, Y0);
    return region;
}

bool TQEdge::MergeIntoRegion(TQROIL* target) const
{
    std::unique_ptr<TQROIL> region(ToRegion());
    if (!region || !target)
        return false;
    target->MergeMask(region.get(), false);
    return true;
}

bool TQEdge::RunHolds(int a, int e, double tolerance) const
{
    const TQPoint* pa = Items[static_cast<size_t>(a)];
    const TQPoint* pe = Items[static_cast<size_t>(e)];
    TQLine run(WrappingAdd(pa->x, pa->X0), WrappingAdd(pa->y, pa->Y0), WrappingAdd(pe->x, pe->X0),
               WrappingAdd(pe->y, pe->Y0), 0, 0);
    run.UpdateDirection();
    // Neighbouring a and e have nothing between them and hold trivially.
    for (int j = a + 1; j < e; ++j)
    {
        const TQPoint* pj = Items[static_cast<size_t>(j)];
        const TQPoint picture(WrappingAdd(pj->x, pj->X0), WrappingAdd(pj->y, pj->Y0), 0, 0);
        const double d = run.DistanceToPoint(&picture, false, false);
        const double d1 = std::hypot(pa->x - pj->x, pa->y - pj->y);
        const double d2 = std::hypot(pe->x - pj->x, pe->y - pj->y);
        const bool behindStart = std::fabs(d1 - d) < 0.1 && std::fabs(d2 - d) > run.Length;
        const bool beyondEnd = std::fabs(d2 - d) < 0.1 && std::fabs(d1 - d) > run.Length;
        if (d > tolerance || behindStart || beyondEnd)
            return false;
    }
    return true;
}

void TQEdge::Simplify(double tolerance)
{
    if (Count() < 3)
        return;
    // Greedy: from each kept point a, the run is stretched until a point in between fails. Every
    // longer run is tested from scratch, so long straight stretches cost quadratic time. The first
    // and last points stay, and the closing side from last to first isn't examined.
    for (int a = 0;; ++a)
    {
        int e = a + 2;
        while (e < Count() && RunHolds(a, e, tolerance))
            ++e;
        // Keep a and the last end that held: a failing e keeps e - 1, a full run the last point.
        const int lastKept = e < Count() ? e - 1 : Count() - 1;
        // If e fails at 6 with a = 0, point 5 stays and 4 down to 1 go. Deleting from the top
        // keeps the lower indices valid, and the old point 5 becomes the next a.
        for (int j = lastKept - 1; j > a; --j)
        {
            delete Items[static_cast<size_t>(j)];
            Items.erase(Items.begin() + j);
        }
        // The next start a + 1 needs a point two places further on; without one there is nothing
        // left to drop.
        if (a + 1 >= Count() - 2)
            break;
    }
}

TQListEdge::TQListEdge(const TQObject* source)
{
    Assign(source, false);
}

void TQListEdge::Assign(const TQObject* source, bool keepDisplay)
{
    TQListTemplate<TQEdge>::Assign(source, keepDisplay);
    // A source of another type, or null, gives null here and leaves the list colour alone.
    const auto* list = dynamic_cast<const TQListEdge*>(source);
    if (list && !keepDisplay)
        Colour = list->Colour;
}

void TQListEdge::SetColour(int colour)
{
    for (TQEdge* edge : Items)
        edge->SetColour(static_cast<TColor>(colour));
    Colour = colour;
}

bool TQListEdge::FromRegions(const TQListTemplate<TQROIL>* regions)
{
    ClearItems();
    if (!regions)
        return true;
    for (const TQROIL* region : regions->Items)
    {
        auto* edge = new TQEdge;
        // A null region still adds an empty edge, so edge i belongs to region i.
        edge->FromBoundaryPixels(region);
        Add(edge);
    }
    return true;
}
