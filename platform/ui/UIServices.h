#pragma once
// The services of the user-interface layer, each behind one small interface with a scripted
// backend for tests (also the built-in one until the widget layer installs its own). Each
// Set*Service installs a backend (nullptr restores the built-in one), returns the one it
// replaced, and leaves ownership with the caller.

#include "platform/core/Types.h"
#include "platform/ui/Control.h"

#include <deque>
#include <functional>
#include <vector>

class TCustomForm;
class TApplication;
class TTimer;
class TOpenDialog;
class TColorDialog;
class TBitmap;

// ---- Forms: showing, hiding, the modal loop and the main loop --------------------------------
class IFormService
{
public:
    virtual ~IFormService() = default;
    virtual void ShowForm(TCustomForm* form) = 0;
    virtual void HideForm(TCustomForm* form) = 0;
    // Runs until the form's ModalResult is non-zero (the model then asks the form whether it
    // may close and calls RunModal again if it may not).
    virtual void RunModal(TCustomForm* form) = 0;
    // Runs the application's message loop until it is terminated.
    virtual void RunMainLoop(TApplication& application) = 0;
};

// Answers each modal run from a queue: a step is a function that acts on the form (clicks a
// button, fills an edit) and should set its ModalResult; a step that leaves it at 0, or an
// empty queue, ends the run with mrCancel. Records the names of the forms shown.
class TScriptedFormService : public IFormService
{
public:
    using TModalStep = std::function<void(TCustomForm* form)>;
    void ShowForm(TCustomForm* form) override;
    void HideForm(TCustomForm* form) override;
    void RunModal(TCustomForm* form) override;
    void RunMainLoop(TApplication& application) override;
    void QueueModal(TModalStep step) { steps_.push_back(std::move(step)); }
    void QueueModalResult(int modalResult);
    // Steps run by RunMainLoop, in order, until the application is terminated.
    void QueueMainLoop(std::function<void()> step) { loopSteps_.push_back(std::move(step)); }
    const std::vector<String>& ShownModal() const { return shownModal_; }
    const std::vector<String>& Shown() const { return shown_; }
    int PendingModal() const { return static_cast<int>(steps_.size()); }
    void Clear();

private:
    std::deque<TModalStep> steps_;
    std::deque<std::function<void()>> loopSteps_;
    std::vector<String> shownModal_;
    std::vector<String> shown_;
};

IFormService& FormService();
IFormService* SetFormService(IFormService* service);

// ---- Screen: work area, size, cursor ---------------------------------------------------------
class IScreenService
{
public:
    virtual ~IScreenService() = default;
    // The primary screen less the task bar.
    virtual TRect WorkArea() = 0;
    virtual TRect ScreenRect() = 0;
    virtual void SetCursor(TCursor cursor) = 0;
    // The thickness of a scroll bar, in pixels.
    virtual int ScrollBarExtent() = 0;
};

class TScriptedScreenService : public IScreenService
{
public:
    TRect WorkArea() override { return workArea_; }
    TRect ScreenRect() override { return screen_; }
    void SetCursor(TCursor cursor) override { cursors_.push_back(cursor); }
    int ScrollBarExtent() override { return scrollBarExtent_; }
    void SetWorkArea(const TRect& r) { workArea_ = r; }
    void SetScreenRect(const TRect& r) { screen_ = r; }
    const std::vector<TCursor>& Cursors() const { return cursors_; }

private:
    TRect workArea_{0, 0, 1920, 1040};
    TRect screen_{0, 0, 1920, 1080};
    int scrollBarExtent_ = 17;
    std::vector<TCursor> cursors_;
};

IScreenService& ScreenService();
IScreenService* SetScreenService(IScreenService* service);

// ---- Other programs' windows -----------------------------------------------------------------
class IWindowFinderService
{
public:
    virtual ~IWindowFinderService() = default;
    // Titles of the desktop's top-level windows.
    virtual std::vector<String> TopLevelWindowTitles() = 0;
    // Restores (if minimised) and brings to the front the first window with this title.
    virtual bool RestoreAndActivate(const String& title) = 0;
};

class TScriptedWindowFinderService : public IWindowFinderService
{
public:
    std::vector<String> TopLevelWindowTitles() override { return titles_; }
    bool RestoreAndActivate(const String& title) override;
    void SetTitles(std::vector<String> titles) { titles_ = std::move(titles); }
    const std::vector<String>& Activated() const { return activated_; }

private:
    std::vector<String> titles_;
    std::vector<String> activated_;
};

IWindowFinderService& WindowFinderService();
IWindowFinderService* SetWindowFinderService(IWindowFinderService* service);

// ---- Opening a file or web address with the desktop's program --------------------------------
class IShellService
{
public:
    virtual ~IShellService() = default;
    // Gets only checked targets (see OpenDocument); true when the program was started.
    virtual bool Open(const String& target) = 0;
    // Open, and once the started program has ended with an error (no program for the file, a
    // browser that could not start) failed runs later on the UI thread. A service that cannot
    // watch the program only opens.
    virtual bool OpenWatched(const String& target, std::function<void()> failed)
    {
        (void)failed;
        return Open(target);
    }
};

