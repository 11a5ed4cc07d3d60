// The hourglass while a save of the program waits for a lock another program holds.

#include "app/BusyCursor.h"
#include "platform/core/FileIO.h"
#include "tests/app/AppFixture.h"
#include "tests/testing/Locking.h"
#include "tests/testing/ScratchFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// Another program's lock on a file: a second open file description, which contends with the
// save's own as another process's would.
class TLockHolder
{
public:
    explicit TLockHolder(const String& file) : fd_(::open(ToUtf8(file).c_str(), O_RDONLY))
    {
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
    }
    ~TLockHolder() { Release(); }
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;
    void Release()
    {
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }

private:
    int fd_;
};

// Stands in front of the program's observer while it lives: passes every wait on, notes the
// cursor the screen shows once the wait has begun, then lets the other program go, so the wait
// ends at its next try.
class TReleasingObserver : public IWaitObserver
{
public:
    explicit TReleasingObserver(TLockHolder& holder)
        : holder_(holder), program_(SetWaitObserver(this))
    {
    }
    ~TReleasingObserver() override { SetWaitObserver(program_); }
    TReleasingObserver(const TReleasingObserver&) = delete;
    TReleasingObserver& operator=(const TReleasingObserver&) = delete;
    void WaitBegins() override
    {
        if (program_)
            program_->WaitBegins();
        ++begun;
        whileWaiting = Screen->Cursor();
        holder_.Release();
    }
    void WaitEnds() override
    {
        if (program_)
            program_->WaitEnds();
    }
    int begun = 0;
    TCursor whileWaiting = crDefault;

private:
    TLockHolder& holder_;
    IWaitObserver* program_;
};

class WaitCursor : public AppFixture
{
protected:
    WaitCursor() { WriteWholeFile(file, "head\n"); }
    ScratchFolder folder;
    const String file = folder.File("erg.txt");
};

TEST_F(WaitCursor, AWaitOnTheInterfaceThreadShowsTheHourglassUntilTheLockIsHad)
{
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    TLockHolder otherProgram(file);
    TReleasingObserver observer(otherProgram);
    const size_t shownBefore = screen.Cursors().size();
    ASSERT_TRUE(AppendFileBytes(file, "row\n"));
    ASSERT_EQ(observer.begun, 1);
    EXPECT_EQ(observer.whileWaiting, crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(std::vector<TCursor>(screen.Cursors().begin() + shownBefore, screen.Cursors().end()),
              (std::vector<TCursor>{crHourGlass, crDefault}));
}

// Inside a step that shows the hourglass itself (a save sets the busy state), the step's
// hourglass is still there after the wait.
TEST_F(WaitCursor, TheCursorBeforeTheWaitComesBackAfterIt)
{
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    TLockHolder otherProgram(file);
    TReleasingObserver observer(otherProgram);
    TBusyCursor step;
    ASSERT_TRUE(AppendFileBytes(file, "row\n"));
    ASSERT_EQ(observer.begun, 1);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
}

TEST_F(WaitCursor, AWaitOnAnotherThreadLeavesTheScreenAlone)
{
    VX_SKIP_UNLESS_LOCKING(folder.Native());
    TLockHolder otherProgram(file);
    TReleasingObserver observer(otherProgram);
    const size_t shownBefore = screen.Cursors().size();
    bool appended = false;
    std::thread saver([&] { appended = AppendFileBytes(file, "row\n"); });
    saver.join();
    ASSERT_TRUE(appended);
    ASSERT_EQ(observer.begun, 1);
    EXPECT_EQ(observer.whileWaiting, crDefault);
    EXPECT_EQ(screen.Cursors().size(), shownBefore);
}

// A wait begun inside another (a lock taken while the observer of an outer wait runs): the
// hourglass stays until the outer one ends, and the cursor before the outer one comes back.
TEST_F(WaitCursor, NestedWaitsShowTheHourglassOnceAndRestoreAfterTheLast)
{
    TBusyWhileWaiting busy;
    Screen->SetCursor(crHandPoint);
    const size_t shownBefore = screen.Cursors().size();
    busy.WaitBegins();
    busy.WaitBegins();
    busy.WaitEnds();
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    busy.WaitEnds();
    EXPECT_EQ(Screen->Cursor(), crHandPoint);
    EXPECT_EQ(std::vector<TCursor>(screen.Cursors().begin() + shownBefore, screen.Cursors().end()),
              (std::vector<TCursor>{crHourGlass, crHandPoint}));
    Screen->SetCursor(crDefault);
}
} // namespace
