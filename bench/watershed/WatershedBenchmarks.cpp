// The separation's machinery on a mask of touching discs: the window and the exact distance
// transform, the flooding of the negated distance map and the component labelling, on 1 and 4
// megapixel masks (about 125 and 500 discs). The argument is the size in megapixels.

#include "analysis/Watershed.h"
#include "bench/MaskBenchmark.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIL.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace
{
// Discs on a jittered grid of 89-pixel cells with radii of 34 to 47, so that many touch their
// neighbours; the seed is fixed.
std::unique_ptr<TQROIL> DiscsMask(int megapixels)
{
    const int side = megapixels == 1 ? 1000 : 2000;
    auto region = std::make_unique<TQROIL>(side, side);
    std::mt19937 random(11);
    constexpr int cell = 89;
    for (int gx = 0; gx + cell <= side; gx += cell)
        for (int gy = 0; gy + cell <= side; gy += cell)
        {
            const int cx = gx + cell / 2 + static_cast<int>(random() % 21) - 10;
            const int cy = gy + cell / 2 + static_cast<int>(random() % 21) - 10;
            const int r = 34 + static_cast<int>(random() % 14);
            for (int x = cx - r; x <= cx + r; ++x)
                for (int y = cy - r; y <= cy + r; ++y)
                    if (x >= 0 && y >= 0 && x < side && y < side &&
                        (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                        region->Mask[x][y] = 1;
        }
    return region;
}

void BM_DistanceTransform(benchmark::State& state)
{
    const auto mask = DiscsMask(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto distances = EuclideanDistanceTransform(mask.get(), 0, 1);
        benchmark::DoNotOptimize(distances.get());
    }
    SetPixelsProcessed(state, *mask);
}

void BM_ExactDistanceMap(benchmark::State& state)
{
    const auto mask = DiscsMask(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto distances = ExactDistanceMap(mask.get());
        benchmark::DoNotOptimize(distances.get());
    }
    SetPixelsProcessed(state, *mask);
}

void BM_Flooding(benchmark::State& state)
{
    const auto mask = DiscsMask(static_cast<int>(state.range(0)));
    const auto map = EuclideanDistanceTransform(mask.get(), 0, 1);
    map->Negate(true);
    for (auto _ : state)
    {
        auto labels = FloodFromMarkersInt(map.get());
        benchmark::DoNotOptimize(labels.get());
    }
    SetPixelsProcessed(state, *mask);
}

void BM_LabelComponents(benchmark::State& state)
{
    TimeLabelComponents(state, *DiscsMask(static_cast<int>(state.range(0))));
}
} // namespace

BENCHMARK(BM_DistanceTransform)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactDistanceMap)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flooding)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelComponents)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
