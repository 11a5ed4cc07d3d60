// File digests of 1 MiB and 200 MiB (argument in MiB; the file is written once, outside the
// timed loop, and read from the page cache): our HashFile for each algorithm, the portable
// SHA-256 rounds alone, and for comparison the system's sha256sum and openssl dgst on the same
// file. Wall-clock time (the other programs run in their own processes), as bytes per second,
// so the ratios read straight off the table.

#include "platform/core/FileIO.h"
#include "results/Sha2.h"
#include "results/Sha256_Blocks.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{

const std::string& TestFile(int mebibytes)
{
    static std::map<int, std::string> files;
    auto found = files.find(mebibytes);
    if (found != files.end())
        return found->second;
    const std::string name = (std::filesystem::temp_directory_path() /
                              ("vx_bench_sha_" + std::to_string(mebibytes) + ".bin"))
                                 .string();
    std::mt19937_64 random(42);
    std::vector<uint64_t> chunk(1 << 17);
    // Put in place whole, so a run never hashes what an interrupted one left half-written.
    TAtomicFile out;
    bool written = out.Open(FromFileName(name));
    for (int i = 0; written && i < mebibytes; ++i)
    {
        for (uint64_t& word : chunk)
            word = random();
        written =
            WriteAllBytes(out.Descriptor(),
                          std::string_view(reinterpret_cast<const char*>(chunk.data()), 1 << 20));
    }
    if (!written || !out.Commit())
    {
        std::perror(name.c_str());
        std::exit(1);
    }
    return files.emplace(mebibytes, name).first->second;
}

void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * (1 << 20));
}

void HashFileOf(benchmark::State& state, int bits)
{
    const String file = FromUtf8(TestFile(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashFile(file, bits));
    SetBytes(state);
}

void BM_HashFileSha256(benchmark::State& state)
{
    state.SetLabel(Sha256UsesInstructions() ? "SHA instructions" : "portable");
    HashFileOf(state, 256);
}

void BM_HashFileSha512(benchmark::State& state)
{
    HashFileOf(state, 512);
}

void BM_PortableSha256Rounds(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(state.range(0)) << 20, 0x5A);
    uint32_t digestState[8] = {};
    for (auto _ : state)
    {
        Sha256PortableBlocks(digestState, data.data(), data.size() / 64);
        benchmark::DoNotOptimize(digestState);
    }
    SetBytes(state);
}

// Another program on the same file; its start-up is part of the time, which is small beside
// 200 MiB.
void ExternalCommand(benchmark::State& state, const std::string& program)
{
    const std::string command = program + " '" + TestFile(int(state.range(0))) + "' >/dev/null";
    if (std::system((program + " /dev/null >/dev/null 2>&1").c_str()) != 0)
    {
        state.SkipWithError((program + " is missing").c_str());
        return;
    }
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError((program + " failed").c_str());
    SetBytes(state);
}

void BM_Sha256sum(benchmark::State& state)
{
    ExternalCommand(state, "sha256sum");
}

void BM_OpensslSha256(benchmark::State& state)
{
    ExternalCommand(state, "openssl dgst -sha256");
}

} // namespace

BENCHMARK(BM_HashFileSha256)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HashFileSha512)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PortableSha256Rounds)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256sum)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpensslSha256)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();
