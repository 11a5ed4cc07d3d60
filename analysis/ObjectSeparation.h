#pragma once
// Separation of touching objects: a region is cut into pieces where the floods rising from the
// maxima of its distance map meet. Two routines serve the analysis: the exact one works on every
// component at full resolution, the fast one on a copy reduced to at most sizeLimit pixels wide
// (or else high) and brings the labels back to full resolution. Before the flooding, both cut a
// component where its outline pinches (NeckCut.h), and flood each part with the pixels of the
// cut lines next to it counted in its distances. Built on the distance transform and the
// flooding of Watershed.h.
// The related flooding and splitting routines at the end have no caller in the program.
//
// Regions are addressed [x][y]; every piece of a result carries its offset in the picture.
// Results are new lists that own their regions; the caller owns the list. No routine reports
// progress or looks at the abort flag.

#include "analysis/Watershed.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <memory>
#include <optional>

class TBytePlane;
class TQListROIL;
class TQROID;
class TQROII;
class TQROIL;
template <class T> class TQListTemplate;

// The grey values a mask was thresholded from, [x][y] at the picture's coordinates: a pixel is
// in the mask when its value lies above Level.
struct TThresholdedValues
{
    const TBytePlane* Values = nullptr;
    int Width = 0;
    int Height = 0;
    int Level = 0;
};

// ---- the separation of the analysis ----------------------------------------------------------
// Metric and radius name the distance map the caller asks for (the program asks 0 and 1, the
// 3 x 3 chamfer); a metric outside 0 .. 2 gives no piece, any other is measured exactly.

// The region's 8-connected components, each split by SplitComponentsExact. Empty without a
// region.
std::unique_ptr<TQListROIL> SplitTouchingObjectsExact(const TQROIL* region, int metric, int radius,
                                                      double fraction);

// For each component: cut at its necks, then for each part its distance map (the cut lines next
// to it counted in; clipped at fraction unless it is 1), negated and flooded; each basin's
// 8-connected parts become pieces (TQROIL). Pixels on watershed lines and cut lines belong to
// no piece. Basins are told apart by their own numbers, so any number of basins stays apart.
std::unique_ptr<TQListROIL> SplitComponentsExact(const TQListROIL* components, int metric,
                                                 int radius, double fraction);

// SplitComponentsExact of a region that is one 8-connected component already (an object of the
// labelling), without cutting it into components again; frame is the analysis region's bounds for
// the cut at the necks (CutAtNecks), values the grey values the mask was thresholded from, for
// the join of convex pieces (JoinConvexPieces). Empty without a region.
std::unique_ptr<TQListROIL> SplitComponentExact(const TQROIL* component, int metric, int radius,
                                                double fraction, const TRect& frame = {},
                                                const TThresholdedValues* values = nullptr);

// The fast form: each 8-connected component is cut at its necks like the exact form; each part
// is reduced by sizeLimit / width when wider than sizeLimit, else by sizeLimit / height when
// higher (only one side decides), flooded like the exact form (a reduced part in its own
// distances), its lines widened so that no two basins touch, and, when reduced, its labels
// brought back to full resolution with every line pixel given the nearest label, so the pieces
// cover the part. A reduction that would leave a side below 2 pixels is skipped. Starts the
// stopwatch. Empty without a region.
std::unique_ptr<TQListROIL> SplitTouchingObjects(const TQROIL* region, int sizeLimit, int metric,
                                                 int radius, double fraction);
// The same without starting the stopwatch, which is process-wide: for workers, whose caller
// starts it once on its own thread; frame and values as for SplitComponentExact.
std::unique_ptr<TQListROIL> SplitTouchingObjectsQuietly(const TQROIL* region, int sizeLimit,
                                                        int metric, int radius, double fraction,
                                                        const TRect& frame = {},
                                                        const TThresholdedValues* values = nullptr);

// How the separation floods a negated distance map: at levels finer than whole steps, with only
// the peaks that stand well above the pass to a higher one opening basins (measured in heights,
// the distances before a clipping, when given), and with linesBetweenAllBasins a line between
// any two basins.
TFloodRepairs SeparationFlooding(bool linesBetweenAllBasins, const TQROID* heights);

// Flattens the top of a distance map in place: the mask pixels are ordered by their truncated
// value with the index quicksort, and the pixels from position trunc(fraction * n) (clamped to
// 0 .. n - 1) to the last get that position's truncated value. Nothing changes for fewer than two
// mask pixels or without a map.
void ClipDistanceMapAtPercentile(TQROID* map, double fraction);

// The value ClipDistanceMapAtPercentile flattens the top to: the truncated value at position
// trunc(fraction * n) (clamped) of the mask pixels ordered by it; infinite for fewer than two.
double ClipLevel(const TQROID& map, double fraction);

// After the clipping (clipped) of a distance map (distances, unclipped): two peaks whose tops
// meet within the level of the clip value (objects touching along a neck as wide as the clip)
// and that both stand well above that saddle keep a top one level above the plateau, so each
// opens its own basin; the saddle pixels stay on the plateau. Nothing changes when the maps
// differ in size.
void KeepSeparatePeaks(TQROID* clipped, const TQROID* distances);

