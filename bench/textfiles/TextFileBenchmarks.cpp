// Text files a user may pick by mistake, read through the program's own functions (argument:
// their size in MiB, or their number of keys): a results file of one line without a line end
// that a record is saved to, an options file loaded with "Optionen laden" (zeros, one long
// line, many keys) and a language file applied at start. The files are made once, outside the
// timed loop; zeros are sparse, so making them costs nothing. Run one case under
// /usr/bin/time -v to see its memory: bench_textfiles --benchmark_filter=OptionsOfZeros/3072
// Also the save of an analysis's detail lines (argument: KiB of lines) appended to its text
// file, with the recovery folder the program sets, and the rewrite in place of a workbook
// (argument: KB) in a folder that takes no new file (as root: made immutable).

#include "options/FormOptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/Services.h"
#include "results/ResultStore.h"
#include "support/Language.h"
#include "tests/platform/core/ClosedFolder.h"
#include "tests/testing/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace
{

const ScratchFolder& Folder()
{
    static const ScratchFolder folder;
    return folder;
}

// The options form and the message form the loaders need; messages are recorded, not shown.
struct TForms
{
    TForms()
    {
        Application = new TApplication(nullptr);
        FormLanguage = new TFormLanguage(Application);
        FormOptions = new TFormOptions(Application);
        FormOptions->EditProgram->SetText(TFormOptions::ProgramTag); // as the start-up sets it
        previous = SetMessageBoxService(&boxes);
    }
    TScriptedMessageBoxService boxes;
    IMessageBoxService* previous = nullptr;
};

TForms& Forms()
{
    static TForms forms;
    forms.boxes.Clear();
    return forms;
}

int64_t MiB(const benchmark::State& state)
{
    return state.range(0) << 20;
}

String SparseFile(const std::string& name, int64_t size)
{
    const String file = Folder().File(name);
    SaveFileAtomic(file, "");
    if (::truncate(ToUtf8(file).c_str(), size) != 0)
        throw std::runtime_error("cannot size " + name);
    return file;
}

void BM_ResultRecordAfterOneLongLine(benchmark::State& state)
{
    const String file = SparseFile("results.txt", MiB(state));
    TResult store;
    store.AddString(L"FileName", L"bild.png");
    store.AddInt(L"Count", 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.SaveToFile(file));
}

void BM_DetailLinesAppended(benchmark::State& state)
{
    static const ScratchFolder recovery;
    SetRewriteRecoveryFolder(recovery.Path());
    const String file = Folder().File("details.txt");
    SaveFileAtomic(file, "");
    std::string lines;
    while (lines.size() < static_cast<size_t>(state.range(0)) << 10)
        lines += "bild.png\t" + std::to_string(lines.size()) + "\t12.5\t3.25\t0.875\t417\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(AppendFileBytes(file, lines));
    SetRewriteRecoveryFolder(String());
}

void BM_RewriteInPlace(benchmark::State& state)
{
    static const ScratchFolder recovery, folder;
    SetRewriteRecoveryFolder(recovery.Path());
    const String file = folder.File("results.xlsx");
    std::string bytes(static_cast<size_t>(state.range(0)) * 1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    SaveFileAtomic(file, bytes);
    const TClosedFolder closed(folder.Native());
    if (!closed.Closed())
        state.SkipWithError(closed.Reason().c_str());
    for (auto _ : state)
    {
        bytes[state.iterations() % bytes.size()] ^= 1; // each save other bytes, as a new row
        benchmark::DoNotOptimize(WriteFileAtomic(file, bytes));
    }
    SetRewriteRecoveryFolder(String());
}

void LoadOptions(benchmark::State& state, const String& file)
{
    TForms& forms = Forms();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormOptions->LoadOptionsFromFile(file));
    state.counters["messages"] = static_cast<double>(forms.boxes.Shown().size());
}

void BM_OptionsOfZeros(benchmark::State& state)
{
    LoadOptions(state, SparseFile("zeros.ini", MiB(state)));
}

void BM_OptionsOfOneLongLine(benchmark::State& state)
{
    std::string text = "[FormOptions]\nEditProgram=KvQ001\nLong=";
    text.append(static_cast<size_t>(MiB(state)), 'x');
    const String file = Folder().File("longline.ini");
    SaveFileAtomic(file, text + "\n");
    text = std::string();
    LoadOptions(state, file);
}

void BM_OptionsOfManyKeys(benchmark::State& state)
{
    std::string text = "[FormOptions]\nEditProgram=KvQ001\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "Key" + std::to_string(i) + "=1\n";
    const String file = Folder().File("keys.ini");
    SaveFileAtomic(file, text);
    text = std::string();
    LoadOptions(state, file);
}

void BM_LanguageFileOfZeros(benchmark::State& state)
{
    const String file = SparseFile("VxLang.ini", MiB(state));
    TForms& forms = Forms();
    for (auto _ : state)
        benchmark::DoNotOptimize(FormLanguage->ApplyLanguageFile(file));
    state.counters["messages"] = static_cast<double>(forms.boxes.Shown().size());
}

} // namespace

BENCHMARK(BM_ResultRecordAfterOneLongLine)->Arg(1)->Arg(2048)->Unit(benchmark::kMillisecond);
// A fixed count, so that the file does not grow without bound.
BENCHMARK(BM_RewriteInPlace)->Arg(3700)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailLinesAppended)->Arg(1)->Arg(30)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OptionsOfZeros)->Arg(1)->Arg(3072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptionsOfOneLongLine)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptionsOfManyKeys)->Arg(1)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanguageFileOfZeros)->Arg(1)->Arg(3072)->Unit(benchmark::kMillisecond);
