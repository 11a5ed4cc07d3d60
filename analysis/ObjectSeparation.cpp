// Separation of touching objects by flooding the negated distance map of each component.
// Exact: per 8-connected component, the cut at the necks of its outline, then per part distance
// map (the cut lines next to it counted in) -> ridges between pixels lifted -> 3 x 3 smoothing
// -> optional percentile clipping -> negation -> flooding; each basin, taken by its own number,
// is cut into its 8-connected parts. The line pixels between basins and of the cuts belong to
// no piece.
// Fast: the same on a copy of each part reduced to at most sizeLimit pixels on its deciding
// side; the lines are widened so no two basins touch, then the labels are mapped back to full
// resolution and every part pixel left without one takes the nearest label.
// Both leave a digitally convex component whole and join pieces that are convex together with
// the lines between them (ObjectSeparation_Convex.cpp): the lattice shows no neck there. Given
// the grey values, a dent of one pixel just below the threshold keeps no such pieces apart.
// Cost: linear in the component's box for every step except the quicksort of the clipping
// (n log n, only when clipping) and the nearest-label rings on the mapped-back lines (a few rings
// per line pixel).
// Edges: a component whose flooding finds no basin yields no piece; pixels off a map count as
// background.
// Preconditions: masks hold 0 and 1.
// The label maps of the floodings become pieces in ObjectSeparation_Labels.cpp; the related
// flooding routines, which the program does not call, are in ObjectSeparation_Flooding.cpp.

#include "analysis/ObjectSeparation.h"

#include "analysis/NeckCut.h"
#include "analysis/ObjectSeparation_Steps.h"
#include "analysis/Watershed.h"
#include "imaging/QListROIL.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "support/KvUtil_Numbers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

using namespace SeparationSteps;

