// The program entry: creates the application's forms in their fixed order (the first is the
// main form), then runs the Qt message loop. No command line and no environment are read.

#include "app/FormMain.h"
#include "app/ProcessSignals.h"
#include "app/ProgramForms.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "platform/qt/QtPlatform.h"
#include "platform/ui/Forms.h"
#include "support/KvUtil_Files.h"

#include <unistd.h>

namespace
{
// Files rewritten in place keep a copy of their old bytes here until the rewrite is complete;
// a rewrite a kill cut off is undone at the next start. What it could not simply undo, the
// main window tells once it is shown.
std::vector<TRecoveredFile> StartRewriteRecovery()
{
    const String folder = GetDataFolderPath(L"Wiederherstellung");
    if (folder.empty() || !ForceDirectories(folder))
        return {}; // rewrites in place are then refused
    SetRewriteRecoveryFolder(folder);
    return RecoverInterruptedSaves();
}
} // namespace

int main()
{
    IgnoreFileSizeLimitSignal();
    // The temporary folders of earlier starts that were killed or crashed.
    RemoveAbandonedTempFolders(TempFolderRoot(), ::getuid());
    TQtPlatform platform;
    try
    {
        Application->Initialize();
        const std::vector<TRecoveredFile> recovered = StartRewriteRecovery();
        Application->SetMainFormOnTaskBar(true);
        Application->SetTitle(L"Vendrix");
        CreateProgramForms(*Application);
        FormMain->RecoveredAtStart = recovered;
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
