// Cutting regions at the necks of their outline.
// Algorithm: the outer contour (8-connected trace) and its convex hull give each contour point's
// depth below the hull edge that spans it; the deepest point of each dent is a candidate end.
// Two dents make a candidate when they are deep enough for the chord between them (a dent of the
// region's outline on its own too; measured along the row or column nearer the hull edge's
// normal), far enough apart along the outline, and when Pick's count of the pixels on either side
// allows parts wide enough. The chord is drawn as a 4-connected line, which parts the 8-connected
// pixels; the cut qualifies when it leaves two parts (and at most crumbs besides), the thinner no
// filament, and the neck is not much wider than the thinner part, measured by the largest
// distance to the background within it (a little wider when that part is small, at the region's
// first cut and at a cut of its parts from where the first line met the outline). The narrowest
// qualifying cut is made, and each part is cut again up to a few times.
// When no pair of dents qualifies, a dent facing the nearest outline point across the piece may
// make a cut that parts a small object: the threshold can fill the notch on one side of a neck.
// When neither does and the piece is no ellipse, a neck of either kind however wide is cut when
// both its parts are ellipses: two grains touching one's end to the other's side.
// Cost: the contour, the hull of its column extremes and the depths are linear in the contour; a
// region with candidates pays for one distance map, and each candidate tried for a labelling of the
// runs of its columns and its distances to the line from the few pixels that can be widest; only
// the cut made becomes regions, and the parts of the candidates for a cut into ellipses.
// Candidates are tried from the least bound on and no further than the best cut found, so that
// usually one or two are; a dent's nearest point across costs a pass over the contour.
// Edges: a region without a dent stays whole; the line's pixels and crumbs belong to no part.
// The depths below the hull and the dents are found in NeckCut_Dents.cpp, the line of a cut and
// its trial in NeckCut_Trial.cpp.

#include "analysis/NeckCut.h"

#include "analysis/NeckCut_Steps.h"
#include "analysis/ObjectSeparation.h"
#include "analysis/Watershed.h"
#include "imaging/QEdge.h"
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
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

using namespace NeckCutSteps;

