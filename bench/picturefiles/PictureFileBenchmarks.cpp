// Decoding large TIFF pictures (argument: megapixels, a square picture): 8-bit grey and RGB
// uncompressed, bilevel as CCITT G4, each in strips and in 256 x 256 tiles. DecodeTiff is the
// decoder alone, in the bitmap format it gives; LoadPictureBytes is what the program gets, a
// pf24bit bitmap. The files are written once, outside the timed loop, and held in memory.

#include "platform/graphics/Codecs.h"
#include "platform/graphics/PictureFormats.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/TestTiff.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Makes a test picture on first request and afterwards returns the cached bytes, so DecodeOnly and
// LoadAsProgram read the same file contents. The reference stays valid while later pictures are
// added, because std::map does not move its elements. Entries live until the program ends: an
// uncompressed RGB picture of 64 megapixels holds about 192 MiB.
const std::vector<uint8_t>& TestFile(TTestTiffKind kind, bool tiled, int megapixels)
{
    static std::map<std::tuple<TTestTiffKind, bool, int>, std::vector<uint8_t>> files;
    const auto key = std::make_tuple(kind, tiled, megapixels);
    auto found = files.find(key);
    if (found != files.end())
        return found->second;
    TTestTiff spec;
    // 64 megapixels give 8 * 1024 = 8192 pixels a side, exactly 64 << 20 in all. An argument that
    // is not a square number is rounded: 2 gives a side of 1448, slightly under 2 << 20 pixels.
    spec.Width = spec.Height = int(std::lround(std::sqrt(megapixels) * 1024));
    spec.Kind = kind;
    // These are TIFF compression codes: 4 is CCITT G4, which suits bilevel data only, and 1 is
    // uncompressed.
    spec.Compression = kind == TTestTiffKind::Bilevel ? 4 : 1;
    spec.TileSize = tiled ? 256 : 0;
    const ScratchFolder folder;
    WriteTestTiff(folder.File("bench.tif"), spec);
    const std::string bytes = ReadWholeFile(folder.File("bench.tif"));
    return files.emplace(key, std::vector<uint8_t>(bytes.begin(), bytes.end())).first->second;
}

template <class Decode>
void Measure(benchmark::State& state, TTestTiffKind kind, bool tiled, Decode decode)
{
    // Fetched before the loop, so writing and reading the file is not timed.
    const std::vector<uint8_t>& bytes = TestFile(kind, tiled, int(state.range(0)));
    for (auto _ : state)
    {
        // A new bitmap for each iteration puts its allocation and release into the time and keeps
        // one decode from reusing the last one's memory.
        TBitmap bitmap;
        decode(bytes, bitmap);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    // The product is formed before the shift: 10 iterations at 64 give 640 << 20 pixels. The
    // 64-bit cast matters, as 32 such iterations already reach 2^31.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) << 20);
}

void DecodeOnly(benchmark::State& state, TTestTiffKind kind, bool tiled)
{
    Measure(state, kind, tiled,
            [](std::span<const uint8_t> bytes, TBitmap& bitmap) { DecodeTiff(bytes, bitmap); });
}

void LoadAsProgram(benchmark::State& state, TTestTiffKind kind, bool tiled)
{
    Measure(state, kind, tiled,
            [](std::span<const uint8_t> bytes, TBitmap& bitmap)
            { LoadPictureBytes(bytes, bitmap); });
}

// Measure reads the argument set here through state.range(0), so a registration without
// Apply(Sizes) would have none to read.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);
}
} // namespace

BENCHMARK_CAPTURE(DecodeOnly, GreyStrips, TTestTiffKind::Grey, false)->Apply(Sizes);
BENCHMARK_CAPTURE(DecodeOnly, GreyTiles, TTestTiffKind::Grey, true)->Apply(Sizes);
BENCHMARK_CAPTURE(DecodeOnly, RgbStrips, TTestTiffKind::Rgb, false)->Apply(Sizes);
BENCHMARK_CAPTURE(DecodeOnly, RgbTiles, TTestTiffKind::Rgb, true)->Apply(Sizes);
BENCHMARK_CAPTURE(DecodeOnly, BilevelStrips, TTestTiffKind::Bilevel, false)->Apply(Sizes);
BENCHMARK_CAPTURE(DecodeOnly, BilevelTiles, TTestTiffKind::Bilevel, true)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAsProgram, GreyStrips, TTestTiffKind::Grey, false)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAsProgram, GreyTiles, TTestTiffKind::Grey, true)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAsProgram, RgbStrips, TTestTiffKind::Rgb, false)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAsProgram, RgbTiles, TTestTiffKind::Rgb, true)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAsProgram, BilevelStrips, TTestTiffKind::Bilevel, false)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAsProgram, BilevelTiles, TTestTiffKind::Bilevel, true)->Apply(Sizes);