namespace
{

// Marks pixels of the fast routine's int maps that belong to no piece.
constexpr int32_t NoPiece = -9999;

// The lifted and smoothed distance map floods in levels of a sixteenth of a step, and a peak
// opens its own piece when it stands above the pass to a higher one by 4.5 % of its own height:
// the neck where two objects touch is narrower than the smaller of them by more than that, while
// the pixels of an outline leave bumps on the flat ridge along a long grain that are shallower
// relative to the grain's width at every size.
constexpr int SeparationLevelsPerStep = 16;
constexpr double SeparationPeakDepth = 0.045;

// Moves every region of from to the end of to.
void MoveItems(TQListROIL& from, TQListROIL& to)
{
    for (TQROIL* item : from.Items)
        to.Add(item);
    from.Items.clear();
}

// Calls separate for each part of the component cut at the necks of its outline, or for the
// component itself when it has none: a small object on the shoulder of a larger one has no
// distance peak of its own to open a piece, but the outline still pinches between them.
// separate gets each part and the component it was cut from (null for the component itself).
template <class Separate>
void ForNeckParts(const TQROIL& component, double fraction, const TRect& frame, Separate separate)
{
    const std::unique_ptr<TQListROIL> parts = CutAtNecks(component, fraction, frame);
    if (parts->Items.empty())
        separate(component, nullptr);
    for (const TQROIL* part : parts->Items)
        separate(*part, &component);
}

void SetLabel(TQROII& map, int x, int y, int32_t value, uint8_t mask)
{
    map.Values[x][y] = value;
    map.Mask[x][y] = mask;
}

// The part with the pixels of the cut lines next to it: the pixels a line took leave notches
// along it, and the part's distances must not rise towards them as a peak of its own.
std::unique_ptr<TQROIL> PartWithItsLines(const TQROIL& component, const TQROIL& part)
{
    auto grown = std::make_unique<TQROIL>(part.Width + 2, part.Height + 2);
    grown->X0 = part.X0 - 1;
    grown->Y0 = part.Y0 - 1;
    const auto inPart = [&](int x, int y)
    { return x >= 0 && y >= 0 && x < part.Width && y < part.Height && part.Mask[x][y] == 1; };
    for (int x = 0; x < grown->Width; ++x)
        for (int y = 0; y < grown->Height; ++y)
        {
            if (inPart(x - 1, y - 1))
            {
                grown->Mask[x][y] = 1;
                continue;
            }
            const int cx = grown->X0 + x - component.X0;
            const int cy = grown->Y0 + y - component.Y0;
            if (cx < 0 || cy < 0 || cx >= component.Width || cy >= component.Height ||
                component.Mask[cx][cy] != 1)
                continue;
            // Parts never touch, so a component pixel next to this part is a line's.
            bool next = false;
            for (int nx = x - 2; nx <= x && !next; ++nx)
                for (int ny = y - 2; ny <= y && !next; ++ny)
                    next = inPart(nx, ny);
            grown->Mask[x][y] = next ? 1 : 0;
        }
    return grown;
}

// The part's distances to the background with the lines next to it counted in.
std::unique_ptr<TQROID> PartDistances(const TQROIL& component, const TQROIL& part)
{
    const std::unique_ptr<TQROID> grown = ExactDistanceMap(PartWithItsLines(component, part).get());
    auto distances = std::make_unique<TQROID>(part.Width, part.Height);
    distances->X0 = part.X0;
    distances->Y0 = part.Y0;
    for (int x = 0; x < part.Width; ++x)
        for (int y = 0; y < part.Height; ++y)
            if (part.Mask[x][y] == 1)
            {
                distances->Mask[x][y] = 1;
                distances->Values[x][y] = grown->Values[x + 1][y + 1];
            }
    return distances;
}

// The distances lifted where a ridge of them passes between two pixels of a row or column: both
// sample it too low, by up to half a step, so a slanted ridge that passes from one row of pixels
// to the next dips there as if the object had a neck. Two neighbours straddle a ridge when the
// pixels on either side of the pair lie lower than both; the ridge stands where the slopes from
// those pixels up to the pair meet between them, and both take its height.
void LiftStraddledRidges(TQROID& map)
{
    // The distances as sampled, in a plane framed by two zero pixels on every side so that the
    // pixels around a pair need no bounds tests; pixels off the mask are 0 too.
    const size_t width = static_cast<size_t>(map.Width);
    const size_t height = static_cast<size_t>(map.Height);
    const size_t stride = height + 4;
    std::vector<double> sampled((width + 4) * stride, 0.0);
    for (size_t x = 0; x < width; ++x)
        for (size_t y = 0; y < height; ++y)
            if (map.Mask[x][y] == 1)
                sampled[(x + 2) * stride + y + 2] = map.Values[x][y];
    double* lifted = map.Values[0];
    // The pair at plane index i and i + step, at map index j and j + next.
    const auto liftPair = [&](size_t i, size_t step, size_t j, size_t next)
    {
        const double near = sampled[i];
        const double far = sampled[i + step];
        const double lower = std::min(near, far);
        const double beforeNear = sampled[i - step];
        const double beyondFar = sampled[i + 2 * step];
        if (beforeNear >= lower || beyondFar >= lower)
            return;
        const double nearSlope = near - beforeNear;
        const double farSlope = far - beyondFar;
        const double meet = std::clamp((far - near + farSlope) / (nearSlope + farSlope), 0.0, 1.0);
        const double ridge = near + nearSlope * meet;
        lifted[j] = std::max(lifted[j], ridge);
        lifted[j + next] = std::max(lifted[j + next], ridge);
    };
    for (size_t x = 0; x < width; ++x)
        for (size_t y = 0; y < height; ++y)
        {
            const size_t i = (x + 2) * stride + y + 2;
            // Pixels off the mask start no pair, and end none: a pair with one is never higher
            // than the pixels around it.
            if (sampled[i] == 0.0)
                continue;
            const size_t j = x * height + y;
            liftPair(i, stride, j, height);
            liftPair(i, 1, j, 1);
        }
}

// The distances smoothed by the 3 x 3 binomial kernel, the pixels off the mask counted as 0: what
// the lifting leaves of the ripples along a slanted ridge would still open pieces of their own,
// and cut the object in two. The peaks of objects a few pixels across stay.
void SmoothDistances(TQROID& map)
{
    const int width = map.Width;
    const size_t height = static_cast<size_t>(map.Height);
    // The 1 2 1 sums down a column; zero beyond the map's sides.
    const auto columnSums = [&](int x, std::vector<double>& sums)
    {
        std::fill(sums.begin(), sums.end(), 0.0);
        if (x < 0 || x >= width)
            return;
        const uint8_t* mask = map.Mask[x];
        const double* values = map.Values[x];
        const auto value = [&](size_t y) { return mask[y] == 1 ? values[y] : 0.0; };
        for (size_t y = 0; y < height; ++y)
        {
            const double above = y > 0 ? value(y - 1) : 0.0;
            const double below = y + 1 < height ? value(y + 1) : 0.0;
            sums[y] = above + 2.0 * value(y) + below;
        }
    };
    // Column x is smoothed once the sums of x + 1 are taken, so the values can be overwritten.
    std::vector<double> left(height);
    std::vector<double> middle(height);
    std::vector<double> right(height);
    columnSums(-1, left);
    columnSums(0, middle);
    for (int x = 0; x < width; ++x)
    {
        columnSums(x + 1, right);
        for (size_t y = 0; y < height; ++y)
            if (map.Mask[x][y] == 1)
                map.Values[x][y] = (left[y] + 2.0 * middle[y] + right[y]) / 16.0;
        std::swap(left, middle);
        std::swap(middle, right);
    }
}

} // namespace

