/*
 * Builds the surroundings in which the result views are tested. The base fixture creates the
 * global forms, writes a language file and fills the check list with items named from it, then
 * switches the global number format to a decimal comma; its destructor undoes this except for the
 * application object. A derived fixture adds a result store, a panel with two grids and the views
 * object that points at them. Tests tick lines with Check and then let the views fill the row
 * arrays.
 */
#pragma once
// The forms the result views read: the application, the language form and the options form
// with its check list holding the 22 feature items, and a language file of a few captions.

#include "analysis/ObjectRecord.h"
#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "results/GridResult.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"
#include "support/Language.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// An object found by the analysis (or added by hand) whose form factor, brightness and double
// measures all hold value.
inline void AddMeasuredObject(TObjectRecordList& records, int status, double value)
{
    TObjectRecord* record = records.AddRecord(nullptr, status);
    record->OrigStatus = status;
    // Form factor and brightness are floats, so a value such as 0.1 is rounded here, while the
    // double measures below hold it exactly.
    record->FormFactor = static_cast<float>(value);
    record->Brightness = static_cast<float>(value);
    // DoubleMeasures lists pointers to members, so a measure added to that table is filled here
    // without a change to this function.
    for (const TRecordMeasure<double>& measure : TObjectRecord::DoubleMeasures)
        record->*measure.Field = value;
}

class ResultViewsTest : public ::testing::Test
{
protected:
    ResultViewsTest()
    {
        // The application is created by the first test that finds none and stays for later tests
        // in the process; the destructor leaves it alone.
        if (!Application)
            Application = new TApplication(nullptr);
        FormLanguage = new TFormLanguage(Application);
        FormOptions = new TFormOptions(Application);
        // The stream is a temporary that closes at the end of this statement, so the captions are
        // on disk before the loop below reads them.
        std::ofstream(languageFile_) << "[FormLanguage]\n"
                                        "FormLanguage.ValueListEditorResultNames.Count=Anzahl\n"
                                        "FormLanguage.ValueListEditorResultNames.Area=Fläche\n"
                                        "FormLanguage.ValueListEditorResultNames.Size=Größe\n"
                                        "[FormMain]\n"
                                        "FormMain.ResObjects.Caption=Objekte\n"
                                        "FormMain.ResGlobal.Caption=Global\n";
        for (int i = 0; i < 22; ++i)
        {
            // items_ owns the items and the check list gets plain pointers. The destructor body
            // deletes the form before the members go, so the list does not outlive what it points
            // to.
            items_.emplace_back(NewResultItem(i, LanguageFile()));
            FormOptions->CheckListResults->Items()->AddObject(items_.back()->FeatureName,
                                                              items_.back().get());
        }
        // Just the decimal separator differs from the invariant settings: 0.5 reads as 0,5.
        german_.DecimalSeparator = L',';
        // FormatSettings is global, so the old value is kept and put back in the destructor;
        // otherwise the comma would leak into later tests.
        savedSettings_ = FormatSettings;
        FormatSettings = german_;
    }
    ~ResultViewsTest() override
    {
        FormatSettings = savedSettings_;
        delete FormOptions;
        // Cleared so that the global does not keep the address of a deleted form between tests.
        FormOptions = nullptr;
        delete FormLanguage;
        FormLanguage = nullptr;
        std::filesystem::remove(languageFile_);
    }

    String LanguageFile() const { return languageFile_.wstring(); }
    const TFormatSettings& German() const { return german_; }
    void Check(std::initializer_list<int> lines)
    {
        for (int line : lines)
            FormOptions->CheckListResults->SetChecked(line, true);
    }

private:
    // One file per process: CTest may run the tests side by side.
    std::filesystem::path languageFile_ = std::filesystem::path(::testing::TempDir()) /
                                          ("ResultViewsLang" + std::to_string(getpid()) + ".ini");
    std::vector<std::unique_ptr<TCheckListBoxResultItem>> items_;
    TFormatSettings german_ = TFormatSettings::Invariant();
    TFormatSettings savedSettings_;
};

// The main window's grid members, owned here.
class ResultGrids : public ResultViewsTest
{
protected:
    ResultGrids()
    {
        panel.SetBounds(0, 0, 300, 200);
        for (TDrawGrid* grid : {&global, &objects})
        {
            grid->SetParent(&panel);
            grid->SetColCount(4);
            grid->SetFixedCols(0);
            grid->SetFixedRows(0);
            grid->SetDefaultRowHeight(18);
            grid->SetScrollBars(ssVertical);
            grid->SetBounds(0, 0, 260, 300);
        }
        views.LanguageFilePath = LanguageFile();
    }
    ~ResultGrids() override
    {
        // The rows must be freed here, while the arrays and their counts still exist; the members
        // are destroyed after this body.
        FreeGridRows(globalRows, globalCount);
        FreeGridRows(objectRows, objectCount);
    }

    std::vector<String> StoreNames() const
    {
        std::vector<String> names;
        for (int i = 0; i < store.Count(); ++i)
            names.push_back(store.Item(i)->Name);
        return names;
    }

    TResult store;
    TPanel panel{nullptr};
    TDrawGrid global{nullptr};
    TDrawGrid objects{nullptr};
    TGridRows globalRows, objectRows;
    int globalCount = 0, objectCount = 0;
    // Takes the addresses of the members above, so it stays declared after them. Being last, it is
    // also destroyed first.
    TResultGridViews views{&store,   &panel,      &global,      &globalRows, &globalCount,
                           &objects, &objectRows, &objectCount, String()};
};
