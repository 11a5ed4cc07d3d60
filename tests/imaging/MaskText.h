#pragma once
// Masks drawn as text for tests: one string per row, top row first; '#' is 1, '.' is 0 and a
// digit is that byte value. MaskText gives the mask back in the same form, so a failing
// comparison prints the picture.

#include "imaging/QROIL.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using TMaskRows = std::vector<std::string>;

// Writes rows into an existing region of the same size (any region class).
inline void SetMaskText(TQROIL& region, const TMaskRows& rows)
{
    if (static_cast<int>(rows.size()) != region.Height)
        throw std::invalid_argument("mask text: row count differs from the region height");
    for (int y = 0; y < region.Height; ++y)
    {
        const std::string& row = rows[static_cast<size_t>(y)];
        if (static_cast<int>(row.size()) != region.Width)
            throw std::invalid_argument("mask text: row " + std::to_string(y) +
                                        " has a wrong width");
        for (int x = 0; x < region.Width; ++x)
        {
            const char c = row[static_cast<size_t>(x)];
            region.Mask[x][y] = c == '#' ? 1 : c == '.' ? 0 : static_cast<uint8_t>(c - '0');
        }
    }
}

// A plain base region holding the drawn mask.
inline std::unique_ptr<TQROIL> MaskFromText(const TMaskRows& rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = height > 0 ? static_cast<int>(rows[0].size()) : 0;
    auto region = std::make_unique<TQROIL>(width, height);
    SetMaskText(*region, rows);
    return region;
}

inline TMaskRows MaskText(const TQROIL& region)
{
    TMaskRows rows;
    for (int y = 0; y < region.Height; ++y)
    {
        std::string row;
        for (int x = 0; x < region.Width; ++x)
        {
            const uint8_t v = region.Mask[x][y];
            row += v == 1 ? '#' : v == 0 ? '.' : static_cast<char>('0' + v);
        }
        rows.push_back(row);
    }
    return rows;
}
