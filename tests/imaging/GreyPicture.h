#pragma once
// Grey regions for tests: values given row by row (top row first) with a full mask, or drawn
// from a fixed seed.

#include "imaging/QROIU.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

inline std::unique_ptr<TQROIU> GreyFromRows(const std::vector<std::vector<int>>& rows)
{
    const int height = static_cast<int>(rows.size());
    const int width = height > 0 ? static_cast<int>(rows[0].size()) : 0;
    auto region = std::make_unique<TQROIU>(width, height);
    region->Fill(1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            region->Values[x][y] =
                static_cast<unsigned char>(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    return region;
}

inline std::unique_ptr<TQROIU> RandomGrey(int width, int height, uint32_t seed)
{
    auto region = std::make_unique<TQROIU>(width, height);
    region->Fill(1);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, 255);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            region->Values[x][y] = static_cast<unsigned char>(value(random));
    return region;
}
