// Worker threads, the hand-over of Synchronize calls to the main thread, and waiting.
// Algorithm: a Synchronize call is queued with its own completion flag; the main thread runs
// the queue in CheckSynchronize and signals each caller. A thread's end is signalled through
// its condition variable (WaitFor); WaitForThreads looks at the finished flags every 1 ms.

#include "platform/core/Thread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>

namespace
{
const std::thread::id MainThreadId = std::this_thread::get_id();

// Lives on the stack of the worker inside Synchronize, and the queue holds only its address. That
// works because the worker cannot leave before done is set, which happens under syncMutex.
struct SyncCall
{
    std::function<void()> method;
    std::exception_ptr error;
    bool done = false;
};

std::mutex syncMutex;
std::condition_variable syncDone;
std::deque<SyncCall*> syncQueue;
} // namespace

// Here finished is guarded by mutex and goes with ended, for WaitFor; the atomic finished_ of
// TThread carries the same news to Finished() without a lock.
struct TThread::State
{
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
};

TThread::TThread() : state_(std::make_shared<State>())
{
}

TThread::~TThread()
{
    // This only sets a flag. An Execute that does not poll Terminated() keeps the destructor in
    // WaitFor until it ends by itself.
    Terminate();
    WaitFor();
}

void TThread::Start()
{
    // exchange tests and sets in one step, so of two simultaneous calls only one creates a thread.
    if (started_.exchange(true))
        throw EThread(L"Thread already started");
    try
    {
        state_->thread = std::thread([this] { Run(); });
    }
    catch (const std::system_error& error)
    {
        // No thread exists, so Start may be tried again and the WaitFor of the destructor returns
        // at once.
        started_ = false;
        throw EThread(L"Cannot create thread: " + FromUtf8(error.what()));
    }
}

void TThread::Run()
{
    try
    {
        Execute();
    }
    catch (...)
    {
        // An exception leaving a thread's function would end the whole program, so it is kept for
        // FatalException.
        fatalException_ = std::current_exception();
    }
    // Set after fatalException_ is stored, so whoever sees Finished() as true can read the
    // exception.
    finished_ = true;
    std::lock_guard lock(state_->mutex);
    state_->finished = true;
    state_->ended.notify_all();
}

int TThread::WaitFor()
{
    if (!started_)
        return ReturnValue;
    if (IsMainThread())
    {
        // Serve the thread's Synchronize calls, or it could never end.
        std::unique_lock lock(state_->mutex);
        while (!state_->finished)
        {
            // The mutex is released because Run needs it to report the end, and the served methods
            // may run for long.
            lock.unlock();
            CheckSynchronize();
            lock.lock();
            // ended tells only of the thread's end, not of a new Synchronize call, so the wait
            // stops after 5 ms to look at the queue again.
            state_->ended.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    // A thread cannot join itself, and after the first join a further WaitFor finds nothing
    // joinable and just returns the value.
    if (state_->thread.joinable() && state_->thread.get_id() != std::this_thread::get_id())
        state_->thread.join();
    return ReturnValue;
}

void TThread::Sleep(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool TThread::IsMainThread()
{
    return std::this_thread::get_id() == MainThreadId;
}

void TThread::Synchronize(const std::function<void()>& method)
{
    if (IsMainThread())
    {
        method();
        return;
    }
    SyncCall call{method, nullptr, false};
    std::unique_lock lock(syncMutex);
    syncQueue.push_back(&call);
    // One condition variable wakes every waiting worker, so each checks its own flag. The wait
    // releases syncMutex, without which the main thread could not take the call.
    syncDone.wait(lock, [&] { return call.done; });
    if (call.error)
        std::rethrow_exception(call.error);
}

bool CheckSynchronize()
{
    if (!TThread::IsMainThread())
        return false;
    bool ran = false;
    while (true)
    {
        SyncCall* call = nullptr;
        {
            // The lock covers only taking the call. The method runs without it, so other workers
            // can queue calls meanwhile.
            std::lock_guard lock(syncMutex);
            if (syncQueue.empty())
                break;
            call = syncQueue.front();
            syncQueue.pop_front();
        }
        try
        {
            call->method();
        }
        catch (...)
        {
            // The exception belongs to the waiting worker, which throws it again; the main thread
            // goes on with the queue.
            call->error = std::current_exception();
        }
        ran = true;
        std::lock_guard lock(syncMutex);
        // Once the lock is released the worker may return and its SyncCall is gone, so call must
        // not be touched after this block.
        call->done = true;
        syncDone.notify_all();
    }
    return ran;
}

TWaitResult WaitForThreads(const std::vector<TThread*>& threads, int timeoutMs)
{
    for (const TThread* thread : threads)
        if (thread == nullptr || !thread->Started())
            return TWaitResult::wrError;
    // A negative timeout counts as 0, and an empty list is reported as wrSignaled on the first
    // pass.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    while (true)
    {
        bool all = true;
        for (const TThread* thread : threads)
            all = all && thread->Finished();
        if (all)
            return TWaitResult::wrSignaled;
        // The deadline is tested after the threads, so a timeout of 0 still gets one full look.
        if (std::chrono::steady_clock::now() >= deadline)
            return TWaitResult::wrTimeout;
        // A worker blocked in Synchronize would otherwise stall until the caller's next pump.
        CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int ProcessorCountFromAffinity()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    int count = 0;
    // Processors from 32 up are not counted: a mask of 0 to 39 gives 32, and one with only 40 set
    // gives 0, which is returned as 1.
    for (int cpu = 0; cpu < 32; ++cpu)
        count += CPU_ISSET(cpu, &set) ? 1 : 0;
    return count > 0 ? count : 1;
}