namespace SeparationSteps
{

std::unique_ptr<TQListROIL> ComponentsOf(const TQROIL& region)
{
    return std::unique_ptr<TQListROIL>(const_cast<TQROIL&>(region).SplitComponents(1));
}

void AppendPiecesAt(const TQListROIL& pieces, int32_t x0, int32_t y0, TQListROIL& result)
{
    for (const TQROIL* piece : pieces.Items)
    {
        auto* copy = new TQROIL(piece);
        result.Add(copy);
        copy->X0 = WrappedSum(piece->X0, x0);
        copy->Y0 = WrappedSum(piece->Y0, y0);
    }
}

std::unique_ptr<TQROII> FloodDistanceMap(const TQROIL& component, int metric, double fraction,
                                         bool linesBetweenAllBasins, const TQROIL* cutFrom)
{
    if (metric < 0 || metric > 2)
        return nullptr;
    const std::unique_ptr<TQROIL> filled = WithWideHolesFilled(component);
    const TQROIL& flooded = filled ? *filled : component;
    std::unique_ptr<TQROID> distances =
        cutFrom ? PartDistances(*cutFrom, flooded) : ExactDistanceMap(&flooded);
    LiftStraddledRidges(*distances);
    SmoothDistances(*distances);
    std::unique_ptr<TQROID> unclipped;
    if (fraction != 1.0)
    {
        unclipped = std::make_unique<TQROID>(distances.get());
        ClipDistanceMapAtPercentile(distances.get(), fraction);
        KeepSeparatePeaks(distances.get(), unclipped.get());
    }
    distances->Negate(true);
    std::unique_ptr<TQROII> labels = FloodFromMarkersInt(
        distances.get(), SeparationFlooding(linesBetweenAllBasins, unclipped.get()));
    if (filled && labels)
        ClearHoles(component, *labels);
    return labels;
}

} // namespace SeparationSteps

