/*
 * Resamples a typed region's values and mask together when it is resized, undistorted, rotated or
 * given a border. The resampling operations allocate a zeroed target and bind a sampler to the
 * current region. A walker then passes each target pixel with its source position to the sampler,
 * and Install swaps the finished matrices in. Target pixels that are not visited keep value 0 and
 * mask 0. Half and quarter turns move pixels without interpolation, while the border operations
 * rebuild the values around the base class's own mask change.
 */
#pragma once
// Geometry of the typed regions: the value matrix follows the mask. Every operation builds new
// mask and value matrices, samples each target pixel at a source position (nearest or bilinear,
// the same weights for mask and value) and installs them; X0/Y0 stay.
// Edges: sides of 1 sample their only column or row; an unknown interpolation kind is reported
// once per call and leaves value 0, mask 0. Included at the end of QROITemplate.h.

#include "imaging/QROITemplate.h"
#include "platform/core/Services.h"

#include <cmath>

// Shown once per call of a geometry operation that met an interpolation kind other than 0 and 1.
inline void ReportUndefinedInterpolation(const wchar_t* errorNumber)
{
    ShowMessage(String(L"Internal error #") + errorNumber +
                L": Undefinded interpolation function in method resize.");
}

// Reads one source region at fractional positions. It holds a reference, so the source must
// outlive it and keep its matrices until the last At call. The source needs at least one column
// and one row, because the clamps in At have no valid range otherwise.
template <class T> class TQValueSampler
{
public:
    TQValueSampler(const TQROITemplate<T>& source, int interpolation, const wchar_t* errorNumber)
        : source_(source), interpolation_(interpolation), errorNumber_(errorNumber)
    {
    }

    // Writes value and mask byte for source position (fx, fy).
    void At(double fx, double fy, T& value, uint8_t& mask)
    {
        if (interpolation_ == 1)
        {
            // Adding 0.5 before truncation picks the nearest column, so 2.5 gives 3; the clamp
            // keeps a position at the far edge inside the matrix.
            const int x = std::clamp(TruncToInt(fx + 0.5), 0, source_.Width - 1);
            const int y = std::clamp(TruncToInt(fy + 0.5), 0, source_.Height - 1);
            value = source_.Values[x][y];
            mask = source_.Mask[x][y];
            return;
        }
        if (interpolation_ == 0)
        {
            // The left column stops at Width - 2 so that its right neighbour exists. With Width 5
            // and fx 4.0, x0 is 3, x1 is 4 and ax is 1, which yields exactly the last column. With
            // Width 1 both indices are 0 and the weights fall on the same column.
            const int x0 = std::clamp(TruncToInt(fx), 0, std::max(0, source_.Width - 2));
            const int y0 = std::clamp(TruncToInt(fy), 0, std::max(0, source_.Height - 2));
            const int x1 = std::min(x0 + 1, source_.Width - 1);
            const int y1 = std::min(y0 + 1, source_.Height - 1);
            const double ax = fx - x0;
            const double ay = fy - y0;
            auto mix = [&](auto** m)
            {
                return ((1 - ax) * m[x0][y0] + ax * m[x1][y0]) * (1 - ay) +
                       ((1 - ax) * m[x0][y1] + ax * m[x1][y1]) * ay;
            };
            // For integer types the mix is truncated, not rounded: 1.9 is stored as 1.
            value = QROIValueRules::FromDouble<T>(mix(source_.Values));
            // A selected neighbour with any weight selects the target pixel, so the mask can widen
            // slightly at its edges. The result is 0 or 1, whereas nearest sampling copies the
            // mask byte as it is.
            mask = mix(source_.Mask) != 0 ? 1 : 0;
            return;
        }
        if (!reported_)
        {
            // The flag lives in the sampler, so each operation must use a single sampler for all
            // its pixels to show the message only once.
            reported_ = true;
            ReportUndefinedInterpolation(errorNumber_);
        }
        value = T{};
        mask = 0;
    }

private:
    const TQROITemplate<T>& source_;
    int interpolation_ = 0;
    const wchar_t* errorNumber_ = L"";
    bool reported_ = false;
};

// Swapping hands the old matrices to target, whose destructor frees them. The size is copied
// rather than swapped, so target should only be destroyed afterwards.
template <class T> void TQROITemplate<T>::Install(TQROITemplate& target)
{
    std::swap(Mask, target.Mask);
    std::swap(Values, target.Values);
    Width = target.Width;
    Height = target.Height;
}

template <class T>
template <class Visit>
void TQROITemplate<T>::WalkResize(int width, int height, Visit visit) const
{
    if (Width < 1 || Height < 1)
        return;
    QStatus->InitProgress(2, 0, width - 1, 0);
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    for (int x = 0; x < width; ++x)
    {
        // An abort only ends the walk. The caller still installs its target, with the remaining
        // columns at zero.
        if (x % step == 0 && QStatus->ReportProgress(2, x))
            break;
        // Going from 5 columns to 9, target column 1 reads position 0.5 and column 8 reads 4.0,
        // the last source column.
        const double fx = ScaledPosition(x, Width, width);
        for (int y = 0; y < height; ++y)
            visit(x, y, fx, ScaledPosition(y, Height, height));
    }
}

template <class T> void TQROITemplate<T>::Resize(int width, int height, int interpolation)
{
    // Negative sizes become 0. The zeroed fill matters because an empty source or an abort leaves
    // pixels unwritten.
    TQROITemplate target(std::max(0, width), std::max(0, height));
    TQValueSampler<T> sampler(*this, interpolation, L"733");
    WalkResize(target.Width, target.Height,
               [&](int x, int y, double fx, double fy)
               { sampler.At(fx, fy, target.Values[x][y], target.Mask[x][y]); });
    Install(target);
}

