#pragma once
// The steps of the cut at the necks that more than one of its files uses (NeckCut_Dents.cpp: the
// depths of the outline below its hull and the dents among them; NeckCut_Trial.cpp: the line of a
// cut and the trial of the cut along it; NeckCut.cpp: the candidates and the search for the
// narrowest cut). Not for use outside the cut.

#include "imaging/QPoint.h"
#include "platform/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TQListROIL;
class TQROID;
class TQROIL;

namespace NeckCutSteps
{
inline double Distance(TPoint a, TPoint b)
{
    return TQPoint::Distance(a.x, a.y, b.x, b.y);
}

// How far each point of the region's outer contour lies inside the region's convex hull:
// between two corners met one after the other along the contour the points lie below the edge
// joining them, at a distance across the edge and at one along the row or column nearer its
// normal.
struct TDepthsBelowHull
{
    std::vector<double> Across;
    std::vector<double> AlongLattice;
};

TDepthsBelowHull DepthsBelowHull(const TQROIL& region, const std::vector<TPoint>& contour);

struct TDent
{
    size_t Index = 0;
    double Depth = 0.0;
    // The depth a neck asks of its dents.
    double NeckDepth = 0.0;
    // On the region's outline, not on the line of an earlier cut.
    bool OnOutline = true;
    // Where the first cut's line met the outline.
    bool FirstLineEnd = false;
};

// The deepest point of every dent, in contour order: deep enough, deeper than the two points
// before it and at least as deep as the two after it along the closed contour, and the middle of
// its bottom where that is flat.
std::vector<TDent> Dents(const std::vector<double>& depths, double minDepth);

// The pixels from a to b, each a side neighbour of the one before, nearest the straight line:
// unlike an 8-connected line it leaves no diagonal gap for 8-connected pixels to cross.
std::vector<TPoint> FourConnectedLine(TPoint a, TPoint b);

// Cuts of one piece measured without making their parts: the piece's pixels off the line are
// labelled by runs down its columns, so that a candidate costs a scan of the piece; only the cut
// chosen is made into regions. A part's width is twice its largest distance to the background
// of the cut piece: to the piece's background (distances) or to the line, whichever is nearer;
// only pixels farther from the piece's background than the widest found so far measure the line.
class TCutTrial
{
public:
    TCutTrial(const TQROIL& piece, const TQROID& distances);

    // The thinner part's largest distance to the background; empty unless the line parts the
    // piece into two parts of MinPartPixels at least and crumbs of MaxCrumbPixels at most besides.
    std::optional<double> ThinnerPartReach(const std::vector<TPoint>& line);

    // The two parts of the cut along a line ThinnerPartReach measured, at their boxes in the
    // piece's frame plus its offset, in the order of their first pixels column by column; the
    // line's pixels and the crumbs belong to neither.
    std::unique_ptr<TQListROIL> Parts(const std::vector<TPoint>& line);

private:
    // Rows [Start, End) of column X.
    struct TRun
    {
        int X = 0;
        int Start = 0;
        int End = 0;
    };

    // Labels the piece's pixels off the line: the root run of each run's part, and the roots of
    // the two largest parts when they qualify.
    std::optional<std::pair<size_t, size_t>> Label(const std::vector<TPoint>& line);
    // The pixels of the part with that root as a plain region at its box.
    std::unique_ptr<TQROIL> PartRegion(size_t root) const;
    // Raises widest to the run's pixels' distances to the background of the cut piece.
    void Widen(double& widest, const TRun& run, const std::vector<TPoint>& line) const;
    uint8_t& MaskAt(int x, int y);
    void CutRuns();
    // The roots of the two largest parts, when they qualify.
    std::optional<std::pair<size_t, size_t>> TwoParts();

    const TQROIL& piece_;
    const TQROID& distances_;
    std::vector<uint8_t> mask_;
    std::vector<TRun> runs_;
    std::vector<size_t> columnStart_;
    std::vector<size_t> rootOfRun_;
    std::vector<int> sizes_;
};
} // namespace NeckCutSteps
