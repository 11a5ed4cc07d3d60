// The int region's construction-side operations: conversion to grey for drawing, text export,
// component split, linear stretch and the kernel-set filter.
// Kernel-set filter: every kernel's non-zero cells are gathered once as offsets into the value
// block, so each mask pixel costs one multiplication per non-zero weight and kernel; pixels whose
// windows lie wholly inside the region skip the bounds checks. Responses read a copy of the values
// made before any pixel is written; sums wrap at 32 bits.

#include "imaging/QROII.h"

#include "imaging/QKernel.h"
#include "imaging/QROIScalarFilters.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// |value| as an unsigned 32-bit number, so INT_MIN has a magnitude too.
uint32_t Magnitude(int value)
{
    const auto bits = static_cast<uint32_t>(value);
    return value < 0 ? 0u - bits : bits;
}

struct TKernelCell
{
    int Dx = 0;
    int Dy = 0;
    uint32_t Weight = 0;
    // Dx and Dy as one step in the value block, whose columns follow each other.
    ptrdiff_t Offset = 0;
};

struct TKernelTaps
{
    std::vector<TKernelCell> Cells;
    int Serial = 0;
    // The reach of the kernel around the pixel, negative and positive.
    int Low = 0;
    int High = 0;
};

TKernelTaps GatherTaps(const TQFilter& kernel, int columnLength)
{
    TKernelTaps taps;
    taps.Serial = kernel.Serial;
    const int half = kernel.Size / 2;
    taps.Low = -half;
    taps.High = kernel.Size - 1 - half;
    for (int i = 0; i < kernel.Size; ++i)
        for (int j = 0; j < kernel.Size; ++j)
            if (kernel.Cells[i][j] != 0)
                taps.Cells.push_back(
                    TKernelCell{i - half, j - half, static_cast<uint32_t>(kernel.Cells[i][j]),
                                static_cast<ptrdiff_t>(i - half) * columnLength + (j - half)});
    return taps;
}

// The kernel's response at the value *centre, every cell on the region.
int InteriorResponse(const TKernelTaps& taps, const int* centre)
{
    uint32_t sum = 0;
    for (const TKernelCell& cell : taps.Cells)
        sum += cell.Weight * static_cast<uint32_t>(centre[cell.Offset]);
    return static_cast<int>(sum);
}

// The same near the border: cells off the region are left out.
int BorderResponse(const TKernelTaps& taps, int* const* values, int x, int y, int width, int height)
{
    uint32_t sum = 0;
    for (const TKernelCell& cell : taps.Cells)
    {
        const int px = x + cell.Dx;
        const int py = y + cell.Dy;
        if (px >= 0 && px < width && py >= 0 && py < height)
            sum += cell.Weight * static_cast<uint32_t>(values[px][py]);
    }
    return static_cast<int>(sum);
}
} // namespace

TQROIU* TQROII::ToTQROIU(int lo, int hi) const
{
    auto grey = std::make_unique<TQROIU>(Width, Height);
    grey->X0 = X0;
    grey->Y0 = Y0;
    const bool given = hi > lo;
    int64_t low = lo;
    int64_t high = hi;
    if (!given)
    {
        low = 2147483647;
        high = -2147483647;
        for (int x = 0; x < Width; ++x)
            for (int y = 0; y < Height; ++y)
                if (Mask[x][y] != 0)
                {
                    low = std::min<int64_t>(low, Values[x][y]);
                    high = std::max<int64_t>(high, Values[x][y]);
                }
        if (high - low < 1 && low - high < 1)
            high += 1;
    }
    const double scale = 255.0 / static_cast<double>(high - low);
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            grey->Mask[x][y] = Mask[x][y];
            double offset = 0.0;
            if (Mask[x][y] != 0)
                offset = static_cast<double>(
                    (given ? std::clamp<int64_t>(Values[x][y], low, high) : Values[x][y]) - low);
            else
                // Kept: pixels outside the mask take the wrapped int difference, unclamped.
                offset = static_cast<int>(static_cast<uint32_t>(Values[x][y]) -
                                          static_cast<uint32_t>(low));
            grey->Values[x][y] =
                static_cast<uint8_t>(static_cast<uint32_t>(TruncToInt(offset * scale + 1e-8)));
        }
    return grey.release();
}

void TQROII::DrawTo(TBitmap* bitmap, double, double)
{
    if (!bitmap || !Mask || !Values)
        return;
    const std::unique_ptr<TQROIU> grey(ToTQROIU(0, 0));
    grey->DrawTo(bitmap, 1.0, 1.0);
}

TQROIL* TQROII::CreateNew(int width, int height)
{
    return new TQROII(width, height);
}

void TQROII::SaveToFile(const String& fileName)
{
    SavePixelTable(*this, fileName, [](TQTextTable& table, int value) { table << value << '\n'; });
}

TQListTemplate<TQROII>* TQROII::SplitComponents(int connectivity)
{
    return SplitValueComponents(*this, connectivity);
}

bool TQROII::Stretch(int lo, int hi)
{
    if (hi <= lo)
        return false;
    int minimum = 0, maximum = 0;
    if (!GetMinMax(minimum, maximum, false) || maximum <= minimum)
        return false;
    // Multiplied before dividing, so the largest value lands exactly on hi.
    const double span = static_cast<double>(hi) - lo;
    const double range = static_cast<double>(maximum) - minimum;
    ForSelected(false, false,
                [=](int& v)
                { v = TruncToInt((static_cast<double>(v) - minimum) * span / range + lo); });
    return true;
}

void TQROII::FilterKernelSet(const TQFilterSet* set, bool absolute, TQROII* ids)
{
    const TIntRegion copy(this);
    FillValue(0, false);
    if (ids)
        ids->Fill(0);
    const int kernels = set ? set->Count() : 0;
    if (kernels == 0)
        return;
    std::vector<TKernelTaps> taps;
    taps.reserve(static_cast<size_t>(kernels));
    int low = 0;
    int high = 0;
    for (int k = 0; k < kernels; ++k)
    {
        taps.push_back(GatherTaps(*set->GetFilter(k), Height));
        low = std::min(low, taps.back().Low);
        high = std::max(high, taps.back().High);
    }
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            if (Mask[x][y] != 1)
                continue;
            int& value = Values[x][y];
            const bool inside =
                x + low >= 0 && x + high < Width && y + low >= 0 && y + high < Height;
            const int* centre = copy.Values[x] + y;
            const TKernelTaps* winner = nullptr;
            for (const TKernelTaps& kernel : taps)
            {
                const int response = inside
                                         ? InteriorResponse(kernel, centre)
                                         : BorderResponse(kernel, copy.Values, x, y, Width, Height);
                if (Magnitude(response) > Magnitude(value))
                {
                    value = absolute ? static_cast<int>(Magnitude(response)) : response;
                    winner = &kernel;
                }
            }
            // A smaller id region takes the winners it covers.
            if (ids && winner && x < ids->Width && y < ids->Height)
            {
                ids->Values[x][y] = winner->Serial;
                ids->Mask[x][y] = 1;
            }
        }
}