namespace
{

// Declared here as well: in a batch of files an unqualified call here first meets the file-local
// helpers of the other files, which would hide it.
using NeckCutSteps::Distance;

// A dent is deeper than most steps of a pixel outline; one of the two dents of a neck is deeper
// than any: the pixels of a convex object lie less than a pixel below its hull.
constexpr double MinDentDepth = 0.5;
constexpr double MinNeckDentDepth = 1.0;
// A neck's dents are measured along the row or column nearer the hull edge's normal: the
// pixels of a convex object lie less than a step below its hull that way whatever the edge's
// direction (across, the bound is the pixel only along a row or column and 0.71 of it on a
// diagonal), so two small discs touching on a diagonal are cut as readily as two along a row.
// The two dents together are this deep for every pixel of chord between them. The steps of the
// pixel outline of an elongated grain lie up to nearly a pixel below its hull on either side,
// across a chord of four to six pixels, as deep as the notches the threshold leaves between two
// small touching discs: such a cut is made, and the pieces of a grain it cut in two are joined
// again as the ellipse they make together (JoinConvexPieces).
constexpr double DepthPerChord = 0.2;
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
// A small object on the shoulder of a larger one, a few pixels across, measures hardly wider than
// the neck once the threshold has rounded both. At the region's first cut, a thinner part that
// reaches this far from the background and no farther may have a neck as wide as the second
// ratio. So may a cut of the first cut's parts that ends where the first line met the outline:
// three objects shared the dent there, and the first cut parted only one of them. The horns a cut
// line leaves where it meets the outline look like small objects, so other cuts of parts keep the
// ratio above, and so do larger parts, where a ripple facing a notch could pass. A part thinner
// than the first number is a filament or such a horn, and no cut takes it off.
constexpr double SmallPartMinReach = 2.0;
constexpr double SmallPartReach = 4.5;
constexpr double SmallPartNeckRatio = 1.6;
// Where two small objects touch along a diagonal, the threshold can fill the notch on one side of
// the neck: a dent of the outline then faces the nearest point across, and the neck may be this
// much wider than the thinner part, a small one. A shorter chord than the second number crosses a
// filament, which the contour passes twice.
constexpr double MostOneSidedNeckRatio = 1.2;
constexpr double MinOneSidedChord = 2.0;
// Cuts in a row, so that a short chain of objects comes apart.
constexpr int MaxCutDepth = 3;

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

// A pair of dents and the least ratio its cut can have.
struct TCandidate
{
    TDent First;
    TDent Second;
    double LeastRatio = 0.0;
};

// An end of a cut's line, in picture coordinates, with the depth of its dent.
struct TLineEnd
{
    TPoint At;
    double Depth = 0.0;
};

// The parts of a cut and the ends of its line.
struct TCut
{
    std::unique_ptr<TQListROIL> Parts;
    std::vector<TLineEnd> Ends;
};

// The contour point nearest each end of the first cut's line, next to it, becomes a dent of the
// part with the depth the dent had there; dents stay in contour order.
void AddFirstLineEnds(const TQROIL& part, const std::vector<TPoint>& contour,
                      const std::vector<TLineEnd>& ends, std::vector<TDent>& dents)
{
    // Squared: a side or corner neighbour.
    constexpr int64_t nextToEnd = 2;
    for (const TLineEnd& end : ends)
    {
        size_t nearest = contour.size();
        int64_t nearestDistance = nextToEnd;
        for (size_t i = 0; i < contour.size(); ++i)
        {
            const int64_t dx = int64_t{contour[i].x} + part.X0 - end.At.x;
            const int64_t dy = int64_t{contour[i].y} + part.Y0 - end.At.y;
            if (dx * dx + dy * dy <= nearestDistance)
            {
                nearest = i;
                nearestDistance = dx * dx + dy * dy;
            }
        }
        if (nearest == contour.size())
            continue;
        const auto at =
            std::lower_bound(dents.begin(), dents.end(), nearest,
                             [](const TDent& dent, size_t i) { return dent.Index < i; });
        if (at != dents.end() && at->Index == nearest)
            *at = {nearest, std::max(at->Depth, end.Depth), std::max(at->NeckDepth, end.Depth),
                   true, true};
        else
            dents.insert(at, {nearest, end.Depth, end.Depth, true, true});
    }
}

// The neck's width over the thinner part's.
double NeckWidthRatio(double chord, double thinnerReach)
{
    return (chord + 1.0) / (2.0 * thinnerReach);
}

// The widest neck any cut may have, where small parts may have wider ones.
double MostNeckRatio(bool smallPartsWider)
{
    return smallPartsWider ? SmallPartNeckRatio : NeckRatio;
}

// A thinner part small enough for a wider neck, and no filament.
bool SmallPart(double thinnerReach)
{
    return thinnerReach >= SmallPartMinReach && thinnerReach <= SmallPartReach;
}

double AllowedNeckRatio(bool smallPartsWider, double thinnerReach)
{
    if (thinnerReach < SmallPartMinReach)
        return 0.0;
    return MostNeckRatio(smallPartsWider && SmallPart(thinnerReach));
}

// Only a small part may have a neck pinched on one side.
double OneSidedNeckRatio(double thinnerReach)
{
    return SmallPart(thinnerReach) ? MostOneSidedNeckRatio : 0.0;
}

bool DeepEnough(const TDent& dent, double chord)
{
    return !dent.OnOutline || dent.Depth >= DentDepthPerChord * chord;
}

// The steps along the closed contour of n points the shorter way from point i to point j.
double ArcSteps(size_t n, size_t i, size_t j)
{
    const size_t steps = i < j ? j - i : i - j;
    return static_cast<double>(std::min(steps, n - steps));
}

void SortByLeastRatio(std::vector<TCandidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b)
                     { return a.LeastRatio < b.LeastRatio; });
}

