#pragma once
// What the benchmarks on masks share: items counted as pixels, and the component labelling timed
// on a caller's mask.

#include "imaging/QMatrix.h"
#include "imaging/QROIL.h"

#include <benchmark/benchmark.h>
#include <cstdint>

// Each iteration counts the region's pixels as items, so runs of different sizes compare.
inline void SetPixelsProcessed(benchmark::State& state, const TQROIL& region)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * region.Width *
                            region.Height);
}

// Labels the components of `mask` once an iteration, freeing the labels and boxes each time.
inline void TimeLabelComponents(benchmark::State& state, TQROIL& mask)
{
    for (auto _ : state)
    {
        const TComponentLabels components(mask, 1);
        benchmark::DoNotOptimize(components.Count);
    }
    SetPixelsProcessed(state, mask);
}
