// Point lists, segments and the checked int array.
// The point arrays grow and shrink by one element per call (contour lists are built once per
// object); FarthestPair is O(n^2).

#include "analysis/ContourPoints.h"

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/core/Types.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

// Where a bad index points: refilled at every bad access, so nothing written through it
// survives to the next read.
int BadIndexScratch = 0;

void ReportBadIndex(int i, int count)
{
    ShowMessage(L"Internal error: access violation [i:" + IntToStr(i) + L"size:" + IntToStr(count));
}

} // namespace

// The range test runs on the signed index before the cast to size_t, so -1 is caught instead of
// turning into a huge offset. A good index returns a pointer into the vector itself, which later
// growth or removal of elements can invalidate.
int* CheckedIntAt(TCheckedIntArray& array, int i)
{
    if (i >= 0 && i < array.Count())
        return &array.Items[static_cast<size_t>(i)];
    ReportBadIndex(i, array.Count());
    // The scratch int is shared by every array, so a second bad access overwrites what an earlier
    // bad pointer refers to; use the value before the next access.
    BadIndexScratch = array.Count() > 0 ? array.Items[0] : 0;
    return &BadIndexScratch;
}

const int* CheckedIntAt(const TCheckedIntArray& array, int i)
{
    // Casting const away is harmless because the other overload only reads the array, and the
    // result becomes a pointer to const again.
    return CheckedIntAt(const_cast<TCheckedIntArray&>(array), i);
}

// ---- TContourLine ----------------------------------------------------------------------------

TContourLine::TContourLine(const TContourLine& other)
{
    *this = other;
}

TContourLine& TContourLine::operator=(const TContourLine& other)
{
    X1 = other.X1;
    Y1 = other.Y1;
    X2 = other.X2;
    Y2 = other.Y2;
    OffsetX = other.OffsetX;
    OffsetY = other.OffsetY;
    // UnitX and UnitY are not copied, so the flag must drop to 0 or a stale direction would be
    // used with the new end points.
    UnitValid = 0;
    return *this;
}

void TContourLine::Reset()
{
    Set(0.0f, 0.0f, 0.0f, 0.0f);
}

void TContourLine::Set(float x1, float y1, float x2, float y2)
{
    SetWithOffset(x1, y1, x2, y2, 0, 0);
}

void TContourLine::SetWithOffset(float x1, float y1, float x2, float y2, int offsetX, int offsetY)
{
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
    OffsetX = static_cast<float>(offsetX);
    OffsetY = static_cast<float>(offsetY);
    UnitValid = 0;
}

// Caches the direction for DistanceToPoint and ShiftAlongNormal. Code that writes X1 to Y2
// directly must also clear UnitValid. For (0, 0) to (3, 4) the length is 5 and the direction (0.6,
// 0.8).
void TContourLine::UnitDirection()
{
    if (UnitValid != 0)
        return;
    UnitX = 0.0f;
    UnitY = 0.0f;
    const float dx = X2 - X1;
    const float dy = Y2 - Y1;
    // The squares are formed in double, since a float product would overflow for differences
    // around 1e20.
    const auto length =
        static_cast<float>(std::sqrt(static_cast<double>(dy) * dy + static_cast<double>(dx) * dx));
    if (length > 0.0f)
    {
        UnitX = dx / length;
        UnitY = dy / length;
    }
    UnitValid = 1;
}

// Projects the point on the line: t is the signed distance from the start to the foot (fx, fy).
// For (0, 0) to (10, 0) and the point (12, 5), t is 12 and the foot (12, 0), giving 5 without
// clamp and 1.0e38 with it. A segment of length 0 has t = 0, so the result is the distance to its
// start.
float TContourLine::DistanceToPoint(float px, float py, bool clamp)
{
    UnitDirection();
    const float t = (px - X1) * UnitX + (py - Y1) * UnitY;
    const float fx = X1 + t * UnitX;
    const float fy = Y1 + t * UnitY;
    if (clamp && (fx < std::min(X1, X2) || fx > std::max(X1, X2) || fy < std::min(Y1, Y2) ||
                  fy > std::max(Y1, Y2)))
        return 1.0e38f;
    return std::hypot(px - fx, py - fy);
}

bool TContourLine::PointAtDistance(float d, float& x, float& y, bool within) const
{
    const float length = std::hypot(X2 - X1, Y2 - Y1);
    // The negated test rejects a NaN length as well as 0; x and y keep their old values whenever
    // false is returned.
    if (!(length > 0.0f))
        return false;
    if (within && (d == 0.0f || d > length))
        return false;
    x = X1 + (X2 - X1) * d / length;
    y = Y1 + (Y2 - Y1) * d / length;
    return true;
}

// Both ends move by the same vector, so the cached direction stays valid. With (0, 0) to (10, 0)
// and t = 2 the segment moves to y = 2; one of length 0 stays put.
void TContourLine::ShiftAlongNormal(float t)
{
    UnitDirection();
    X1 += t * -UnitY;
    Y1 += t * UnitX;
    X2 += t * -UnitY;
    Y2 += t * UnitX;
}

TContourLine& TContourLine::Swap(TContourLine& other)
{
    // The assignments invalidate both directions.
    const TContourLine mine(*this);
    *this = other;
    other = mine;
    return other;
}