// The pairs of dents deep enough for the chord between them, far enough apart along the outline
// and with parts wide enough by their areas for mostRatio, least ratio first.
std::vector<TCandidate> Candidates(const std::vector<TPoint>& contour, const TOutlineAreas& outline,
                                   const std::vector<TDent>& dents, double mostRatio)
{
    std::vector<TCandidate> candidates;
    for (size_t i = 0; i < dents.size(); ++i)
        for (size_t j = i + 1; j < dents.size(); ++j)
        {
            // The pixels an earlier cut's line took leave notches along it; a neck pinches the
            // outline on one side at least.
            if (!dents[i].OnOutline && !dents[j].OnOutline)
                continue;
            const double chord = Distance(contour[dents[i].Index], contour[dents[j].Index]);
            if (std::max(dents[i].NeckDepth, dents[j].NeckDepth) < MinNeckDentDepth ||
                dents[i].NeckDepth + dents[j].NeckDepth < DepthPerChord * chord ||
                !DeepEnough(dents[i], chord) || !DeepEnough(dents[j], chord) ||
                ArcSteps(contour.size(), dents[i].Index, dents[j].Index) < ArcPerChord * chord)
                continue;
            const double leastRatio =
                NeckWidthRatio(chord, outline.WidestPart(dents[i].Index, dents[j].Index));
            if (leastRatio <= mostRatio)
                candidates.push_back({dents[i], dents[j], leastRatio});
        }
    SortByLeastRatio(candidates);
    return candidates;
}

// The contour point nearest point i that lies across the piece from it, far enough along the
// outline for the chord between them, if one lies within reach. Squared, so that the pass takes
// a root only where a point is out of reach: the points after it lie at most sqrt 2 apart, so as
// many as cannot come within reach are passed over.
std::optional<size_t> NearestAcross(const std::vector<TPoint>& contour, size_t i, double reach)
{
    constexpr double arcPerChordSquared = ArcPerChord * ArcPerChord;
    std::optional<size_t> nearest;
    int64_t nearestSquared = std::numeric_limits<int64_t>::max();
    for (size_t j = 0; j < contour.size(); ++j)
    {
        const int64_t dx = int64_t{contour[j].x} - contour[i].x;
        const int64_t dy = int64_t{contour[j].y} - contour[i].y;
        const int64_t squared = dx * dx + dy * dy;
        if (static_cast<double>(squared) > reach * reach)
        {
            j += static_cast<size_t>((std::sqrt(static_cast<double>(squared)) - reach) /
                                     std::numbers::sqrt2);
            continue;
        }
        if (j == i || squared >= nearestSquared)
            continue;
        const double arc = ArcSteps(contour.size(), i, j);
        if (arc * arc < arcPerChordSquared * static_cast<double>(squared))
            continue;
        nearest = j;
        nearestSquared = squared;
    }
    return nearest;
}

// The piece's point p lies on the edge of the frame, where the analysis region cut the object.
bool OnFrameEdge(const TQROIL& piece, TPoint p, const TRect& frame)
{
    if (frame.Width() <= 0 || frame.Height() <= 0)
        return false;
    const int x = piece.X0 + p.x;
    const int y = piece.Y0 + p.y;
    return x == frame.Left || y == frame.Top || x == frame.Right - 1 || y == frame.Bottom - 1;
}

// The dents of the region's outline that face the nearest point across the piece as a neck: deep
// enough on their own for the chord to it, and with parts wide enough by their areas, least
// ratio first. A point across on the frame's edge is no outline of the object, which goes on
// beyond the analysis region: a sliver the edge cut off an object tapers to a neck there.
std::vector<TCandidate> OneSidedCandidates(const TQROIL& piece, const TRect& frame,
                                           const std::vector<TPoint>& contour,
                                           const TOutlineAreas& outline,
                                           const std::vector<TDent>& dents,
                                           double mostRatio = MostOneSidedNeckRatio)
{
    std::vector<TCandidate> candidates;
    for (const TDent& dent : dents)
    {
        // A first line's end may be shallower than a dent.
        if (!dent.OnOutline || dent.Depth < MinDentDepth)
            continue;
        // Beyond the reach the dent is not deep enough for the chord.
        const double reach = dent.Depth / DepthPerChord + 0.01;
        const std::optional<size_t> across = NearestAcross(contour, dent.Index, reach);
        if (!across || OnFrameEdge(piece, contour[*across], frame))
            continue;
        const double chord = Distance(contour[dent.Index], contour[*across]);
        if (chord < MinOneSidedChord || dent.Depth < DepthPerChord * chord)
            continue;
        const double leastRatio =
            NeckWidthRatio(chord, outline.WidestPart(std::min(dent.Index, *across),
                                                     std::max(dent.Index, *across)));
        if (leastRatio <= mostRatio)
            candidates.push_back({dent, {*across, 0.0}, leastRatio});
    }
    SortByLeastRatio(candidates);
    return candidates;
}

