// The constant-time median of a 4-megapixel grey and colour picture at radius 5, 25 and 100 (and
// the grey one on the SSE2 kernel, which processors without AVX2 run), the ISEF edge detector and
// the RGB -> Lab conversion of the colour region, on one thread.

#include "imaging/QMedianCT.h"
#include "imaging/QROIRGB.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int Side = 2048;

// Fixed-seed noise around smooth gradients, full mask; grey = the mean of the channels.
std::unique_ptr<TQROIRGB> NoisyPicture()
{
    auto region = std::make_unique<TQROIRGB>(Side, Side);
    region->Fill(1);
    std::mt19937 random(7);
    for (int x = 0; x < Side; ++x)
        for (int y = 0; y < Side; ++y)
        {
            const uint32_t r = (x / 16 + random() % 32) & 255u;
            const uint32_t g = (y / 16 + random() % 32) & 255u;
            const uint32_t b = ((x + y) / 32 + random() % 32) & 255u;
            region->Colours[x][y] = PackRGB(r, g, b);
        }
    region->GreyFromColour();
    return region;
}

const TQROIRGB& Picture()
{
    static const std::unique_ptr<TQROIRGB> picture = NoisyPicture();
    return *picture;
}

void BM_GreyMedianConstantTime(benchmark::State& state)
{
    const TQROIU grey(static_cast<const TQROIU*>(&Picture()));
    const auto radius = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        TQROIU region(&grey);
        state.ResumeTiming();
        region.FilterMedianConstantTime(radius);
        benchmark::DoNotOptimize(region.Values[0][0]);
    }
}
BENCHMARK(BM_GreyMedianConstantTime)->Arg(5)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

// The plane filter itself, without the region's copy back.
void BM_GreyMedianConstantTimeSse2(benchmark::State& state)
{
    const uint8_t* grey = Picture().Values[0];
    std::vector<uint8_t> filtered(size_t{Side} * Side);
    const auto radius = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        MedianFilterConstantTimeOn(TMedianKernel::Sse2, grey, filtered.data(), Side, Side, Side,
                                   Side, radius, 1, Side * Side);
        benchmark::DoNotOptimize(filtered[0]);
    }
}
BENCHMARK(BM_GreyMedianConstantTimeSse2)->Arg(5)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ColourMedianConstantTime(benchmark::State& state)
{
    const auto radius = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        TQROIRGB region(&Picture());
        state.ResumeTiming();
        region.FilterMedianConstantTime(radius);
        benchmark::DoNotOptimize(region.Colours[0][0]);
    }
}
BENCHMARK(BM_ColourMedianConstantTime)->Arg(5)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_DetectEdgesISEF(benchmark::State& state)
{
    const TQROIU grey(static_cast<const TQROIU*>(&Picture()));
    for (auto _ : state)
    {
        const std::unique_ptr<TQROIL> edges(grey.DetectEdgesISEF(0, 0.9, -1.0, 7, 2, true));
        benchmark::DoNotOptimize(edges->Mask[0][0]);
    }
}
BENCHMARK(BM_DetectEdgesISEF)->Unit(benchmark::kMillisecond);

void BM_ConvertToLab(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        TQROIRGB region(&Picture());
        state.ResumeTiming();
        region.ConvertColourSpace(1, 0, 1);
        benchmark::DoNotOptimize(region.Colours[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{Side} * Side);
}
BENCHMARK(BM_ConvertToLab)->Unit(benchmark::kMillisecond);
} // namespace
