// The report action on the "Schaum" sample whose record list is grown to 8000 included objects
// (copies of its own objects, the results, grids and histogram computed again from them): the
// two pictures and the histogram written, the per-object table, the template filled and the
// report written; the browser is a scripted shell. Each report's files are removed outside the
// timed part.
// Run on one core for the figures: taskset -c 0 bench_report.
// bench_report --keep-report=FOLDER writes one report of the sample as analysed into FOLDER
// instead (its picture references pointed there), to look at, for example in a headless
// browser.

#include "analysis/AnalysisImage.h"
#include "app/DemoSelect.h"
#include "app/FormMain.h"
#include "app/ProgramForms.h"
#include "options/FormOptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/UIServices.h"
#include "results/ComputeResults.h"
#include "results/FormHistogram.h"
#include "results/ResultStore.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace
{
constexpr int ObjectCount = 8000;

// The program with every outside service scripted and "Schaum" analysed, grown to 8000
// objects when asked.
class TReportScene
{
public:
    explicit TReportScene(bool grow)
    {
        SetFormService(&forms_);
        SetTimerService(&timers_);
        SetMessageBoxService(&boxes_);
        SetShellService(&shell_);
        Application->SetTitle(L"Vendrix");
        CreateProgramForms(*Application);
        forms_.QueueModal([](TCustomForm*) {});
        FormMain->Show();
        timers_.Fire(FormMain->Timer1);
        forms_.QueueModal([](TCustomForm* form)
                          { static_cast<TFormDemoSelect*>(form)->Image[3]->Click(); });
        FormMain->ActionOpen->Execute();
        FormMain->ActionStart->Execute();
        FormMain->LanguageFilePath = VX_BUILT_PROGRAM_FOLDER L"VxLang.ini";
        FormOptions->EditPrintFile->SetText(VX_BUILT_PROGRAM_FOLDER L"KvVxreport.html");
        if (grow)
            GrowRecords();
    }
    ~TReportScene()
    {
        DestroyProgramForms(*Application);
        SetShellService(nullptr);
        SetMessageBoxService(nullptr);
        SetTimerService(nullptr);
        SetFormService(nullptr);
    }

    bool Ready() const { return FormMain && FormMain->UIState == 3; }
    // Runs the report action; the opened report, or "" when none was opened.
    String Report()
    {
        const size_t before = shell_.Opened().size();
        FormMain->ActionPrintResult->Execute();
        return shell_.Opened().size() > before ? shell_.Opened().back() : String();
    }
    size_t Messages() const { return boxes_.Shown().size(); }

private:
    void GrowRecords()
    {
        if (!Ready())
            return;
        TObjectRecordList& records = *FormMain->AnalysisImage->Records;
        std::vector<const TObjectRecord*> included;
        for (int i = 0; i < records.Items.Count(); ++i)
            if (records.Record(i)->Status == osAuto)
                included.push_back(records.Record(i));
        for (size_t i = 0; !included.empty() && records.CountIncluded() < ObjectCount; ++i)
            CopyMeasures(*included[i % included.size()], *records.AddRecord(nullptr, osAuto));
        TResultGridViews views{FormMain->ResultStore.get(),   FormMain->PanelForDrawGridResults,
                               FormMain->GlobalDrawGrid,      &FormMain->GlobalGridRows,
                               &FormMain->GlobalGridRowCount, FormMain->ResultDrawGrid,
                               &FormMain->ResultGridRows,     &FormMain->ResultGridRowCount,
                               FormMain->LanguageFilePath};
        BuildResultGridLayout(views);
        FillResultStore(*FormMain->ResultStore, records, Now());
        FormatComputedResults(views);
        THistogramViews histogram;
        histogram.sp_XYPlotSize = FormMain->sp_XYPlotSize;
        histogram.sp_SpectrLinesSize = FormMain->sp_SpectrLinesSize;
        histogram.StaticTextHistogramPart = FormMain->StaticTextHistogramPart;
        histogram.StaticTextHistogramUnitX = FormMain->StaticTextHistogramUnitX;
        histogram.StaticTextHistogramUnitY = FormMain->StaticTextHistogramUnitY;
        histogram.Image1 = FormMain->Image1;
        UpdateHistogram(histogram, records);
    }
    static void CopyMeasures(const TObjectRecord& from, TObjectRecord& to)
    {
        to.OrigStatus = osAuto;
        for (const TRecordMeasure<float>& measure : TObjectRecord::FloatMeasures)
            to.*measure.Field = from.*measure.Field;
        for (const TRecordMeasure<double>& measure : TObjectRecord::DoubleMeasures)
            to.*measure.Field = from.*measure.Field;
    }

    TScriptedFormService forms_;
    TScriptedTimerService timers_;
    TScriptedMessageBoxService boxes_;
    TScriptedShellService shell_;
};

// The report and its pictures, named after it.
std::vector<std::filesystem::path> ReportFiles(const String& report)
{
    const std::string base = ToUtf8(ChangeFileExt(report, L""));
    return {base + ".html", base + "_Image1.bmp", base + "_Image2.bmp", base + "_Histogram.bmp"};
}

void BM_Report8000Objects(benchmark::State& state)
{
    TReportScene scene(true);
    if (!scene.Ready())
    {
        state.SkipWithError("the sample was not analysed");
        return;
    }
    const size_t messages = scene.Messages();
    for (auto _ : state)
    {
        const String report = scene.Report();
        state.PauseTiming();
        if (report.empty() || scene.Messages() != messages)
        {
            state.SkipWithError("no report was opened");
            break;
        }
        for (const auto& file : ReportFiles(report))
            std::filesystem::remove(file);
        state.ResumeTiming();
    }
    state.counters["objects"] = FormMain->AnalysisImage->Records->CountIncluded();
}
BENCHMARK(BM_Report8000Objects)->Unit(benchmark::kMillisecond);

// One report of the sample as analysed, copied into the folder, its picture references pointed
// at the copies.
int KeepReport(const std::filesystem::path& folder)
{
    TReportScene scene(false);
    const String report = scene.Report();
    if (report.empty())
    {
        std::cerr << "no report was made\n";
        return 1;
    }
    std::filesystem::create_directories(folder);
    const std::string from = ToUtf8(ExtractFilePath(report));
    const std::string to = std::filesystem::absolute(folder).string() + "/";
    // Each kept file replaces an older one whole, as the program replaces files.
    const std::vector<std::filesystem::path> files = ReportFiles(report);
    std::string html;
    for (const auto& file : files)
    {
        std::string bytes;
        if (!ReadFileBytes(FromFileName(file.string()), bytes))
        {
            std::cerr << "cannot read " << file.string() << "\n";
            return 1;
        }
        if (file == files[0])
            html = std::move(bytes);
        else
            SaveFileAtomic(FromFileName((folder / file.filename()).string()), bytes);
    }
    for (size_t at = html.find(from); at != std::string::npos; at = html.find(from, at + to.size()))
        html.replace(at, from.size(), to);
    const std::filesystem::path page = folder / files[0].filename();
    SaveFileAtomic(FromFileName(page.string()), html);
    std::cout << page.string() << "\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const char* keepFlag = "--keep-report=";
    std::string keep;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], keepFlag, std::strlen(keepFlag)) == 0)
            keep = argv[i] + std::strlen(keepFlag);
        else
            args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (!keep.empty())
        return KeepReport(keep);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
