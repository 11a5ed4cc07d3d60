// Mask algorithms on the main road of every analysis: labelling, hole filling, bit-quad area and
// caliper extents, on 1, 4 and 16 megapixel masks holding many small objects (rings with a hole,
// so hole filling has work). The argument is the size in megapixels.

#include "bench/MaskBenchmark.h"
#include "imaging/QListROIL.h"
#include "imaging/QROIL.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace
{
// A square mask of about megapixels million pixels tiled with 7 x 7 rings in 12 x 12 cells,
// each ring shifted by a fixed-seed random offset.
std::unique_ptr<TQROIL> RingsMask(int megapixels)
{
    const int side = megapixels == 1 ? 1024 : megapixels == 4 ? 2048 : 4096;
    auto region = std::make_unique<TQROIL>(side, side);
    std::mt19937 random(5);
    for (int cx = 0; cx + 12 <= side; cx += 12)
        for (int cy = 0; cy + 12 <= side; cy += 12)
        {
            const int ox = cx + static_cast<int>(random() % 5);
            const int oy = cy + static_cast<int>(random() % 5);
            for (int x = 0; x < 7; ++x)
                for (int y = 0; y < 7; ++y)
                    region->Mask[ox + x][oy + y] = (x == 0 || y == 0 || x == 6 || y == 6) ? 1 : 0;
        }
    return region;
}

void BM_LabelComponents(benchmark::State& state)
{
    TimeLabelComponents(state, *RingsMask(static_cast<int>(state.range(0))));
}

void BM_SplitComponents(benchmark::State& state)
{
    auto region = RingsMask(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        std::unique_ptr<TQListROIL> parts(region->SplitComponents(1));
        benchmark::DoNotOptimize(parts->Count());
    }
    SetPixelsProcessed(state, *region);
}

void BM_FillHoles(benchmark::State& state)
{
    auto source = RingsMask(static_cast<int>(state.range(0)));
    TQROIL region(source->Width, source->Height);
    for (auto _ : state)
    {
        state.PauseTiming();
        region.CopyMaskFrom(source.get(), 0, 0);
        state.ResumeTiming();
        region.FillHoles(0);
        benchmark::ClobberMemory();
    }
    SetPixelsProcessed(state, region);
}

void BM_BitQuadArea(benchmark::State& state)
{
    auto region = RingsMask(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(region->BitQuadArea());
    SetPixelsProcessed(state, *region);
}

void BM_FeretDiameters(benchmark::State& state)
{
    auto region = RingsMask(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        double minimum = 0.0;
        double maximum = 0.0;
        benchmark::DoNotOptimize(region->FeretDiameters(minimum, maximum, 8));
    }
    SetPixelsProcessed(state, *region);
}
} // namespace

BENCHMARK(BM_LabelComponents)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitComponents)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillHoles)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BitQuadArea)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeretDiameters)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
