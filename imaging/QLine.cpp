/*
 * Keeps a segment as two end points in doubles relative to an integer origin, together with its
 * length and unit direction. Set stores new end points and refreshes that cache, and most moves
 * and constructors end in it. The projections, shifts and perpendiculars read UX and UY as they
 * stand, so code that writes an end point directly must call UpdateDirection before using them.
 * Distances are worked out squared with the sign already applied; the overloads that take a point
 * or another line first move its coordinates into this line's frame.
 */
#include "imaging/QLine.h"

#include "imaging/QImage.h"
#include "imaging/QROIL.h"
#include "imaging/QTextTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace
{
// The root of a signed squared distance, keeping its sign.
double SignedRoot(double d)
{
    // Negating before the root avoids a NaN: -9 gives -3.
    return d >= 0.0 ? std::sqrt(d) : -std::sqrt(-d);
}
} // namespace

TQLine::TQLine(double xi, double yi, double xf, double yf, int originX, int originY)
    : Xi(xi), Xf(xf), Yi(yi), Yf(yf)
{
    // Inherited members cannot stand in the initialiser list, so the origin is set here.
    X0 = originX;
    Y0 = originY;
    UpdateDirection();
}

TQLine::TQLine(const TQPoint* p, const TQPoint* q)
{
    SetInFrameOf(p, q);
}

TQLine::TQLine(const TQObject* source)
{
    Assign(source, false);
}

void TQLine::Assign(const TQObject* source, bool keepDisplay)
{
    TQDataObject::Assign(source, keepDisplay);
    // A source that is no line leaves the end points and the colour as they were.
    if (const auto* line = dynamic_cast<const TQLine*>(source))
    {
        Xi = line->Xi;
        Yi = line->Yi;
        Xf = line->Xf;
        Yf = line->Yf;
        Colour = line->Colour;
    }
    // The end points were written directly above, so the cache must be rebuilt.
    UpdateDirection();
}

void TQLine::DrawTo(TBitmap* bitmap, double scaleX, double scaleY)
{
    // Origin and offset are added before truncation: X0 = 10 with Xi = -0.5 draws at 9, where
    // truncating the offset alone would give 10.
    TQImage::DrawLine(bitmap, TruncToInt(X0 + Xi), TruncToInt(Y0 + Yi), TruncToInt(X0 + Xf),
                      TruncToInt(Y0 + Yf), Colour, scaleX, scaleY);
}

void TQLine::GetExtent(int& width, int& height)
{
    // These are the largest picture coordinates, not the segment's own size: X0 = 10 with Xi = 2
    // and Xf = 5 gives a width of 15.
    width = TruncToInt(std::max(X0 + Xi, X0 + Xf));
    height = TruncToInt(std::max(Y0 + Yi, Y0 + Yf));
}

void TQLine::SaveToFile(const String& fileName)
{
    TQTextTable file;
    file << "Xi\tYi\tXf\tYf\tX0\tY0\n";
    file.Fixed(Xi) << '\t';
    file.Fixed(Yi) << '\t';
    file.Fixed(Xf) << '\t';
    file.Fixed(Yf) << '\t' << X0 << '\t' << Y0 << '\n';
    file.Save(fileName);
}

void TQLine::Set(double xi, double yi, double xf, double yf)
{
    Xi = xi;
    Yi = yi;
    Xf = xf;
    Yf = yf;
    UpdateDirection();
}

void TQLine::SetFromPoints(const TQPoint* p, const TQPoint* q)
{
    SetInFrameOf(p, q);
}

void TQLine::SetInFrameOf(const TQPoint* p, const TQPoint* q)
{
    // With p at 3 from origin 10 and q at 1 from origin 4, X0 becomes 4, Xi 9 and Xf 1.
    X0 = std::min(p->X0, q->X0);
    Y0 = std::min(p->Y0, q->Y0);
    // In doubles: origins far apart must not wrap.
    Set(static_cast<double>(p->x) + p->X0 - X0, static_cast<double>(p->y) + p->Y0 - Y0,
        static_cast<double>(q->x) + q->X0 - X0, static_cast<double>(q->y) + q->Y0 - Y0);
}

void TQLine::CopyGeometry(const TQLine* other)
{
    X0 = other->X0;
    Y0 = other->Y0;
    Set(other->Xi, other->Yi, other->Xf, other->Yf);
}

void TQLine::UpdateDirection()
{
    const double dx = Xf - Xi;
    const double dy = Yf - Yi;
    const double squared = dx * dx + dy * dy;
    Length = std::sqrt(squared);
    UX = 0.0;
    UY = 0.0;
    // Guards the division; a NaN also fails the test and leaves the direction at (0, 0).
    if (squared > 0.0)
    {
        UX = dx / Length;
        UY = dy / Length;
    }
}

TQPoint* TQLine::PointAt(double t) const
{
    // t is not clamped, so a negative t or one beyond Length gives a point outside the segment.
    return new TQPoint(TruncToInt(Xi + t * UX), TruncToInt(Yi + t * UY), X0, Y0);
}

void TQLine::PointAtCoordinates(double t, double& px, double& py) const
{
    px = Xi + t * UX;
    py = Yi + t * UY;
}