namespace
{

bool HasBasin(const TQROII& labels)
{
    const size_t pixels = static_cast<size_t>(labels.Width) * static_cast<size_t>(labels.Height);
    for (size_t i = 0; i < pixels; ++i)
        if (labels.Mask[0][i] == 1 && labels.Values[0][i] > 0)
            return true;
    return false;
}

// ---- the fast routine's steps ----------------------------------------------------------------

// The component's pixels at value 0 with mask 1, NoPiece elsewhere, at the component's offset.
std::unique_ptr<TQROII> ObjectMap(const TQROIL& component)
{
    auto objects = std::make_unique<TQROII>(component.Width, component.Height);
    objects->X0 = component.X0;
    objects->Y0 = component.Y0;
    const size_t pixels =
        static_cast<size_t>(component.Width) * static_cast<size_t>(component.Height);
    for (size_t i = 0; i < pixels; ++i)
    {
        objects->Mask[0][i] = component.Mask[0][i];
        objects->Values[0][i] = component.Mask[0][i] ? 0 : NoPiece;
    }
    return objects;
}

// The factor that brings the deciding side down to the limit; 1 when no side exceeds it or when
// the reduced region would be less than 2 pixels on a side (thin regions stay as they are).
double ReductionScale(const TQROIL& region, int sizeLimit)
{
    double scale = 1.0;
    if (region.Width > sizeLimit)
        scale = static_cast<double>(sizeLimit) / region.Width;
    else if (region.Height > sizeLimit)
        scale = static_cast<double>(sizeLimit) / region.Height;
    if (TruncToInt(region.Width * scale) < 2 || TruncToInt(region.Height * scale) < 2)
        return 1.0;
    return scale;
}

// A basin pixel meets a foreign neighbour: another basin, or a line pixel.
bool TouchesForeign(const TQROII& labels, int x, int y)
{
    const int32_t own = labels.Values[x][y];
    const int xBegin = std::max(x - 1, 0);
    const int xEnd = std::min(x + 1, labels.Width - 1);
    const int yBegin = std::max(y - 1, 0);
    const int yEnd = std::min(y + 1, labels.Height - 1);
    for (int nx = xBegin; nx <= xEnd; ++nx)
        for (int ny = yBegin; ny <= yEnd; ++ny)
        {
            const int32_t value = labels.Values[nx][ny];
            if (labels.Mask[nx][ny] == 1 ? value != own : value == 0)
                return true;
        }
    return false;
}

// Every basin pixel next to a foreign pixel becomes a line pixel; all are found before any is
// changed, so the widening does not spread. Afterwards no two basins touch, not even diagonally.
void WidenLines(TQROII& labels)
{
    std::vector<std::pair<int, int>> widened;
    for (int x = 0; x < labels.Width; ++x)
        for (int y = 0; y < labels.Height; ++y)
            if (labels.Mask[x][y] == 1 && TouchesForeign(labels, x, y))
                widened.emplace_back(x, y);
    for (const auto& [x, y] : widened)
        SetLabel(labels, x, y, 0, 0);
}

// The reduced labels sampled at full resolution: pixel (x, y) reads (trunc(x s), trunc(y s)).
std::unique_ptr<TQROII> SampleLabels(const TQROII& objects, const TQROII& labels, double scale)
{
    auto sampled = std::make_unique<TQROII>(&objects);
    for (int x = 0; x < sampled->Width; ++x)
    {
        const int sx = TruncToInt(x * scale);
        for (int y = 0; y < sampled->Height; ++y)
        {
            const int sy = TruncToInt(y * scale);
            if (sx < labels.Width && sy < labels.Height)
                SetLabel(*sampled, x, y, labels.Values[sx][sy], labels.Mask[sx][sy]);
            else
                SetLabel(*sampled, x, y, NoPiece, 0);
        }
    }
    return sampled;
}

// The full-resolution labels of a reduced component: lines and pixels the reduction lost take
// the nearest label among the object's pixels; nothing outside the object keeps a label.
std::unique_ptr<TQROII> RestoreLabels(const TQROII& objects, const TQROII& labels, double scale)
{
    const std::unique_ptr<TQROII> sampled = SampleLabels(objects, labels, scale);
    auto restored = std::make_unique<TQROII>(sampled.get());
    TQROII& s = *restored;
    for (int x = 0; x < s.Width; ++x)
        for (int y = 0; y < s.Height; ++y)
        {
            const bool inObject = objects.Mask[x][y] == 1;
            int label = 0;
            if (s.Mask[x][y] == 0 && s.Values[x][y] == 0 && inObject)
            {
                if (NearestLabel(sampled.get(), &objects, x, y, label))
                    SetLabel(s, x, y, label, 1);
                else
                    SetLabel(s, x, y, NoPiece, 0);
            }
            else if (!inObject)
                SetLabel(s, x, y, NoPiece, 0);
        }
    // Later pixels of this pass may take labels given to earlier ones.
    for (int x = 0; x < s.Width; ++x)
        for (int y = 0; y < s.Height; ++y)
        {
            int label = 0;
            if (objects.Mask[x][y] == 1)
            {
                if (s.Mask[x][y] == 0 && NearestLabel(&s, &objects, x, y, label))
                    SetLabel(s, x, y, label, 1);
            }
            else if (s.Mask[x][y] != 0)
                SetLabel(s, x, y, NoPiece, 0);
        }
    return restored;
}

// The component's piece labels with widened lines: at full resolution when it is not reduced
// (the lines stay out of every piece), else brought back from the reduced flooding, which
// measures the reduced component's own distances. Null when no piece can come out.
std::unique_ptr<TQROII> FastPieceLabels(const TQROIL& component, int sizeLimit, int metric,
                                        double fraction, const TQROIL* cutFrom)
{
    const double scale = ReductionScale(component, sizeLimit);
    if (scale >= 1.0)
    {
        // The widening keeps the basins apart.
        std::unique_ptr<TQROII> labels =
            FloodDistanceMap(component, metric, fraction, false, cutFrom);
        if (labels)
            WidenLines(*labels);
        return labels;
    }
    TQROIL reduced(&component);
    reduced.ResizeByFactor(scale, 0);
    const std::unique_ptr<TQROII> labels = FloodDistanceMap(reduced, metric, fraction, false);
    if (!labels)
        return nullptr;
    WidenLines(*labels);
    // Without any basin no pixel can find a label; the ring searches would be in vain.
    if (!HasBasin(*labels))
        return nullptr;
    return RestoreLabels(*ObjectMap(component), *labels, scale);
}

// A digitally convex component is one object and stays whole. Any other is cut at its necks,
// appendPieces(part, cutFrom, pieces) floods each part, and the pieces that are convex together
// are joined again, with values (when given) for the dents that noise left.
template <class AppendPieces>
void SeparateComponent(const TQROIL& component, double fraction, const TRect& frame,
                       const TThresholdedValues* values, TQListROIL& result,
                       AppendPieces appendPieces)
{
    if (IsDigitallyConvex(component))
    {
        result.Add(new TQROIL(&component));
        return;
    }
    TQListROIL pieces;
    ForNeckParts(component, fraction, frame,
                 [&](const TQROIL& part, const TQROIL* cutFrom)
                 { appendPieces(part, cutFrom, pieces); });
    JoinConvexPieces(component, pieces, values ? TNearLevel(*values, component) : TNearLevel());
    MoveItems(pieces, result);
}

void SeparateComponentFast(const TQROIL& component, int sizeLimit, int metric, double fraction,
                           const TRect& frame, const TThresholdedValues* values, TQListROIL& result)
{
    SeparateComponent(component, fraction, frame, values, result,
                      [&](const TQROIL& part, const TQROIL* cutFrom, TQListROIL& pieces)
                      {
                          const std::unique_ptr<TQROII> labels =
                              FastPieceLabels(part, sizeLimit, metric, fraction, cutFrom);
                          if (!labels)
                              return;
                          const std::unique_ptr<TQListROIL> parts = SplitLabelImage(labels.get());
                          AppendPiecesAt(*parts, part.X0, part.Y0, pieces);
                      });
}

void AppendExactPieces(const TQROIL& component, int metric, double fraction, const TRect& frame,
                       const TThresholdedValues* values, TQListROIL& result)
{
    SeparateComponent(component, fraction, frame, values, result,
                      [&](const TQROIL& part, const TQROIL* cutFrom, TQListROIL& pieces)
                      {
                          const std::unique_ptr<TQROII> labels =
                              FloodDistanceMap(part, metric, fraction, true, cutFrom);
                          if (!labels)
                              return;
                          // Split by the basin numbers themselves: squeezing them into a byte
                          // range would merge touching basins once there are more than 256.
                          MoveItems(*EqualValueParts(*labels), pieces);
                      });
}

} // namespace

