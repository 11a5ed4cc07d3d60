#pragma once
// The library's progress and abort reporter (one process-wide TQStatus reached through QStatus)
// and the support of its multi-threaded filters: how many workers to start and the wait of the
// user-interface thread for them.

#include "platform/core/Object.h"
#include "platform/core/String.h"

#include <array>
#include <atomic>
#include <cstdint>

class TProgressBar;
class TThread;

class TQStatus : public TObject
{
    VX_CLASS(TQStatus, TObject)

public:
    static constexpr int SlotCount = 100;

    // slot must lie in 0 .. 99.
    void SetProgressBar(int slot, TProgressBar* bar);
    void ClearProgressBar(int slot);
    // Sets the bar's range and reports position; returns Abort whether a bar is attached or not.
    bool InitProgress(int slot, int position, int maximum, int minimum);
    // Sets the bar's position and pumps messages at most every PumpInterval ms; returns Abort.
    bool ReportProgress(int slot, int position);

    // Bars are not owned; null = the slot shows nothing.
    std::array<TProgressBar*, SlotCount> ProgressBars{};
    int32_t PumpInterval = 200;
    int32_t ReportStep = 20;
    // Worker threads read it directly while the user-interface thread may set it.
    std::atomic<bool> Abort = false;

private:
    TProgressBar* BarAt(int slot) const;
};

// The process-wide reporter. The library owns it: only the two functions below create or free it.
extern TQStatus* QStatus;
// Replaces the reporter by a fresh one in its initial state.
void ResetQStatus();
void FreeQStatus();
// When not 0, the largest count WorkerThreadCount returns.
extern int32_t MaxThreadCount;
extern int32_t ThreadTimeOutMs;

// Processors among the low 32 bits of the process's affinity mask (1 when it cannot be read).
int ProcessorCount();
// ProcessorCount capped by MaxThreadCount.
int WorkerThreadCount();

// Waits, pumping messages between 50 ms polls, until all count threads have ended; true when they
// did within ThreadTimeOutMs. On time-out shows message, asks the threads to terminate, waits for
// them to end (a running worker is never left behind) and returns false.
bool WaitForWorkerThreads(int count, TThread** threads, const String& message);
