// The program entry: creates the application's forms in their fixed order (the first is the
// main form), then runs the Qt message loop. No command line and no environment are read.

#include "app/About.h"
#include "app/DemoSelect.h"
#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/core/Exceptions.h"
#include "platform/qt/QtPlatform.h"
#include "results/FormHistogram.h"
#include "results/FormSHADlg.h"
#include "support/Language.h"

#include <exception>

int main()
{
    TQtPlatform platform;
    try
    {
        Application->Initialize();
        Application->SetMainFormOnTaskBar(true);
        Application->SetTitle(L"Vendrix");
        Application->CreateForm(FormMain);
        Application->CreateForm(AboutBox);
        Application->CreateForm(FormSHADlg);
        Application->CreateForm(FormOptions);
        Application->CreateForm(FormHistogram);
        Application->CreateForm(FormHistogramBuffer);
        Application->CreateForm(FormLanguage);
        Application->CreateForm(FormDemoSelect);
        Application->Run();
    }
    catch (const Exception& error)
    {
        Application->ShowException(error);
    }
    catch (...)
    {
        Application->ShowException(Exception(L""));
    }
    Application->DestroyForms();
    return 0;
}
