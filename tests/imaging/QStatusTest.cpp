/*
 * Checks progress reporting, the limit on worker threads and the wait for threads to end. The
 * progress tests run on a manual clock and count message pumps through a hook, so they need no
 * real waiting. The thread tests start real threads and shorten the global time-out instead. Both
 * fixtures swap process-wide services in SetUp and put the previous ones back in TearDown, which
 * later tests in the same process depend on.
 */
#include "imaging/QStatus.h"

#include "platform/core/Services.h"
#include "platform/core/Thread.h"
#include "platform/ui/CommonControls.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A manual clock and a counting message pump for one test.
class QStatusTest : public testing::Test
{
protected:
    void SetUp() override
    {
        previousClock = SetClock(&clock);
        previousPump = SetMessagePumpHook([this] { ++pumps; });
        previousBoxes = SetMessageBoxService(&boxes);
        // The manual clock is new for each test, but the time of the last pump outlives a test.
        // That is why the interval test cannot know whether its first report pumps.
        clock.Advance(100000);
    }
    void TearDown() override
    {
        SetClock(previousClock);
        SetMessagePumpHook(previousPump);
        SetMessageBoxService(previousBoxes);
    }

    TManualClock clock;
    TScriptedMessageBoxService boxes;
    int pumps = 0;
    TQStatus status;
    TProgressBar bar{nullptr};

private:
    IClock* previousClock = nullptr;
    TMessagePumpHook previousPump;
    IMessageBoxService* previousBoxes = nullptr;
};

TEST_F(QStatusTest, WithoutABarReportsOnlyTheAbortFlag)
{
    // The returned bool is the abort flag, so false means carry on.
    EXPECT_FALSE(status.InitProgress(3, 0, 10, 0));
    EXPECT_FALSE(status.ReportProgress(3, 5));
    status.Abort = true;
    EXPECT_TRUE(status.InitProgress(3, 0, 10, 0));
    EXPECT_TRUE(status.ReportProgress(3, 5));
    EXPECT_TRUE(status.ReportProgress(250, 5)); // a slot outside 0 .. 99 has no bar
    EXPECT_EQ(pumps, 0);
}

TEST_F(QStatusTest, InitSetsTheRangeAndThePosition)
{
    status.SetProgressBar(4, &bar);
    // After the slot come the position, the maximum and the minimum, in that order.
    EXPECT_FALSE(status.InitProgress(4, 7, 50, 5));
    EXPECT_EQ(bar.Max(), 50);
    EXPECT_EQ(bar.Min(), 5);
    EXPECT_EQ(bar.Position(), 7);
    status.ClearProgressBar(4);
    // The cleared slot has no bar any more, so the bar keeps the 7 from before.
    status.ReportProgress(4, 9);
    EXPECT_EQ(bar.Position(), 7);
}

TEST_F(QStatusTest, PumpsAtMostOncePerInterval)
{
    status.SetProgressBar(0, &bar);
    status.ReportProgress(0, 1);
    const int afterFirst = pumps; // 0 or 1: an earlier test may have pumped at this time
    clock.Advance(201);
    status.ReportProgress(0, 2); // more than 200 ms after any earlier pump
    EXPECT_EQ(pumps, afterFirst + 1);
    // 50 ms after the last pump is too soon for another. The 300 ms added next make it 350, past
    // the 200 ms interval.
    clock.Advance(50);
    status.ReportProgress(0, 3);
    EXPECT_EQ(pumps, afterFirst + 1);
    clock.Advance(300);
    status.ReportProgress(0, 4);
    EXPECT_EQ(pumps, afterFirst + 2);
    EXPECT_EQ(bar.Position(), 4);
}

TEST(WorkerThreadCount, IsCappedByMaxThreadCount)
{
    const int processors = ProcessorCount();
    ASSERT_GE(processors, 1);
    ASSERT_LE(processors, 32);
    MaxThreadCount = 1;
    EXPECT_EQ(WorkerThreadCount(), 1);
    MaxThreadCount = processors + 5;
    EXPECT_EQ(WorkerThreadCount(), processors);
    // 0 means no limit, and it is also the value that tests run after this one find.
    MaxThreadCount = 0;
    EXPECT_EQ(WorkerThreadCount(), processors);
}

class TWorker : public TThread
{
public:
    explicit TWorker(bool endAtOnce) : endAtOnce_(endAtOnce) {}
    // Waits here, while the TWorker part still exists, because Execute reads endAtOnce_. A looping
    // worker must have been told to terminate before, or this wait would not end.
    ~TWorker() override { WaitFor(); }

protected:
    void Execute() override
    {
        // Looks at the flag about every 5 ms, so a looping worker ends soon after Terminate.
        while (!endAtOnce_ && !Terminated())
            TThread::Sleep(5);
    }

private:
    bool endAtOnce_ = true;
};

// Real threads and the real clock; the time-out is shortened for the test.
class WaitForWorkerThreadsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        previousBoxes = SetMessageBoxService(&boxes);
        ThreadTimeOutMs = 150;
    }
    void TearDown() override
    {
        ThreadTimeOutMs = 200000;
        SetMessageBoxService(previousBoxes);
    }

    std::vector<std::unique_ptr<TWorker>> Start(int count, bool endAtOnce)
    {
        std::vector<std::unique_ptr<TWorker>> workers;
        for (int i = 0; i < count; ++i)
        {
            // The running thread uses its own object, so the address must stay fixed; the
            // unique_ptr keeps it so when the vector grows.
            workers.push_back(std::make_unique<TWorker>(endAtOnce));
            workers.back()->Start();
        }
        return workers;
    }

    // The pointers are borrowed: the workers must outlive them.
    static std::vector<TThread*> Pointers(const std::vector<std::unique_ptr<TWorker>>& workers)
    {
        std::vector<TThread*> pointers;
        for (const auto& worker : workers)
            pointers.push_back(worker.get());
        return pointers;
    }

    TScriptedMessageBoxService boxes;
    IMessageBoxService* previousBoxes = nullptr;
};

TEST_F(WaitForWorkerThreadsTest, ThreadsThatEndGiveTrueWithoutAMessage)
{
    auto workers = Start(3, true);
    auto threads = Pointers(workers);
    EXPECT_TRUE(WaitForWorkerThreads(3, threads.data(), L"timeout"));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(WaitForWorkerThreadsTest, TimeOutShowsTheMessageOnceAndLeavesNoWorkerRunning)
{
    auto workers = Start(2, false);
    auto threads = Pointers(workers);
    EXPECT_FALSE(WaitForWorkerThreads(2, threads.data(), L"Internal error #364: timeout"));
    // Two workers time out, but there is one message for the whole wait.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Internal error #364: timeout");
    for (const auto& worker : workers)
    {
        EXPECT_TRUE(worker->Terminated());
        EXPECT_TRUE(worker->Finished()); // safe for the caller to free
    }
}

TEST_F(WaitForWorkerThreadsTest, AFailedWaitDoesNotCountAsEnded)
{
    // A thread that was never started cannot be waited for. The failure must give false and the
    // message, not pass for a thread that has ended.
    TWorker neverStarted(true);
    TThread* threads[] = {&neverStarted};
    EXPECT_FALSE(WaitForWorkerThreads(1, threads, L"timeout"));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}
} // namespace
