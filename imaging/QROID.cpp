// The double region's own operations: conversion to grey for drawing, text export, gradient,
// box mean, stretch, local threshold, component split and the copy-then-operate functions.
// The filters shared with the int region are in QROIScalarFilters.h (the mean's cost is stated
// there). Every filter reads a copy made before it writes.

#include "imaging/QROID.h"

#include "imaging/QROIScalarFilters.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// 0 .. 255 for the scaled value; NaN gives 0.
uint8_t GreyLevel(double scaled)
{
    // Negated so that NaN, which fails the comparison, leaves here too; converting it to uint8_t
    // below would be undefined.
    if (!(scaled > 0.0))
        return 0;
    // Capped before the cast because an out-of-range conversion is undefined as well. The fraction
    // is dropped: 127.5 gives 127.
    return static_cast<uint8_t>(std::min(scaled, 255.0));
}
} // namespace

TQROIU* TQROID::ToTQROIU(double lo, double hi) const
{
    auto grey = std::make_unique<TQROIU>(Width, Height);
    grey->X0 = X0;
    grey->Y0 = Y0;
    // Equal bounds ask for the automatic range, which is how DrawTo calls this.
    if (hi == lo)
    {
        // Inverted start values: with an empty mask they survive and the range turns negative, but
        // then no pixel reads it.
        lo = 1e300;
        hi = -1e300;
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
                if (Mask[x][y] != 0)
                {
                    lo = std::min(lo, Values[x][y]);
                    hi = std::max(hi, Values[x][y]);
                }
        // A flat mask would give a zero range. With all values at 100, hi becomes 100.001 and each
        // pixel maps to 0; the added 1e-30 keeps the range positive when the values are all zero.
        if (std::fabs(hi - lo) < 1e-30)
            hi += std::fabs(hi) * 1e-5 + 1e-30;
    }
    const double range = hi - lo;
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (Mask[x][y] == 0)
                continue;
            grey->Mask[x][y] = 1;
            // The argument order matters for NaN: std::min(hi, NaN) returns hi, so such a pixel is
            // drawn like the upper bound.
            const double clamped = std::max(lo, std::min(hi, Values[x][y]));
            // For lo 10, hi 20 and value 15 this is 5 * 255 / 10 = 127.5, stored as 127. Bounds
            // given in reverse order yield 0 throughout.
            grey->Values[x][y] = range > 0.0 ? GreyLevel((clamped - lo) * 255.0 / range) : 0;
        }
    return grey.release();
}

void TQROID::DrawTo(TBitmap* bitmap, double, double)
{
    // ToTQROIU indexes both matrices unchecked, so this test has to come first.
    if (!bitmap || !Mask || !Values)
        return;
    const std::unique_ptr<TQROIU> grey(ToTQROIU(0.0, 0.0));
    grey->DrawTo(bitmap, 1.0, 1.0);
}

void TQROID::DrawScaled(bool fill, double lo, double hi)
{
    const std::unique_ptr<TQROIU> grey(ToTQROIU(lo, hi));
    grey->SetDisplay(Display);
    grey->Draw(fill);
}

TQROIL* TQROID::CreateNew(int width, int height)
{
    // SplitValueComponents casts the result to TQROID, so the dynamic type must stay this one.
    return new TQROID(width, height);
}

void TQROID::SaveToFile(const String& fileName)
{
    // The detour through float rounds large values: 16777217 is written as 16777216.
    SavePixelTable(*this, fileName,
                   [](TQTextTable& table, double value)
                   { table.Fixed(static_cast<double>(static_cast<float>(value))) << '\n'; });
}

TQListTemplate<TQROID>* TQROID::SplitComponents(int connectivity)
{
    return SplitValueComponents(*this, connectivity);
}

bool TQROID::Gradient(bool allPixels)
{
    return CentralDifferenceGradient(*this, allPixels,
                                     [](double a, double b) { return std::fabs(a - b); });
}

bool TQROID::FilterMean(int radius, bool allPixels)
{
    return SeparableBoxMean<double>(*this, radius, allPixels,
                                    [](double sum, int count) { return sum / count; });
}

bool TQROID::Stretch(double lo, double hi)
{
    // Written negated so that a NaN bound is refused too.
    if (!(lo < hi))
        return false;
    double minimum = 0.0, maximum = 0.0;
    if (!GetMinMax(minimum, maximum, false) || !(minimum < maximum))
        return false;
    const double scale = (hi - lo) / (maximum - minimum);
    // Values 2 to 6 stretched onto 0 to 100 get scale 25, so 3 becomes 25. The minimum was
    // captured by value before the first write.
    ForSelected(false, false, [=](double& v) { v = (v - minimum) * scale + lo; });
    return true;
}

bool MeanGradient(const TQROID* region, double& result)
{
    // Differences are cut to whole numbers, unlike in Gradient: 3.9 against 3.0 weighs nothing.
    return GradientWeightedMean(region, result,
                                [](double a, double b) { return std::fabs(std::trunc(a - b)); });
}

bool TQROID::LocalThresholdSurface(TQROID** out, double factor, int radius)
{
    return EdgeThresholdSurface(*this, out, factor, radius);
}

void TQROID::ApplyLocalThreshold(double scale, double factor, int radius, bool invert)
{
    ApplyEdgeThreshold(*this, scale, factor, radius, invert);
}

// *dest must already point to a region, here and in the functions below; the pointer itself is not
// replaced. The copy remains even when the filter returns false.
bool TQROID::FilterMeanTo(TQROID** dest, int radius, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->FilterMean(radius, allPixels);
}

bool TQROID::FillValueTo(TQROID** dest, double value, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->FillValue(value, allPixels);
}

bool TQROID::PasteTo(TQROID** dest, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->Paste(this, allPixels);
}

bool TQROID::SubtractROITo(TQROID** dest, const TDoubleRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->SubtractROI(other, allPixels);
}

bool TQROID::AddROITo(TQROID** dest, const TDoubleRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->AddROI(other, allPixels);
}

bool TQROID::MultiplyROITo(TQROID** dest, const TDoubleRegion* other, bool allPixels)
{
    (*dest)->CopyFrom(this);
    return (*dest)->MultiplyROI(other, allPixels);
}

TQROID* CreateFitted(const TQROID* source, int n, double value)
{
    return FitIntoSquare(source, n, value);
}
