#pragma once
// TTimer: runs OnTimer every Interval milliseconds on the user-interface thread while Enabled,
// through the timer service (a real timer with the widget layer, ticks by hand in tests).

#include "platform/ui/Component.h"

class TTimer : public TComponent
{
    VX_CLASS(TTimer, TComponent)
    VX_PROPERTIES()

public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;
    int Interval() const { return interval_; }
    void SetInterval(int value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Ticking: Enabled and Interval > 0.
    bool Running() const { return running_; }
    // One tick (the timer service calls it): OnTimer through the event guard.
    void Tick();

    TNotifyEvent OnTimer;

private:
    void UpdateTimer();

    int interval_ = 1000;
    bool enabled_ = true;
    bool running_ = false;
};
