// The pixel data's rank (median) filter and bimodal threshold on 1 and 4 megapixels.
// BM_RankFilter arguments: side, radius, bands (0 = all processors, as PercentileFilter runs).
// BM_RankFilterKernel arguments: side, radius, kernel (0 SSE2, 1 AVX2), one band.
// BM_BimodalThreshold arguments: side, mode (0 plain, 1 logarithmic).

#include "analysis/RankFilter.h"
#include "analysis/VxImageData.h"
#include "imaging/QStatus.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace
{
// side x side fixed-seed noise around a smooth gradient; the mask leaves out a tenth at random.
std::unique_ptr<TVxImageData> NoisyData(int side)
{
    auto data = std::make_unique<TVxImageData>(side, side);
    std::mt19937 random(7);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
        {
            data->Values[x][y] = static_cast<uint8_t>((x + y) * 192 / (2 * side) + random() % 48);
            data->Mask[x][y] = random() % 10 != 0 ? 1 : 0;
        }
    return data;
}

void BM_RankFilter(benchmark::State& state)
{
    const auto side = static_cast<int>(state.range(0));
    const auto radius = static_cast<int>(state.range(1));
    const int bands = state.range(2) == 0 ? WorkerThreadCount() : static_cast<int>(state.range(2));
    const auto data = NoisyData(side);
    TBytePlane target(data->Values);
    for (auto _ : state)
    {
        RankFilter({data->Values, data->Mask, side, side}, radius, 0.5f, target, bands);
        benchmark::ClobberMemory();
    }
    state.counters["bands"] = bands;
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_RankFilter)
    ->ArgsProduct({{1024, 2048}, {3, 25, 100}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RankFilterKernel(benchmark::State& state)
{
    const auto side = static_cast<int>(state.range(0));
    const auto radius = static_cast<int>(state.range(1));
    const TMedianKernel kernel = state.range(2) == 0 ? TMedianKernel::Sse2 : TMedianKernel::Avx2;
    if (!MedianKernelRuns(kernel))
        return state.SkipWithError("the processor lacks the kernel");
    const auto data = NoisyData(side);
    TBytePlane target(data->Values);
    for (auto _ : state)
    {
        RankFilterOn(kernel, {data->Values, data->Mask, side, side}, radius, 0.5f, target, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_RankFilterKernel)
    ->ArgsProduct({{2048}, {1, 50}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BimodalThreshold(benchmark::State& state)
{
    const auto side = static_cast<int>(state.range(0));
    const auto mode = static_cast<int>(state.range(1));
    const auto data = NoisyData(side);
    for (auto _ : state)
        benchmark::DoNotOptimize(data->AutoThreshold(mode));
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_BimodalThreshold)->ArgsProduct({{1024, 2048}, {0, 1}})->Unit(benchmark::kMillisecond);
} // namespace