// ---- public routines -------------------------------------------------------------------------

std::unique_ptr<TQListROIL> SplitTouchingObjectsExact(const TQROIL* region, int metric, int radius,
                                                      double fraction)
{
    if (!region)
        return std::make_unique<TQListROIL>();
    const std::unique_ptr<TQListROIL> components = ComponentsOf(*region);
    return SplitComponentsExact(components.get(), metric, radius, fraction);
}

std::unique_ptr<TQListROIL> SplitComponentsExact(const TQListROIL* components, int metric,
                                                 int /*radius*/, double fraction)
{
    auto result = std::make_unique<TQListROIL>();
    if (!components)
        return result;
    for (const TQROIL* component : components->Items)
        AppendExactPieces(*component, metric, fraction, {}, nullptr, *result);
    return result;
}

std::unique_ptr<TQListROIL> SplitComponentExact(const TQROIL* component, int metric, int /*radius*/,
                                                double fraction, const TRect& frame,
                                                const TThresholdedValues* values)
{
    auto result = std::make_unique<TQListROIL>();
    if (component)
        AppendExactPieces(*component, metric, fraction, frame, values, *result);
    return result;
}

std::unique_ptr<TQListROIL> SplitTouchingObjects(const TQROIL* region, int sizeLimit, int metric,
                                                 int radius, double fraction)
{
    StopwatchStart();
    return SplitTouchingObjectsQuietly(region, sizeLimit, metric, radius, fraction);
}

