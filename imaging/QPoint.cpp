/*
 * Implements integer and double points that draw themselves as a dot, move, scale and measure
 * distances. The distance overloads unpack their points and end in the forms taking four doubles,
 * and the double points use those of TQPoint too, so each formula exists once. Integer points
 * round at every scaling, whereas double points keep their fractions until a pixel position is
 * needed.
 */
#include "imaging/QPoint.h"

#include "imaging/QImage.h"
#include "imaging/QROIL.h"

#include <algorithm>
#include <cmath>

namespace
{
// The coordinates and colour of source when it is a point of the same kind.
template <class TPointKind> void CopyPointFields(TPointKind& target, const TQObject* source)
{
    // A source of another kind fails the cast and leaves the target's fields as they were; a
    // TQPoint assigned to a TQPointDouble thus passes on no coordinates or colour.
    if (const auto* point = dynamic_cast<const TPointKind*>(source))
    {
        target.x = point->x;
        target.y = point->y;
        target.Colour = point->Colour;
    }
}
} // namespace

// ---- TQPoint ----------------------------------------------------------------------------------

TQPoint::TQPoint(int ax, int ay, TColor colour, int originX, int originY)
    : x(ax), y(ay), Colour(colour)
{
    // The origin members are inherited, so they cannot stand in the initialiser list.
    X0 = originX;
    Y0 = originY;
}

TQPoint::TQPoint(const TQObject* source)
{
    // The member initialisers have already run, so a source that is no TQPoint leaves (0, 0) and
    // the default mark colour.
    Assign(source, false);
}

void TQPoint::Assign(const TQObject* source, bool keepDisplay)
{
    TQDataObject::Assign(source, keepDisplay);
    CopyPointFields(*this, source);
}

void TQPoint::DrawTo(TBitmap* bitmap, double scaleX, double scaleY)
{
    TQImage::DrawPixel(bitmap, WrappingAdd(X0, x), WrappingAdd(Y0, y), Colour, scaleX, scaleY);
}

void TQPoint::GetExtent(int& width, int& height)
{
    width = WrappingAdd(X0, x);
    height = WrappingAdd(Y0, y);
}

void TQPoint::Add(const TQPoint* other)
{
    x = WrappingAdd(x, other->x);
    y = WrappingAdd(y, other->y);
}

void TQPoint::Scale(double factor)
{
    // Each call drops the fraction, so scalings do not undo each other: 5 scaled by 0.5 gives 2,
    // and by 2 then gives 4.
    x = TruncToInt(x * factor);
    y = TruncToInt(y * factor);
}

double TQPoint::Distance(const TQPoint* a, const TQPoint* b)
{
    // The integer coordinates become doubles before they are subtracted, so a large difference
    // cannot overflow.
    return Distance(a->x, a->y, b->x, b->y);
}
double TQPoint::Distance(double ax, double ay, const TQPoint* p)
{
    return Distance(ax, ay, p->x, p->y);
}
double TQPoint::Distance(const TQPoint* p, double ax, double ay)
{
    return Distance(p->x, p->y, ax, ay);
}

double TQPoint::Distance(double x1, double y1, double x2, double y2)
{
    return std::sqrt(SquaredDistance(x1, y1, x2, y2));
}

double TQPoint::SquaredDistance(const TQPoint* a, const TQPoint* b)
{
    return SquaredDistance(a->x, a->y, b->x, b->y);
}

double TQPoint::SquaredDistance(double ax, double ay, const TQPoint* p)
{
    return SquaredDistance(ax, ay, p->x, p->y);
}

double TQPoint::SquaredDistance(const TQPoint* p, double ax, double ay)
{
    return SquaredDistance(p->x, p->y, ax, ay);
}

double TQPoint::SquaredDistance(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    return dx * dx + dy * dy;
}

// From (0, 0) to (3, 4), metric 0 gives 5, metric 1 gives 7 and metric 2 gives 4. The 0 for an
// unknown metric looks the same as the distance of coinciding points.
double TQPoint::DistanceMetric(double x1, double y1, double x2, double y2, int metric)
{
    switch (metric)
    {
    case 0:
        return Distance(x1, y1, x2, y2);
    case 1:
        return std::fabs(x1 - x2) + std::fabs(y1 - y2);
    case 2:
        return std::max(std::fabs(x1 - x2), std::fabs(y1 - y2));
    default:
        return 0.0;
    }
}

// ---- TQPointDouble ----------------------------------------------------------------------------

TQPointDouble::TQPointDouble(double ax, double ay, TColor colour, int originX, int originY)
    : x(ax), y(ay), Colour(colour)
{
    X0 = originX;
    Y0 = originY;
}

TQPointDouble::TQPointDouble(const TQObject* source)
{
    Assign(source, false);
}

void TQPointDouble::Assign(const TQObject* source, bool keepDisplay)
{
    TQDataObject::Assign(source, keepDisplay);
    CopyPointFields(*this, source);
}

void TQPointDouble::DrawTo(TBitmap* bitmap, double scaleX, double scaleY)
{
    // The sum is truncated, not the coordinate alone: origin 10 and x = -0.5 give 9.5 and so pixel
    // 9.
    TQImage::DrawPixel(bitmap, TruncToInt(X0 + x), TruncToInt(Y0 + y), Colour, scaleX, scaleY);
}

void TQPointDouble::GetExtent(int& width, int& height)
{
    width = TruncToInt(X0 + x);
    height = TruncToInt(Y0 + y);
}

void TQPointDouble::Add(const TQPointDouble* other)
{
    x += other->x;
    y += other->y;
}

void TQPointDouble::Scale(double factor)
{
    // Without rounding, 5 scaled by 0.5 and then by 2 is 5 again.
    x *= factor;
    y *= factor;
}

double TQPointDouble::DistanceMetric(const TQPointDouble* a, const TQPointDouble* b, int metric)
{
    return TQPoint::DistanceMetric(a->x, a->y, b->x, b->y, metric);
}

double TQPointDouble::DistanceMetric(double ax, double ay, const TQPointDouble* p, int metric)
{
    return TQPoint::DistanceMetric(ax, ay, p->x, p->y, metric);
}

double TQPointDouble::DistanceMetric(const TQPointDouble* p, double ax, double ay, int metric)
{
    return TQPoint::DistanceMetric(p->x, p->y, ax, ay, metric);
}
