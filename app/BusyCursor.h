#pragma once
// The hourglass for the scope of a long step; the normal cursor when it ends, also by an
// exception.

#include "platform/ui/Forms.h"

class TBusyCursor
{
public:
    TBusyCursor() { Screen->SetCursor(crHourGlass); }
    ~TBusyCursor() { Screen->SetCursor(crDefault); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};
