// Cutting regions at the necks of their outline.
// Algorithm: the outer contour (8-connected trace) and its convex hull give each contour point's
// depth below the hull edge that spans it; the deepest point of each dent is a candidate end.
// Two dents make a candidate when they are deep enough for the chord between them (a dent of the
// region's outline on its own too), far enough apart along the outline, and when Pick's count of
// the pixels on either side allows parts wide enough. The chord is drawn as a 4-connected line,
// which parts the 8-connected pixels; the cut qualifies when it leaves two parts (and at most
// crumbs besides) and the neck is not much wider than the thinner part, measured by the largest
// distance to the background within it. The narrowest qualifying cut is made, and each part is
// cut again up to a few times.
// Cost: the contour and the depths are linear in the contour, the hull n log n; a region with
// candidates pays for one distance map, and each candidate tried for a labelling and its
// distances to the line from the few pixels that can be widest. Candidates are tried from the
// least bound on and no further than the best cut found, so that usually one or two are.
// Edges: a region with fewer than two dents stays whole; the line's pixels and crumbs belong to
// no part.

#include "analysis/NeckCut.h"

#include "analysis/ObjectSeparation.h"
#include "analysis/Watershed.h"
#include "imaging/QEdge.h"
#include "imaging/QHull.h"
#include "imaging/QListROIL.h"
#include "imaging/QPoint.h"
#include "imaging/QROID.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace
{

// A dent is deeper than the steps of a pixel outline.
constexpr double MinDentDepth = 0.5;
// The two dents together are this deep for every pixel of chord between them.
constexpr double DepthPerChord = 0.3;
// A dent on the region's outline is this deep at least for every pixel of chord: a chord from a
// deep notch between two objects across a third one to a ripple of its outline is no neck. A dent
// on an earlier cut's line may be shallow, as the line is straight where it meets a third object.
constexpr double DentDepthPerChord = 0.075;
// The shorter way between the dents along the outline is this long for every pixel of chord:
// two dents on one side of an object make no neck.
constexpr double ArcPerChord = 1.8;
// The neck's width over the thinner part's (twice its largest distance to the background). The
// part of a small object on a shoulder is narrower than the object, so a neck may be wider.
constexpr double NeckRatio = 1.3;
// A part is this big at least; pixels the line cuts off besides are at most crumbs.
constexpr int MinPartPixels = 5;
constexpr int MaxCrumbPixels = 2;
// Cuts in a row, so that a short chain of objects comes apart.
constexpr int MaxCutDepth = 3;

int64_t PackedPoint(int32_t x, int32_t y)
{
    return (static_cast<int64_t>(x) << 32) | static_cast<uint32_t>(y);
}

double Distance(TPoint a, TPoint b)
{
    return TQPoint::Distance(a.x, a.y, b.x, b.y);
}

// How far each point of the region's outer contour lies inside the region's convex hull. The
// hull's corners are column extremes of the region, which the contour passes, so between two
// corners met one after the other along the contour the points lie below the edge joining them.
std::vector<double> DepthsBelowHull(const TQROIL& region, const std::vector<TPoint>& contour)
{
    std::vector<int64_t> corners;
    for (const THullPoint& corner : ConvexHull(ColumnExtremes(region)).Hull())
        corners.push_back(PackedPoint(corner.x, corner.y));
    std::sort(corners.begin(), corners.end());
    std::vector<size_t> onHull;
    for (size_t i = 0; i < contour.size(); ++i)
        if (std::binary_search(corners.begin(), corners.end(),
                               PackedPoint(contour[i].x, contour[i].y)))
            onHull.push_back(i);
    std::vector<double> depths(contour.size(), 0.0);
    if (onHull.size() < 2)
        return depths;
    for (size_t k = 0; k < onHull.size(); ++k)
    {
        const size_t from = onHull[k];
        const size_t to = onHull[(k + 1) % onHull.size()];
        const TPoint a = contour[from];
        const TPoint b = contour[to];
        const double length = Distance(a, b);
        if (length == 0.0)
            continue;
        for (size_t i = (from + 1) % contour.size(); i != to; i = (i + 1) % contour.size())
        {
            const double cross = static_cast<double>(b.x - a.x) * (contour[i].y - a.y) -
                                 static_cast<double>(b.y - a.y) * (contour[i].x - a.x);
            depths[i] = std::abs(cross) / length;
        }
    }
    return depths;
}

struct TDent
{
    size_t Index = 0;
    double Depth = 0.0;
    // On the region's outline, not on the line of an earlier cut.
    bool OnOutline = true;
};

// The deepest point of every dent: deep enough, deeper than the two points before it and at
// least as deep as the two after it along the closed contour.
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
            dents.push_back({i, depth});
    }
    return dents;
}

