#pragma once
// Point lists of the pixel data: TContourPoints (contour, skeleton, skeleton nodes of one
// object), the float segment TContourLine, and the checked int array whose element access
// CheckedIntAt reports a bad index instead of touching memory outside the array.
// Coordinates are ints in the owning data's own frame (column, row).

#include "platform/core/Classes.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

// An int array that knows its length. It owns its elements.
struct TCheckedIntArray
{
    std::vector<int> Items;

    int Count() const { return static_cast<int>(Items.size()); }
};

// The address of element i. A bad index shows "Internal error: access violation [i:<i>size:<n>"
// and returns the address of a scratch int that holds a copy of element 0 (0 for an empty
// array): a read sees element 0, a write goes nowhere.
int* CheckedIntAt(TCheckedIntArray& array, int i);
const int* CheckedIntAt(const TCheckedIntArray& array, int i);

// A segment between two float points, with the offset at which it is drawn.
struct TContourLine
{
    float UnitX = 0.0f;
    float UnitY = 0.0f;
    uint8_t UnitValid = 0;
    float X1 = 0.0f;
    float Y1 = 0.0f;
    float X2 = 0.0f;
    float Y2 = 0.0f;
    float OffsetX = 0.0f;
    float OffsetY = 0.0f;

    TContourLine() = default;
    // End points and offset copied; the direction is computed again when needed.
    TContourLine(const TContourLine& other);
    TContourLine& operator=(const TContourLine& other);

    // End points and offset 0, direction invalid.
    void Reset();
    void Set(float x1, float y1, float x2, float y2);
    void SetWithOffset(float x1, float y1, float x2, float y2, int offsetX, int offsetY);
    // Computes UnitX/UnitY from the end points unless they are valid; (0, 0) for length 0.
    void UnitDirection();
    // Distance of (px, py) from the segment's line; with clamp, 1.0e38 when the foot of the
    // perpendicular lies outside the box of the end points.
    float DistanceToPoint(float px, float py, bool clamp);
    // The point at distance d from the start towards the end; false for a segment of length 0,
    // and with within for d = 0 or d beyond the end.
    bool PointAtDistance(float d, float& x, float& y, bool within) const;
    // Moves both end points by t along the left normal (-UnitY, UnitX).
    void ShiftAlongNormal(float t);
    // Exchanges end points and offsets; both directions become invalid. Returns other.
    TContourLine& Swap(TContourLine& other);
};

// An ordered list of int points with its bounding box and attached line pieces.
class TContourPoints
{
public:
    uint8_t Flag = 0;
    int MinX = INT_MAX;
    int MaxX = INT_MIN;
    int MinY = INT_MAX;
    int MaxY = INT_MIN;
    int Count = 0;
    TCheckedIntArray X;
    TCheckedIntArray Y;
    // The line pieces attached to the list.
    std::unique_ptr<TObjectList<TContourLine>> Lines =
        std::make_unique<TObjectList<TContourLine>>();
    int OriginX = 0;
    int OriginY = 0;

    TContourPoints() = default;
    TContourPoints(const TContourPoints&) = delete;
    TContourPoints& operator=(const TContourPoints&) = delete;

    // Points, Flag, box and origin := other's; copies of other's line pieces are appended.
    void CopyFrom(const TContourPoints& other);
    // Exchanges every field with other, the line pieces included.
    void Swap(TContourPoints& other);
    // Both arrays := n copies of fill (none for n < 1); Count := n; Flag := 0; box unchanged.
    void Resize(int n, int fill);
    // Adds a point at the end, growing the box; returns the new count.
    int Append(int x, int y);
    // Grows the box to include (x, y) without adding a point.
    void UpdateBoundingBox(int x, int y);
    // Box over all points; -1 each without points.
    void RecalcBoundingBox();
    // Inserts before index; an index outside 0..Count-1 appends.
    void Insert(int index, int x, int y);
    // Removes the point at index; a bad index changes nothing.
    void Delete(int index);
    // The two points farthest apart; the first pair (i, j >= i) found wins ties, and point 0
    // twice stands when no two points differ.
    void FarthestPair(int& x1, int& y1, int& x2, int& y2);
    // Removes every x equal to v from X and, independently, every y equal to v from Y.
    void RemoveValue(int v);
    // Removes element index of one of the two arrays; a bad index changes nothing.
    static void DeleteElement(TCheckedIntArray& array, int index);
};
