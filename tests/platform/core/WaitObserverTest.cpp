/*
 * Checks that waiting for a taken file lock is told to the installed observer, once at its
 * beginning and once at its end, and not at all when the lock is free. Each case opens one scratch
 * file twice, lets the second descriptor take the lock where the case asks for it, and calls
 * LockWithin on the first while a recording observer is installed. That observer can also act when
 * the wait begins, which lets one case free the lock from inside the wait without a second thread.
 */
#include "platform/core/WaitObserver.h"

#include "platform/core/FileSupport.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace
{
// Installed while it lives; records what it is told. Its end of a wait spoils errno, as a user
// interface's calls may.
class RecordingObserver : public IWaitObserver
{
public:
    RecordingObserver() : previous_(SetWaitObserver(this)) {}
    ~RecordingObserver() override { SetWaitObserver(previous_); }
    RecordingObserver(const RecordingObserver&) = delete;
    RecordingObserver& operator=(const RecordingObserver&) = delete;
    void WaitBegins() override
    {
        events.push_back("begins");
        if (onBegin)
            onBegin();
    }
    void WaitEnds() override
    {
        events.push_back("ends");
        errno = EIO;
    }
    std::vector<std::string> events;
    std::function<void()> onBegin;

private:
    IWaitObserver* previous_;
};

enum class THolder
{
    None,
    LetsGoOnceTheWaitBegins,
    KeepsTheLock
};

struct TLockCase
{
    const char* Name;
    THolder Holder;
    bool Locked;
    std::vector<std::string> Events;
};

class LockWait : public testing::TestWithParam<TLockCase>
{
};

// Another holder is a second open of the same file: flock locks belong to the open file
// description, so it contends as another program's would.
TEST_P(LockWait, IsToldOnlyWhenTheFirstTryFails)
{
    const TLockCase& c = GetParam();
    ScratchFolder folder;
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    const std::string file = ToUtf8(folder.File("results.txt"));
    const int mine = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(mine >= 0 && holder >= 0);
    if (c.Holder != THolder::None)
    {
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    RecordingObserver observer;
    // The callback runs within LockWithin. Closing the only descriptor of the holder's open file
    // description drops its lock, and the -1 left in holder keeps the cleanup below from closing
    // that number again.
    if (c.Holder == THolder::LetsGoOnceTheWaitBegins)
        observer.onBegin = [&holder] { ::close(std::exchange(holder, -1)); };
    errno = 0;
    EXPECT_EQ(LockWithin(mine) == TLock::Held, c.Locked);
    // WaitEnds has set errno to EIO by now, so EWOULDBLOCK here proves that LockWithin settles
    // errno after its last call to the observer.
    if (!c.Locked)
    {
        EXPECT_EQ(errno, EWOULDBLOCK) << "the refusal must still tell the lock stayed taken";
    }
    EXPECT_EQ(observer.events, c.Events);
    ::close(mine);
    if (holder >= 0)
        ::close(holder);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockWait,
    testing::Values(
        TLockCase{"Free", THolder::None, true, {}},
        TLockCase{
            "ReleasedDuringTheWait", THolder::LetsGoOnceTheWaitBegins, true, {"begins", "ends"}},
        TLockCase{"HeldThroughTheWait", THolder::KeepsTheLock, false, {"begins", "ends"}}),
    [](const testing::TestParamInfo<TLockCase>& p) { return std::string(p.param.Name); });
} // namespace
