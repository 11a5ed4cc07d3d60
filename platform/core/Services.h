#pragma once
// The replaceable services of the platform layer that live in core: message boxes, the message
// pump and the clock. Each Set* function installs a backend (nullptr restores the built-in one)
// and returns the one it replaced; the caller keeps ownership of what it installs.

#include "platform/core/SysUtils.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

// ---- Message boxes ---------------------------------------------------------------------------
// Flags and button ids with the platform's numeric values.
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONHAND = MB_ICONERROR;
constexpr int MB_ICONSTOP = MB_ICONERROR;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
constexpr int MB_APPLMODAL = 0x0000;
constexpr int MB_SYSTEMMODAL = 0x1000;
constexpr int MB_TASKMODAL = 0x2000;
constexpr int MB_SETFOREGROUND = 0x10000;
constexpr int MB_TOPMOST = 0x40000;
constexpr int MB_TYPEMASK = 0xF;
constexpr int MB_ICONMASK = 0xF0;
constexpr int MB_DEFMASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The button a box of these flags has focused first (MB_DEFBUTTONn of its button set).
int DefaultButtonFor(int flags);

class IMessageBoxService
{
public:
    virtual ~IMessageBoxService() = default;
    // Shows a modal box and returns the id of the button pressed.
    virtual int MessageBox(const String& text, const String& caption, int flags) = 0;
    // The platform's ShowMessage: text with an OK button.
    virtual void ShowMessage(const String& text) = 0;
};

struct TShownMessage
{
    String Text;
    String Caption;
    int Flags = MB_OK;
    bool IsShowMessage = false;
    friend bool operator==(const TShownMessage&, const TShownMessage&) = default;
};

// Records every box and answers from a queue of button ids; with the queue empty it answers
// the default button. It is the built-in backend (never reads input), and tests use it.
class TScriptedMessageBoxService : public IMessageBoxService
{
public:
    int MessageBox(const String& text, const String& caption, int flags) override;
    void ShowMessage(const String& text) override;
    void QueueAnswer(int buttonId) { answers_.push_back(buttonId); }
    const std::vector<TShownMessage>& Shown() const { return shown_; }
    int PendingAnswers() const { return static_cast<int>(answers_.size()); }
    void Clear();

private:
    std::vector<TShownMessage> shown_;
    std::deque<int> answers_;
};

IMessageBoxService& MessageBoxService();
IMessageBoxService* SetMessageBoxService(IMessageBoxService* service);

// A scripted service that is the installed one while it lives (tests record what was shown
// with it); the previous service returns when it goes.
class TInstalledScriptedMessageBoxes : public TScriptedMessageBoxService
{
public:
    TInstalledScriptedMessageBoxes() : previous_(SetMessageBoxService(this)) {}
    ~TInstalledScriptedMessageBoxes() override { SetMessageBoxService(previous_); }
    TInstalledScriptedMessageBoxes(const TInstalledScriptedMessageBoxes&) = delete;
    TInstalledScriptedMessageBoxes& operator=(const TInstalledScriptedMessageBoxes&) = delete;

private:
    IMessageBoxService* previous_;
};
// Shortcuts through the installed service.
int ShowMessageBox(const String& text, const String& caption, int flags);
void ShowMessage(const String& text);

// ---- Message pump ----------------------------------------------------------------------------

using TMessagePumpHook = std::function<void()>;
// Installs the hook that handles pending user-interface events (the Qt layer installs its
// event processing); returns the previous hook.
TMessagePumpHook SetMessagePumpHook(TMessagePumpHook hook);
// Runs every pending TThread::Synchronize call, then the pump hook. Main thread only.
void ProcessMessages();

// ---- Clock -----------------------------------------------------------------------------------

class IClock
{
public:
    virtual ~IClock() = default;
    virtual TDateTime Now() = 0;       // local wall-clock date and time
    virtual int64_t MonotonicMs() = 0; // milliseconds of a clock that never goes back
};

// A clock that moves only when told; for tests.
class TManualClock : public IClock
{
public:
    TDateTime Now() override { return now_; }
    int64_t MonotonicMs() override { return monotonicMs_; }
    void SetNow(TDateTime now) { now_ = now; }
    // Moves both clocks forward.
    void Advance(int64_t milliseconds);

private:
    TDateTime now_ = 0;
    int64_t monotonicMs_ = 0;
};

IClock& Clock();
IClock* SetClock(IClock* clock);
int64_t MonotonicMilliseconds(); // Clock().MonotonicMs()
