// The program's road without windows, every outside service scripted: the start-up from the
// creation of the forms until the picture chooser opens, one sample chosen and analysed until
// the results, grids and histogram are filled, and the result computation with its three
// digests over 8000 objects (no picture file, so no file is hashed).
// Run on one core for the figures: taskset -c 0 bench_app.

#include "analysis/ObjectRecord.h"
#include "app/DemoSelect.h"
#include "app/FormMain.h"
#include "app/ProgramForms.h"
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/ui/UIServices.h"
#include "results/ComputeResults.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"
#include "support/Language.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace
{
// The services answer at once: modal forms from queued steps, timers by hand.
struct TScriptedServices
{
    TScriptedServices()
    {
        SetFormService(&forms);
        SetTimerService(&timers);
        SetMessageBoxService(&boxes);
    }
    ~TScriptedServices()
    {
        SetMessageBoxService(nullptr);
        SetTimerService(nullptr);
        SetFormService(nullptr);
    }
    TScriptedFormService forms;
    TScriptedTimerService timers;
    TScriptedMessageBoxService boxes;
};

void CreateForms()
{
    Application->SetTitle(L"Vendrix");
    CreateProgramForms(*Application);
}

// Start-up with the chooser answered by step (a Cancel when it does nothing).
void StartUp(TScriptedServices& services, TScriptedFormService::TModalStep step)
{
    services.forms.QueueModal(std::move(step));
    FormMain->Show();
    services.timers.Fire(FormMain->Timer1);
}

void BM_StartUpUntilTheChooser(benchmark::State& state)
{
    TScriptedServices services;
    for (auto _ : state)
    {
        CreateForms();
        StartUp(services, [](TCustomForm*) {});
        state.PauseTiming();
        DestroyProgramForms(*Application);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpUntilTheChooser)->Unit(benchmark::kMillisecond);

void BM_SampleChosenAndAnalysed(benchmark::State& state)
{
    TScriptedServices services;
    CreateForms();
    StartUp(services, [](TCustomForm*) {});
    const auto sample = static_cast<size_t>(state.range(0));
    // The two halves as counters: choosing (files, options, picture shown) and the run.
    double choosing = 0.0;
    double running = 0.0;
    for (auto _ : state)
    {
        services.forms.QueueModal([sample](TCustomForm* form)
                                  { static_cast<TFormDemoSelect*>(form)->Image[sample]->Click(); });
        const auto begin = std::chrono::steady_clock::now();
        FormMain->ActionOpen->Execute();
        const auto chosen = std::chrono::steady_clock::now();
        FormMain->ActionStart->Execute();
        const auto end = std::chrono::steady_clock::now();
        choosing += std::chrono::duration<double, std::milli>(chosen - begin).count();
        running += std::chrono::duration<double, std::milli>(end - chosen).count();
        if (FormMain->UIState != 3)
            state.SkipWithError("the analysis did not end with results");
    }
    state.counters["choose_ms"] = benchmark::Counter(choosing, benchmark::Counter::kAvgIterations);
    state.counters["run_ms"] = benchmark::Counter(running, benchmark::Counter::kAvgIterations);
    DestroyProgramForms(*Application);
}
BENCHMARK(BM_SampleChosenAndAnalysed)
    ->ArgName("sample")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

void BM_ResultComputation8000Objects(benchmark::State& state)
{
    TScriptedServices services;
    FormLanguage = new TFormLanguage(Application);
    FormOptions = new TFormOptions(Application);
    std::vector<std::unique_ptr<TCheckListBoxResultItem>> items;
    for (int i = 0; i < ResultFeatureCount; ++i)
    {
        items.emplace_back(NewResultItem(i, L""));
        FormOptions->CheckListResults->Items()->AddObject(L"", items.back().get());
        FormOptions->CheckListResults->SetChecked(i, true);
    }
    TObjectRecordList records;
    records.RegionArea = 4000000;
    for (int i = 0; i < 8000; ++i)
    {
        TObjectRecord* record = records.AddRecord(nullptr, osAuto);
        record->OrigStatus = osAuto;
        const double value = 50.0 + (i * 7919) % 1000;
        record->Size = value;
        record->Perimeter = value / 3.0;
        record->FormFactor = static_cast<float>(value / 1100.0);
        record->Brightness = static_cast<float>(value / 8.0);
    }
    TResult store;
    TResultGridViews views;
    views.ResultStore = &store;
    for (auto _ : state)
    {
        BuildResultGridLayout(views);
        FillResultStore(store, records, 46371.5);
        benchmark::DoNotOptimize(store.Count());
    }
    delete FormOptions;
    FormOptions = nullptr;
    delete FormLanguage;
    FormLanguage = nullptr;
}
BENCHMARK(BM_ResultComputation8000Objects)->Unit(benchmark::kMillisecond);
} // namespace
