#pragma once
// What the pixel data tests share: masks drawn as text ('#' = 1, '.' = 0, one string per row)
// and the mask read back as text.

#include "analysis/VxImageData.h"

#include <memory>
#include <string>
#include <vector>

using TRows = std::vector<std::string>;

// Data of the rows' size with the drawn mask; every value is grey.
template <class Data = TVxImageData>
std::unique_ptr<Data> DataFromRows(const TRows& rows, uint8_t grey = 0)
{
    const int height = static_cast<int>(rows.size());
    const int width = height > 0 ? static_cast<int>(rows[0].size()) : 0;
    auto data = std::make_unique<Data>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            data->Mask[x][y] = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#' ? 1 : 0;
            data->Values[x][y] = grey;
        }
    return data;
}

inline TRows MaskRows(const TVxImageData& data)
{
    TRows rows(static_cast<size_t>(data.Height), std::string(static_cast<size_t>(data.Width), '.'));
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
            if (data.Mask[x][y] != 0)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] =
                    data.Mask[x][y] == 1 ? '#' : '?';
    return rows;
}
