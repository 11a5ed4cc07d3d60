// 3 x 3 erosion and dilation of the mask of TVxImageData, and opening and closing from them.
// Algorithm: each pass reads a copy of the mask and writes the inner pixels
// (1 <= x <= Width - 2, 1 <= y <= Height - 2) of the mask. Cost: O(pixels).
// Edges: the one-pixel frame of the mask is cleared after every pass, on purpose: a mask
// pixel on the frame neither grows nor survives.
// Preconditions: mask bytes are 0 or 1 (dilation treats any non-zero byte as set).

#include "analysis/VxImageData.h"

#include <cstring>

void TVxImageData::Erode()
{
    const TBytePlane before(Mask);
    for (int x = 1; x <= Width - 2; ++x)
    {
        const uint8_t* left = before[x - 1];
        const uint8_t* centre = before[x];
        const uint8_t* right = before[x + 1];
        for (int y = 1; y <= Height - 2; ++y)
        {
            const int neighbours = left[y - 1] + left[y] + left[y + 1] + centre[y - 1] +
                                   centre[y + 1] + right[y - 1] + right[y] + right[y + 1];
            Mask[x][y] = centre[y] == 1 && neighbours >= 8 ? 1 : 0;
        }
    }
    Mask.ClearFrame();
}

void TVxImageData::Dilate()
{
    const TBytePlane before(Mask);
    for (int x = 1; x <= Width - 2; ++x)
        for (int y = 1; y <= Height - 2; ++y)
            if (before[x][y] != 0)
                for (int dx = -1; dx <= 1; ++dx)
                    std::memset(Mask[x + dx] + y - 1, 1, 3);
    Mask.ClearFrame();
}

void TVxImageData::Open()
{
    Erode();
    Dilate();
}

void TVxImageData::Close()
{
    Dilate();
    Erode();
}
