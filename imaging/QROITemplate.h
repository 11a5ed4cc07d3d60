#pragma once
// TQROITemplate<T>: a base region with one value of type T per pixel, m[x][y] like the mask.
// The value operations shared by every typed region live here: value copy, sizing, pixel copy,
// paste, fill, minimum/maximum search, negation, region and constant arithmetic, bitmap import.
// Type rules: doubles are exact; int arithmetic wraps at 32 bits (done in uint32_t); byte
// arithmetic keeps the low eight bits of the int result; doubles stored into an integer type
// are truncated toward zero to a 32-bit int first.
// Two-region operations work on the common area only: a pixel the other region does not cover
// counts as unselected there, so nothing is read outside either matrix.

#include "imaging/QROIL.h"
#include "imaging/QStatus.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

// The value read every scalar region offers, whatever its value type.
class TQScalarValues
{
public:
    virtual ~TQScalarValues() = default;
    virtual double GetValue(int x, int y) const = 0;
};

namespace QROIValueRules
{
template <class T> T FromDouble(double value)
{
    if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(value);
    else
        return static_cast<T>(static_cast<uint32_t>(TruncToInt(value)));
}

template <class T> T Add(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a + b;
    else
        return static_cast<T>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

template <class T> T Subtract(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a - b;
    else
        return static_cast<T>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

template <class T> T Multiply(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a * b;
    else
        return static_cast<T>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

template <class T> T Negate(T a)
{
    if constexpr (std::is_floating_point_v<T>)
        return -a;
    else
        return static_cast<T>(0u - static_cast<uint32_t>(a));
}
} // namespace QROIValueRules

// op(x, y) at the pixels two regions share. Without allPixels only pixels whose own mask byte is
// 1 and whose other byte is set are combined; every other pixel's mask is cleared. Pixels the
// other region does not cover count as unselected there.
template <class Op>
void CombineAtSamePositions(TQROIL& region, const TQROIL& other, bool allPixels, Op op)
{
    const int commonWidth = std::min(region.Width, other.Width);
    const int commonHeight = std::min(region.Height, other.Height);
    for (int x = 0; x < region.Width; ++x)
        for (int y = 0; y < region.Height; ++y)
        {
            const bool covered = x < commonWidth && y < commonHeight;
            if (!allPixels && (region.Mask[x][y] != 1 || !covered || other.Mask[x][y] == 0))
                region.Mask[x][y] = 0;
            else if (covered)
                op(x, y);
        }
}

// op(value, other value) at the same (x, y) of two regions with value matrices, by the rule above.
template <class TRegion, class Op>
void CombineAtSamePixels(TRegion& region, const TRegion& other, bool allPixels, Op op)
{
    CombineAtSamePositions(region, other, allPixels,
                           [&](int x, int y) { op(region.Values[x][y], other.Values[x][y]); });
}

template <class T> class TQROITemplate : public TQROIL, public TQScalarValues
{
    VX_CLASS(TQROITemplate, TQROIL)

public:
    using ValueType = T;

    TQROITemplate() = default;
    // Mask and values of width x height, zeroed unless the caller writes them whole.
    TQROITemplate(int width, int height, TBulkFill fill = TBulkFill::Zeroed)
        : TQROIL(width, height, fill)
    {
        CreateMatrix(Values, Width, Height, fill);
    }
    explicit TQROITemplate(const TQROITemplate* source)
    {
        TQROIL::Assign(source, false);
        CopyValuesFrom(source, 0, 0);
    }
    // The rectangle is handed back normalised; the region lies at its top-left corner.
    explicit TQROITemplate(TRect& rect) : TQROIL(rect) { CreateMatrix(Values, Width, Height); }
    TQROITemplate(const TQROIL* source, int x, int y, int width, int height)
        : TQROIL(source, x, y, width, height)
    {
        CopyValuesFrom(source, x, y);
    }
    TQROITemplate(const TQROIL* source, TRect& rect) : TQROIL(source, rect)
    {
        CopyValuesFrom(source, rect.Left, rect.Top);
    }
    ~TQROITemplate() override { ReleaseMatrix(Values); }

    // Replaces the values by a new zeroed matrix of the current size filled from source at
    // (dx, dy): one block copy from a same-typed region of this size at offset 0, otherwise a
    // converted per-pixel copy of the part the source covers. A source without scalar values
    // (or null) leaves zeros. Always true.
    bool CopyValuesFrom(const TQObject* source, int dx, int dy)
    {
        ReleaseMatrix(Values);
        CreateMatrix(Values, Width, Height);
        const auto* same = dynamic_cast<const TQROITemplate*>(source);
        if (same && dx == 0 && dy == 0 && SameSize(same))
        {
            std::copy_n(same->Values[0], static_cast<size_t>(Width) * Height, Values[0]);
            return true;
        }
        auto* region = const_cast<TQROIL*>(dynamic_cast<const TQROIL*>(source));
        const auto* scalar = dynamic_cast<const TQScalarValues*>(source);
        if (!region || !scalar || !region->HasScalarValues())
            return true;
        const int xBegin = std::max(0, -dx);
        const int xEnd = std::min(Width, region->Width - dx);
        const int yBegin = std::max(0, -dy);
        const int yEnd = std::min(Height, region->Height - dy);
        for (int x = xBegin; x < xEnd; ++x)
            for (int y = yBegin; y < yEnd; ++y)
                Values[x][y] = QROIValueRules::FromDouble<T>(scalar->GetValue(dx + x, dy + y));
        return true;
    }

    void Assign(const TQObject* source, bool keepDisplay) override
    {
        TQROIL::Assign(source, keepDisplay);
        if (source != this)
            CopyValuesFrom(source, 0, 0);
    }

    bool HasScalarValues() override { return true; }

    // New zeroed mask and values.
    bool SetSize(int width, int height) override
    {
        TQROIL::SetSize(width, height);
        ReleaseMatrix(Values);
        CreateMatrix(Values, Width, Height);
        return true;
    }

    // ---- geometry: the values follow the mask (QROITemplate_Geometry.h) ----
    void Resize(int width, int height, int interpolation) override;
    void ResizeByFactor(double factor, int interpolation) override;
    void ResizeByFactors(double factorX, double factorY, int interpolation) override;
    void CorrectDistortion(double k, int interpolation, bool grow) override;
    void RotateByAngle(double degrees, int interpolation) override;
    void AddBorder(int width) override;
    void RemoveBorder() override;
    void RotateHalfTurn();
    // degrees 90 or 270 (others leave the region unchanged).
    void RotateQuarterTurn(int degrees);

    // ---- the template's own virtual operations, in slot order ----
    // Mask byte and value of source (sx, sy) go to (x, y); no bounds check.
    virtual void CopyPixel(int x, int y, const TQROITemplate* source, int sx, int sy)
    {
        Mask[x][y] = source->Mask[sx][sy];
        Values[x][y] = source->Values[sx][sy];
    }
    double GetValue(int x, int y) const override { return static_cast<double>(Values[x][y]); }
    virtual void SetPixel(int x, int y, const TQROITemplate* source, int sx, int sy)
    {
        TQROITemplate::CopyPixel(x, y, source, sx, sy);
    }
    // Places both regions by their origins and copies the overlapping source pixels (only those
    // with a mask byte unless allPixels) through CopyPixel. Always true.
    virtual bool Paste(const TQROITemplate* source, bool allPixels)
    {
        const int offsetX = source->X0 - X0;
        const int offsetY = source->Y0 - Y0;
        const int sxBegin = std::max(0, -offsetX);
        const int sxEnd = std::min(source->Width, Width - offsetX);
        const int syBegin = std::max(0, -offsetY);
        const int syEnd = std::min(source->Height, Height - offsetY);
        for (int sx = sxBegin; sx < sxEnd; ++sx)
            for (int sy = syBegin; sy < syEnd; ++sy)
                if (allPixels || source->Mask[sx][sy] != 0)
                    CopyPixel(sx + offsetX, sy + offsetY, source, sx, sy);
        return true;
    }
    virtual bool FillValue(T value, bool allPixels)
    {
        ForSelected(allPixels, false, [value](T& v) { v = value; });
        return true;
    }
    virtual bool GetMinMax(T& minimum, T& maximum, bool allPixels) const
    {
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        return GetMinMax(minimum, maximum, xMin, yMin, xMax, yMax, allPixels);
    }
    virtual bool GetMinMax(TPoint& atMinimum, TPoint& atMaximum, bool allPixels) const
    {
        T minimum{}, maximum{};
        return GetMinMax(minimum, maximum, atMinimum, atMaximum, allPixels);
    }
    virtual bool GetMinMax(int& xMin, int& yMin, int& xMax, int& yMax, bool allPixels) const
    {
        T minimum{}, maximum{};
        return GetMinMax(minimum, maximum, xMin, yMin, xMax, yMax, allPixels);
    }
    virtual bool GetMinMax(T& minimum, T& maximum, TPoint& atMinimum, TPoint& atMaximum,
                           bool allPixels) const
    {
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        if (!GetMinMax(minimum, maximum, xMin, yMin, xMax, yMax, allPixels))
            return false;
        atMinimum = TPoint{xMin, yMin};
        atMaximum = TPoint{xMax, yMax};
        return true;
    }
    // Columns outer, rows inner; ties keep the first pixel. False, outputs untouched, when no
    // pixel is selected.
    virtual bool GetMinMax(T& minimum, T& maximum, int& xMin, int& yMin, int& xMax, int& yMax,
                           bool allPixels) const
    {
        bool found = false;
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
            {
                if (!allPixels && Mask[x][y] == 0)
                    continue;
                const T v = Values[x][y];
                if (!found)
                {
                    found = true;
                    minimum = maximum = v;
                    xMin = xMax = x;
                    yMin = yMax = y;
                }
                else if (v < minimum)
                {
                    minimum = v;
                    xMin = x;
                    yMin = y;
                }
                else if (v > maximum)
                {
                    maximum = v;
                    xMax = x;
                    yMax = y;
                }
            }
        return found;
    }
    // Only mask bytes equal to 1 are selected here.
    virtual bool Negate(bool allPixels)
    {
        ForSelected(allPixels, true, [](T& v) { v = QROIValueRules::Negate(v); });
        return true;
    }
    virtual bool SubtractROI(const TQROITemplate* other, bool allPixels)
    {
        CombineWith(other, allPixels, [](T& a, T b) { a = QROIValueRules::Subtract(a, b); });
        return true;
    }
    virtual bool AddROI(const TQROITemplate* other, bool allPixels)
    {
        CombineWith(other, allPixels, [](T& a, T b) { a = QROIValueRules::Add(a, b); });
        return true;
    }
    virtual bool AddConst(double c, bool allPixels)
    {
        ForSelected(allPixels, false,
                    [c](T& v) { v = QROIValueRules::FromDouble<T>(static_cast<double>(v) + c); });
        return true;
    }
    virtual bool SubtractConst(double c, bool allPixels)
    {
        ForSelected(allPixels, false,
                    [c](T& v) { v = QROIValueRules::FromDouble<T>(static_cast<double>(v) - c); });
        return true;
    }
    virtual bool MultiplyROI(const TQROITemplate* other, bool allPixels)
    {
        CombineWith(other, allPixels, [](T& a, T b) { a = QROIValueRules::Multiply(a, b); });
        return true;
    }
    virtual bool MultiplyConst(double c, bool allPixels)
    {
        ForSelected(allPixels, false,
                    [c](T& v) { v = QROIValueRules::FromDouble<T>(static_cast<double>(v) * c); });
        return true;
    }
    // Takes the bitmap's size with a full mask and one channel per pixel: 0 grey (for 24/32-bit
    // (B + G + R) * 21846 >> 16, else the pixel's byte or palette index), 1 red, 2 green, else
    // blue. An abort leaves the columns not yet read at 0.
    virtual void FromBitmap(TBitmap* bitmap, int channel)
    {
        const TBitmapHandleType handleType = bitmap->HandleType();
        bitmap->SetHandleType(bmDIB);
        const TPixelFormat format = bitmap->PixelFormat();
        const bool colour = format == pf24bit || format == pf32bit || format == pfDevice;
        const int bytesPerPixel = format == pf32bit ? 4 : colour ? 3 : 1;
        SetSize(bitmap->Width(), bitmap->Height());
        Fill(1);
        QStatus->InitProgress(3, 0, Width - 1, 0);
        std::vector<const uint8_t*> rows(static_cast<size_t>(Height));
        for (int y = 0; y < Height; ++y)
            rows[static_cast<size_t>(y)] = bitmap->ScanLine(y);
        const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
        const int offset = channel == 1   ? std::min(bytesPerPixel - 1, 2)
                           : channel == 2 ? std::min(bytesPerPixel - 1, 1)
                                          : 0;
        for (int x = 0; x < Width; ++x)
        {
            for (int y = 0; y < Height; ++y)
                Values[x][y] = static_cast<T>(ChannelByte(rows[static_cast<size_t>(y)], x, format,
                                                          bytesPerPixel,
                                                          channel == 0 && colour ? -1 : offset));
            if (x % step == 0 && QStatus->ReportProgress(3, x))
                break;
        }
        bitmap->SetHandleType(handleType);
    }

    // Owned; null only after the default constructor.
    T** Values = nullptr;

protected:
    // Takes target's matrices and size; target gets the old ones.
    void Install(TQROITemplate& target);
    // Position in a source side of n pixels for target index i of m; ends meet ends.
    static double ScaledPosition(int i, int n, int m)
    {
        return m < 2 ? 0.0 : static_cast<double>(static_cast<int64_t>(n - 1) * i) / (m - 1.0);
    }
    // The target positions of the geometry operations (QROITemplate_Geometry.h): visit(x, y, fx,
    // fy) for every target pixel that samples the source at (fx, fy), with the operations'
    // progress reports and abort. Shared by every region that carries more matrices.
    template <class Visit> void WalkResize(int width, int height, Visit visit) const;
    template <class Visit> void WalkDistortion(double k, int width, int height, Visit visit) const;
    template <class Visit>
    void WalkRotation(double angle, int width, int height, Visit visit) const;
    // The angle reduced to 0 .. 360; false when it is not finite.
    static bool NormaliseAngle(double degrees, double& angle);
    // Turns region by degrees: nothing for 0 or a non-finite angle, half and quarter turns
    // exactly, any other angle through rotateBy(angle, width, height) with the turned size.
    template <class TRegion, class RotateBy>
    static void RotateDispatch(TRegion& region, double degrees, RotateBy rotateBy)
    {
        double angle = 0.0;
        if (!NormaliseAngle(degrees, angle) || angle == 0.0)
            return;
        if (angle == 180.0)
            return region.RotateHalfTurn();
        if (angle == 90.0 || angle == 270.0)
            return region.RotateQuarterTurn(static_cast<int>(angle));
        int width = 0;
        int height = 0;
        region.CalcRotatedSize(angle, width, height);
        rotateBy(angle, width, height);
    }
    // Runs op on each value whose mask byte is not 0 (onlyOnes: equal to 1), or on all.
    template <class Op> void ForSelected(bool allPixels, bool onlyOnes, Op op)
    {
        ForSelectedAt(allPixels, onlyOnes, [&](int x, int y) { op(Values[x][y]); });
    }
    // The same with the pixel's position, for regions that carry more than one matrix.
    template <class Op> void ForSelectedAt(bool allPixels, bool onlyOnes, Op op)
    {
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
            {
                const uint8_t m = Mask[x][y];
                if (allPixels || (onlyOnes ? m == 1 : m != 0))
                    op(x, y);
            }
    }
    // op(value, other value) at the same (x, y); see CombineAtSamePixels.
    template <class Op> void CombineWith(const TQROITemplate* other, bool allPixels, Op op)
    {
        CombineAtSamePixels(*this, *other, allPixels, op);
    }
    // The same rule with op(x, y), for regions that carry more than one matrix.
    template <class Op> void CombineAt(const TQROIL* other, bool allPixels, Op op)
    {
        CombineAtSamePositions(*this, *other, allPixels, op);
    }

private:
    // offset -1 = the grey of a colour pixel.
    static uint8_t ChannelByte(const uint8_t* row, int x, TPixelFormat format, int bytesPerPixel,
                               int offset)
    {
        if (format == pf1bit)
            return (row[x / 8] >> (7 - x % 8)) & 1u;
        const uint8_t* pixel = row + static_cast<ptrdiff_t>(x) * bytesPerPixel;
        if (offset < 0)
            return static_cast<uint8_t>(
                ((static_cast<uint32_t>(pixel[0]) + pixel[1] + pixel[2]) * 21846u) >> 16);
        return pixel[offset];
    }
};

#include "imaging/QROITemplate_Geometry.h"
