// The int region's kernel-set filter with a 3 x 3 kernel in its eight turned and mirrored forms:
// on 10 000 regions of 20 x 20 (the many small objects of one picture) and on one region of
// 2048 x 2048 (4 megapixels). Both with the kernel-id region.

#include "imaging/QKernel.h"
#include "imaging/QROII.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// A corner-like kernel without symmetry, so every turn and mirror image is a kernel of its own.
std::unique_ptr<TQFilterSet> EightKernels()
{
    TQFilter kernel(3);
    kernel.Cells[0][0] = 2;
    kernel.Cells[1][0] = 1;
    kernel.Cells[0][1] = 1;
    kernel.Cells[1][1] = -3;
    kernel.Cells[2][2] = -1;
    kernel.Cells[2][1] = 1;
    auto set = std::make_unique<TQFilterSet>();
    set->Build(&kernel, 0, true);
    return set;
}

// Fixed-seed binary values (the analysis filters 0/1 object masks) and a full mask.
std::unique_ptr<TQROII> BinaryRegion(int width, int height, std::mt19937& random)
{
    auto region = std::make_unique<TQROII>(width, height);
    region->Fill(1);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            region->Values[x][y] = static_cast<int>(random() % 2);
    return region;
}

void FilterAll(benchmark::State& state, int count, int width, int height)
{
    std::mt19937 random(5);
    std::vector<std::unique_ptr<TQROII>> originals;
    for (int i = 0; i < count; ++i)
        originals.push_back(BinaryRegion(width, height, random));
    const auto set = EightKernels();
    TQROII ids(width, height);
    std::vector<std::unique_ptr<TQROII>> regions(originals.size());
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < originals.size(); ++i)
            regions[i] = std::make_unique<TQROII>(originals[i].get());
        state.ResumeTiming();
        for (const auto& region : regions)
            region->FilterKernelSet(set.get(), false, &ids);
        benchmark::DoNotOptimize(ids.Values[0][0]);
    }
    state.counters["kernels"] = set->Count();
    state.SetItemsProcessed(state.iterations() * count * width * height);
}

void BM_KernelSetManySmall(benchmark::State& state)
{
    FilterAll(state, 10000, 20, 20);
}
BENCHMARK(BM_KernelSetManySmall)->Unit(benchmark::kMillisecond);

void BM_KernelSetLarge(benchmark::State& state)
{
    FilterAll(state, 1, 2048, 2048);
}
BENCHMARK(BM_KernelSetLarge)->Unit(benchmark::kMillisecond);
} // namespace
