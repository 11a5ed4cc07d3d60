// The built-in service backends and the functions that reach the installed ones.

#include "platform/core/Services.h"

#include "platform/core/Thread.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
// Supplies the default clock and message boxes and routes each call to whichever backend is
// installed. Each service has a static pointer in which null means the built-in object, and the
// accessors resolve it on every call, so a replacement takes effect at once. The setters return
// the former backend, so nested installs must be undone in reverse order.
class SystemClock : public IClock
{
public:
    TDateTime Now() override
    {
        const auto now = std::chrono::system_clock::now();
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        // Both parts come from one reading, so they belong together: 1234567 ms gives 1234 s and
        // 567 ms.
        const time_t seconds = static_cast<time_t>(ms / 1000);
        struct tm local = {};
        localtime_r(&seconds, &local);
        TDateTime date = 0;
        TDateTime time = 0;
        // tm_year counts from 1900 and tm_mon from 0.
        TryEncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                      static_cast<Word>(local.tm_mday), date);
        // tm_sec can be 60 in a leap second, which is held at 59.
        TryEncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                      static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec),
                      static_cast<Word>(ms % 1000), time);
        return date + time;
    }

    int64_t MonotonicMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

TScriptedMessageBoxService& BuiltInMessageBoxes()
{
    static TScriptedMessageBoxService service;
    return service;
}

// Returns a reference to the pointer so that the setter can assign through it.
IMessageBoxService*& InstalledMessageBoxes()
{
    static IMessageBoxService* service = nullptr;
    return service;
}

SystemClock& BuiltInClock()
{
    static SystemClock clock;
    return clock;
}

IClock*& InstalledClock()
{
    static IClock* clock = nullptr;
    return clock;
}

TMessagePumpHook& PumpHook()
{
    static TMessagePumpHook hook;
    return hook;
}
} // namespace

int DefaultButtonFor(int flags)
{
    // One row per button set, indexed by the type bits. Sets with fewer than three buttons repeat
    // their last one.
    static const int buttons[6][3] = {{IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},
                                      {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                      {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    const int type = flags & MB_TYPEMASK;
    // MB_YESNO | MB_DEFBUTTON2 is 0x104: type 4 and def 1 select IDNO.
    const int def = (flags & MB_DEFMASK) >> 8;
    // An unknown type counts as a plain OK box, and an unknown default as the first button.
    if (type > 5 || def > 2)
        return buttons[type > 5 ? 0 : type][0];
    return buttons[type][def];
}

int TScriptedMessageBoxService::MessageBox(const String& text, const String& caption, int flags)
{
    // Recorded before answering, so boxes answered by default are listed too.
    shown_.push_back({text, caption, flags, false});
    if (answers_.empty())
        return DefaultButtonFor(flags);
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

// Takes no queued answer, since it returns no button.
void TScriptedMessageBoxService::ShowMessage(const String& text)
{
    shown_.push_back({text, String(), MB_OK, true});
}

void TScriptedMessageBoxService::Clear()
{
    shown_.clear();
    answers_.clear();
}

IMessageBoxService& MessageBoxService()
{
    IMessageBoxService* installed = InstalledMessageBoxes();
    return installed != nullptr ? *installed : BuiltInMessageBoxes();
}

IMessageBoxService* SetMessageBoxService(IMessageBoxService* service)
{
    // Never null: with nothing installed it is the built-in service, which the next line turns
    // back into null when it is handed in again.
    IMessageBoxService* previous = &MessageBoxService();
    InstalledMessageBoxes() = service == &BuiltInMessageBoxes() ? nullptr : service;
    return previous;
}

int ShowMessageBox(const String& text, const String& caption, int flags)
{
    return MessageBoxService().MessageBox(text, caption, flags);
}

void ShowMessage(const String& text)
{
    MessageBoxService().ShowMessage(text);
}

TMessagePumpHook SetMessagePumpHook(TMessagePumpHook hook)
{
    TMessagePumpHook previous = std::move(PumpHook());
    PumpHook() = std::move(hook);
    return previous;
}

void ProcessMessages()
{
    CheckSynchronize();
    // Calling an empty std::function would throw, and no hook is set at first.
    if (PumpHook())
        PumpHook()();
}

void TManualClock::Advance(int64_t milliseconds)
{
    monotonicMs_ += milliseconds;
    // TDateTime counts days, so 43200000 ms adds 0.5; the cast keeps the fraction.
    now_ += static_cast<double>(milliseconds) / MSecsPerDay;
}

IClock& Clock()
{
    IClock* installed = InstalledClock();
    return installed != nullptr ? *installed : BuiltInClock();
}

IClock* SetClock(IClock* clock)
{
    IClock* previous = &Clock();
    InstalledClock() = clock == &BuiltInClock() ? nullptr : clock;
    return previous;
}

// Goes through Clock(), so an installed manual clock governs this time as well.
int64_t MonotonicMilliseconds()
{
    return Clock().MonotonicMs();
}
