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
        int** labels = nullptr;
        int* xMin = nullptr;
        int* xMax = nullptr;
        int* yMin = nullptr;
        int* yMax = nullptr;
        int count = 0;
        mask.LabelComponents(labels, xMin, xMax, yMin, yMax, count, 1);
        benchmark::DoNotOptimize(count);
        ReleaseMatrix(labels);
        delete[] xMin;
        delete[] xMax;
        delete[] yMin;
        delete[] yMax;
    }
    SetPixelsProcessed(state, mask);
}
