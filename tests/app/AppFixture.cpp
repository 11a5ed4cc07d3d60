/*
 * Swaps scripted services in for the real ones, then creates the program's forms on top of them,
 * and undoes both in the opposite order. Tests call Start, which queues the chooser's answer and
 * drives the start-up by one hand-fired timer tick, then read what the scripts and the progress
 * list recorded.
 */
#include "tests/app/AppFixture.h"

#include "app/ProgramForms.h"
#include "results/ResultFeatures.h"

AppFixture::AppFixture()
    : previousForms_(SetFormService(&forms)), previousTimers_(SetTimerService(&timers)),
      previousWindows_(SetWindowFinderService(&windows)), previousShell_(SetShellService(&shell)),
      previousDialogs_(SetDialogService(&dialogs)), previousScreen_(SetScreenService(&screen)),
      previousLanguage_(SetPlatformLanguageService(&language))
{
    Application->SetTitle(L"Vendrix");
    CreateProgramForms(*Application);
}

AppFixture::~AppFixture()
{
    // The forms go first, while the scripted services they were created with are still installed.
    DestroyProgramForms(*Application);
    SetPlatformLanguageService(previousLanguage_);
    SetScreenService(previousScreen_);
    SetDialogService(previousDialogs_);
    SetShellService(previousShell_);
    SetWindowFinderService(previousWindows_);
    SetTimerService(previousTimers_);
    SetFormService(previousForms_);
}

void AppFixture::QueueSampleClick(int sample)
{
    forms.QueueModal(
        [sample](TCustomForm* form)
        {
            // A negative sample clicks nothing.
            if (sample >= 0)
                static_cast<TFormDemoSelect*>(form)->Image[static_cast<size_t>(sample)]->Click();
        });
}

void AppFixture::UseProgramTexts()
{
    FormMain->LanguageFilePath = VX_BUILT_PROGRAM_FOLDER L"VxLang.ini";
    TStrings& lines = *FormOptions->CheckListResults->Items();
    // Entries whose object is not a result item keep their caption.
    for (int i = 0; i < lines.Count(); ++i)
        if (auto* item = dynamic_cast<TCheckListBoxResultItem*>(lines.Objects(i)))
            item->Caption = ResultFeatureCaption(item->FeatureName, FormMain->LanguageFilePath);
}

void AppFixture::Start(int sample)
{
    // Queued before the tick, because the start-up opens the chooser and needs its answer waiting.
    QueueSampleClick(sample);
    FormMain->Show();
    ASSERT_TRUE(timers.Fire(FormMain->Timer1));
    EXPECT_FALSE(timers.Running(FormMain->Timer1));
}

void AppFixture::RecordProgress()
{
    progress.clear();
    FormMain->OnProgress = [this](int value) { progress.push_back(value); };
}

std::vector<String> AppFixture::Messages() const
{
    std::vector<String> texts;
    for (const TShownMessage& shown : boxes.Shown())
        texts.push_back(shown.Text);
    return texts;
}
