#pragma once
// Worker threads with the platform's TThread shape. Execute runs on a new thread after Start;
// Synchronize hands a call to the main (user-interface) thread, which runs it inside
// ProcessMessages (Services.h) or CheckSynchronize, and waits for it. The destructor asks the
// thread to terminate and joins it (serving its Synchronize calls meanwhile, when on the main
// thread); a subclass whose Execute uses the subclass's own members calls WaitFor in its own
// destructor, because those members are gone when the base destructor runs.

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TThread : public TObject
{
    VX_CLASS(TThread, TObject)
public:
    TThread();
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute on a new thread; a thread is started once (EThread otherwise).
    void Start();
    // Asks Execute to stop; Execute polls Terminated().
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Started() const { return started_; }
    bool Finished() const { return finished_; }
    // Waits for the end of Execute and returns ReturnValue. On the main thread, pending
    // Synchronize calls are served while waiting. A thread never started returns at once.
    int WaitFor();
    // The exception that ended Execute, if any.
    std::exception_ptr FatalException() const { return fatalException_; }

    static void Sleep(int milliseconds);
    // The thread that ran the program's static initialisation (the user-interface thread).
    static bool IsMainThread();

protected:
    virtual void Execute() = 0;
    // Runs method on the main thread and waits; runs it directly when already there. An
    // exception of method is thrown here again.
    void Synchronize(const std::function<void()>& method);
    int ReturnValue = 0;

private:
    struct State;
    void Run();
    std::shared_ptr<State> state_;
    std::atomic<bool> terminated_ = false;
    std::atomic<bool> started_ = false;
    std::atomic<bool> finished_ = false;
    std::exception_ptr fatalException_;
};

// Runs every Synchronize call waiting for the main thread; true when one ran. Main thread only.
bool CheckSynchronize();

enum class TWaitResult
{
    wrSignaled, // every thread has finished
    wrTimeout,  // at least one still runs
    wrError,    // the wait itself failed (a null or never started thread)
};
// Waits up to timeoutMs (0 = just look) until every thread has finished. On the main thread it
// serves the workers' Synchronize calls meanwhile; it does not pump messages.
TWaitResult WaitForThreads(const std::vector<TThread*>& threads, int timeoutMs);

// The processors in the low 32 bits of the process affinity mask; at least 1.
int ProcessorCountFromAffinity();
