// The double region's own operations: conversion to grey for drawing, text export, gradient,
// box mean, stretch, local threshold, component split and the copy-then-operate functions.
// Mean: a sliding window sum per row, then per column, each pass reading a private copy; cost
// O(pixels) per pass whatever the radius. Every filter reads a copy made before it writes.

#include "imaging/QROID.h"

#include "imaging/QROIComponents.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// One line of the box mean: length pixels, read(i) and counts(i) on the copy, write(i, mean)
// for every selected pixel whose window holds a counting pixel.
template <class Read, class Counts, class Selected, class Write>
void MeanLine(int length, int radius, Read read, Counts counts, Selected selected, Write write)
{
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < std::min(radius, length); ++i)
        if (counts(i))
        {
            sum += read(i);
            ++count;
        }
    for (int i = 0; i < length; ++i)
    {
        const int entering = i + radius;
        if (entering < length && counts(entering))
        {
            sum += read(entering);
            ++count;
        }
        const int leaving = i - radius - 1;
        if (leaving >= 0 && counts(leaving))
        {
            sum -= read(leaving);
            --count;
        }
        if (count > 0 && selected(i))
            write(i, sum / count);
    }
}

// 0 .. 255 for the scaled value; NaN gives 0.
uint8_t GreyLevel(double scaled)
{
    if (!(scaled > 0.0))
        return 0;
    return static_cast<uint8_t>(std::min(scaled, 255.0));
}
} // namespace

TQROIU* TQROID::ToTQROIU(double lo, double hi) const
{
    auto grey = std::make_unique<TQROIU>(Width, Height);
    grey->X0 = X0;
    grey->Y0 = Y0;
    if (hi == lo)
    {
        lo = 1e300;
        hi = -1e300;
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
                if (Mask[x][y] != 0)
                {
                    lo = std::min(lo, Values[x][y]);
                    hi = std::max(hi, Values[x][y]);
                }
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
            const double clamped = std::max(lo, std::min(hi, Values[x][y]));
            grey->Values[x][y] = range > 0.0 ? GreyLevel((clamped - lo) * 255.0 / range) : 0;
        }
    return grey.release();
}

void TQROID::DrawTo(TBitmap* bitmap, double, double)
{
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

TQROIL* TQROID::CreateNew(int width, int height) { return new TQROID(width, height); }

void TQROID::SaveToFile(const String& fileName)
{
    if (fileName.empty())
        return;
    std::FILE* file = std::fopen(ToUtf8(fileName).c_str(), "w");
    if (!file)
        return;
    std::fputs("i\tj\tl\tg\n", file);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            std::fprintf(file, "%d\t%d\t%d\t%f\n", x, y, static_cast<int>(Mask[x][y]),
                         static_cast<double>(static_cast<float>(Values[x][y])));
    std::fclose(file);
}

TQListTemplate<TQROID>* TQROID::SplitComponents(int connectivity)
{
    return SplitValueComponents(*this, connectivity);
}

bool TQROID::Gradient(bool allPixels)
{
    const TQROID copy(this);
    auto counts = [&](int x, int y) { return allPixels || copy.Mask[x][y] != 0; };
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (!allPixels && Mask[x][y] == 0)
                continue;
            double difference = -1.0;
            if (x > 0 && x < Width - 1 && counts(x - 1, y) && counts(x + 1, y))
                difference = std::fabs(copy.Values[x - 1][y] - copy.Values[x + 1][y]);
            if (y > 0 && y < Height - 1 && counts(x, y - 1) && counts(x, y + 1))
                difference =
                    std::max(difference, std::fabs(copy.Values[x][y - 1] - copy.Values[x][y + 1]));
            if (difference < 0.0)
                Mask[x][y] = 0;
            else
                Values[x][y] = difference;
        }
    return true;
}

