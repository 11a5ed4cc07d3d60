// The UI services: the installed backends and the scripted ones.
// The built-in backends are never destroyed, so components freed at program exit can still
// reach them.

#include "platform/ui/UIServices.h"

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timers.h"

#include <algorithm>

namespace
{
// Holds one service: the backend set from outside, or else a built-in one. The slot does not own
// the installed backend, so whoever installs one must keep it alive until it is replaced.
template <class Interface, class BuiltIn> struct TServiceSlot
{
    Interface* installed = nullptr;
    Interface& Get()
    {
        // Created by the first Get, even if a backend is installed by then. The static belongs to
        // the template instance, so each pair of interface and built-in type has its own object.
        static auto* builtIn = new BuiltIn();
        return installed ? *installed : *builtIn;
    }
    Interface* Set(Interface* service)
    {
        // Null as the previous backend means the built-in one was active; passing the returned
        // pointer to Set again restores the earlier state in both cases.
        Interface* previous = installed;
        installed = service;
        return previous;
    }
};

TServiceSlot<IFormService, TScriptedFormService> formSlot;
TServiceSlot<IScreenService, TScriptedScreenService> screenSlot;
TServiceSlot<IWindowFinderService, TScriptedWindowFinderService> windowSlot;
TServiceSlot<IShellService, TScriptedShellService> shellSlot;
TServiceSlot<ITimerService, TScriptedTimerService> timerSlot;
TServiceSlot<IDialogService, TScriptedDialogService> dialogSlot;
TServiceSlot<IClipboardService, TScriptedClipboardService> clipboardSlot;
TServiceSlot<IPlatformLanguageService, TScriptedPlatformLanguageService> languageSlot;

bool StartsWithText(const String& text, const String& prefix)
{
    // The size test comes first, so a text shorter than the prefix fails without a comparison.
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}
} // namespace

IFormService& FormService()
{
    return formSlot.Get();
}
IFormService* SetFormService(IFormService* service)
{
    return formSlot.Set(service);
}
IScreenService& ScreenService()
{
    return screenSlot.Get();
}
IScreenService* SetScreenService(IScreenService* service)
{
    return screenSlot.Set(service);
}
IWindowFinderService& WindowFinderService()
{
    return windowSlot.Get();
}
IWindowFinderService* SetWindowFinderService(IWindowFinderService* service)
{
    return windowSlot.Set(service);
}
IShellService& ShellService()
{
    return shellSlot.Get();
}
IShellService* SetShellService(IShellService* service)
{
    return shellSlot.Set(service);
}
ITimerService& TimerService()
{
    return timerSlot.Get();
}
ITimerService* SetTimerService(ITimerService* service)
{
    return timerSlot.Set(service);
}
IDialogService& DialogService()
{
    return dialogSlot.Get();
}
IDialogService* SetDialogService(IDialogService* service)
{
    return dialogSlot.Set(service);
}

// ---- Forms -----------------------------------------------------------------------------------

void TScriptedFormService::ShowForm(TCustomForm* form)
{
    shown_.push_back(form->Name());
}
void TScriptedFormService::HideForm(TCustomForm*)
{
}

void TScriptedFormService::RunModal(TCustomForm* form)
{
    shownModal_.push_back(form->Name());
    if (!steps_.empty())
    {
        // Taken off the queue before it runs: a step may open another modal form, whose nested
        // RunModal must find the next step and not this one again.
        TModalStep step = std::move(steps_.front());
        steps_.pop_front();
        CallGuarded([&] { step(form); });
    }
    // Callers rely on a non-zero result when the run returns, so a form left at mrNone is closed
    // as cancelled.
    if (form->ModalResult() == mrNone)
        form->SetModalResult(mrCancel);
}

void TScriptedFormService::QueueModalResult(int modalResult)
{
    QueueModal([modalResult](TCustomForm* form) { form->SetModalResult(modalResult); });
}

