// The main window's lifecycle: the deferred start-up on the first timer tick, the close query
// and the close, and the resize layout of the two pictures, the histogram and the grids.

#include "analysis/AnalysisImage.h"
#include "app/DemoSelect.h"
#include "app/FormMain.h"
#include "app/FormManualSelection.h"
#include "app/FormMeasure.h"
#include "app/PictureFit.h"
#include "options/FormOptions.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UIServices.h"
#include "results/FormHistogram.h"
#include "results/GridResult.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Ini.h"
#include "support/Language.h"
#include "support/Version.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The forms whose positions the window positions file keeps, besides the main window.
std::vector<TCustomForm*> PositionedForms()
{
    std::vector<TCustomForm*> forms;
    for (TCustomForm* form : std::initializer_list<TCustomForm*>{
             FormOptions, FormManualSelection, FormMeasure, FormHistogram, FormDemoSelect})
        if (form)
            forms.push_back(form);
    return forms;
}

constexpr const wchar_t* kOptionMemos[] = {
    L"MemoColor",     L"MemoExclusion", L"MemoAnalysisI",    L"MemoAnalysisII",
    L"MemoWaterShed", L"MemoResults",   L"MemoSelectParams", L"MemoMeasure",
    L"MemoHistogram", L"MemoMarker",    L"MemoResultSaving", L"MemoPrint"};
} // namespace

void TFormMain::FormCreate(TObject* /*Sender*/)
{
    for (TWinControl* control : std::initializer_list<TWinControl*>{
             this, PanelTop, PanelImageRight, PanelImageLeft, PanelBottom, PanelHistogram,
             PanelForDrawGridResults, sp_XYPlotSize, GlobalDrawGrid, ResultDrawGrid,
             StaticTextHistogram, StaticTextHistogramPart, StaticTextHistogramUnitY,
             StaticTextHistogramUnitX})
        control->SetDoubleBuffered(true);
    ResultDrawGrid->SetRowCount(1);
    GlobalDrawGrid->SetRowCount(1);
    FreeGridRows();
    for (std::vector<TGridResult*>* rows : {&ResultGridRows, &GlobalGridRows})
    {
        auto* header = new TGridResult;
        header->IsHeader = true;
        rows->push_back(header);
    }
    GlobalGridRowCount = 1;
    ResultGridRowCount = 1;
}

void TFormMain::FormShow(TObject* /*Sender*/)
{
    if (FormOptions)
        FormOptions->RestoreFormPositions(this);
    Timer1->SetEnabled(true);
}

void TFormMain::CreateResultFeatures()
{
    const String defaults = ProgramFolder() + L"KvVxdefault.ini";
    TStrings* checks = FormOptions->CheckListResults->Items();
    TStrings* kinds = FormOptions->ComboBoxHistogramKind->Items();
    for (int i = 0; i < ResultFeatureCount; ++i)
    {
        ResultItems[i].reset(NewResultItem(i, LanguageFilePath));
        checks->AddObject(ResultItems[i]->Caption, ResultItems[i].get());
        kinds->AddObject(ResultItems[i]->Caption, ResultItems[i].get());
        FormOptions->CheckListResults->SetChecked(
            i, IniReadBool(L"CheckListResults" + IntToStr(i), L"FormOptions", defaults, false));
    }
}

void TFormMain::Timer1Timer(TObject* /*Sender*/)
{
    Timer1->SetEnabled(false);
    // A main window shown on its own (a tool, a peer test) has no start-up to run.
    if (!FormOptions || !FormLanguage)
        return;
    ConnectOptionsStore();
    LanguageFilePath = ProgramFolder() + L"VxLang.ini";
    const bool translated = FormLanguage->ApplyLanguageFile(LanguageFilePath);
    // The dialogs' own buttons and texts follow the language of the program's texts.
    PlatformLanguageService().SetLanguage(FormLanguage->LabelLanguage->Caption());
    if (!translated)
        ShowMessage(L"Sprachdatei fehlt.\nNo language file.\n\n[" + LanguageFilePath + L"]");
    FormOptions->ReadLanguageSetting(LanguageFilePath);
    SetCaption(Application->Title());
    if (FormManualSelection)
        FormManualSelection->CBZoom->SetText(L"100");
    for (const wchar_t* name : kOptionMemos)
        if (auto* memo = dynamic_cast<TMemo*>(FormOptions->FindComponent(name)))
            memo->SetWordWrap(true);
    CreateResultFeatures();
    // The object grid's painting reads the options, which exist from here on.
    ConnectResultGrids(GridViews());
    InitResultGrids(GridViews());
    for (int i = 0; i <= 4; ++i)
        SetStatusPanel(i, L"");
    for (TCustomForm* form : PositionedForms())
        FormOptions->RestoreFormPositions(form);
    // Each file dialog opens where it was last used, also in a later run.
    SetDialogFoldersFile(TFormOptions::FormPositionsFile());
    FormOptions->InitOptions();
    if (FormOptions->ComboBoxThresholdKind->ItemIndex() == -1)
        FormOptions->ComboBoxThresholdKind->SetItemIndex(0);
    UpdateOptionSaveActions();
    // The notice stands over the finished window, not one still being laid out, and the
    // chooser comes after it.
    if (!RecoveredAtStart.empty())
    {
        LayOutStartWindow();
        ShowMessage(RecoveryNoticeText(std::exchange(RecoveredAtStart, {})));
    }
    UIState = FormDemoSelect && FormDemoSelect->ShowModal() == mrOk ? 1 : 0;
    LayOutStartWindow();
    FormOptions->SetOptionsModified(false);
    Application->ProcessMessages();
}

