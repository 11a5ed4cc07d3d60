#pragma once

// Runs work(i) for i in 0..count-1, each in a forked process of its own, all released at the
// same moment (when a pipe closes), so that they really race; expects every one to return true
// within the bound of a child (ChildBound). work runs in the child: it must not use the test's
// assertions.

#include "tests/testing/TracedProcess.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

inline void RunInProcessesAtOnce(int count, const std::function<bool(int)>& work)
{
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(start[1]);
            char go = 0;
            const bool released = ::read(start[0], &go, 1) == 0;
            ::_exit(released && work(i) ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    const TChildDeadline deadline = ChildDeadlineFromNow();
    for (const pid_t child : children)
        EXPECT_TRUE(ChildExitsWell(child, deadline)) << "process " << child;
}

// Two programs saving into one file at once, the race made certain: the first runs traced until
// holdInside has stopped it inside its lock, then the second runs until it provably waits for
// the lock of the file at path, and both go on to their ends; expects both saves to return true.
// Its callers start with VX_SKIP_UNLESS_TRACEABLE().
inline void SaveWhileTheFirstHoldsTheLock(const std::string& path,
                                          const std::function<bool()>& first,
                                          const std::function<bool(TTracedProcess&)>& holdInside,
                                          const std::function<bool()>& second)
{
    TTracedProcess one(first);
    ASSERT_TRUE(one.Traced()) << one.Reason();
    ASSERT_TRUE(holdInside(one)) << "the first save ended before it was held";
    TTracedProcess two(second);
    ASSERT_TRUE(two.Traced()) << two.Reason();
    EXPECT_TRUE(two.RunToEntryOf(SYS_flock, [&](long fd) { return two.DescriptorIs(fd, path); }))
        << "the second save did not wait for the file's lock";
    EXPECT_TRUE(one.Finish());
    EXPECT_TRUE(two.Finish());
}

// The stop of SaveWhileTheFirstHoldsTheLock at an append's reservation: its header decided, its
// note and write to come.
inline bool AtTheReservation(TTracedProcess& save)
{
    return save.RunToEntryOf(SYS_fallocate);
}
