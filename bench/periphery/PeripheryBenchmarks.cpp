// The periphery of the image library on realistic sizes: distance maps of a mask of discs (the
// Euclidean window reaching the largest disc radius, so the map is exact), integral tables of a
// grey picture, the normalised cross-correlation of a 31 x 31 template over 1 MP, and the
// 1024 x 1024 complex Fourier transform forward and back beside FFTW's estimated plan. Sizes in
// megapixels where an argument is given.

#include "bench/MaskBenchmark.h"
#include "imaging/QNormalizedCrossCorrelation.h"
#include "imaging/QROIC.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Inputs are drawn from fixed seeds before the timed loop, so their cost stays out of the figures.
// A value of the result goes to DoNotOptimize in each loop so that the work cannot be dropped as
// unused, and the pixel count is set after the loop. DiscRadius ties two steps together: DiscsMask
// draws no larger disc, and the Euclidean map is given the same reach. From the centre of a
// radius-12 disc, a nearest outside pixel lies at offset (12, 1), since 144 + 1 > 144, so a window
// of 12 still meets it.
constexpr int DiscRadius = 12;

int SideOf(int megapixels)
{
    // Any argument other than 1 gives 2048, so Arg(16) would still run on 4 megapixels. A new size
    // needs its own case here.
    return megapixels == 1 ? 1024 : 2048;
}

// Discs of radius up to DiscRadius in 32 x 32 cells at fixed-seed random offsets.
std::unique_ptr<TQROIL> DiscsMask(int megapixels)
{
    const int side = SideOf(megapixels);
    auto region = std::make_unique<TQROIL>(side, side);
    std::mt19937 random(8);
    for (int cx = 16; cx + 16 <= side; cx += 32)
        for (int cy = 16; cy + 16 <= side; cy += 32)
        {
            // The radius is 4 to 12, as random() % 9 gives 0 to 8, and the centre moves by at most
            // 2. In the first cell a disc thus spans at least 16 - 2 - 12 = 2 and at most 16 + 2 +
            // 12 = 30. Staying within the cell's 0 to 31 keeps writes inside the mask and discs
            // apart; a DiscRadius above 13 would break that.
            const int r = 4 + static_cast<int>(random() % (DiscRadius - 3));
            const int ox = cx + static_cast<int>(random() % 5) - 2;
            const int oy = cy + static_cast<int>(random() % 5) - 2;
            for (int x = -r; x <= r; ++x)
                for (int y = -r; y <= r; ++y)
                    if (x * x + y * y <= r * r)
                        region->Mask[ox + x][oy + y] = 1;
        }
    return region;
}

std::unique_ptr<TQROIU> NoiseGrey(int width, int height, uint32_t seed)
{
    auto grey = std::make_unique<TQROIU>(width, height);
    grey->Fill(1);
    std::mt19937 random(seed);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            grey->Values[x][y] = static_cast<unsigned char>(random() & 0xFF);
    return grey;
}

void TimeDistanceMap(benchmark::State& state, int mode, int radius)
{
    auto mask = DiscsMask(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        // The caller owns the returned map, and it is freed at the end of the iteration, inside
        // the timed part.
        std::unique_ptr<TQROID> map(mask->DistanceMap(mode, radius));
        benchmark::DoNotOptimize(map->Values[0][0]);
    }
    SetPixelsProcessed(state, *mask);
}

void BM_DistanceMapEuclidean(benchmark::State& state)
{
    TimeDistanceMap(state, 0, DiscRadius);
}

void BM_DistanceMapCityBlock(benchmark::State& state)
{
    TimeDistanceMap(state, 1, 0);
}

void BM_DistanceMapChessboard(benchmark::State& state)
{
    TimeDistanceMap(state, 2, 0);
}

// The plain and the squared table together, as a search or a variance filter needs them.
void BM_IntegralImages(benchmark::State& state)
{
    const int side = SideOf(static_cast<int>(state.range(0)));
    auto grey = NoiseGrey(side, side, 1);
    for (auto _ : state)
    {
        std::unique_ptr<TQROII> plain(grey->IntegralImage());
        std::unique_ptr<TQROII> squared(grey->IntegralImageSquared());
        benchmark::DoNotOptimize(plain->Values[side - 1][side - 1]);
        benchmark::DoNotOptimize(squared->Values[side - 1][side - 1]);
    }
    SetPixelsProcessed(state, *grey);
}

// Uses the seed and sizes of BM_IntegralImages, so the two can be compared on identical pixels.
void BM_IntegralImagesDouble(benchmark::State& state)
{
    const int side = SideOf(static_cast<int>(state.range(0)));
    auto grey = NoiseGrey(side, side, 1);
    for (auto _ : state)
    {
        std::unique_ptr<TQROID> plain(grey->IntegralImageD());
        std::unique_ptr<TQROID> squared(grey->IntegralImageSquaredD());
        benchmark::DoNotOptimize(plain->Values[side - 1][side - 1]);
    }
    SetPixelsProcessed(state, *grey);
}

void BM_NormalizedCrossCorrelation(benchmark::State& state)
{
    auto picture = NoiseGrey(1024, 1024, 2);
    // A seed other than the picture's keeps the template from being a copy of the picture's first
    // values.
    auto templ = NoiseGrey(31, 31, 3);
    TQNormalizedCrossCorrelation ncc;
    for (auto _ : state)
    {
        std::unique_ptr<TQROID> result(ncc.Match(picture.get(), templ.get()));
        benchmark::DoNotOptimize(result->Values[512][512]);
    }
    SetPixelsProcessed(state, *picture);
}

constexpr int FourierSide = 1024;

void BM_FourierForwardAndBack(benchmark::State& state)
{
    const auto grey = NoiseGrey(FourierSide, FourierSide, 4);
    TQROIC region(grey.get());
    for (auto _ : state)
    {
        // Both directions work on the same region, so an iteration starts from what the previous
        // one left.
        region.FFT(1);
        region.FFT(-1);
        benchmark::DoNotOptimize(region.Values[0][0]);
    }
    SetPixelsProcessed(state, region);
}

void BM_FourierFftwEstimateForwardAndBack(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(FourierSide) * FourierSide;
    fftw_complex* data = fftw_alloc_complex(count);
    std::mt19937 random(4);
    // Seed 4 and the same masking repeat the byte sequence of NoiseGrey in
    // BM_FourierForwardAndBack, with i = x * 1024 + y.
    for (size_t i = 0; i < count; ++i)
    {
        data[i][0] = static_cast<double>(random() & 0xFF);
        data[i][1] = 0.0;
    }
    // Planning with FFTW_ESTIMATE leaves the array untouched, so it may follow the filling;
    // FFTW_MEASURE would overwrite the data. Input and output are the same array, which makes the
    // transform in place.
    fftw_plan forward =
        fftw_plan_dft_2d(FourierSide, FourierSide, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan backward =
        fftw_plan_dft_2d(FourierSide, FourierSide, data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
    for (auto _ : state)
    {
        fftw_execute(forward);
        fftw_execute(backward);
        benchmark::DoNotOptimize(data[0][0]);
    }
    // The plans refer to data, so they go first; memory from fftw_alloc_complex must be released
    // with fftw_free.
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(data);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(count));
}
} // namespace

BENCHMARK(BM_DistanceMapEuclidean)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistanceMapCityBlock)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistanceMapChessboard)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegralImages)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegralImagesDouble)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizedCrossCorrelation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourierForwardAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourierFftwEstimateForwardAndBack)->Unit(benchmark::kMillisecond);
