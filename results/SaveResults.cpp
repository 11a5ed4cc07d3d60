// The main window's three save actions: the record to the options' result file (with the
// detail file when asked), and the record or the detail file under a chosen name. The window
// is in UI state 4 while one runs and returns to 3 afterwards, also when a writer throws.

#include "results/SaveResults.h"

#include "analysis/AnalysisImage.h"
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "results/ExcelOLE.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Ini.h"
#include "support/Language.h"

namespace
{

constexpr int TextKind = 0;
constexpr int WorkbookKind = 1;
const String TextExtension = L".txt";
const String WorkbookExtension = L".xlsx";

// UI state 4 for the life of one save; state 3 again however the save ends.
class TSavingState
{
public:
    explicit TSavingState(TSaveResultsHost& host) : host_(host) { Enter(4); }
    ~TSavingState()
    {
        try
        {
            Enter(3);
        }
        catch (...)
        {
        }
    }
    TSavingState(const TSavingState&) = delete;
    TSavingState& operator=(const TSavingState&) = delete;

private:
    void Enter(int state)
    {
        *host_.UIState = state;
        if (host_.UpdateActionStates)
            host_.UpdateActionStates();
        if (state == 4 && Application)
            Application->ProcessMessages();
    }
    TSaveResultsHost& host_;
};

bool CanSave(const TSaveResultsHost& host)
{
    return host.AnalysisImage && host.ResultStore && host.UIState && *host.UIState == 3 &&
           FormOptions;
}

String LanguageText(const TSaveResultsHost& host, const String& key)
{
    return IniReadString(key, L"FormLanguage", host.LanguageFilePath, L"");
}

// Tests the workbook back end; a failure says so. A success clears the mark an earlier
// failure left, so it cannot hold back later workbook rows.
bool TestWorkbook(TSaveResultsHost& host)
{
    *host.ExcelAvailable = IsExcelAvailable();
    if (*host.ExcelAvailable)
        FormOptions->RadioGroupSaveKind->SetTag(0);
    else
        ShowMessage(LanguageText(host, L"FormLanguage.NoExcel"));
    return *host.ExcelAvailable;
}

void WriteRecordOrReport(const TSaveResultsHost& host, const String& fileName, bool workbook)
{
    String fault;
    if (WriteResultRecord(*host.ResultStore, fileName, workbook, &fault))
        return;
    if (!fault.empty())
        ShowMessage(SaveFaultText(fileName, fault));
    else if (FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->LSaveResult, fileName);
}

void WriteDetails(const TSaveResultsHost& host, const String& fileName, bool workbook)
{
    WriteDetailedResults(*host.AnalysisImage->Records, FormOptions->ImagePath(), fileName, workbook,
                         host.ProgressBar);
}

// The kind the name's extension is of, or -1. The extension decides whichever filter was
// chosen: a name typed, or picked from a list remembered from a save of the other kind, is
// still of its own kind.
int ChosenKind(const String& fileName)
{
    const String extension = ExtractFileExt(fileName);
    if (extension == TextExtension)
        return TextKind;
    if (extension == WorkbookExtension)
        return WorkbookKind;
    return -1;
}

// Runs the dialog; the kind it agreed on, or -1 (cancelled, or no workbooks).
int ChooseFile(TSaveResultsHost& host, TSaveDialog& dialog)
{
    if (!ExecuteForFileType(dialog, host.LanguageFilePath,
                            [](const String& name) { return ChosenKind(name) >= 0; }))
        return -1;
    const int kind = ChosenKind(dialog.FileName());
    if (kind == WorkbookKind && !TestWorkbook(host))
        return -1;
    return kind;
}

using TWriter = void (*)(const TSaveResultsHost& host, const String& fileName, bool workbook);

void SaveUnderChosenName(TSaveResultsHost& host, TSaveDialog& dialog, TWriter write)
{
    if (!CanSave(host))
        return;
    TSavingState saving(host);
    const int kind = ChooseFile(host, dialog);
    if (kind >= 0)
        write(host, dialog.FileName(), kind == WorkbookKind);
}

} // namespace

void SaveResultsAction(TSaveResultsHost& host)
{
    if (!CanSave(host))
        return;
    TSavingState saving(host);
    const int kind = FormOptions->RadioGroupSaveKind->ItemIndex();
    const String& resultFile = FormOptions->ResultFile();
    if (resultFile.empty())
    {
        if (FormLanguage)
            FormLanguage->ShowLanguageMessage(FormLanguage->LResultFileMissing);
    }
    else if (kind != WorkbookKind)
        WriteRecordOrReport(host, resultFile, false);
    else if (TestWorkbook(host))
        WriteRecordOrReport(host, resultFile, true);
    else
        FormOptions->RadioGroupSaveKind->SetTag(-1);

    if (!FormOptions->CheckBoxResultDetail->Checked())
        return;
    const String& detailFile = FormOptions->ResultFileDetail();
    if (detailFile.empty())
    {
        if (FormLanguage)
            FormLanguage->ShowLanguageMessage(FormLanguage->LResultFileDetailMissing);
    }
    else
        WriteDetails(host, detailFile, kind == WorkbookKind && *host.ExcelAvailable);
    if (host.ProgressBar)
        host.ProgressBar->SetPosition(0);
}

void SaveResultsAsAction(TSaveResultsHost& host)
{
    SaveUnderChosenName(host, *host.SaveDialogResults, &WriteRecordOrReport);
}

void SaveDetailedResultsAsAction(TSaveResultsHost& host)
{
    SaveUnderChosenName(host, *host.SaveDialogDetailResult, &WriteDetails);
    // A full bar would tell of work still going on; the save action empties it the same way.
    if (host.ProgressBar)
        host.ProgressBar->SetPosition(0);
}

void ShowInvalidFileType(const String& languageFilePath, const String& fileName,
                         const String& filter)
{
    String text = IniReadString(L"FormLanguage.InvalidFiletype.Caption", L"FormLanguage",
                                languageFilePath, L"");
    if (text.empty() && FormLanguage)
        text = FormLanguage->InvalidFiletype->Caption();
    if (FormLanguage)
    {
        TMessageArgs args;
        args[0] = fileName;
        args[1] = FilterFileTypes(filter);
        text += (text.empty() ? L"" : L"\n\n") +
                FormatLanguageText(FormLanguage->LFileTypesAllowed->Caption(), args);
    }
    ShowMessage(text);
}

bool IsExcelAvailable()
{
    TExcelOLE excel;
    return excel.StartExcel(false);
}

bool ExecuteForFileType(TSaveDialog& dialog, const String& languageFilePath,
                        const std::function<bool(const String& fileName)>& ofItsTypes)
{
    // The name stays in the dialog, so the user puts it right instead of typing it again.
    while (dialog.Execute())
    {
        if (ofItsTypes(dialog.FileName()))
            return true;
        ShowInvalidFileType(languageFilePath, dialog.FileName(), dialog.Filter());
    }
    return false;
}
