#pragma once
// Painting a region's selected pixels into a bitmap, for the region kinds that draw themselves.

#include "imaging/QROIL.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Paints each pixel whose mask byte is exactly 1 onto (X0 + x, Y0 + y) of the bitmap as the 32-bit
// value pixelAt(x, y) (bytes B, G, R, X). Clipped to the bitmap on all four sides; the bitmap is
// drawn as 32-bit and keeps its pixel format. Cost: O(pixels of the overlap).
template <class TPixelAt>
void PaintSelectedPixelValues(const TQROIL& region, TBitmap& bitmap, TPixelAt pixelAt)
{
    const TPixelFormat format = bitmap.PixelFormat();
    bitmap.SetPixelFormat(pf32bit);
    // 64 bits keep far origins from overflowing.
    const int64_t x0 = region.X0;
    const int64_t y0 = region.Y0;
    const int64_t xFirst = std::max<int64_t>(0, -x0);
    const int64_t xEnd = std::min<int64_t>(region.Width, static_cast<int64_t>(bitmap.Width()) - x0);
    const int64_t yFirst = std::max<int64_t>(0, -y0);
    const int64_t yEnd =
        std::min<int64_t>(region.Height, static_cast<int64_t>(bitmap.Height()) - y0);
    for (int64_t y = yFirst; y < yEnd; ++y)
    {
        uint8_t* row = bitmap.ScanLine(static_cast<int>(y0 + y));
        for (int64_t x = xFirst; x < xEnd; ++x)
            if (region.Mask[x][y] == 1)
            {
                const uint32_t value = pixelAt(x, y);
                std::memcpy(row + 4 * (x0 + x), &value, 4);
            }
    }
    bitmap.SetPixelFormat(format);
}

// The same with all four bytes of the 32-bit pixel set to greyAt(x, y).
template <class TGreyAt>
void PaintSelectedPixels(const TQROIL& region, TBitmap& bitmap, TGreyAt greyAt)
{
    PaintSelectedPixelValues(region, bitmap,
                             [&](int64_t x, int64_t y)
                             { return static_cast<uint32_t>(greyAt(x, y)) * 0x01010101u; });
}
