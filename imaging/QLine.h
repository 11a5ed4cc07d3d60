#pragma once
// TQLine, a line segment of the image library with its cached length and unit direction.
// End points are relative to the origin X0/Y0; every change of an end point recomputes Length,
// UX and UY in the same step, so the cache always describes the current end points.

#include "imaging/QObject.h"
#include "imaging/QPoint.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

class TQLine : public TQDataObject
{
    VX_CLASS(TQLine, TQDataObject)

public:
    TQLine() = default;
    TQLine(double xi, double yi, double xf, double yf, int originX, int originY);
    // From p to q in a common frame whose origin is the smaller of both origins.
    TQLine(const TQPoint* p, const TQPoint* q);
    // The data-object part of source, then its end points and colour when it is a line.
    explicit TQLine(const TQObject* source);

    void Assign(const TQObject* source, bool keepDisplay) override;
    // The segment between the truncated picture positions of the end points.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    void GetExtent(int& width, int& height) override;
    // Text export: a header line, then Xi, Yi, Xf, Yf with six decimals and X0, Y0.
    virtual void SaveToFile(const String& fileName);

    void Set(double xi, double yi, double xf, double yf);
    // As the two-point constructor; the colour stays.
    void SetFromPoints(const TQPoint* p, const TQPoint* q);
    // Origin and end points of other; colour, surface and the rest stay.
    void CopyGeometry(const TQLine* other);
    // Length, UX and UY from the end points; the direction is (0, 0) for a length of 0.
    void UpdateDirection();

    // The point at distance t from the start, truncated; the caller owns it.
    TQPoint* PointAt(double t) const;
    void PointAtCoordinates(double t, double& px, double& py) const;
    // The direction angle in [0, 2 pi), turning from +x toward +y.
    double Angle();

    // Scalar product of the two (unnormalised) segment vectors.
    static double Dot(const TQLine* a, const TQLine* b);
    // Exact equality of the end points; origins are not compared.
    static bool Equals(const TQLine* a, const TQLine* b);

    // Squared distance of (px, py), in this line's frame, from the infinite line or the segment;
    // signed results are negative on the side of the right normal (UY, -UX).
    double SquaredDistance(double px, double py, bool infinite, bool signedResult) const;
    double Distance(double px, double py, bool infinite, bool signedResult) const;
    double SquaredDistanceToPoint(const TQPoint* p, bool infinite, bool signedResult) const;
    double DistanceToPoint(const TQPoint* p, bool infinite, bool signedResult) const;
    // 0 when the other segment touches or crosses this line, else its nearer end point's.
    double SquaredDistanceToLine(const TQLine* other, bool infinite, bool signedResult) const;
    double DistanceToLine(const TQLine* other, bool infinite, bool signedResult) const;

    void Translate(double dx, double dy);
    // Moves the segment by d along its left normal (-UY, UX).
    void ShiftPerpendicular(double d);
    // End = start + t (UX, UY); a negative t reverses the direction.
    void SetLength(double t);
    // A segment of the given length whose midpoint is the old start point.
    void CentreOnStart(double length);
    // A copy starting at (px, py) with the unit end point (px - UY, py + UX); the caller owns it.
    TQLine* PerpendicularAt(double px, double py) const;
    TQLine* PerpendicularAtStart() const;

    double Xi = 0.0;
    double Xf = 0.0;
    double Yi = 0.0;
    double Yf = 0.0;
    double Length = 0.0;
    double UX = 0.0;
    double UY = 0.0;
    TColor Colour = QDefaultMarkColour;

private:
    void SetInFrameOf(const TQPoint* p, const TQPoint* q);
};