class TScriptedShellService : public IShellService
{
public:
    bool Open(const String& target) override;
    bool OpenWatched(const String& target, std::function<void()> failed) override;
    void SetAnswer(bool answer) { answer_ = answer; }
    const std::vector<String>& Opened() const { return opened_; }
    // The watched openings end with an error now: their failure handlers run, in order.
    void FailWatched();

private:
    bool answer_ = true;
    std::vector<String> opened_;
    std::vector<std::function<void()>> watched_;
};

IShellService& ShellService();
IShellService* SetShellService(IShellService* service);
// Opens an existing local file or an http:// or https:// address; anything else (other
// schemes, missing files, empty text) is refused with false and never reaches the service.
bool OpenDocument(const String& target);
// The same through OpenWatched: failed runs when the opening program reports an error later.
bool OpenDocument(const String& target, std::function<void()> failed);

// ---- Timers ----------------------------------------------------------------------------------
class ITimerService
{
public:
    virtual ~ITimerService() = default;
    // (Re)starts ticking every intervalMs; the backend calls timer->Tick() on the UI thread.
    virtual void Start(TTimer* timer, int intervalMs) = 0;
    virtual void Stop(TTimer* timer) = 0;
};

// Keeps the running timers; a test makes them tick with Fire.
class TScriptedTimerService : public ITimerService
{
public:
    void Start(TTimer* timer, int intervalMs) override;
    void Stop(TTimer* timer) override;
    bool Running(const TTimer* timer) const;
    int Interval(const TTimer* timer) const; // -1 when not running
    // One tick of every running timer (timers started or stopped by a tick take effect after).
    void FireAll();
    // One tick of this timer, if it is running; false otherwise.
    bool Fire(TTimer* timer);

private:
    struct TRunning
    {
        TTimer* Timer = nullptr;
        int IntervalMs = 0;
    };
    std::vector<TRunning> running_;
};

ITimerService& TimerService();
ITimerService* SetTimerService(ITimerService* service);

// ---- Common dialogs --------------------------------------------------------------------------
class IDialogService
{
public:
    virtual ~IDialogService() = default;
    // Show the dialog modally; on OK fill in FileName/FilterIndex (or Color) and return true.
    virtual bool ExecuteOpen(TOpenDialog& dialog) = 0;
    virtual bool ExecuteSave(TOpenDialog& dialog) = 0;
    virtual bool ExecuteColor(TColorDialog& dialog) = 0;
};

// Answers from a queue: a file name (or colour) means OK, an empty answer means Cancel; an
// empty queue cancels. Records the titles/filters asked.
class TScriptedDialogService : public IDialogService
{
public:
    bool ExecuteOpen(TOpenDialog& dialog) override;
    bool ExecuteSave(TOpenDialog& dialog) override;
    bool ExecuteColor(TColorDialog& dialog) override;
    void QueueFileName(const String& fileName, int filterIndex = 0);
    void QueueCancel();
    void QueueColor(TColor color);
    // "open", "save" or "color", one per dialog executed.
    const std::vector<String>& Asked() const { return asked_; }
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }

private:
    struct TAnswer
    {
        bool Ok = false;
        String FileName;
        int FilterIndex = 0;
        TColor Color = clBlack;
    };
    bool NextAnswer(TAnswer& answer);
    bool ExecuteFile(TOpenDialog& dialog);

    std::deque<TAnswer> answers_;
    std::vector<String> asked_;
};

IDialogService& DialogService();
IDialogService* SetDialogService(IDialogService* service);

// ---- Clipboard -------------------------------------------------------------------------------
class IClipboardService
{
public:
    virtual ~IClipboardService() = default;
    // The clipboard takes a copy of the picture.
    virtual void SetBitmap(const TBitmap& bitmap) = 0;
};

// Keeps a copy of the last picture put on the clipboard and counts the copies.
class TScriptedClipboardService : public IClipboardService
{
public:
    TScriptedClipboardService();
    ~TScriptedClipboardService() override;
    void SetBitmap(const TBitmap& bitmap) override;
    // Null until a picture was copied.
    const TBitmap* Bitmap() const { return bitmap_.get(); }
    int Copies() const { return copies_; }

private:
    std::unique_ptr<TBitmap> bitmap_;
    int copies_ = 0;
};

IClipboardService& ClipboardService();
IClipboardService* SetClipboardService(IClipboardService* service);

// ---- The language of the platform's own texts ------------------------------------------------
// The buttons of message boxes and the texts of the file dialogs speak the program's language,
// which the program's own language texts name ("DE", "EN", ...), never the environment.
class IPlatformLanguageService
{
public:
    virtual ~IPlatformLanguageService() = default;
    // True when the platform's texts now speak that language (English needs no translation).
    virtual bool SetLanguage(const String& languageCode) = 0;
};

// Records the languages asked for and says yes to each.
class TScriptedPlatformLanguageService : public IPlatformLanguageService
{
public:
    bool SetLanguage(const String& languageCode) override;
    const std::vector<String>& Asked() const { return asked_; }

private:
    std::vector<String> asked_;
};

IPlatformLanguageService& PlatformLanguageService();
IPlatformLanguageService* SetPlatformLanguageService(IPlatformLanguageService* service);
