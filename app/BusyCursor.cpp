/*
 * A nesting count pairs the waits, so the cursor is saved and restored only around the outermost.
 */
#include "app/BusyCursor.h"

#include "platform/core/Thread.h"

void TBusyWhileWaiting::WaitBegins()
{
    if (!TThread::IsMainThread() || depth_++ > 0)
        return;
    before_ = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
}

void TBusyWhileWaiting::WaitEnds()
{
    if (TThread::IsMainThread() && --depth_ == 0)
        Screen->SetCursor(before_);
}
