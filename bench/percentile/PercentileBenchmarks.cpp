// The grey percentile (median) filter on a 4-megapixel picture at radius 3, 25 and 100 with 1, 2
// and all workers. Arguments: radius, worker count (0 = all processors).

#include "imaging/QROIU.h"
#include "imaging/QStatus.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace
{
// 2048 x 2048 fixed-seed noise around a smooth gradient, full mask.
std::unique_ptr<TQROIU> NoisyPicture()
{
    constexpr int side = 2048;
    auto region = std::make_unique<TQROIU>(side, side);
    region->Fill(1);
    std::mt19937 random(7);
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            region->Values[x][y] = static_cast<uint8_t>((x + y) / 16 + random() % 32);
    return region;
}

void BM_GreyMedian(benchmark::State& state)
{
    const auto picture = NoisyPicture();
    const auto radius = static_cast<int>(state.range(0));
    MaxThreadCount = static_cast<int32_t>(state.range(1));
    for (auto _ : state)
    {
        state.PauseTiming();
        TQROIU region(picture.get());
        state.ResumeTiming();
        benchmark::DoNotOptimize(region.FilterMedian(radius, true));
    }
    state.counters["workers"] = WorkerThreadCount();
    MaxThreadCount = 0;
}
BENCHMARK(BM_GreyMedian)
    ->ArgsProduct({{3, 25, 100}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