void TFormMain::LayOutStartWindow()
{
    ResetDisplays();
    UpdateActionStates();
    FormResize(this);
    StaticTextHistogramUnitX->SetCaption(L"");
}

void TFormMain::FindReportDesignerWindow()
{
    // The platform walks the windows and stops at the first match.
    ReportDesignerFound = 0;
    for (const String& title : WindowFinderService().TopLevelWindowTitles())
    {
        if (title.empty())
            continue;
        if (title.substr(0, 180).find(L"Report Designer") != String::npos)
        {
            ReportDesignerFound = 1;
            WindowFinderService().RestoreAndActivate(title);
            return;
        }
    }
}

void TFormMain::FormCloseQuery(TObject* /*Sender*/, bool& canClose)
{
    canClose = true;
    // A run on the stack still uses the pictures, also after an abort already set state 1;
    // saving results holds the store as a report does.
    if (UIState == 5 || UIState == 4)
    {
        canClose = false;
        return;
    }
    if (UIState == 2 || analysisRunning_)
    {
        // The run ends at its next abort check and then asks to close again.
        canClose = false;
        CloseAfterRun = true;
        if (UIState == 2)
            ActionAbortExecute(this);
        else
            AnalysisAbortFlag = 1;
        return;
    }
    FindReportDesignerWindow();
    if (ReportDesignerFound == 1)
    {
        canClose = false;
        return;
    }
    if (FormOptions && FormOptions->OptionsModified())
    {
        const int answer = AskSaveChangedOptions();
        canClose = answer == mrNo || !FormOptions->OptionsModified();
    }
}

void TFormMain::FormClose(TObject* /*Sender*/, TCloseAction& /*action*/)
{
    if (FormOptions)
    {
        std::vector<TCustomForm*> forms = PositionedForms();
        forms.insert(forms.begin(), this);
        FormOptions->SaveFormPositions(forms);
    }
    String imagePath = FormOptions ? FormOptions->ImagePath() : String();
    FreeWorkingState();
    DeleteTempFile(PrintTempPath1);
    DeleteTempFile(PrintTempPath2);
    DeleteTempFile(imagePath);
}

void TFormMain::FormResize(TObject* /*Sender*/)
{
    const int width = PanelTop->ClientWidth() / 2 - 12;
    const int height = PanelTop->ClientHeight() - 16;
    PanelImageLeft->SetBounds(8, 8, width, height);
    PanelImageRight->SetBounds(PanelImageLeft->Width() + 16, 8, width, height);
    FitPictureInParent(Image1, PanelImageLeft, 4);
    FitPictureInParent(Image2, PanelImageRight, 4);
    // The aqua hint reads only on the picture, which the fit centres in its panel.
    LabelClickDetail->SetLeft(Image1->Left() + 4);
    LabelClickDetail->SetTop(Image1->Top() + 4);
    FitResultGrids();
    // The grid panel's new width gives the plot its final width: the bars follow that.
    FitBarWidth(*sp_XYPlotSize, *sp_SpectrLinesSize, sp_SpectrLinesSize->Count());
}

void TFormMain::FitResultGrids()
{
    const int half = PanelBottom->Width() / 2;
    const int objectsWidth = static_cast<int>(std::trunc(half * 0.6));
    PanelForDrawGridResults->SetWidth(half);
    // The panel's resize handler sets the 60 % too, but only when the panel's width changes,
    // and an earlier fit may have widened the objects' grid beyond it.
    ResultDrawGrid->SetWidth(objectsWidth);
    const TResultGridViews views = GridViews();
    const TResultGridShortfalls lack = ResultGridShortfalls(views);
    const int lacking = lack.Global + lack.Objects;
    // The histogram keeps a fifth of the bottom.
    const int bottom = PanelBottom->Width();
    const int room = std::min(lacking, bottom - half - bottom / 5);
    if (room == 0)
        return;
    PanelForDrawGridResults->SetWidth(half + room);
    ResultDrawGrid->SetWidth(objectsWidth + lack.Objects * room / lacking);
    SetResultGridColumnWidths(views, false);
}

void TFormMain::WriteProgramInfoIni(const String& fileName)
{
    TMemIniFile ini(fileName);
    ini.Clear();
    ini.WriteString(L"General", L"ProgramName", L"Vendrix");
    ini.WriteInteger(L"General", L"ResultCount", 6);
    ini.WriteString(L"General", L"Version", GetVersionInfoString(L"", 2));
    ini.UpdateFile();
}