double TQLine::Angle()
{
    // The end points are public, so the cache is refreshed before it is read.
    UpdateDirection();
    if (!(Length > 0.0))
        return 0.0;
    double angle = 0.0;
    if (UX == 0.0)
        angle = UY < 0.0 ? -std::numbers::pi / 2 : (UY > 0.0 ? std::numbers::pi / 2 : 0.0);
    else
        angle = std::atan2(UY, UX);
    // Moves the lower half turn up: direction (0, -1) gives -pi/2 first, then 3 pi/2.
    if (angle < 0.0)
        angle += 2 * std::numbers::pi;
    return angle;
}

double TQLine::Dot(const TQLine* a, const TQLine* b)
{
    return (a->Xf - a->Xi) * (b->Xf - b->Xi) + (a->Yf - a->Yi) * (b->Yf - b->Yi);
}

bool TQLine::Equals(const TQLine* a, const TQLine* b)
{
    return a->Xi == b->Xi && a->Yi == b->Yi && a->Xf == b->Xf && a->Yf == b->Yf;
}

double TQLine::SquaredDistance(double px, double py, bool infinite, bool signedResult) const
{
    // t is the signed distance from the start to the foot of the perpendicular, which works
    // because (UX, UY) has length 1. For the line (0, 0) to (10, 0) and the point (13, 4), t is 13
    // and the foot (13, 0). The infinite line then gives 16; for the segment the foot lies outside
    // the box, so the end (10, 0) gives 9 + 16 = 25.
    const double t = (px - Xi) * UX + (py - Yi) * UY;
    const double footX = Xi + t * UX;
    const double footY = Yi + t * UY;
    const bool outsideBox = footX < std::min(Xi, Xf) || footX > std::max(Xi, Xf) ||
                            footY < std::min(Yi, Yf) || footY > std::max(Yi, Yf);
    double result = 0.0;
    if (!infinite && outsideBox)
        result = std::min(TQPoint::SquaredDistance(px, py, Xi, Yi),
                          TQPoint::SquaredDistance(px, py, Xf, Yf));
    else
        result = TQPoint::SquaredDistance(px, py, footX, footY);
    // The cross product of direction and offset tells the side: for direction (1, 0), a point 2
    // below in y gives -4. On the line itself it is 0 and the result stays positive.
    if (signedResult && (py - Yi) * UX - (px - Xi) * UY < 0.0)
        result = -result;
    return result;
}

double TQLine::Distance(double px, double py, bool infinite, bool signedResult) const
{
    return SignedRoot(SquaredDistance(px, py, infinite, signedResult));
}

double TQLine::SquaredDistanceToPoint(const TQPoint* p, bool infinite, bool signedResult) const
{
    // Widening the first operand makes the whole sum run in doubles, so large integer origins
    // cannot overflow.
    return SquaredDistance(static_cast<double>(p->X0) + p->x - X0,
                           static_cast<double>(p->Y0) + p->y - Y0, infinite, signedResult);
}

double TQLine::DistanceToPoint(const TQPoint* p, bool infinite, bool signedResult) const
{
    return SignedRoot(SquaredDistanceToPoint(p, infinite, signedResult));
}

double TQLine::SquaredDistanceToLine(const TQLine* other, bool infinite, bool signedResult) const
{
    const double dx = static_cast<double>(other->X0) - X0;
    const double dy = static_cast<double>(other->Y0) - Y0;
    // Signs are requested whatever the caller wants, because the test below needs the side of each
    // end point.
    const double d1 = SquaredDistance(other->Xi + dx, other->Yi + dy, infinite, true);
    const double d2 = SquaredDistance(other->Xf + dx, other->Yf + dy, infinite, true);
    if ((d1 >= 0.0 && d2 <= 0.0) || (d1 <= 0.0 && d2 >= 0.0))
        return 0.0;
    // Both values have the same sign here, so they are compared by magnitude: -4 and -9 give -4.
    const double nearer = std::fabs(d1) < std::fabs(d2) ? d1 : d2;
    return signedResult ? nearer : std::fabs(nearer);
}

double TQLine::DistanceToLine(const TQLine* other, bool infinite, bool signedResult) const
{
    return SignedRoot(SquaredDistanceToLine(other, infinite, signedResult));
}

void TQLine::Translate(double dx, double dy)
{
    Set(Xi + dx, Yi + dy, Xf + dx, Yf + dy);
}

void TQLine::ShiftPerpendicular(double d)
{
    // Direction (1, 0) with d = 2 moves the segment by (0, 2); a segment of length 0 does not
    // move.
    const double dx = -d * UY;
    const double dy = d * UX;
    Translate(dx, dy);
}

void TQLine::SetLength(double t)
{
    // The arguments use the old direction before Set replaces it. A length of 0 collapses the
    // segment and loses the direction, so a later call cannot stretch it again.
    Set(Xi, Yi, Xi + t * UX, Yi + t * UY);
}

void TQLine::CentreOnStart(double length)
{
    // Start (10, 0), direction (1, 0) and length 4 give (8, 0) to (12, 0).
    const double hx = length / 2 * UX;
    const double hy = length / 2 * UY;
    Set(Xi - hx, Yi - hy, Xi + hx, Yi + hy);
}

TQLine* TQLine::PerpendicularAt(double px, double py) const
{
    // Copying the whole line first carries the colour over; only the end points are then replaced.
    // (px, py) is in this line's frame, and a line without direction yields one of length 0.
    auto* line = new TQLine(this);
    line->Set(px, py, px - UY, py + UX);
    return line;
}

TQLine* TQLine::PerpendicularAtStart() const
{
    return PerpendicularAt(Xi, Yi);
}