void TScriptedFormService::RunMainLoop(TApplication& application)
{
    // Ends on termination or when the steps run out, so an empty queue returns at once instead of
    // waiting.
    while (!application.Terminated() && !loopSteps_.empty())
    {
        // Removed before the call, so a step can queue more steps; those run in this same loop.
        std::function<void()> step = std::move(loopSteps_.front());
        loopSteps_.pop_front();
        CallGuarded(step);
        // Messages are processed after each step, before the next step starts.
        application.ProcessMessages();
    }
}

void TScriptedFormService::Clear()
{
    // Steps still waiting are dropped without being run.
    steps_.clear();
    loopSteps_.clear();
    shownModal_.clear();
    shown_.clear();
}

// ---- Windows and shell -----------------------------------------------------------------------

bool TScriptedWindowFinderService::RestoreAndActivate(const String& title)
{
    // The title must match exactly. A title that is not found is not recorded as activated.
    if (std::find(titles_.begin(), titles_.end(), title) == titles_.end())
        return false;
    activated_.push_back(title);
    return true;
}

bool TScriptedShellService::Open(const String& target)
{
    // Recorded before answering, so an opening refused through SetAnswer(false) is listed too.
    opened_.push_back(target);
    return answer_;
}

bool TScriptedShellService::OpenWatched(const String& target, std::function<void()> failed)
{
    // When opening fails, the caller learns it from the return value; the handler is not kept and
    // will not run.
    if (!Open(target))
        return false;
    // An empty handler is left out because FailWatched calls its handlers untested; the opening
    // still counts as successful.
    if (failed)
        watched_.push_back(std::move(failed));
    return true;
}

void TScriptedShellService::FailWatched()
{
    std::vector<std::function<void()>> failed;
    // The swap empties watched_ first, so each handler runs once. One that calls OpenWatched again
    // adds to the fresh list, without disturbing this loop, and waits for the next FailWatched.
    failed.swap(watched_);
    for (const std::function<void()>& handler : failed)
        handler();
}

namespace
{
// Only existing local files and http or https addresses, without control characters, are
// handed to the desktop.
bool IsOpenableTarget(const String& target)
{
    if (target.empty())
        return false;
    // Web addresses skip the file test. Other schemes have no case of their own: they are looked
    // up as file names and refused when no such file exists.
    const bool web = StartsWithText(target, L"http://") || StartsWithText(target, L"https://");
    if (!web && !FileExists(target))
        return false;
    // Refuses codes 0 to 31 and 127, such as a tab (9) or a line feed (10), in file names and web
    // addresses alike.
    return std::none_of(target.begin(), target.end(), [](wchar_t c) { return c < 32 || c == 127; });
}
} // namespace

bool OpenDocument(const String& target)
{
    return IsOpenableTarget(target) && ShellService().Open(target);
}

bool OpenDocument(const String& target, std::function<void()> failed)
{
    return IsOpenableTarget(target) && ShellService().OpenWatched(target, std::move(failed));
}

// ---- Timers ----------------------------------------------------------------------------------

void TScriptedTimerService::Start(TTimer* timer, int intervalMs)
{
    // A timer started again gets its interval replaced in place, so it has a single entry, keeps
    // its position and ticks once per FireAll.
    for (TRunning& r : running_)
        if (r.Timer == timer)
        {
            r.IntervalMs = intervalMs;
            return;
        }
    running_.push_back({timer, intervalMs});
}

void TScriptedTimerService::Stop(TTimer* timer)
{
    // Stopping a timer that is not in the list does nothing.
    running_.erase(std::remove_if(running_.begin(), running_.end(),
                                  [&](const TRunning& r) { return r.Timer == timer; }),
                   running_.end());
}

bool TScriptedTimerService::Running(const TTimer* timer) const
{
    // Relies on -1 marking a missing timer; TTimer starts itself only with an interval above 0, so
    // the two cannot be confused.
    return Interval(timer) >= 0;
}

int TScriptedTimerService::Interval(const TTimer* timer) const
{
    for (const TRunning& r : running_)
        if (r.Timer == timer)
            return r.IntervalMs;
    return -1;
}