bool TQROID::FilterMean(int radius, bool allPixels)
{
    if (radius < 1 || Width < 1 || Height < 1)
        return false;
    if (!allPixels && CountPixels(false) == 0)
        return true;
    TQROID copy(this);
    auto counts = [&](int x, int y) { return allPixels || copy.Mask[x][y] != 0; };
    auto selected = [&](int x, int y) { return allPixels || Mask[x][y] != 0; };
    QStatus->InitProgress(1, 0, Height - 1, 0);
    const int step = std::max(1, static_cast<int>(QStatus->ReportStep));
    bool aborted = false;
    for (int y = 0; y < Height; ++y)
    {
        if (y % step == 0 && QStatus->ReportProgress(1, y))
        {
            aborted = true;
            break;
        }
        MeanLine(
            Width, radius, [&](int x) { return copy.Values[x][y]; },
            [&](int x) { return counts(x, y); }, [&](int x) { return selected(x, y); },
            [&](int x, double v) { Values[x][y] = v; });
    }
    copy.CopyFrom(this);
    for (int x = 0; x < Width; ++x)
        MeanLine(
            Height, radius, [&](int y) { return copy.Values[x][y]; },
            [&](int y) { return counts(x, y); }, [&](int y) { return selected(x, y); },
            [&](int y, double v) { Values[x][y] = v; });
    return !aborted;
}

bool TQROID::Stretch(double lo, double hi)
{
    if (!(lo < hi))
        return false;
    double minimum = 0.0, maximum = 0.0;
    if (!GetMinMax(minimum, maximum, false) || !(minimum < maximum))
        return false;
    const double scale = (hi - lo) / (maximum - minimum);
    ForSelected(false, false, [=](double& v) { v = (v - minimum) * scale + lo; });
    return true;
}

bool MeanGradient(const TQROID* region, double& result)
{
    result = 0.0;
    if (!region || region->Width < 1)
        return false;
    const int width = region->Width;
    const int height = region->Height;
    uint8_t** m = region->Mask;
    double** v = region->Values;
    bool full = true;
    for (int x = 0; x < width && full; ++x)
        for (int y = 0; y < height && full; ++y)
            full = m[x][y] != 0;
    double weights = 0.0;
    double weighted = 0.0;
    for (int x = 1; x < width - 1; ++x)
        for (int y = 1; y < height - 1; ++y)
        {
            if (!full && (m[x][y] != 1 || m[x - 1][y] != 1 || m[x + 1][y] != 1 ||
                          m[x][y - 1] != 1 || m[x][y + 1] != 1))
                continue;
            const double g = std::max(std::fabs(std::trunc(v[x][y - 1] - v[x][y + 1])),
                                      std::fabs(std::trunc(v[x - 1][y] - v[x + 1][y])));
            weights += g;
            weighted += g * v[x][y];
        }
    if (!(weights > 1.0))
        return false;
    result = weighted / weights;
    return true;
}

bool TQROID::LocalThresholdSurface(TQROID** out, double factor, int radius)
{
    *out = new TQROID(this);
    TQROID edges(this);
    edges.Gradient(false);
    edges.Stretch(0.0, 255.0);
    edges.FilterMean(1, false);
    double mean = 0.0;
    if (MeanGradient(&edges, mean) && Width > 0)
    {
        const double threshold = factor * mean;
        for (int x = 0; x < edges.Width; ++x)
            for (int y = 0; y < edges.Height; ++y)
                if (edges.Mask[x][y] != 0 && !(edges.Values[x][y] > threshold))
                    edges.Mask[x][y] = 0;
    }
    (*out)->PasteMask(&edges);
    (*out)->FilterMean(radius, true);
    (*out)->FilterMean(radius, false);
    return true;
}

void TQROID::ApplyLocalThreshold(double scale, double factor, int radius, bool invert)
{
    TQROID* raw = nullptr;
    LocalThresholdSurface(&raw, factor, radius);
    const std::unique_ptr<TQROID> surface(raw);
    surface->MultiplyConst(scale, true);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (Mask[x][y] == 0)
                continue;
            const double s = surface->Values[x][y];
            const bool keep = surface->Mask[x][y] == 1 &&
                              (invert ? Values[x][y] < s : Values[x][y] > s);
            Mask[x][y] = keep ? 1 : 0;
        }
}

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
    auto result = std::make_unique<TQROID>(n, n);
    result->FillValue(value, true);
    result->Fill(1);
    TQROID scaled(source);
    const int largest = std::max(scaled.Width, scaled.Height);
    if (largest > n)
        scaled.ResizeByFactor(static_cast<double>(n) / largest, 0);
    result->Paste(&scaled, false);
    return result.release();
}