template <class T> void TQROITemplate<T>::ResizeByFactor(double factor, int interpolation)
{
    ResizeByFactors(factor, factor, interpolation);
}

template <class T>
void TQROITemplate<T>::ResizeByFactors(double factorX, double factorY, int interpolation)
{
    // Rounds to the nearest size: 5 columns at factor 0.5 give 3. Resize is called virtually, so a
    // derived region's override also serves both factor versions.
    Resize(TruncToInt(Width * factorX + 0.5), TruncToInt(Height * factorY + 0.5), interpolation);
}

template <class T>
template <class Visit>
void TQROITemplate<T>::WalkDistortion(double k, int width, int height, Visit visit) const
{
    if (Width < 1 || Height < 1)
        return;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            double sx = 0;
            double sy = 0;
            // Target pixels for which no source position is found are skipped and stay unselected.
            if (MapDistortedPoint(k, x, y, sx, sy, width, height))
                visit(x, y, sx, sy);
        }
}

template <class T> void TQROITemplate<T>::CorrectDistortion(double k, int interpolation, bool grow)
{
    // A NaN or infinite k leaves the region unchanged.
    if (!std::isfinite(k))
        return;
    int width = 0;
    int height = 0;
    CalcDistortedSize(k, width, height, grow);
    TQROITemplate target(width, height);
    TQValueSampler<T> sampler(*this, interpolation, L"1628");
    WalkDistortion(k, width, height,
                   [&](int x, int y, double fx, double fy)
                   { sampler.At(fx, fy, target.Values[x][y], target.Mask[x][y]); });
    Install(target);
}

template <class T> void TQROITemplate<T>::RotateHalfTurn()
{
    TQROITemplate target(Width, Height);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            target.CopyPixel(Width - 1 - x, Height - 1 - y, this, x, y);
    Install(target);
}

// The sides swap, so the target is Height x Width. For a 3 x 2 region, pixel (0, 0) goes to (1, 0)
// at 270 degrees and to (0, 2) at 90.
template <class T> void TQROITemplate<T>::RotateQuarterTurn(int degrees)
{
    if (degrees != 90 && degrees != 270)
        return;
    TQROITemplate target(Height, Width);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
            if (degrees == 270)
                target.TQROITemplate::CopyPixel(Height - 1 - y, x, this, x, y);
            else
                target.TQROITemplate::CopyPixel(y, Width - 1 - x, this, x, y);
    Install(target);
}

template <class T> bool TQROITemplate<T>::NormaliseAngle(double degrees, double& angle)
{
    if (!std::isfinite(degrees))
        return false;
    // fmod keeps the sign, so -90 stays -90 here and becomes 270 below.
    angle = std::fmod(degrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which must count as no turn.
    if (angle >= 360.0)
        angle = 0.0;
    return true;
}

template <class T>
template <class Visit>
void TQROITemplate<T>::WalkRotation(double angle, int width, int height, Visit visit) const
{
    QStatus->InitProgress(5, 0, width - 1, 0);
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    const double t = angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(t);
    const double s = std::sin(t);
    for (int x = 0; x < width; ++x)
    {
        if (x % step == 0 && QStatus->ReportProgress(2, x))
            break;
        for (int y = 0; y < height; ++y)
        {
            // Works backwards from target to source, turning around the two centres, so every
            // target pixel is considered once and no holes appear.
            const double dx = x - width / 2.0;
            const double dy = y - height / 2.0;
            const double sx = dx * c - dy * s + Width / 2.0;
            const double sy = dx * s + dy * c + Height / 2.0;
            // The strict upper bounds guarantee a right and a lower neighbour for bilinear
            // sampling; positions outside leave the target pixel at zero.
            if (sx >= 0 && sx < Width - 1 && sy >= 0 && sy < Height - 1)
                visit(x, y, sx, sy);
        }
    }
}

// The lambda runs only for angles other than multiples of 90, which RotateDispatch handles without
// resampling.
template <class T> void TQROITemplate<T>::RotateByAngle(double degrees, int interpolation)
{
    RotateDispatch(*this, degrees,
                   [&](double angle, int width, int height)
                   {
                       TQROITemplate target(width, height);
                       TQValueSampler<T> sampler(*this, interpolation, L"860");
                       WalkRotation(angle, width, height,
                                    [&](int x, int y, double fx, double fy) {
                                        sampler.At(fx, fy, target.Values[x][y], target.Mask[x][y]);
                                    });
                       Install(target);
                   });
}

template <class T> void TQROITemplate<T>::AddBorder(int width)
{
    if (Bordered || width < 0)
        return;
    // The copy must be made before the base call, which changes Width and Height while Values
    // still has the old size.
    const TQROITemplate copy(this);
    TQROIL::AddBorder(width);
    ReleaseMatrix(Values);
    CreateMatrix(Values, Width, Height);
    // Each column is one contiguous run, shifted by the border in both directions: with width 2,
    // old pixel (0, 0) lands at (2, 2). The border values stay 0.
    for (int x = 0; x < copy.Width; ++x)
        std::copy_n(copy.Values[x], copy.Height, Values[x + width] + width);
}

template <class T> void TQROITemplate<T>::RemoveBorder()
{
    if (!Bordered)
        return;
    // Border width and old values are saved before the base call alters the region.
    const int b = BorderWidth;
    const TQROITemplate copy(this);
    TQROIL::RemoveBorder();
    ReleaseMatrix(Values);
    CreateMatrix(Values, Width, Height);
    // Width and Height are already the inner size here; with b = 2, new pixel (0, 0) comes from
    // old (2, 2).
    for (int x = 0; x < Width; ++x)
        std::copy_n(copy.Values[x + b] + b, Height, Values[x]);
}
