#pragma once
// Integer and double points of the image library. Coordinates are relative to the origin X0/Y0
// in the parent picture; the distance functions take the coordinates alone, origins ignored.

#include "imaging/QObject.h"
#include "platform/core/Types.h"

#include <algorithm>
#include <cstdint>
#include <emmintrin.h>

// The default mark colour of the library (the platform colour blue).
constexpr TColor QDefaultMarkColour = 0xFF0000;

class TQPoint : public TQDataObject
{
    VX_CLASS(TQPoint, TQDataObject)

public:
    TQPoint() = default;
    TQPoint(int ax, int ay, int originX, int originY)
        : TQPoint(ax, ay, QDefaultMarkColour, originX, originY)
    {
    }
    TQPoint(int ax, int ay, TColor colour, int originX, int originY);
    // Coordinates 0, the data-object part of source, then its point fields when it is a point.
    explicit TQPoint(const TQObject* source);

    void Assign(const TQObject* source, bool keepDisplay) override;
    // A dot of the point's colour at (X0 + x, Y0 + y), sized by the scale factors.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    void GetExtent(int& width, int& height) override;

    // Adds the other's coordinates (origins ignored).
    void Add(const TQPoint* other);
    // Both coordinates multiplied and truncated toward zero.
    void Scale(double factor);

    static double Distance(const TQPoint* a, const TQPoint* b);
    static double Distance(double x, double y, const TQPoint* p);
    static double Distance(const TQPoint* p, double x, double y);
    static double Distance(double x1, double y1, double x2, double y2);
    static double SquaredDistance(const TQPoint* a, const TQPoint* b);
    static double SquaredDistance(double x, double y, const TQPoint* p);
    static double SquaredDistance(const TQPoint* p, double x, double y);
    static double SquaredDistance(double x1, double y1, double x2, double y2);
    // metric 0 Euclidean, 1 city block, 2 chessboard; any other metric gives 0.
    static double DistanceMetric(double x1, double y1, double x2, double y2, int metric);

    int32_t x = 0;
    int32_t y = 0;
    TColor Colour = QDefaultMarkColour;
};

class TQPointDouble : public TQDataObject
{
    VX_CLASS(TQPointDouble, TQDataObject)

public:
    TQPointDouble() = default;
    TQPointDouble(double ax, double ay, int originX, int originY)
        : TQPointDouble(ax, ay, QDefaultMarkColour, originX, originY)
    {
    }
    TQPointDouble(double ax, double ay, TColor colour, int originX, int originY);
    explicit TQPointDouble(const TQObject* source);

    void Assign(const TQObject* source, bool keepDisplay) override;
    // The dot at the truncated (X0 + x, Y0 + y).
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    void GetExtent(int& width, int& height) override;

    void Add(const TQPointDouble* other);
    // Both coordinates multiplied, not truncated.
    void Scale(double factor);

    static double DistanceMetric(const TQPointDouble* a, const TQPointDouble* b, int metric);
    static double DistanceMetric(double ax, double ay, const TQPointDouble* p, int metric);
    static double DistanceMetric(const TQPointDouble* p, double ax, double ay, int metric);

    double x = 0.0;
    double y = 0.0;
    TColor Colour = QDefaultMarkColour;
};

// a + b with 32-bit wrapping, as the library's origin arithmetic is done.
inline int32_t WrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Calliper widths of a point set in pixels: the extents (largest - smallest + 1) along the axes
// u = x cos - y sin and v = x sin + y cos. Both Feret measures take their diameters from these.
struct TRotatedExtents
{
    double U = 0.0;
    double V = 0.0;
};

template <class Points, class CoordinatesOf>
TRotatedExtents RotatedExtents(const Points& points, double cosine, double sine,
                               CoordinatesOf coordinatesOf)
{
    // u and v side by side: (x cos, x sin) + (y (-sin), y cos) rounds exactly as x cos - y sin
    // and x sin + y cos, and min/max take the same operand on ties as std::min/std::max.
    const __m128d xFactors = _mm_set_pd(sine, cosine);
    const __m128d yFactors = _mm_set_pd(cosine, -sine);
    __m128d lows = _mm_set1_pd(1e300);
    __m128d highs = _mm_set1_pd(-1e300);
    for (const auto& point : points)
    {
        const auto [x, y] = coordinatesOf(point);
        const __m128d uv =
            _mm_add_pd(_mm_mul_pd(_mm_set1_pd(x), xFactors), _mm_mul_pd(_mm_set1_pd(y), yFactors));
        lows = _mm_min_pd(uv, lows);
        highs = _mm_max_pd(uv, highs);
    }
    const __m128d extents = _mm_add_pd(_mm_sub_pd(highs, lows), _mm_set1_pd(1.0));
    return {_mm_cvtsd_f64(extents), _mm_cvtsd_f64(_mm_unpackhi_pd(extents, extents))};
}
