// One results row (a file name, a count and a double) appended to a workbook that already holds
// that many such rows (argument), through the result store as a results save does it: the
// workbook opened, the row written after the last one, the workbook saved. The workbook is
// written once, outside the timed loop and in a child process; each iteration adds its row to
// the same file. peak_MB is the highest resident memory while the timed loop ran.
// Run on one core for the figures: taskset -c 0 bench_workbook.

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "results/ResultStore.h"
#include "tests/testing/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
const ScratchFolder& Folder()
{
    static const ScratchFolder folder;
    return folder;
}

void WriteRows(const String& file, int rows)
{
    auto workbook = TXlsxWorkbook::CreateNew(L"Tabelle1");
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    sheet->WriteText(1, 1, L"File");
    sheet->WriteText(1, 2, L"Objects");
    sheet->WriteText(1, 3, L"Count");
    for (int row = 2; row <= rows + 1; ++row)
    {
        sheet->WriteText(row, 1, L"bild" + IntToStr(row) + L".png");
        sheet->WriteInt(row, 2, row % 500);
        sheet->WriteNumber(row, 3, row * 0.37 + 0.125);
    }
    workbook->SaveAs(file);
}

// The workbook is written by a child process: the memory the writing took stays out of the
// peak of the appends (the allocator would keep much of it resident in this process).
String WriteWorkbookOfRows(int rows)
{
    const String file = Folder().File("rows" + std::to_string(rows) + ".xlsx");
    const pid_t child = fork();
    if (child == 0)
    {
        try
        {
            WriteRows(file, rows);
        }
        catch (...)
        {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return String();
    return file;
}

// The peak resident memory in MB since the last reset, and the reset itself.
double PeakResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void AppendOneRow(benchmark::State& state)
{
    const String file = WriteWorkbookOfRows(static_cast<int>(state.range(0)));
    if (file.empty())
        return state.SkipWithError("the workbook was not written");
    TInstalledScriptedMessageBoxes boxes;
    ResetPeakResident();
    int row = 0;
    for (auto _ : state)
    {
        TResult store;
        store.AddString(L"File", L"neu.png");
        store.AddInt(L"Objects", ++row);
        store.AddDouble(L"Count", 2.5);
        int status = -1;
        if (!store.SaveToFileAsExcel(file, status, false) || !store.CloseExcel())
            state.SkipWithError("the row was not saved");
    }
    state.counters["peak_MB"] = PeakResidentMB();
    state.counters["file_KB"] = static_cast<double>(FileSize(file)) / 1024.0;
}
BENCHMARK(AppendOneRow)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