// The pixels from a to b, each a side neighbour of the one before, nearest the straight line:
// unlike an 8-connected line it leaves no diagonal gap for 8-connected pixels to cross.
std::vector<TPoint> FourConnectedLine(TPoint a, TPoint b)
{
    const int64_t dx = b.x - a.x;
    const int64_t dy = b.y - a.y;
    const int sx = dx > 0 ? 1 : -1;
    const int sy = dy > 0 ? 1 : -1;
    const auto offLine = [&](int x, int y) { return std::llabs(dx * (y - a.y) - dy * (x - a.x)); };
    std::vector<TPoint> line{a};
    TPoint p = a;
    while (p != b)
    {
        const bool xLeft = p.x != b.x;
        const bool yLeft = p.y != b.y;
        if (xLeft && (!yLeft || offLine(p.x + sx, p.y) <= offLine(p.x, p.y + sy)))
            p.x += sx;
        else
            p.y += sy;
        line.push_back(p);
    }
    return line;
}

// The areas the contour polygon encloses on either side of a chord, from prefix sums of the
// shoelace terms, for a cheap bound on how wide the parts of a cut can be.
class TOutlineAreas
{
public:
    explicit TOutlineAreas(const std::vector<TPoint>& contour) : contour_(contour)
    {
        twiceArea_.reserve(contour.size() + 1);
        twiceArea_.push_back(0);
        for (size_t i = 0; i < contour.size(); ++i)
            twiceArea_.push_back(twiceArea_.back() +
                                 Cross(contour[i], contour[(i + 1) % contour.size()]));
    }

    // The most the thinner part of the cut from contour point i to j (i < j) can lie from the
    // background: a wider disc would not fit in its pixels, which Pick's theorem counts from the
    // polygon's area and its boundary points.
    double WidestPart(size_t i, size_t j) const
    {
        const size_t n = contour_.size();
        const double chord = Distance(contour_[i], contour_[j]);
        const int64_t first = twiceArea_[j] - twiceArea_[i] + Cross(contour_[j], contour_[i]);
        const int64_t second = twiceArea_[n] - first;
        const double firstPixels =
            std::abs(first) / 2.0 + (static_cast<double>(j - i) + chord) / 2.0 + 1.0;
        const double secondPixels =
            std::abs(second) / 2.0 + (static_cast<double>(n - (j - i)) + chord) / 2.0 + 1.0;
        return std::sqrt(std::min(firstPixels, secondPixels) / std::numbers::pi) + 1.0;
    }

private:
    static int64_t Cross(TPoint a, TPoint b)
    {
        return static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(b.x) * a.y;
    }

    const std::vector<TPoint>& contour_;
    std::vector<int64_t> twiceArea_;
};

// The picture pixel (x, y) of the region has a neighbour outside it.
bool OnOutline(const TQROIL& region, int x, int y)
{
    for (int nx = x - 1; nx <= x + 1; ++nx)
        for (int ny = y - 1; ny <= y + 1; ++ny)
        {
            const int rx = nx - region.X0;
            const int ry = ny - region.Y0;
            if (rx < 0 || ry < 0 || rx >= region.Width || ry >= region.Height ||
                region.Mask[rx][ry] != 1)
                return true;
        }
    return false;
}

bool InsidePiece(const TQROIL& piece, const std::vector<TPoint>& line)
{
    return std::all_of(line.begin(), line.end(),
                       [&](const TPoint& p) { return piece.Mask[p.x][p.y] == 1; });
}

// The two parts of a cut, at their boxes in the piece's frame plus its offset, and the chord's
// width over the thinner part's.
struct TCut
{
    std::unique_ptr<TQListROIL> Parts;
    double Ratio = 0.0;
};

