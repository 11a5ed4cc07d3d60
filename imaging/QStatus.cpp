// The library's progress reporter and the wait for worker threads.
// Progress: bars per slot; the message queue is pumped at most every PumpInterval ms of the
// monotonic clock while a bar is attached, so a changed wall clock can neither stall nor
// flood the pump.
// Wait: 50 ms polls with pumping up to ThreadTimeOutMs; on time-out the caller's message is shown,
// the threads are asked to terminate and the wait goes on until they have ended, so no caller
// ever frees a worker that still runs.

#include "imaging/QStatus.h"

#include "platform/core/Services.h"
#include "platform/core/Thread.h"
#include "platform/ui/CommonControls.h"

#include <memory>
#include <optional>
#include <vector>

TQStatus* QStatus = nullptr;
int32_t MaxThreadCount = 0;
int32_t ThreadTimeOutMs = 200000;

namespace
{
// Monotonic time of the last pump; none before the first. A clock that was replaced and now
// reads earlier counts as "long ago".
std::optional<int64_t> LastPumpMs;

constexpr int PollMs = 50;

std::unique_ptr<TQStatus> OwnedStatus;
} // namespace

void ResetQStatus()
{
    OwnedStatus = std::make_unique<TQStatus>();
    QStatus = OwnedStatus.get();
}

void FreeQStatus()
{
    OwnedStatus.reset();
    QStatus = nullptr;
}

TProgressBar* TQStatus::BarAt(int slot) const
{
    return slot >= 0 && slot < SlotCount ? ProgressBars[static_cast<size_t>(slot)] : nullptr;
}

void TQStatus::SetProgressBar(int slot, TProgressBar* bar)
{
    if (slot >= 0 && slot < SlotCount)
        ProgressBars[static_cast<size_t>(slot)] = bar;
}

void TQStatus::ClearProgressBar(int slot)
{
    SetProgressBar(slot, nullptr);
}

bool TQStatus::InitProgress(int slot, int position, int maximum, int minimum)
{
    if (TProgressBar* bar = BarAt(slot))
    {
        bar->SetMax(maximum);
        bar->SetMin(minimum);
        ReportProgress(slot, position);
    }
    return Abort;
}

bool TQStatus::ReportProgress(int slot, int position)
{
    TProgressBar* bar = BarAt(slot);
    if (!bar)
        return Abort;
    bar->SetPosition(position);
    const int64_t elapsed = LastPumpMs ? MonotonicMilliseconds() - *LastPumpMs : -1;
    if (elapsed >= 0 && elapsed <= PumpInterval)
        return Abort;
    ProcessMessages();
    LastPumpMs = MonotonicMilliseconds();
    return Abort;
}

int ProcessorCount()
{
    return ProcessorCountFromAffinity();
}

int WorkerThreadCount()
{
    const int count = ProcessorCount();
    return MaxThreadCount != 0 && MaxThreadCount < count ? MaxThreadCount : count;
}

bool WaitForWorkerThreads(int count, TThread** threads, const String& message)
{
    const std::vector<TThread*> workers(threads, threads + std::max(0, count));
    const int limit = ThreadTimeOutMs / PollMs;
    for (int pass = 0; pass <= limit; ++pass)
    {
        const TWaitResult result = WaitForThreads(workers, PollMs);
        if (result == TWaitResult::wrSignaled)
            return true;
        // A failed wait says nothing about the threads: look again after pumping.
        ProcessMessages();
    }
    try
    {
        ShowMessage(message);
        ProcessMessages();
    }
    catch (const std::exception&)
    {
    }
    for (TThread* worker : workers)
        if (worker)
            worker->Terminate();
    // The callers free the threads next: wait until every one has ended.
    while (WaitForThreads(workers, PollMs) == TWaitResult::wrTimeout)
        ProcessMessages();
    return false;
}
