#pragma once
// The program's forms created as the entry creates them, with every outside service scripted:
// message boxes recorded and answered from a queue, modal forms answered by queued steps,
// timers fired by hand, the desktop's windows and the shell recorded. Start() runs the
// start-up as the first timer tick does, choosing a sample in the picture chooser.

#include "app/About.h"
#include "app/DemoSelect.h"
#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "platform/ui/UIServices.h"
#include "support/Language.h"
#include "tests/testing/ScopedEnvironment.h"
#include "tests/testing/ScratchFolder.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>
#include <vector>

// Sample numbers of the chooser.
enum TSample
{
    Hafer = 0,
    Hirse = 1,
    Bakterienkolonien = 2,
    Schaum = 3
};

class AppFixture : public ::testing::Test
{
protected:
    AppFixture();
    ~AppFixture() override;

    // The main window shown and its start-up run; the chooser answers with a click on the
    // sample, or Cancel for a negative number.
    void Start(int sample);
    // The built program's language file and its captions of the result features, which the
    // grids' labels come from.
    void UseProgramTexts();
    // Queues a click on a sample for the next chooser.
    void QueueSampleClick(int sample);
    // Progress values from now on, in order.
    void RecordProgress();
    std::vector<String> Messages() const;

    // The data folder's root of this test alone, set before the forms are made: the window
    // places, options and dialog folders an earlier test saved would otherwise be its start.
    ScratchFolder dataRoot;
    TScopedEnvironmentVariable dataRootVariable{"XDG_DATA_HOME", dataRoot.Native().string()};
    TCheckedMessageBoxes boxes;
    TCheckedFormService forms;
    TScriptedTimerService timers;
    TScriptedWindowFinderService windows;
    TScriptedShellService shell;
    TCheckedDialogService dialogs;
    TScriptedScreenService screen;
    TScriptedPlatformLanguageService language;
    std::vector<int> progress;

private:
    IFormService* previousForms_ = nullptr;
    ITimerService* previousTimers_ = nullptr;
    IWindowFinderService* previousWindows_ = nullptr;
    IShellService* previousShell_ = nullptr;
    IDialogService* previousDialogs_ = nullptr;
    IScreenService* previousScreen_ = nullptr;
    IPlatformLanguageService* previousLanguage_ = nullptr;
};