// The squared distance from (x, y) to the nearest pixel of the line.
int64_t SquaredDistanceToLine(int x, int y, const std::vector<TPoint>& line)
{
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (const TPoint& p : line)
    {
        const int64_t ox = x - p.x;
        const int64_t oy = y - p.y;
        nearest = std::min(nearest, ox * ox + oy * oy);
    }
    return nearest;
}

// The part's largest distance to the background of the cut piece: to the piece's background
// (distances) or to the line, whichever is nearer. Its pixel farthest from the piece's background
// gives a first bound; only pixels farther than the bound from the piece's background measure
// the line, and there are few.
double PartWidth(const TQROIL& piece, const TQROIL& part, const TQROID& distances,
                 const std::vector<TPoint>& line)
{
    const int dx = part.X0 - piece.X0;
    const int dy = part.Y0 - piece.Y0;
    const auto widthAt = [&](int x, int y)
    {
        return std::min(
            distances.Values[x + dx][y + dy],
            std::sqrt(static_cast<double>(SquaredDistanceToLine(x + dx, y + dy, line))));
    };
    int farX = -1;
    int farY = -1;
    for (int x = 0; x < part.Width; ++x)
        for (int y = 0; y < part.Height; ++y)
            if (part.Mask[x][y] == 1 && (farX < 0 || distances.Values[x + dx][y + dy] >
                                                         distances.Values[farX + dx][farY + dy]))
            {
                farX = x;
                farY = y;
            }
    if (farX < 0)
        return 0.0;
    double widest = widthAt(farX, farY);
    for (int x = 0; x < part.Width; ++x)
        for (int y = 0; y < part.Height; ++y)
            if (part.Mask[x][y] == 1 && distances.Values[x + dx][y + dy] > widest)
                widest = std::max(widest, widthAt(x, y));
    return widest;
}

// The piece cut along the line: its two largest 8-connected parts, each as wide as twice its
// largest distance to the background; empty when the line cuts off more than crumbs besides.
std::optional<TCut> CutAlong(const TQROIL& piece, const TQROID& distances,
                             const std::vector<TPoint>& line, double chord)
{
    TQROIL cut(&piece);
    for (const TPoint& p : line)
        cut.Mask[p.x][p.y] = 0;
    std::unique_ptr<TQListROIL> parts(cut.SplitComponents(1));
    std::vector<std::pair<int, TQROIL*>> bySize;
    for (TQROIL* part : parts->Items)
        bySize.emplace_back(part->CountPixels(false), part);
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto& p, const auto& q) { return p.first > q.first; });
    if (bySize.size() < 2 || bySize[1].first < MinPartPixels ||
        (bySize.size() > 2 && bySize[2].first > MaxCrumbPixels))
        return std::nullopt;
    // The two parts keep the labelling's order; crumbs go with the line.
    std::erase_if(parts->Items,
                  [&](TQROIL* part)
                  {
                      const bool crumb = part != bySize[0].second && part != bySize[1].second;
                      if (crumb)
                          delete part;
                      return crumb;
                  });
    const double width = 2.0 * std::min(PartWidth(cut, *parts->Items[0], distances, line),
                                        PartWidth(cut, *parts->Items[1], distances, line));
    return TCut{std::move(parts), (chord + 1.0) / width};
}

// A pair of dents, by their contour indices, and the least ratio its cut can have.
struct TCandidate
{
    size_t First = 0;
    size_t Second = 0;
    double LeastRatio = 0.0;
};

bool DeepEnough(const TDent& dent, double chord)
{
    return !dent.OnOutline || dent.Depth >= DentDepthPerChord * chord;
}

// The pairs of dents deep enough for the chord between them, far enough apart along the outline
// and with parts wide enough by their areas, least ratio first.
std::vector<TCandidate> Candidates(const std::vector<TPoint>& contour,
                                   const std::vector<TDent>& dents)
{
    const TOutlineAreas outline(contour);
    std::vector<TCandidate> candidates;
    for (size_t i = 0; i < dents.size(); ++i)
        for (size_t j = i + 1; j < dents.size(); ++j)
        {
            // The pixels an earlier cut's line took leave notches along it; a neck pinches the
            // outline on one side at least.
            if (!dents[i].OnOutline && !dents[j].OnOutline)
                continue;
            const double chord = Distance(contour[dents[i].Index], contour[dents[j].Index]);
            const size_t steps = dents[j].Index - dents[i].Index;
            const double arc = static_cast<double>(std::min(steps, contour.size() - steps));
            if (dents[i].Depth + dents[j].Depth < DepthPerChord * chord ||
                !DeepEnough(dents[i], chord) || !DeepEnough(dents[j], chord) ||
                arc < ArcPerChord * chord)
                continue;
            const double leastRatio =
                (chord + 1.0) / (2.0 * outline.WidestPart(dents[i].Index, dents[j].Index));
            if (leastRatio <= NeckRatio)
                candidates.push_back({dents[i].Index, dents[j].Index, leastRatio});
        }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b)
                     { return a.LeastRatio < b.LeastRatio; });
    return candidates;
}

