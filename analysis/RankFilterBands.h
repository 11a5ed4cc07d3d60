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

// A band's columns and, when the filter writes into its source, the source values of the columns
// just outside it, saved before any band wrote (null outside the planes or when not in place).
struct TBandColumns
{
    int First = 0;
    int End = 0;
    const uint8_t* SavedLeft = nullptr;
    const uint8_t* SavedRight = nullptr;
};

// Filters the band's columns by the windows of radius 1, calling afterColumn once per column; the
// second compiled for AVX2 (same bits). target may be source.Values: each column is then read from
// a copy taken before it is written.
void FilterThreeByThreeBandSse2(const TRankFilterPlanes& source, float fraction, TBytePlane& target,
                                const TBandColumns& band, const std::function<void()>& afterColumn);
void FilterThreeByThreeBandAvx2(const TRankFilterPlanes& source, float fraction, TBytePlane& target,
                                const TBandColumns& band, const std::function<void()>& afterColumn);
