#pragma once
// The saving of results as the main window drives it: the options, a main store, objects and
// the host with its dialogs, and the reading back of the text files written.

#include "analysis/AnalysisData.h"
#include "analysis/AnalysisImage.h"
#include "analysis/ObjectRecord.h"
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/UIServices.h"
#include "results/ResultStore.h"
#include "results/SaveResults.h"
#include "support/Language.h"
#include "tests/options/OptionsFixture.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/ScriptedServices.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Row = std::vector<std::string>;

// The lines of a text file, each cut at its TABs.
inline std::vector<Row> ReadTable(const String& fileName)
{
    std::vector<Row> rows;
    std::istringstream lines(ReadWholeFile(fileName));
    for (std::string line; std::getline(lines, line);)
    {
        Row fields;
        std::istringstream cells(line);
        for (std::string field; std::getline(cells, field, '\t');)
            fields.push_back(field);
        if (!line.empty() && line.back() == '\t')
            fields.emplace_back();
        rows.push_back(fields);
    }
    return rows;
}

// The field under a column of the header.
inline std::string Field(const std::vector<Row>& table, size_t line, const std::string& column)
{
    const Row& header = table.at(0);
    const auto at = std::find(header.begin(), header.end(), column);
    EXPECT_NE(at, header.end()) << column;
    const size_t index = static_cast<size_t>(at - header.begin());
    return index < table.at(line).size() ? table.at(line)[index] : "<missing>";
}

class SavingResults : public OptionsFixture
{
protected:
    SavingResults()
    {
        previousDialogs = SetDialogService(&dialogs);
        saved = FormatSettings;
        FormatSettings.DecimalSeparator = L'.';
    }
    ~SavingResults() override
    {
        FormatSettings = saved;
        SetDialogService(previousDialogs);
    }

    static String SaveResultText(const String& file)
    {
        return Text(&TFormLanguage::LSaveResult, file);
    }
    // The options' result files; an empty detail name leaves the detail switch off.
    void SetResultFiles(const String& file, const String& detail)
    {
        FormOptions->EditResultFile->SetText(file);
        FormOptions->EditResultFileDetail->SetText(detail);
        FormOptions->CheckBoxResultDetail->SetChecked(!detail.empty());
        FormOptions->OptionsFromControls();
    }
    void UseUnit(int unitIndex, const wchar_t* scale)
    {
        FormOptions->CheckBoxUseUnit->SetChecked(true);
        FormOptions->ComboBoxMeasureUnit->SetItemIndex(unitIndex);
        FormOptions->EditMeasure->SetText(scale);
        FormOptions->OptionsFromControls();
    }
    // A main store as the result computation leaves it, in part.
    void FillStore()
    {
        store.AddString(L"Date", L"15.12.2026");
        store.AddString(L"Time", L"10:20:30");
        store.AddString(L"FileName", L"Sch\taum.bmp");
        store.AddString(L"FilePath", L"/pictures/");
        store.AddInt(L"Count", 3);
        store.AddDouble(L"Area", 400.0);
        store.AddDouble(L"Density", 0.5);
        store.AddDouble(L"SizeMean", 12.5);
        store.AddDouble(L"PerimeterMean", 10.0);
        store.AddString(L"BrightMean", L"99.5");
        store.AddString(L"FormSD", L"0.25");
        store.AddDouble(L"SolidityMedian", -1.0);
        store.AddString(L"TickelRatioMean", L"abc");
        store.AddString(L"ModificationRatioMean", L"");
    }
    TObjectRecord* AddObject(TObjectRecordList& list, int status, int id)
    {
        auto* data = new TAnalysisData(4, 3);
        data->X0 = 10 * id;
        data->Y0 = 5;
        TObjectRecord* record = list.AddRecord(data, status);
        record->ID = id;
        record->Size = 8.0;
        record->RadiusInnerCircle = 1.5;
        record->RadiusOuterCircle = 2.5;
        return record;
    }
    // An object added by a click on empty ground: it has no measures; its record's brightness is
    // the mean of pixels that hold no value of the picture.
    static TObjectRecord* AddHandMadeObject(TObjectRecordList& list)
    {
        auto* data = new TAnalysisData(7, 7);
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j)
                data->Mask[i][j] = (i - 3) * (i - 3) + (j - 3) * (j - 3) <= 9 ? 1 : 0;
        TObjectRecord* record = list.AddRecord(data, osAuto);
        record->OrigStatus = osManualIncl;
        return record;
    }
    // The host with a loaded picture, results available.
    TSaveResultsHost Host()
    {
        if (!picture)
        {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf24bit);
            bitmap.SetSize(8, 8);
            bitmap.SaveToFile(folder.File("p.bmp"));
            picture = std::make_unique<TAnalysisImage>(&image, 0, folder.File("p.bmp"));
        }
        TSaveResultsHost host;
        host.AnalysisImage = picture.get();
        host.ResultStore = &store;
        host.UIState = &uiState;
        host.ExcelAvailable = &excelAvailable;
        host.UpdateActionStates = [this] { states.push_back(uiState); };
        // The filter of the main window's two result dialogs.
        saveDialog.SetFilter(L"Text files|*.txt|Excel files|*.xlsx");
        host.SaveDialogResults = &saveDialog;
        host.SaveDialogDetailResult = &saveDialog;
        return host;
    }

    TCheckedDialogService dialogs;
    IDialogService* previousDialogs = nullptr;
    TFormatSettings saved;
    ScratchFolder folder;
    TResult store;
    TImage image{nullptr};
    TSaveDialog saveDialog{nullptr};
    std::unique_ptr<TAnalysisImage> picture;
    int uiState = 3;
    bool excelAvailable = false;
    std::vector<int> states;
};
