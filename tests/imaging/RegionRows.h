#pragma once
// A region's values as rows for comparisons in tests: one vector per row, top row first, so a
// failing comparison prints the picture.

#include <vector>

using TRows = std::vector<std::vector<int>>;

template <class TRegion> TRows ValueRows(const TRegion& region)
{
    TRows rows(static_cast<size_t>(region.Height));
    for (int y = 0; y < region.Height; ++y)
        for (int x = 0; x < region.Width; ++x)
            rows[static_cast<size_t>(y)].push_back(static_cast<int>(region.Values[x][y]));
    return rows;
}

// One row of a region's values as ints.
template <class TRegion> std::vector<int> GreyRow(const TRegion& region, int y = 0)
{
    std::vector<int> values;
    for (int x = 0; x < region.Width; ++x)
        values.push_back(static_cast<int>(region.Values[x][y]));
    return values;
}
