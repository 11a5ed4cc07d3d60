/*
 * Builds the program's forms as one set and takes it down again, leaving the global pointers ready
 * for another round. Creation connects the forms once they exist and registers the wait observer
 * last; destruction goes the other way and unregisters it first.
 */
#include "app/ProgramForms.h"

#include "app/About.h"
#include "app/BusyCursor.h"
#include "app/DemoSelect.h"
#include "app/FormMain.h"
#include "app/FormManualSelection.h"
#include "app/FormMeasure.h"
#include "app/FormRegionSelection.h"
#include "app/MeasureDlg.h"
#include "app/OptionsTestAnalysis.h"
#include "options/FormOptions.h"
#include "results/FormHistogram.h"
#include "results/FormSHADlg.h"
#include "support/Language.h"

namespace
{
// Static storage, because the observer is registered by its address.
TBusyWhileWaiting BusyWhileWaiting;
} // namespace

void CreateProgramForms(TApplication& application)
{
    application.CreateForm(FormMain);
    application.CreateForm(AboutBox);
    application.CreateForm(FormSHADlg);
    application.CreateForm(FormOptions);
    // The options form owns and frees its test analysis.
    new TOptionsTestAnalysis(FormOptions);
    application.CreateForm(FormHistogram);
    application.CreateForm(FormHistogramBuffer);
    application.CreateForm(FormMeasure);
    application.CreateForm(FormManualSelection);
    application.CreateForm(MeasureDlgForm);
    application.CreateForm(FormLanguage);
    application.CreateForm(FormDemoSelect);
    // Runs after the last CreateForm, since a form made later would miss its icons.
    for (int i = 0; i < application.ComponentCount(); ++i)
        if (TComponent* form = application.Components(i); form != FormMain)
            FormMain->UseOkCancelIcons(*form);
    BindRegionSelection(*FormOptions);
    SetWaitObserver(&BusyWhileWaiting);
}

void DestroyProgramForms(TApplication& application)
{
    // Cleared before the forms go, so a wait during their destruction no longer reaches the
    // observer.
    SetWaitObserver(nullptr);
    application.DestroyForms();
    FormMain = nullptr;
    AboutBox = nullptr;
    FormSHADlg = nullptr;
    FormOptions = nullptr;
    FormHistogram = nullptr;
    FormHistogramBuffer = nullptr;
    FormMeasure = nullptr;
    FormManualSelection = nullptr;
    MeasureDlgForm = nullptr;
    FormLanguage = nullptr;
    FormDemoSelect = nullptr;
}
