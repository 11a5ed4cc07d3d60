// The program entry: creates the application's forms in their fixed order (the first is the
// main form), then runs the Qt message loop. No command line and no environment are read.

#include "app/ProgramForms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/qt/QtPlatform.h"
#include "platform/ui/Forms.h"

#include <unistd.h>

int main()
{
    // The temporary folders of earlier starts that were killed or crashed.
    RemoveAbandonedTempFolders(TempFolderRoot(), ::getuid());
    TQtPlatform platform;
    try
    {
        Application->Initialize();
        Application->SetMainFormOnTaskBar(true);
        Application->SetTitle(L"Vendrix");
        CreateProgramForms(*Application);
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
    DestroyProgramForms(*Application);
    return 0;
}