// The region being cut, its distance map when a first candidate needs it, and how wide its
// necks may be: below the level that map is clipped at.
class TCutRegion
{
public:
    TCutRegion(const TQROIL& region, double fraction) : Region(region), fraction_(fraction) {}

    const TQROIL& Region;

    const TQROID& Distances()
    {
        if (!distances_)
            distances_ = ExactDistanceMap(&Region);
        return *distances_;
    }

    bool NarrowEnough(double chord)
    {
        if (fraction_ >= 1.0)
            return true;
        if (!widest_)
            widest_ = ClipLevel(Distances(), fraction_);
        return (chord + 1.0) / 2.0 < *widest_;
    }

private:
    double fraction_;
    std::unique_ptr<TQROID> distances_;
    std::optional<double> widest_;
};

// The narrowest cut between two dents of the piece's outline that qualifies, the piece being the
// region or a part of its cuts. Candidates are tried least bound first, and the search ends
// where the bound reaches the best ratio found.
std::optional<TCut> NarrowestCut(const TQROIL& piece, TCutRegion& cutRegion)
{
    const TQROIL& region = cutRegion.Region;
    const std::vector<TPoint> contour = TracedContourPoints(&piece, 1);
    std::vector<TDent> dents = Dents(DepthsBelowHull(piece, contour), MinDentDepth);
    if (dents.size() < 2)
        return std::nullopt;
    for (TDent& dent : dents)
    {
        const TPoint p = contour[dent.Index];
        dent.OnOutline = OnOutline(region, piece.X0 + p.x, piece.Y0 + p.y);
    }
    // The region's own map serves the region; a part of its cuts needs one of its own.
    std::unique_ptr<TQROID> partDistances;
    const auto distances = [&]() -> const TQROID&
    {
        if (&piece == &region)
            return cutRegion.Distances();
        if (!partDistances)
            partDistances = ExactDistanceMap(&piece);
        return *partDistances;
    };
    std::optional<TCut> narrowest;
    for (const TCandidate& candidate : Candidates(contour, dents))
    {
        if (narrowest && candidate.LeastRatio >= narrowest->Ratio)
            break;
        const TPoint a = contour[candidate.First];
        const TPoint b = contour[candidate.Second];
        const double chord = Distance(a, b);
        const std::vector<TPoint> line = FourConnectedLine(a, b);
        if (!InsidePiece(piece, line) || !cutRegion.NarrowEnough(chord))
            continue;
        std::optional<TCut> cut = CutAlong(piece, distances(), line, chord);
        if (cut && cut->Ratio <= NeckRatio && (!narrowest || cut->Ratio < narrowest->Ratio))
            narrowest = std::move(cut);
    }
    return narrowest;
}

// Moves the parts of the region's cut to result, each cut again first while cuts are left and
// it has a neck.
void AppendParts(TQListROIL& parts, TCutRegion& region, int cutsLeft, TQListROIL& result)
{
    for (TQROIL* part : parts.Items)
    {
        std::optional<TCut> next;
        if (cutsLeft > 0)
            next = NarrowestCut(*part, region);
        if (next)
        {
            AppendParts(*next->Parts, region, cutsLeft - 1, result);
            delete part;
        }
        else
            result.Add(part);
    }
    parts.Items.clear();
}

} // namespace

std::unique_ptr<TQListROIL> CutAtNecks(const TQROIL& region, double fraction)
{
    auto result = std::make_unique<TQListROIL>();
    TCutRegion cutRegion(region, fraction);
    if (std::optional<TCut> cut = NarrowestCut(region, cutRegion))
        AppendParts(*cut->Parts, cutRegion, MaxCutDepth - 1, *result);
    return result;
}
