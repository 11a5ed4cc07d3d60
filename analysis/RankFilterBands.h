#pragma once
// What the two band filters behind RankFilter share: clipped windows, the rank of a window count,
// and the filter of one band of columns by 3 x 3 windows (RankFilter_ThreeByThree.cpp).

#include "analysis/RankFilter.h"

#include <algorithm>
#include <cstdint>
#include <functional>

class TBytePlane;

// Inclusive index range of a window clipped to 0 .. size - 1; empty when Lo > Hi.
struct TSpan
{
    int Lo = 0;
    int Hi = -1;
};

inline TSpan WindowAt(int centre, int radius, int size)
{
    return {std::max(centre - radius, 0), std::min(centre + radius, size - 1)};
}

// The rank of the output among n window values, or -1 when the output is 255 (k >= n).
inline int64_t RankOf(uint32_t n, float fraction)
{
    if (n == 0)
        return -1;
    const float share = static_cast<float>(n) * fraction;
    if (static_cast<double>(share) >= static_cast<double>(n))
        return -1;
    // NaN and negative shares fail this test and take rank 0.
    return share > 0.0f ? static_cast<int64_t>(share) : 0;
}

// Filters columns firstColumn .. endColumn - 1 by the windows of radius 1, calling afterColumn
// once per column; the second compiled for AVX2 (same bits).
void FilterThreeByThreeBandSse2(const TRankFilterPlanes& source, float fraction, TBytePlane& target,
                                int firstColumn, int endColumn,
                                const std::function<void()>& afterColumn);
void FilterThreeByThreeBandAvx2(const TRankFilterPlanes& source, float fraction, TBytePlane& target,
                                int firstColumn, int endColumn,
                                const std::function<void()>& afterColumn);
