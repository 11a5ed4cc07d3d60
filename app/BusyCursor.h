#pragma once
// The hourglass for the scope of a long step; the normal cursor when it ends, also by an
// exception. And the hourglass while the platform layer waits (a save waiting for a lock another
// program holds), so that a window that cannot repaint meanwhile does not look hung.

#include "platform/core/WaitObserver.h"
#include "platform/ui/Forms.h"

class TBusyCursor
{
public:
    TBusyCursor() { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(crDefault); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Acts on waits of the user-interface thread only: another thread must not touch the screen.
// Waits may nest; the cursor before the first comes back after the last.
class TBusyWhileWaiting : public IWaitObserver
{
public:
    void WaitBegins() override;
    void WaitEnds() override;

private:
    int depth_ = 0;
    TCursor before_ = crDefault;
};