void TScriptedTimerService::FireAll()
{
    // Ticks may start or stop timers and so change running_, hence the loop over a copy. A timer
    // started by a tick is not in the copy and waits for the next round.
    std::vector<TTimer*> timers;
    for (const TRunning& r : running_)
        timers.push_back(r.Timer);
    // Running only compares the pointer and does not follow it, so it can be asked about a timer
    // that an earlier tick destroyed; its destructor has removed it from the list through Stop.
    for (TTimer* timer : timers)
        if (Running(timer)) // an earlier tick may have stopped or freed it
            timer->Tick();
}

bool TScriptedTimerService::Fire(TTimer* timer)
{
    if (!Running(timer))
        return false;
    timer->Tick();
    return true;
}

// ---- Dialogs ---------------------------------------------------------------------------------

void TScriptedDialogService::QueueFileName(const String& fileName, int filterIndex)
{
    TAnswer answer;
    answer.Ok = true;
    answer.FileName = fileName;
    // 0 leaves the dialog's own filter index unchanged, see ExecuteFile.
    answer.FilterIndex = filterIndex;
    answers_.push_back(answer);
}

void TScriptedDialogService::QueueCancel()
{
    // A default answer has Ok false, which NextAnswer reports as a cancel.
    answers_.push_back(TAnswer());
}

void TScriptedDialogService::QueueColor(TColor color)
{
    TAnswer answer;
    answer.Ok = true;
    answer.Color = color;
    answers_.push_back(answer);
}

bool TScriptedDialogService::NextAnswer(TAnswer& answer)
{
    // False means either an empty queue or a queued cancel; the cancel is used up, and in both
    // cases the caller must ignore the answer.
    if (answers_.empty())
        return false;
    answer = answers_.front();
    answers_.pop_front();
    return answer.Ok;
}

bool TScriptedDialogService::ExecuteFile(TOpenDialog& dialog)
{
    TAnswer answer;
    // On a cancel the dialog keeps its file name and filter.
    if (!NextAnswer(answer))
        return false;
    dialog.SetFileName(answer.FileName);
    if (answer.FilterIndex > 0)
        dialog.SetFilterIndex(answer.FilterIndex);
    return true;
}

bool TScriptedDialogService::ExecuteOpen(TOpenDialog& dialog)
{
    // Noted before the answer is fetched, so cancelled dialogs appear in the record as well.
    asked_.push_back(L"open");
    return ExecuteFile(dialog);
}

bool TScriptedDialogService::ExecuteSave(TOpenDialog& dialog)
{
    asked_.push_back(L"save");
    return ExecuteFile(dialog);
}

bool TScriptedDialogService::ExecuteColor(TColorDialog& dialog)
{
    asked_.push_back(L"color");
    TAnswer answer;
    // One queue serves all kinds of dialog, so answers must be queued in the order the dialogs
    // run. A file name answer taken here would count as OK and set the default clBlack.
    if (!NextAnswer(answer))
        return false;
    dialog.SetColor(answer.Color);
    return true;
}

// ---- Clipboard -------------------------------------------------------------------------------

IClipboardService& ClipboardService()
{
    return clipboardSlot.Get();
}
IClipboardService* SetClipboardService(IClipboardService* service)
{
    return clipboardSlot.Set(service);
}

// Constructor and destructor are defined here because the header only declares TBitmap, and
// deleting it through unique_ptr needs the full type.
TScriptedClipboardService::TScriptedClipboardService() = default;
TScriptedClipboardService::~TScriptedClipboardService() = default;

void TScriptedClipboardService::SetBitmap(const TBitmap& bitmap)
{
    // The bitmap is created once and then overwritten, so a pointer from Bitmap() stays valid
    // across copies and shows the latest picture.
    if (!bitmap_)
        bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(bitmap);
    ++copies_;
}

// ---- The language of the platform's own texts ------------------------------------------------

IPlatformLanguageService& PlatformLanguageService()
{
    return languageSlot.Get();
}
IPlatformLanguageService* SetPlatformLanguageService(IPlatformLanguageService* service)
{
    return languageSlot.Set(service);
}

bool TScriptedPlatformLanguageService::SetLanguage(const String& languageCode)
{
    // Repeated requests for the same language are each recorded.
    asked_.push_back(languageCode);
    return true;
}