// The region being cut, its distance map when a first candidate needs it, and how wide its
// necks may be: below the level that map is clipped at.
class TCutRegion
{
public:
    TCutRegion(const TQROIL& region, double fraction, const TRect& frame)
        : Region(region), Frame(frame), fraction_(fraction)
    {
    }

    const TQROIL& Region;
    const TRect Frame;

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

// The dents of the piece's outline, in contour order; with the ends of the first cut's line when
// the piece is one of its parts.
std::vector<TDent> PieceDents(const TQROIL& piece, const TQROIL& region,
                              const std::vector<TPoint>& contour,
                              const std::vector<TLineEnd>& firstLineEnds)
{
    const TDepthsBelowHull depths = DepthsBelowHull(piece, contour);
    std::vector<TDent> dents = Dents(depths.Across, MinDentDepth);
    for (TDent& dent : dents)
    {
        dent.NeckDepth = depths.AlongLattice[dent.Index];
        const TPoint p = contour[dent.Index];
        dent.OnOutline = OnOutline(region, piece.X0 + p.x, piece.Y0 + p.y);
    }
    AddFirstLineEnds(piece, contour, firstLineEnds, dents);
    return dents;
}

// The narrowest cut that qualifies among candidates of the piece, the piece being the region or a
// part of its cuts. Candidates are tried least bound first, and a search ends where the bound
// reaches the best ratio found.
class TNarrowestCut
{
public:
    TNarrowestCut(const TQROIL& piece, TCutRegion& cutRegion, const std::vector<TPoint>& contour)
        : piece_(piece), cutRegion_(cutRegion), contour_(contour)
    {
    }

    // allowed(candidate, reach) is the widest neck ratio the candidate's cut may have when its
    // thinner part reaches that far from the background.
    template <class Allowed> void Search(const std::vector<TCandidate>& candidates, Allowed allowed)
    {
        Search(candidates, allowed, false);
    }

    // Any neck that leaves no filament, when both parts are ellipses (IsEllipse).
    void SearchEllipses(const std::vector<TCandidate>& candidates)
    {
        const auto allowed = [](const TCandidate&, double reach)
        { return reach >= SmallPartMinReach ? std::numeric_limits<double>::infinity() : 0.0; };
        Search(candidates, allowed, true);
    }

    bool Found() const { return !line_.empty(); }

    TCut Cut()
    {
        if (line_.empty())
            return {};
        return {trial_->Parts(line_), std::move(ends_)};
    }

private:
    template <class Allowed>
    void Search(const std::vector<TCandidate>& candidates, Allowed allowed, bool ellipses)
    {
        for (const TCandidate& candidate : candidates)
        {
            if (candidate.LeastRatio >= narrowest_)
                break;
            Try(candidate, allowed, ellipses);
        }
    }

    template <class Allowed> void Try(const TCandidate& candidate, Allowed allowed, bool ellipses)
    {
        const TPoint a = contour_[candidate.First.Index];
        const TPoint b = contour_[candidate.Second.Index];
        const double chord = Distance(a, b);
        std::vector<TPoint> line = FourConnectedLine(a, b);
        if (!InsidePiece(piece_, line) || !cutRegion_.NarrowEnough(chord))
            return;
        if (!trial_)
            trial_.emplace(piece_, Distances());
        const std::optional<double> reach = trial_->ThinnerPartReach(line);
        if (!reach)
            return;
        const double ratio = NeckWidthRatio(chord, *reach);
        if (ratio <= allowed(candidate, *reach) && ratio < narrowest_ &&
            (!ellipses || PartsAreEllipses(line)))
        {
            narrowest_ = ratio;
            line_ = std::move(line);
            ends_ = {{{piece_.X0 + a.x, piece_.Y0 + a.y}, candidate.First.Depth},
                     {{piece_.X0 + b.x, piece_.Y0 + b.y}, candidate.Second.Depth}};
        }
    }

    bool PartsAreEllipses(const std::vector<TPoint>& line)
    {
        const std::unique_ptr<TQListROIL> parts = trial_->Parts(line);
        return parts && parts->Items.size() == 2 && IsEllipse(*parts->Items[0]) &&
               IsEllipse(*parts->Items[1]);
    }