std::unique_ptr<TQListROIL> SplitTouchingObjectsQuietly(const TQROIL* region, int sizeLimit,
                                                        int metric, int /*radius*/, double fraction,
                                                        const TRect& frame,
                                                        const TThresholdedValues* values)
{
    auto result = std::make_unique<TQListROIL>();
    if (!region)
        return result;
    const std::unique_ptr<TQListROIL> components = ComponentsOf(*region);
    for (const TQROIL* component : components->Items)
        SeparateComponentFast(*component, sizeLimit, metric, fraction, frame, values, *result);
    return result;
}

TFloodRepairs SeparationFlooding(bool linesBetweenAllBasins, const TQROID* heights)
{
    TFloodRepairs repairs;
    repairs.LevelsPerStep = SeparationLevelsPerStep;
    repairs.PeakDepth = SeparationPeakDepth;
    repairs.Heights = heights;
    repairs.LineBetweenAllBasins = linesBetweenAllBasins;
    return repairs;
}

double ClipLevel(const TQROID& map, double fraction)
{
    std::vector<int> levels;
    for (int x = 0; x < map.Width; ++x)
        for (int y = 0; y < map.Height; ++y)
            if (map.Mask[x][y] == 1)
                levels.push_back(TruncToInt(map.Values[x][y]));
    const int n = static_cast<int>(levels.size());
    if (n <= 1)
        return std::numeric_limits<double>::infinity();
    const auto k = levels.begin() + std::clamp(TruncToInt(fraction * n), 0, n - 1);
    std::nth_element(levels.begin(), k, levels.end());
    return *k;
}

void ClipDistanceMapAtPercentile(TQROID* map, double fraction)
{
    if (!map)
        return;
    std::vector<double> keys;
    std::vector<size_t> positions;
    const size_t height = static_cast<size_t>(map->Height);
    for (int x = 0; x < map->Width; ++x)
        for (int y = 0; y < map->Height; ++y)
            if (map->Mask[x][y] == 1)
            {
                keys.push_back(TruncToInt(map->Values[x][y]));
                positions.push_back(static_cast<size_t>(x) * height + static_cast<size_t>(y));
            }
    const int n = static_cast<int>(keys.size());
    if (n <= 1)
        return;
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    QuickSortKeysWithIndex(keys.data(), order.data(), n);
    const int k = std::clamp(TruncToInt(fraction * n), 0, n - 1);
    const double top = keys[static_cast<size_t>(k)];
    double* values = map->Values[0];
    for (size_t i = static_cast<size_t>(k); i < order.size(); ++i)
        values[positions[static_cast<size_t>(order[i])]] = top;
}

bool NearestLabel(const TQROII* labels, const TQROII* objects, int x, int y, int& label)
{
    if (!labels)
        return false;
    const int w = labels->Width;
    const int h = labels->Height;
    const int rings = std::max(w, h);
    double best = 1e300;
    int32_t found = -1;
    const auto consider = [&](int cx, int cy)
    {
        if (labels->Mask[cx][cy] != 1 || labels->Values[cx][cy] <= 0)
            return;
        if (objects &&
            (cx >= objects->Width || cy >= objects->Height || objects->Mask[cx][cy] != 1))
            return;
        const double dx = static_cast<double>(cx) - x;
        const double dy = static_cast<double>(cy) - y;
        const double distance = dx * dx + dy * dy;
        if (distance < best)
        {
            best = distance;
            found = labels->Values[cx][cy];
        }
    };
    for (int r = 1; r <= rings; ++r)
    {
        const int x0 = static_cast<int>(std::max<int64_t>(static_cast<int64_t>(x) - r, 0));
        const int x1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + r, w - 1));
        const int y0 = static_cast<int>(std::max<int64_t>(static_cast<int64_t>(y) - r, 0));
        const int y1 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + r, h - 1));
        if (x0 <= x1 && y0 <= y1)
        {
            for (int column = x0; column <= x1; ++column)
            {
                consider(column, y0);
                if (y1 != y0)
                    consider(column, y1);
            }
            for (int row = y0 + 1; row <= y1 - 1; ++row)
            {
                consider(x0, row);
                if (x1 != x0)
                    consider(x1, row);
            }
        }
        if (found > 0)
        {
            label = found;
            return true;
        }
    }
    return false;
}
