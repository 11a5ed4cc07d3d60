// Cuts of a piece tried along the line between two points of its outline: the 4-connected line
// between them, and, for a line, whether it parts the piece into two parts and crumbs and how far
// the thinner part reaches from the background, then the parts of the cut chosen as regions.
// Algorithm: the line steps to the side neighbour nearest the straight line; the piece's pixels
// off the line are cut into runs down its columns, the runs that touch across neighbouring
// columns joined by a union of runs (8-connected), and the two largest parts must hold
// MinPartPixels each and every other part MaxCrumbPixels at most. A part's reach is the largest,
// over its pixels, of the lesser of the distance to the piece's background and to the line; the
// line is measured only from pixels farther from the background than the reach found so far.
// Cost: a scan of the piece and a union of its runs per line tried, and the line's length per
// pixel measured; the parts become regions only for the cut made.
// Edges: the line's pixels and the crumbs belong to no part; a line that leaves one part, or
// crumbs too large, gives no reach and no parts.

#include "analysis/NeckCut_Steps.h"
#include "imaging/MaskRuns.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace NeckCutSteps;

namespace
{

// A part is this big at least; pixels the line cuts off besides are at most crumbs.
constexpr int MinPartPixels = 5;
constexpr int MaxCrumbPixels = 2;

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

} // namespace

namespace NeckCutSteps
{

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

TCutTrial::TCutTrial(const TQROIL& piece, const TQROID& distances)
    : piece_(piece), distances_(distances),
      mask_(piece.Mask[0],
            piece.Mask[0] + static_cast<size_t>(piece.Width) * static_cast<size_t>(piece.Height))
{
}

std::optional<double> TCutTrial::ThinnerPartReach(const std::vector<TPoint>& line)
{
    const std::optional<std::pair<size_t, size_t>> parts = Label(line);
    if (!parts)
        return std::nullopt;
    double widest[2] = {0.0, 0.0};
    for (size_t i = 0; i < runs_.size(); ++i)
        if (rootOfRun_[i] == parts->first || rootOfRun_[i] == parts->second)
            Widen(widest[rootOfRun_[i] == parts->first ? 0 : 1], runs_[i], line);
    return std::min(widest[0], widest[1]);
}

std::unique_ptr<TQListROIL> TCutTrial::Parts(const std::vector<TPoint>& line)
{
    auto result = std::make_unique<TQListROIL>();
    const std::optional<std::pair<size_t, size_t>> parts = Label(line);
    if (!parts)
        return result;
    // A part's root is its lowest run, which holds its first pixel.
    for (const size_t root :
         {std::min(parts->first, parts->second), std::max(parts->first, parts->second)})
        result->Add(PartRegion(root).release());
    return result;
}

std::optional<std::pair<size_t, size_t>> TCutTrial::Label(const std::vector<TPoint>& line)
{
    for (const TPoint& p : line)
        MaskAt(p.x, p.y) = 0;
    CutRuns();
    for (const TPoint& p : line)
        MaskAt(p.x, p.y) = 1;
    TRunSets sets(runs_.size());
    const TRun* runs = runs_.data();
    const auto join = [&](const TRun& a, const TRun& b)
    { sets.Join(static_cast<size_t>(&a - runs), static_cast<size_t>(&b - runs)); };
    for (int x = 0; x + 1 < piece_.Width; ++x)
        ForTouchingRuns(runs + columnStart_[x], runs + columnStart_[x + 1],
                        runs + columnStart_[x + 1], runs + columnStart_[x + 2], true, join);
    rootOfRun_.resize(runs_.size());
    for (size_t i = 0; i < runs_.size(); ++i)
        rootOfRun_[i] = sets.Find(i);
    return TwoParts();
}

std::unique_ptr<TQROIL> TCutTrial::PartRegion(size_t root) const
{
    int xMin = piece_.Width;
    int xMax = -1;
    int yMin = piece_.Height;
    int yMax = -1;
    for (size_t i = 0; i < runs_.size(); ++i)
        if (rootOfRun_[i] == root)
        {
            xMin = std::min(xMin, runs_[i].X);
            xMax = std::max(xMax, runs_[i].X);
            yMin = std::min(yMin, runs_[i].Start);
            yMax = std::max(yMax, runs_[i].End - 1);
        }
    auto part = std::make_unique<TQROIL>(xMax - xMin + 1, yMax - yMin + 1);
    part->X0 = static_cast<int32_t>(static_cast<uint32_t>(piece_.X0) + static_cast<uint32_t>(xMin));
    part->Y0 = static_cast<int32_t>(static_cast<uint32_t>(piece_.Y0) + static_cast<uint32_t>(yMin));
    for (size_t i = 0; i < runs_.size(); ++i)
        if (rootOfRun_[i] == root)
            std::fill(part->Mask[runs_[i].X - xMin] + (runs_[i].Start - yMin),
                      part->Mask[runs_[i].X - xMin] + (runs_[i].End - yMin), uint8_t{1});
    return part;
}

void TCutTrial::Widen(double& widest, const TRun& run, const std::vector<TPoint>& line) const
{
    const double* column = distances_.Values[run.X];
    for (int y = run.Start; y < run.End; ++y)
        if (column[y] > widest)
        {
            const double toLine =
                std::sqrt(static_cast<double>(SquaredDistanceToLine(run.X, y, line)));
            widest = std::max(widest, std::min(column[y], toLine));
        }
}

uint8_t& TCutTrial::MaskAt(int x, int y)
{
    return mask_[static_cast<size_t>(x) * static_cast<size_t>(piece_.Height) +
                 static_cast<size_t>(y)];
}

void TCutTrial::CutRuns()
{
    runs_.clear();
    columnStart_.clear();
    for (int x = 0; x < piece_.Width; ++x)
    {
        columnStart_.push_back(runs_.size());
        const uint8_t* column = &MaskAt(x, 0);
        for (int y = FindNonZeroByte(column, 0, piece_.Height); y < piece_.Height;)
        {
            const int end = FindZeroByte(column, y, piece_.Height);
            runs_.push_back({x, y, end});
            y = FindNonZeroByte(column, end, piece_.Height);
        }
    }
    columnStart_.push_back(runs_.size());
}

std::optional<std::pair<size_t, size_t>> TCutTrial::TwoParts()
{
    sizes_.assign(runs_.size(), 0);
    for (size_t i = 0; i < runs_.size(); ++i)
        sizes_[rootOfRun_[i]] += runs_[i].End - runs_[i].Start;
    size_t first = 0;
    size_t second = 0;
    int firstSize = 0;
    int secondSize = 0;
    int thirdSize = 0;
    for (size_t root = 0; root < sizes_.size(); ++root)
    {
        const int size = sizes_[root];
        if (size > firstSize)
        {
            thirdSize = secondSize;
            second = first;
            secondSize = firstSize;
            first = root;
            firstSize = size;
        }
        else if (size > secondSize)
        {
            thirdSize = secondSize;
            second = root;
            secondSize = size;
        }
        else
            thirdSize = std::max(thirdSize, size);
    }
    if (secondSize < MinPartPixels || thirdSize > MaxCrumbPixels)
        return std::nullopt;
    return std::make_pair(first, second);
}

} // namespace NeckCutSteps
