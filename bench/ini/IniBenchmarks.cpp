// Reading ini files of many keys or many sections (argument: their number): a section read
// whole and every key looked up, through the in-memory and the write-through class; every
// section of a file listed and read; and a language file whose memo lines are that many keys
// of one section, applied to its form. The files are written once, outside the timed loop.

#include "platform/core/FileIO.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "support/Language.h"
#include "tests/testing/ScratchFolder.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace
{
const ScratchFolder& Folder()
{
    static const ScratchFolder folder;
    return folder;
}

// "[S]" and keys "Key<i>=value <i>", or one section "[Section<i>]" per key.
String WriteIniFile(int count, bool sectionPerKey)
{
    std::string text = sectionPerKey ? "" : "[S]\n";
    for (int i = 0; i < count; ++i)
    {
        if (sectionPerKey)
            text += "[Section" + std::to_string(i) + "]\n";
        text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    }
    const String file =
        Folder().File((sectionPerKey ? "sections" : "keys") + std::to_string(count) + ".ini");
    SaveFileAtomic(file, text);
    return file;
}

template <class Ini> void ReadEveryKey(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const String file = WriteIniFile(count, false);
    for (auto _ : state)
    {
        Ini ini(file);
        TStringList keys;
        ini.ReadSection(L"s", keys);
        size_t length = 0;
        for (int i = 0; i < keys.Count(); ++i)
            length += ini.ReadString(L"S", keys.Strings(i), L"").size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_MemIniFileKeys(benchmark::State& state)
{
    ReadEveryKey<TMemIniFile>(state);
}

void BM_IniFileKeys(benchmark::State& state)
{
    ReadEveryKey<TIniFile>(state);
}

void BM_MemIniFileSections(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const String file = WriteIniFile(count, true);
    for (auto _ : state)
    {
        TMemIniFile ini(file);
        TStringList sections;
        ini.ReadSections(sections);
        size_t length = 0;
        for (int i = 0; i < sections.Count(); ++i)
            length += ini.ReadString(sections.Strings(i), L"Key" + IntToStr(i), L"").size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// A form with one memo and one value list: the memo takes every line the file holds, the value
// list makes the whole section be read.
class TManyLinesForm : public TForm
{
public:
    explicit TManyLinesForm(TComponent* owner) : TForm(owner)
    {
        SetName(L"LangForm");
        Memo = new TMemo(this);
        Memo->SetName(L"Memo");
        auto* names = new TValueListEditor(this);
        names->SetName(L"Names");
    }
    TMemo* Memo = nullptr;
};

void BM_LanguageFileMemoLines(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::string text = "[LangForm]\nLangForm.Caption=Formular\n";
    for (int i = 0; i < count; ++i)
        text += "LangForm.Memo.Lines[" + std::to_string(i) + "]=Zeile " + std::to_string(i) + "\n";
    const String file = Folder().File("lang" + std::to_string(count) + ".ini");
    SaveFileAtomic(file, text);
    if (!Application)
        Application = new TApplication(nullptr);
    TFormLanguage language(nullptr);
    TManyLinesForm form(nullptr);
    for (auto _ : state)
    {
        language.ApplyLanguageFileToForm(file, &form);
        benchmark::DoNotOptimize(form.Memo->Lines()->Count());
    }
    if (form.Memo->Lines()->Count() != count)
        state.SkipWithError("the memo did not take every line");
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_MemIniFileKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniFileKeys)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemIniFileSections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanguageFileMemoLines)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
} // namespace