// A copy of the component with the holes filled that are wider than it is (their largest
// distance to its pixels above its own largest distance to the background); null when it has
// none. ClearHoles takes the labels off the pixels the component leaves unset, as off its map.
std::unique_ptr<TQROIL> WithWideHolesFilled(const TQROIL& component);
void ClearHoles(const TQROIL& component, TQROII& labels);

// Where a dent of a component's outline may be noise: a pixel off its mask whose value lies
// within a small share of the component's contrast below the level (the median value of its
// inner pixels above the level). Without values there is none. The component lies on the
// values' picture, and both outlive this.
class TNearLevel
{
public:
    TNearLevel() = default;
    TNearLevel(const TThresholdedValues& values, const TQROIL& component);

    // (x, y) at the picture's coordinates, here and below.
    bool JustBelow(int x, int y) const;
    // The value at (x, y) smoothed binomially over its 3 x 3 neighbourhood, against noise;
    // the picture's edge repeats its last pixels.
    double Smoothed(int x, int y) const;

private:
    int ValueAt(int x, int y) const;
    // The lowest value just below the level, found when first asked: only components whose
    // pieces a join test weighs ask.
    int Lowest() const;

    const TThresholdedValues* values_ = nullptr;
    const TQROIL* component_ = nullptr;
    mutable std::optional<int> lowest_;
};

// True when every lattice point of the convex hull of the region's pixel centres is one of its
// pixels: a region without a notch anywhere, which the separation leaves whole. False for a
// region without pixels.
bool IsDigitallyConvex(const TQROIL& region);

// True when the region's pixels miss the ellipse of their own moments (centroid and second
// moments, each pixel a unit square) by at most a few hundredths of their number, counted both
// ways, as a grain's do at any size and elongation; two touching objects miss it at their neck
// and at both ends. False for fewer than three pixels.
bool IsEllipse(const TQROIL& region);

// Joins pieces of the component (plain regions at the picture's coordinates, as the separation
// gives them) that together with the lines between them are digitally convex, or miss the
// ellipse of their moments by a few hundredths of their pixels: such a line crossed one object.
// One pixel of that region's hull may lie just below the level (near) when
// the line between the two is as bright as the dimmer of them: a pixel of noise left that dent,
// while the blur darkens a neck between two objects. A joined piece takes the place of its first
// part and the line pixels that touch only its parts; the other pieces stay as they are.
void JoinConvexPieces(const TQROIL& component, TQListROIL& pieces, const TNearLevel& near = {});

// One grey region (TQROIU) per distinct value of the mask pixels, in ascending order of value:
// placed at the bounding box of that value's pixels in the map's own coordinates (not the
// picture's), mask 1 and the value's low byte there, 0 elsewhere. Empty without a map.
std::unique_ptr<TQListROIL> SplitLabelImage(const TQROII* labels);

// Searches square rings of growing distance r = 1, 2, ... around (x, y), clipped to the map, for
// a pixel with mask 1 and a value above 0 that also lies on a mask pixel of objects when objects
// is given; the first ring holding one decides, by the smallest Euclidean distance (earlier in
// the ring on ties). True with label set when found; false, label unchanged, otherwise.
bool NearestLabel(const TQROII* labels, const TQROII* objects, int x, int y, int& label);

// ---- related flooding routines ---------------------------------------------------------------
// A merged label map spans the origin to the largest X0 + width and Y0 + height of its parts;
// each part's label map is pasted at its offset (mask pixels only); basin numbers restart at 1 in
// every part.

// The region's 8-connected components through FloodDistanceComponentsMerged; null without a
// region.
std::unique_ptr<TQROII> SplitByDistanceMerged(const TQROIL* region, int metric, int radius,
                                              double fraction);
// Per component: distance map, clipping unless fraction is 1, negation, flooding; merged. Null
// without a list.
std::unique_ptr<TQROII> FloodDistanceComponentsMerged(const TQListROIL* components, int metric,
                                                      int radius, double fraction);
// The 8-connected components of the region's values as doubles through FloodComponentsMerged;
// null for a region without values.
std::unique_ptr<TQROII> WatershedOfValuesMerged(const TQROIL* region);
// Per region: its own values flooded (no distance map); merged. Null without a list.
std::unique_ptr<TQROII> FloodComponentsMerged(const TQListTemplate<TQROID>* components);
// The 8-connected components of the region's values as doubles through SplitComponentsByFlood;
// empty for a region without values.
std::unique_ptr<TQListROIL> SplitByValuesFlood(const TQROIL* region);
// Per region: its values flooded, each basin a piece (TQROIL) at the region's offset.
std::unique_ptr<TQListROIL> SplitComponentsByFlood(const TQListTemplate<TQROID>* components);
// The same for regions of any value type; regions without values give no piece.
std::unique_ptr<TQListROIL> SplitRegionsByFlood(const TQListROIL* regions);
