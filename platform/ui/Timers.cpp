// TTimer: Enabled and Interval decide whether the timer service ticks it.

#include "platform/ui/Timers.h"

#include "platform/ui/UIServices.h"

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner)
{
}

TTimer::~TTimer()
{
    // The service holds a plain pointer to the timer, which must be gone before the object is.
    if (running_)
        TimerService().Stop(this);
}

const TPropertyTable& TTimer::ClassProperties()
{
    using C = TTimer;
    static const TPropertyTable table(&TComponent::ClassProperties(),
                                      {PublishedProp<C>(L"Interval", &C::Interval, &C::SetInterval),
                                       PublishedProp<C>(L"Enabled", &C::Enabled, &C::SetEnabled)});
    return table;
}

void TTimer::SetInterval(int value)
{
    if (value == interval_)
        return;
    interval_ = value;
    // A running timer restarts its period, as on the platform.
    if (running_)
        TimerService().Stop(this);
    // Without this reset UpdateTimer would take the timer for running and skip Start, so the new
    // interval would never reach the service.
    running_ = false;
    UpdateTimer();
}

void TTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    // An interval of 0 or less halts the timer while enabled_ stays true. The service is called
    // only when the running state flips.
    const bool run = enabled_ && interval_ > 0;
    if (run && !running_)
        TimerService().Start(this, interval_);
    else if (!run && running_)
        TimerService().Stop(this);
    running_ = run;
}

void TTimer::Tick()
{
    FireEvent(OnTimer, this);
}
