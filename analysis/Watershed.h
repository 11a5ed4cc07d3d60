#pragma once
// The distance transform and the flooding by immersion behind the separation of touching
// objects, with their small routines: flood points and their queue, the sort by value, the
// labelled-neighbour test, conversions between the typed regions and two window filters on
// double regions. Regions are addressed [x][y] and keep their offset X0/Y0.
//   Watershed.cpp          flood points, sorting, the flooding
//   Watershed_Regions.cpp  distance transforms, conversions, window filters, point distance
//
// Label maps (TQROII) made by the flooding: -1 and mask 0 where the map's mask was not 1, 0 and
// mask 0 on watershed lines, 1, 2, 3 ... and mask 1 for the basins in the order they were found.

#include <cstdint>
#include <memory>
#include <vector>

class TList;
class TQROID;
class TQROII;
class TQROIL;
class TQROIU;

// One entry of the pixel lists and queues: the pixel's level (or label) and its position.
struct TFloodPoint
{
    int32_t Value = 0;
    int32_t X = 0;
    int32_t Y = 0;
};

// ---- distance transform and flooding ---------------------------------------------------------

// The distance of every inside pixel to the background; everything off the region counts as
// background. Metric 0: the window form over radius (3 x 3 chamfer with steps 1 and sqrt 2 for
// radius 1; a negative radius leaves the inside at 1e300); 1: city block; 2: chessboard. Pixels
// outside the mask are 0. Null without a region or for another metric. The caller owns it.
std::unique_ptr<TQROID> EuclideanDistanceTransform(const TQROIL* region, int metric, int radius);

// The exact Euclidean distance of every inside pixel to the nearest background pixel (off the
// region counts as background); 0 outside the mask. Null without a region. The caller owns it.
std::unique_ptr<TQROID> ExactDistanceMap(const TQROIL* region);

// Flooding by immersion over the pixels of mask byte 1, levels being the values truncated toward
// zero, from the lowest level up. The label map has the map's size and offset. Null without a
// map. The caller owns it.
std::unique_ptr<TQROII> FloodFromMarkersInt(const TQROID* map);
// Departures of the flooding for the separation of objects; the plain form keeps none.
struct TFloodRepairs
{
    // Levels are the values times this, truncated toward zero. With whole distances the top of
    // a small object and the neck to its neighbour can share one level and flood as one basin.
    int LevelsPerStep = 1;
    // When PeakDepth is above 0 only deep minima open basins, and the pixels of the others wait
    // until a basin floods them, so the ripples of a distance map (at a neck, along an object,
    // at a bump of its edge) open neither slivers nor splits. Where two minima's regions meet,
    // the one whose peak is lower is deep when its peak stands above the pass by PeakDepth times
    // its own height, a measure of the same meaning at every size; the last of every connected
    // region always is. Peaks are measured in Heights (of the map's size; the distances before
    // a clipping), or in the map's values negated without it; passes in the map's values negated.
    double PeakDepth = 0.0;
    const TQROID* Heights = nullptr;
    // A pixel labelled next to a pixel of another basin becomes a line pixel. The plain steps
    // look only at pixels reached before the current front, and let a line pixel take the basin
    // of a later neighbour, so basins can end side by side with no line between them.
    bool LineBetweenAllBasins = false;
};
std::unique_ptr<TQROII> FloodFromMarkersInt(const TQROID* map, TFloodRepairs repairs);

// True when one of the eight neighbours of (x, y) inside the map holds 0 or more.
bool HasLabelledNeighbour(const TQROII* labels, int x, int y);

// ---- sorting ---------------------------------------------------------------------------------

// Sorts keys[lowest .. highest] ascending by quicksort with the middle key as pivot (not
// stable) and applies every exchange to indices as well. Positions outside 0 .. count - 1 are
// refused (nothing changes).
void QuickSortKeysWithIndex(double* keys, int* indices, int count, int lowest, int highest);
void QuickSortKeysWithIndex(double* keys, int* indices, int count);

// Sorts the items of a list, each beginning with an int32 key, by that key, in the order the
// quicksort leaves equal keys.
void SortByValue(TList* list);
// The same order for flood points held by value.
void SortFloodPoints(std::vector<TFloodPoint>& points);

// ---- flood point queue on a TList of TFloodPoint* (the list owns nothing) --------------------

// Appends a new point; its index (-1 without a list). Whoever takes it off frees it.
int AddFloodPoint(TList* list, int value, int x, int y);
// Removes the first point and hands it over (the caller frees it); null when the list is empty.
TFloodPoint* TakeFirstPoint(TList* list);
bool IsQueueEmpty(const TList* list);

// ---- conversions -----------------------------------------------------------------------------

// A double copy (geometry, offset, mask, values) of a double, int or grey region; null for any
// other class. The caller owns it.
std::unique_ptr<TQROID> ToDoubleROI(const TQROIL* region);
// An int copy of an int or grey region; a double region is reported as "Internal error #100989"
// and gives null, as does any other class. The caller owns it.
std::unique_ptr<TQROII> ToIntROI(const TQROIL* region);
// A grey region of the same size, offset (0, 0), the mask copied and each value's low byte.
// Null without a region. The caller owns it.
std::unique_ptr<TQROIU> IntToGreyROI(const TQROII* region);

// ---- window filters and distances ------------------------------------------------------------

// In place, over the square window of the radius: the least (greatest) value of the window's
// mask-1 pixels of a copy taken first, at every mask-1 pixel or at every pixel with allPixels.
// False, nothing changed, without a region or for a radius below 1.
bool MinimumFilterROID(TQROID* region, int radius, bool allPixels);
bool MaximumFilterROID(TQROID* region, int radius, bool allPixels);

// Metric 0 Euclidean, 1 city block, 2 chessboard; 0.0 for any other metric.
double PointDistance(double x1, double x2, double y1, double y2, int metric);
