/*
 * Runs ForEachBand and ForEachInOrder with one, two, three and eight workers, set through the
 * global AnalysisWorkers. The lambdas passed in record what happens in counters, and the checks
 * read those after the call has returned. Work counters are atomic because items may run on
 * several threads, while release bookkeeping is plain data that relies on releases staying on the
 * main thread. The ordered tests cover a full run, a release that returns false and work that
 * throws.
 */
#include "analysis/ParallelSteps.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Thread.h"
#include "tests/imaging/CaseName.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <vector>

namespace
{

struct TWorkersCase
{
    const char* Name;
    int Workers;
};

class TParallelSteps : public testing::TestWithParam<TWorkersCase>
{
protected:
    void SetUp() override { AnalysisWorkers = GetParam().Workers; }
    // The worker count is global, so it is reset here to keep one case's value from leaking into
    // later tests.
    void TearDown() override { AnalysisWorkers = 0; }
};

TEST_P(TParallelSteps, BandsCoverEveryItemOnceInAlignedNonEmptyPieces)
{
    struct TRow
    {
        int Items;
        int Align;
    };
    // With 5 items and alignment 64 the only aligned start is 0, so a single band is possible
    // however many workers there are. An alignment of 0 is expected to act like 1.
    for (const TRow row : {TRow{1000, 64}, TRow{7, 1}, TRow{130, 64}, TRow{5, 64}, TRow{3, 0}})
    {
        std::vector<std::atomic<int>> seen(static_cast<size_t>(row.Items));
        std::mutex mutex;
        std::vector<std::pair<int, int>> bands;
        const int count = ForEachBand(row.Items, row.Align,
                                      [&](int band, int first, int end)
                                      {
                                          for (int i = first; i < end; ++i)
                                              ++seen[static_cast<size_t>(i)];
                                          // The counters above are atomic, but the vector is
                                          // shared by the bands and needs the lock.
                                          std::lock_guard lock(mutex);
                                          bands.emplace_back(band, first);
                                      });
        ASSERT_EQ(static_cast<int>(bands.size()), count);
        EXPECT_LE(count, GetParam().Workers);
        EXPECT_GE(count, 1);
        for (const auto& times : seen)
            EXPECT_EQ(times, 1) << row.Items;
        const int align = std::max(row.Align, 1);
        std::set<int> starts;
        for (const auto& band : bands)
        {
            EXPECT_EQ(band.second % align, 0);
            starts.insert(band.second);
        }
        // Each item was seen once, so two bands with the same start cannot both hold items.
        EXPECT_EQ(starts.size(), bands.size()) << "an empty band";
    }
    EXPECT_EQ(ForEachBand(0, 1, [](int, int, int) { FAIL(); }), 0);
}

TEST_P(TParallelSteps, ItemsAreReleasedInOrderOnTheCallingThreadAndAllWorked)
{
    constexpr int count = 200;
    std::vector<int> released;
    std::vector<std::atomic<int>> worked(count);
    ASSERT_TRUE(ForEachInOrder(
        count,
        [&](int i)
        {
            EXPECT_TRUE(TThread::IsMainThread());
            released.push_back(i);
            return true;
        },
        [&](int i) { ++worked[static_cast<size_t>(i)]; }));
    ASSERT_EQ(released.size(), size_t{count});
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(released[static_cast<size_t>(i)], i);
        EXPECT_EQ(worked[static_cast<size_t>(i)], 1) << i;
    }
}

TEST_P(TParallelSteps, AReleaseThatRefusesStopsAtThatItemWithTheEarlierOnesEnded)
{
    constexpr int count = 100;
    constexpr int stopAt = 37;
    std::vector<std::atomic<int>> worked(count);
    int releases = 0;
    const bool completed = ForEachInOrder(
        count,
        [&](int i)
        {
            ++releases;
            return i != stopAt;
        },
        [&](int i)
        {
            // Uneven delays let a later item finish first: item 35 sleeps 2 ms, item 36 not at
            // all.
            TThread::Sleep(i % 3);
            ++worked[static_cast<size_t>(i)];
        });
    EXPECT_FALSE(completed);
    // The refusing call counts too: items 0 to 37 make 38 releases, but only 0 to 36 are worked.
    EXPECT_EQ(releases, stopAt + 1);
    // Read after the return: every released item has ended by then.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(worked[static_cast<size_t>(i)], i < stopAt ? 1 : 0) << i;
}

TEST_P(TParallelSteps, AFailingItemStopsTheReleasesAndTheLowestOnesExceptionArrives)
{
    constexpr int count = 200;
    std::atomic<int> running = 0;
    int releases = 0;
    try
    {
        ForEachInOrder(
            count,
            [&](int)
            {
                ++releases;
                return true;
            },
            [&](int i)
            {
                ++running;
                TThread::Sleep(1);
                // Decremented before the throw, so failing items also bring the count back to
                // zero.
                --running;
                // Neighbouring items can be in progress together, so 12 may throw before 11; the
                // caller must still receive 11.
                if (i == 11 || i == 12)
                    throw EInvalidOperation(L"item " + std::to_wstring(i));
            });
        FAIL() << "no exception";
    }
    catch (const EInvalidOperation& e)
    {
        EXPECT_EQ(e.Message(), L"item 11");
    }
    EXPECT_EQ(running, 0);
    EXPECT_LT(releases, count);
}

INSTANTIATE_TEST_SUITE_P(Workers, TParallelSteps,
                         testing::Values(TWorkersCase{"One", 1}, TWorkersCase{"Two", 2},
                                         TWorkersCase{"Three", 3}, TWorkersCase{"Eight", 8}),
                         TCaseName());

} // namespace
