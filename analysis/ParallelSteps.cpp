// Bands and ordered item loops on TThread workers (contract in ParallelSteps.h).
// Algorithm: bands are cut once and run at the same time. The ordered loop keeps a window of
// released items: the calling thread releases item i only while fewer than a few items per
// worker wait or run, so its progress and pumping stay close to the work, and an abort stops
// the hand-over at the very item where the single-thread loop would stop.

#include "analysis/ParallelSteps.h"

#include "imaging/QObject.h"
#include "imaging/QStatus.h"
#include "platform/core/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

int AnalysisWorkers = 0;

namespace
{

// Released items per worker that may wait or run at once. A full window is refilled once it
// is half empty, so the calling thread wakes once per half window, not once per item.
constexpr int ItemsInFlightPerWorker = 8;

class TStepWorker final : public TThread
{
    VX_CLASS(TStepWorker, TThread)

public:
    explicit TStepWorker(std::function<void()> job) : job_(std::move(job)) { Start(); }
    ~TStepWorker() override { WaitFor(); }

protected:
    void Execute() override { job_(); }

private:
    std::function<void()> job_;
};

// Joins the workers when it goes, also when starting one of them throws.
using TStepWorkers = std::vector<std::unique_ptr<TStepWorker>>;

void RethrowFirst(const std::vector<std::exception_ptr>& errors)
{
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

// The hand-over of the ordered loop: items below released may be taken, next is the first not
// yet taken; failed stops the releases.
class TItemQueue
{
public:
    TItemQueue(int count, int workers, const std::function<void(int)>& work)
        : work_(work), errors_(static_cast<size_t>(count)),
          window_(ItemsInFlightPerWorker * workers)
    {
    }

    // Waits, when the window is full, until it is half empty; false when an item failed.
    bool WaitForRoom()
    {
        std::unique_lock lock(mutex_);
        if (released_ - finished_ >= window_)
            roomOrEnd_.wait(lock, [&] { return failed_ || released_ - finished_ <= window_ / 2; });
        return !failed_;
    }
    void Release(int item)
    {
        {
            std::lock_guard lock(mutex_);
            released_ = item + 1;
        }
        // One item: one worker.
        itemOrClose_.notify_one();
    }
    // No item follows; the workers end once the released ones are taken.
    void Close()
    {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        itemOrClose_.notify_all();
    }
    void WaitUntilAllEnded()
    {
        std::unique_lock lock(mutex_);
        roomOrEnd_.wait(lock, [&] { return finished_ == released_; });
    }
    void Serve()
    {
        for (;;)
        {
            int item = 0;
            {
                std::unique_lock lock(mutex_);
                itemOrClose_.wait(lock, [&] { return next_ < released_ || closed_; });
                if (next_ >= released_)
                    return;
                item = next_++;
            }
            std::exception_ptr error;
            try
            {
                work_(item);
            }
            catch (...)
            {
                error = std::current_exception();
            }
            bool wake = false;
            {
                std::lock_guard lock(mutex_);
                ++finished_;
                if (error)
                {
                    errors_[static_cast<size_t>(item)] = error;
                    failed_ = true;
                }
                // While the calling thread waits, released stays put: the count of items in
                // flight passes through half the window before it reaches 0.
                const int inFlight = released_ - finished_;
                wake = failed_ || inFlight == 0 || inFlight == window_ / 2;
            }
            // Only the calling thread waits for ends.
            if (wake)
                roomOrEnd_.notify_one();
        }
    }
    const std::vector<std::exception_ptr>& Errors() const { return errors_; }

private:
    const std::function<void(int)>& work_;
    std::vector<std::exception_ptr> errors_;
    const int window_;
    std::mutex mutex_;
    std::condition_variable itemOrClose_; // the workers wait on it
    std::condition_variable roomOrEnd_;   // the calling thread waits on it
    int released_ = 0;
    int next_ = 0;
    int finished_ = 0;
    bool closed_ = false;
    bool failed_ = false;
};

bool ForEachInOrderOnOneThread(int count, const std::function<bool(int)>& release,
                               const std::function<void(int)>& work)
{
    for (int i = 0; i < count; ++i)
    {
        if (!release(i))
            return false;
        work(i);
    }
    return true;
}

} // namespace

int AnalysisWorkerCount()
{
    if (QSession)
        return 1;
    return std::max(1, AnalysisWorkers > 0 ? AnalysisWorkers : WorkerThreadCount());
}

int StepBandBound(int items, int index, int count, int align)
{
    if (index >= count)
        return items;
    const auto bound = static_cast<int>(static_cast<int64_t>(items) * index / count);
    return bound / align * align;
}

int ForEachBand(int items, int align, const std::function<void(int, int, int)>& work)
{
    if (items < 1)
        return 0;
    align = std::max(align, 1);
    // Every band at least align long, so that no rounded bound meets the next.
    const int bands = std::clamp(AnalysisWorkerCount(), 1, std::max(items / align, 1));
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    auto runBand = [&](int band)
    {
        try
        {
            work(band, StepBandBound(items, band, bands, align),
                 StepBandBound(items, band + 1, bands, align));
        }
        catch (...)
        {
            errors[static_cast<size_t>(band)] = std::current_exception();
        }
    };
    {
        TStepWorkers workers;
        for (int band = 1; band < bands; ++band)
            workers.push_back(std::make_unique<TStepWorker>([&runBand, band] { runBand(band); }));
        runBand(0);
    }
    RethrowFirst(errors);
    return bands;
}

int ForEachColumnBand(int width, int height, const std::function<void(int, int, int)>& work)
{
    constexpr int64_t blockColumns = 64;
    const int64_t blockPixels = blockColumns * std::max(height, 1);
    const int64_t blocks = std::max<int64_t>(1, (ColumnBandPixels + blockPixels - 1) / blockPixels);
    const auto align = static_cast<int>(std::min<int64_t>(blocks * blockColumns, INT32_MAX));
    return ForEachBand(width, align, work);
}

bool ForEachInOrder(int count, const std::function<bool(int)>& release,
                    const std::function<void(int)>& work)
{
    const int workerCount = std::min(AnalysisWorkerCount(), count);
    if (workerCount <= 1)
        return ForEachInOrderOnOneThread(count, release, work);
    TItemQueue queue(count, workerCount, work);
    bool completed = true;
    {
        TStepWorkers workers;
        // Closes the queue however the block is left, so that the workers can be joined.
        struct TCloser
        {
            TItemQueue& Queue;
            ~TCloser() { Queue.Close(); }
        } closer{queue};
        for (int worker = 0; worker < workerCount; ++worker)
            workers.push_back(std::make_unique<TStepWorker>([&queue] { queue.Serve(); }));
        for (int i = 0; i < count && completed; ++i)
        {
            completed = queue.WaitForRoom() && release(i);
            if (completed)
                queue.Release(i);
        }
        queue.WaitUntilAllEnded();
    }
    RethrowFirst(queue.Errors());
    return completed;
}