// ---- TContourPoints --------------------------------------------------------------------------

namespace
{
// Point i through the checked access of each array, x first.
TPoint CheckedPointAt(const TContourPoints& points, int i)
{
    return TPoint{*CheckedIntAt(points.X, i), *CheckedIntAt(points.Y, i)};
}
} // namespace

void TContourPoints::CopyFrom(const TContourPoints& other)
{
    // Without this test a self-copy would append to Lines while iterating over it.
    if (this == &other)
        return;
    Count = other.Count;
    X = other.X;
    Y = other.Y;
    Flag = other.Flag;
    MinX = other.MinX;
    MaxX = other.MaxX;
    MinY = other.MinY;
    MaxY = other.MaxY;
    OriginX = other.OriginX;
    OriginY = other.OriginY;
    for (const auto& line : *other.Lines)
        Lines->Add(std::make_unique<TContourLine>(*line));
}

void TContourPoints::Swap(TContourPoints& other)
{
    std::swap(Flag, other.Flag);
    std::swap(MinX, other.MinX);
    std::swap(MaxX, other.MaxX);
    std::swap(MinY, other.MinY);
    std::swap(MaxY, other.MaxY);
    std::swap(Count, other.Count);
    std::swap(X, other.X);
    std::swap(Y, other.Y);
    // Only the owning pointers change hands, so no line piece is copied.
    std::swap(Lines, other.Lines);
    std::swap(OriginX, other.OriginX);
    std::swap(OriginY, other.OriginY);
}

void TContourPoints::Resize(int n, int fill)
{
    // A negative n is clamped before the cast, which would otherwise ask for an enormous size.
    const auto size = static_cast<size_t>(std::max(n, 0));
    X.Items.assign(size, fill);
    Y.Items.assign(size, fill);
    Count = static_cast<int>(size);
    Flag = 0;
}

int TContourPoints::Append(int x, int y)
{
    X.Items.push_back(x);
    Y.Items.push_back(y);
    UpdateBoundingBox(x, y);
    return ++Count;
}

void TContourPoints::UpdateBoundingBox(int x, int y)
{
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
}

void TContourPoints::RecalcBoundingBox()
{
    if (Count < 1)
    {
        MinX = MaxX = MinY = MaxY = -1;
        return;
    }
    // The inverted limits let the first point set all four edges.
    MinX = MinY = INT_MAX;
    MaxX = MaxY = INT_MIN;
    for (int i = 0; i < Count; ++i)
    {
        const TPoint point = CheckedPointAt(*this, i);
        UpdateBoundingBox(point.x, point.y);
    }
}

void TContourPoints::Insert(int index, int x, int y)
{
    if (index < 0 || index >= Count)
        index = Count;
    const auto at = static_cast<ptrdiff_t>(index);
    // The position is also capped at each array's own length, so the iterator stays valid even if
    // an array is shorter than Count.
    X.Items.insert(X.Items.begin() + std::min<ptrdiff_t>(at, X.Count()), x);
    Y.Items.insert(Y.Items.begin() + std::min<ptrdiff_t>(at, Y.Count()), y);
    UpdateBoundingBox(x, y);
    ++Count;
}

void TContourPoints::Delete(int index)
{
    if (index < 0 || index >= Count)
        return;
    const TPoint point = CheckedPointAt(*this, index);
    // Only a point on an edge of the box can shrink it. With a box of 0..10 both ways, deleting
    // (5, 5) skips the rescan, while deleting (0, 5) needs it.
    const bool insideBox = point.x != MinX && point.x != MaxX && point.y != MinY && point.y != MaxY;
    DeleteElement(X, index);
    DeleteElement(Y, index);
    // Count must drop before the rescan, which loops up to it.
    --Count;
    if (!insideBox)
        RecalcBoundingBox();
}

// Needs at least one point: on an empty list the final reads of point 0 are reported as bad
// indices and yield zeros.
void TContourPoints::FarthestPair(int& x1, int& y1, int& x2, int& y2)
{
    double best = 0.0;
    int a = 0;
    int b = 0;
    for (int i = 0; i < Count; ++i)
    {
        const TPoint pi = CheckedPointAt(*this, i);
        for (int j = i; j < Count; ++j)
        {
            const TPoint pj = CheckedPointAt(*this, j);
            const double dx = static_cast<double>(pi.x) - pj.x;
            const double dy = static_cast<double>(pi.y) - pj.y;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > best)
            {
                best = d;
                a = i;
                b = j;
            }
        }
    }
    const TPoint first = CheckedPointAt(*this, a);
    const TPoint second = CheckedPointAt(*this, b);
    x1 = first.x;
    y1 = first.y;
    x2 = second.x;
    y2 = second.y;
}

void TContourPoints::RemoveValue(int v)
{
    std::erase(X.Items, v);
    std::erase(Y.Items, v);
    // The arrays may lose different numbers of elements; the smaller length keeps every index
    // below Count valid in both.
    Count = std::min(X.Count(), Y.Count());
    RecalcBoundingBox();
}

// Leaves Count alone, so a caller removes the element from both arrays and lowers Count itself, as
// Delete does.
void TContourPoints::DeleteElement(TCheckedIntArray& array, int index)
{
    if (index < 0 || index >= array.Count())
        return;
    array.Items.erase(array.Items.begin() + index);
}
