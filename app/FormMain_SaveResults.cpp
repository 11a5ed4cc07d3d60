// The main window's save actions hand its working state to the result savers.

#include "app/FormMain.h"
#include "results/SaveResults.h"

namespace
{

// Each save action builds a fresh bundle of the window's state and hands it to one saver function.
// The pointers are taken at the click because loading another picture replaces the analysis image.
// UIState and ExcelAvailable go as addresses, so a saver works on the window's own values.
TSaveResultsHost HostOf(TFormMain& window)
{
    TSaveResultsHost host;
    host.AnalysisImage = window.AnalysisImage.get();
    host.ResultStore = window.ResultStore.get();
    // Changing UIState through its pointer moves no action by itself; this call applies the state
    // table.
    host.UpdateActionStates = [&window] { window.UpdateActionStates(); };
    host.UIState = &window.UIState;
    host.ExcelAvailable = &window.ExcelAvailable;
    host.ProgressBar = window.ProgressBar();
    host.LanguageFilePath = window.LanguageFilePath;
    host.SaveDialogResults = window.SaveDialogResults;
    host.SaveDialogDetailResult = window.SaveDialogDetailResult;
    return host;
}

} // namespace

// The handlers capture the window itself, so they must not outlive it.
void TFormMain::BindSaveResultActions()
{
    ActionSaveResult->OnExecute = [this](TObject* Sender) { ActionSaveResultExecute(Sender); };
    ActionSaveResultsAs->OnExecute = [this](TObject* Sender)
    { ActionSaveResultsAsExecute(Sender); };
    ActionSaveDetailedResultsAs->OnExecute = [this](TObject* Sender)
    { ActionSaveDetailedResultsAsExecute(Sender); };
}

void TFormMain::ActionSaveResultExecute(TObject* /*Sender*/)
{
    TSaveResultsHost host = HostOf(*this);
    SaveResultsAction(host);
}

void TFormMain::ActionSaveResultsAsExecute(TObject* /*Sender*/)
{
    TSaveResultsHost host = HostOf(*this);
    SaveResultsAsAction(host);
}

void TFormMain::ActionSaveDetailedResultsAsExecute(TObject* /*Sender*/)
{
    TSaveResultsHost host = HostOf(*this);
    SaveDetailedResultsAsAction(host);
}
