// Merge and Split of data frames of 1000 and 10000 rows (the argument). Merge joins two frames
// on an integer id, each id occurring once in each frame, with one more column each; Split
// turns a long frame of (id, key, value) with 4 keys per id into a wide one. The frames are
// built outside the timed loop; Split works on a fresh copy, made with the timer paused.
// The goal for 10000 rows is well under a second for each.

#include "platform/core/Classes.h"
#include "results/DataFrame.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

namespace
{

// Columns "ID" (ids 0..rows-1 in a shuffled order) and "V".
std::unique_ptr<TDataFrame> KeyedFrame(int rows, unsigned seed)
{
    std::vector<int32_t> ids(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        ids[static_cast<size_t>(i)] = i;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(seed));
    auto frame = std::make_unique<TDataFrame>();
    frame->AddCol(L"ID");
    frame->AddCol(L"V");
    for (int row = 0; row < rows; ++row)
    {
        frame->AddRow();
        frame->SetCellValue(0, row, Variant(ids[static_cast<size_t>(row)]));
        frame->SetCellValue(1, row, Variant(row * 0.5));
    }
    return frame;
}

// Columns "ID", "K" (one of 4 texts) and "V"; each id has its 4 keys on consecutive rows.
std::unique_ptr<TDataFrame> LongFrame(int rows)
{
    static const wchar_t* const keys[] = {L"a", L"b", L"c", L"d"};
    auto frame = std::make_unique<TDataFrame>();
    frame->AddCol(L"ID");
    frame->AddCol(L"K");
    frame->AddCol(L"V");
    for (int row = 0; row < rows; ++row)
    {
        frame->AddRow();
        frame->SetCellValue(0, row, Variant(row / 4));
        frame->SetCellValue(1, row, Variant(keys[row % 4]));
        frame->SetCellValue(2, row, Variant(row));
    }
    return frame;
}

void BM_Merge(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const auto left = KeyedFrame(rows, 1);
    const auto right = KeyedFrame(rows, 2);
    for (auto _ : state)
    {
        const auto merged = left->Merge(right.get(), L"ID");
        benchmark::DoNotOptimize(merged->RowCount);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Merge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Split(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const auto source = LongFrame(rows);
    TStringList values;
    values.Add(L"V");
    TStringList ids;
    ids.Add(L"ID");
    for (auto _ : state)
    {
        state.PauseTiming();
        TDataFrame frame(source.get());
        state.ResumeTiming();
        benchmark::DoNotOptimize(frame.Split(&values, L"K", &ids));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_Split)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
