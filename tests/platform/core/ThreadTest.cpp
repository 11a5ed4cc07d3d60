/*
 * Checks TThread: handing calls to the main thread, passing on exceptions, shutdown and waiting. A
 * worker's Synchronize blocks until the main thread serves the call, either in ProcessMessages or
 * while it waits in WaitFor. LambdaThread lets each test give the worker's body as a lambda, and
 * PumpUntil keeps the main thread serving calls until a condition holds. Locals captured by a body
 * must outlive its thread, so they are declared before it.
 */
#include "platform/core/Thread.h"

#include "platform/core/Services.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
// Runs a callable as its Execute; waits for it in its own destructor, as the header asks of
// subclasses whose Execute uses their members.
class LambdaThread : public TThread
{
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body) : body_(std::move(body)) {}
    ~LambdaThread() override
    {
        // Terminate comes first, so that a body looping on Terminated() can end; WaitFor alone
        // would wait forever for it.
        Terminate();
        WaitFor();
    }
    using TThread::Synchronize;
    // Sets the value that WaitFor returns; for use from inside the body.
    void SetReturn(int value) { ReturnValue = value; }

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

// Pumps until done or a generous limit; returns whether done was reached.
bool PumpUntil(const std::function<bool()>& done)
{
    // The steady clock keeps the limit right even if the system time is changed.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit)
    {
        ProcessMessages();
        TThread::Sleep(1);
    }
    // Asks once more, so a condition met just as the time ran out still counts.
    return done();
}
} // namespace

TEST(Thread, SynchronizeRunsOnTheMainThreadInsideProcessMessages)
{
    std::atomic<int> served = 0;
    // Needs no atomic: it is written inside the synchronized call and read by the test, both on
    // the main thread.
    bool onMain = false;
    LambdaThread worker(
        [&](LambdaThread& self)
        {
            self.Synchronize(
                [&]
                {
                    onMain = TThread::IsMainThread();
                    ++served;
                });
            // Runs after Synchronize has returned. If that didn't block, served could still be 0
            // and the result would be -1.
            self.SetReturn(served == 1 ? 7 : -1);
        });
    worker.Start();
    // Gives the worker time to reach Synchronize, so that the check for 0 means something.
    TThread::Sleep(20);
    EXPECT_EQ(served, 0) << "nothing runs until the main thread pumps";
    ASSERT_TRUE(PumpUntil([&] { return worker.Finished(); }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(worker.WaitFor(), 7) << "the worker went on only after its call had run";
}

TEST(Thread, SynchronizeHandsExceptionsBackToTheWorker)
{
    bool caught = false;
    LambdaThread worker(
        [&](LambdaThread& self)
        {
            try
            {
                self.Synchronize([] { throw EInvalidOperation(L"boom"); });
            }
            catch (const EInvalidOperation&)
            {
                caught = true;
            }
            // Nothing catches this one, so it leaves the body and ends up in FatalException
            // instead of ending the process.
            self.Synchronize([] { throw std::runtime_error("escapes"); });
        });
    worker.Start();
    worker.WaitFor(); // serves the calls while waiting on the main thread
    EXPECT_TRUE(caught);
    ASSERT_TRUE(worker.FatalException());
    EXPECT_THROW(std::rethrow_exception(worker.FatalException()), std::runtime_error);
}

TEST(Thread, DestructorTerminatesAndJoins)
{
    std::atomic<bool> ended = false;
    {
        // The inner scope destroys the worker before ended is checked; its destructor sets
        // Terminated and waits.
        LambdaThread worker(
            [&](LambdaThread& self)
            {
                while (!self.Terminated())
                    TThread::Sleep(1);
                // A call handed over during shutdown must still be served, or the join would hang.
                self.Synchronize([] {});
                ended = true;
            });
        worker.Start();
        TThread::Sleep(5);
    }
    EXPECT_TRUE(ended);
}

TEST(Thread, StartsOnceAndWaitsForNeverStartedThreads)
{
    LambdaThread idle([](LambdaThread&) {});
    EXPECT_EQ(idle.WaitFor(), 0) << "a thread never started returns at once";
    idle.Start();
    // A thread object can be started only once, whether or not its first run has already ended.
    EXPECT_THROW(idle.Start(), EThread);
    idle.WaitFor();
    EXPECT_TRUE(idle.Finished());
}

TEST(Thread, WaitForThreadsReportsSignalledTimeoutAndError)
{
    std::atomic<bool> release = false;
    LambdaThread quick([](LambdaThread&) {});
    LambdaThread slow(
        [&](LambdaThread&)
        {
            // Watches release, not Terminated, so the destructor can't end this loop: release must
            // be set before slow goes out of scope.
            while (!release)
                TThread::Sleep(1);
        });
    LambdaThread notStarted([](LambdaThread&) {});
    quick.Start();
    slow.Start();

    // The wait is for all threads: quick may be done, but slow still holds it up until the 20 ms
    // are over.
    EXPECT_EQ(WaitForThreads({&quick, &slow}, 20), TWaitResult::wrTimeout);
    // A thread that was never started could never signal, so it counts as an error, as does a null
    // entry.
    EXPECT_EQ(WaitForThreads({&quick, &notStarted}, 0), TWaitResult::wrError);
    EXPECT_EQ(WaitForThreads({&quick, nullptr}, 0), TWaitResult::wrError);
    release = true;
    EXPECT_EQ(WaitForThreads({&quick, &slow}, 10000), TWaitResult::wrSignaled);
    // With no threads to wait for, the condition holds at once.
    EXPECT_EQ(WaitForThreads({}, 0), TWaitResult::wrSignaled);
}

TEST(Thread, ProcessorCountComesFromTheAffinityMask)
{
    const int count = ProcessorCountFromAffinity();
    // The result stays within 1 to 32 whatever machine runs the test, so only the bounds can be
    // checked.
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 32);
}