    // The region's own map serves the region; a part of its cuts needs one of its own.
    const TQROID& Distances()
    {
        if (&piece_ == &cutRegion_.Region)
            return cutRegion_.Distances();
        partDistances_ = ExactDistanceMap(&piece_);
        return *partDistances_;
    }

    const TQROIL& piece_;
    TCutRegion& cutRegion_;
    const std::vector<TPoint>& contour_;
    std::unique_ptr<TQROID> partDistances_;
    std::optional<TCutTrial> trial_;
    std::vector<TPoint> line_;
    std::vector<TLineEnd> ends_;
    double narrowest_ = std::numeric_limits<double>::infinity();
};

// Every neck of either kind however wide, least ratio first: two touching grains that meet at an
// angle, side by side or across each other leave a neck wider than either, but each part of the
// cut between them is an ellipse, and the piece is none.
std::vector<TCandidate> EllipseCandidates(const TQROIL& piece, const TRect& frame,
                                          const std::vector<TPoint>& contour,
                                          const TOutlineAreas& outline,
                                          const std::vector<TDent>& dents)
{
    constexpr double anyRatio = std::numeric_limits<double>::infinity();
    std::vector<TCandidate> candidates = Candidates(contour, outline, dents, anyRatio);
    const std::vector<TCandidate> oneSided =
        OneSidedCandidates(piece, frame, contour, outline, dents, anyRatio);
    candidates.insert(candidates.end(), oneSided.begin(), oneSided.end());
    SortByLeastRatio(candidates);
    return candidates;
}

// The narrowest cut of the piece that qualifies, the piece being the region or a part of its
// cuts; no parts when none does. A neck pinched on one side only is cut when no neck pinched on
// both sides qualifies, and a wider neck of either kind when none does, the piece is no ellipse
// and the cut leaves two.
TCut NarrowestCut(const TQROIL& piece, TCutRegion& cutRegion,
                  const std::vector<TLineEnd>& firstLineEnds = {})
{
    const std::vector<TPoint> contour = TracedContourPoints(&piece, 1);
    const std::vector<TDent> dents = PieceDents(piece, cutRegion.Region, contour, firstLineEnds);
    if (dents.empty())
        return {};
    const bool firstCut = &piece == &cutRegion.Region;
    const TOutlineAreas outline(contour);
    TNarrowestCut narrowest(piece, cutRegion, contour);
    narrowest.Search(
        Candidates(contour, outline, dents, MostNeckRatio(firstCut || !firstLineEnds.empty())),
        [&](const TCandidate& candidate, double reach)
        {
            return AllowedNeckRatio(
                firstCut || candidate.First.FirstLineEnd || candidate.Second.FirstLineEnd, reach);
        });
    if (!narrowest.Found())
        narrowest.Search(OneSidedCandidates(piece, cutRegion.Frame, contour, outline, dents),
                         [](const TCandidate&, double reach) { return OneSidedNeckRatio(reach); });
    if (!narrowest.Found() && !IsEllipse(piece))
        narrowest.SearchEllipses(
            EllipseCandidates(piece, cutRegion.Frame, contour, outline, dents));
    return narrowest.Cut();
}

// Moves the parts of the region's cut to result, each cut again first while cuts are left and
// it has a neck. The first cut's parts know where its line ended.
void AppendParts(TQListROIL& parts, const std::vector<TLineEnd>& firstLineEnds, TCutRegion& region,
                 int cutsLeft, TQListROIL& result)
{
    for (TQROIL* part : parts.Items)
    {
        TCut next;
        if (cutsLeft > 0)
            next = NarrowestCut(*part, region, firstLineEnds);
        if (next.Parts)
        {
            AppendParts(*next.Parts, {}, region, cutsLeft - 1, result);
            delete part;
        }
        else
            result.Add(part);
    }
    parts.Items.clear();
}

} // namespace

std::unique_ptr<TQListROIL> CutAtNecks(const TQROIL& region, double fraction, const TRect& frame)
{
    auto result = std::make_unique<TQListROIL>();
    TCutRegion cutRegion(region, fraction, frame);
    if (const TCut cut = NarrowestCut(region, cutRegion); cut.Parts)
        AppendParts(*cut.Parts, cut.Ends, cutRegion, MaxCutDepth - 1, *result);
    return result;
}
